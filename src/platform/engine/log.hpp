#pragma once
// The one engine log: console (stderr), a file sink (log.txt in the data folder, see
// storage/log_file.hpp), and a capture of the lines since the last read (the scenario runner's
// "log" dump key).
// Only fmt's core here: a line is formatted by the compiled library, so the many files that log
// do not each build spdlog's and fmt's templates (seconds of compile time per file).
#include <fmt/core.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace spdlog {
class logger;
}

namespace bm::log {

// Where the log file's lines go. The log sits below the storage layer: the file itself (log.txt,
// rotated at a bounded size) is written by storage::OpenLogFile, which plugs it in here.
class FileSink {
 public:
  virtual ~FileSink() = default;
  // One whole line: its time, its level, the text and the newline.
  virtual void Append(std::string_view line) = 0;
};

// From now on every line also goes to `sink`, replacing an earlier one; the sink first gets a
// line naming the build that writes it. nullptr: the console and the capture only.
void SetFileSink(std::shared_ptr<FileSink> sink);

// Lines written since the last call, oldest first; clears the capture.
std::vector<std::string> TakeCaptured();

// Drops the capture without reading it.
void ClearCaptured();

// The logger itself; calling it early makes it outlive statics created after it.
spdlog::logger& Logger();

enum class Level { kDebug, kInfo, kWarn, kError };

// The console's own threshold; the file and the capture keep every line.
Level ConsoleLevel();
void SetConsoleLevel(Level level);

// Writes one formatted line at the level to every sink.
void Write(Level level, std::string_view line);

// Whether a line at the level is kept anywhere; a line that is not is never formatted.
bool Enabled(Level level);

template <class... Args>
void Debug(fmt::format_string<Args...> format, Args&&... args) {
  if (Enabled(Level::kDebug)) Write(Level::kDebug, fmt::vformat(format, fmt::make_format_args(args...)));
}
template <class... Args>
void Info(fmt::format_string<Args...> format, Args&&... args) {
  if (Enabled(Level::kInfo)) Write(Level::kInfo, fmt::vformat(format, fmt::make_format_args(args...)));
}
template <class... Args>
void Warn(fmt::format_string<Args...> format, Args&&... args) {
  if (Enabled(Level::kWarn)) Write(Level::kWarn, fmt::vformat(format, fmt::make_format_args(args...)));
}
template <class... Args>
void Error(fmt::format_string<Args...> format, Args&&... args) {
  if (Enabled(Level::kError)) Write(Level::kError, fmt::vformat(format, fmt::make_format_args(args...)));
}

}  // namespace bm::log
