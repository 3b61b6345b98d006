#include "platform/engine/log.hpp"

#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include <deque>
#include <game_version.hpp>
#include <iterator>
#include <memory>
#include <mutex>

#include "platform/engine/utf8.hpp"

namespace bm::log {
namespace {

// Keeps the plain message text of every line until the runner takes it.
class CaptureSink final : public spdlog::sinks::base_sink<std::mutex> {
 public:
  std::vector<std::string> Take() {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out(std::make_move_iterator(lines_.begin()), std::make_move_iterator(lines_.end()));
    lines_.clear();
    return out;
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
  }

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    // A full capture drops its oldest line; a deque does that without moving the other 9999.
    if (lines_.size() >= kMaxLines) lines_.pop_front();
    // The capture goes into the runner's JSON dump, which needs valid UTF-8.
    lines_.push_back(text::ValidUtf8(std::string_view(msg.payload.data(), msg.payload.size())));
  }
  void flush_() override {}

 private:
  static constexpr size_t kMaxLines = 10000;
  std::deque<std::string> lines_;
};

struct State {
  std::shared_ptr<CaptureSink> capture = std::make_shared<CaptureSink>();
  std::shared_ptr<spdlog::logger> logger;
  State() {
    auto console = std::make_shared<spdlog::sinks::stderr_sink_mt>();
    console->set_pattern("[%l] %v");
    logger = std::make_shared<spdlog::logger>("brindlemoor", spdlog::sinks_init_list{console, capture});
    logger->set_level(spdlog::level::debug);
    logger->flush_on(spdlog::level::warn);
  }
};

State& TheState() {
  static State state;
  return state;
}

// Formats each line for the file and hands it to the file sink; spdlog's lock keeps one line at
// a time.
class FileLines final : public spdlog::sinks::base_sink<std::mutex> {
 public:
  explicit FileLines(std::shared_ptr<FileSink> file) : file_(std::move(file)) {}

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    spdlog::memory_buf_t line;
    formatter_->format(msg, line);
    file_->Append(std::string_view(line.data(), line.size()));
  }
  void flush_() override {}

 private:
  std::shared_ptr<FileSink> file_;
};

}  // namespace

void SetFileSink(std::shared_ptr<FileSink> sink) {
  State& s = TheState();
  auto& sinks = s.logger->sinks();
  // Keep console and capture; replace any earlier file sink.
  sinks.resize(2);
  if (!sink) return;
  auto file = std::make_shared<FileLines>(std::move(sink));
  file->set_pattern("%Y-%m-%d %H:%M:%S.%e [%l] %v");
  // Each start opens its part of the file with the version, so a log sent in says which build
  // wrote it; only the file gets the line, the console and the capture stay as they were.
  const std::string first = "Brindlemoor " + std::string(kGameVersion);
  file->log(spdlog::details::log_msg(s.logger->name(), spdlog::level::info, first));
  sinks.push_back(file);
}

std::vector<std::string> TakeCaptured() { return TheState().capture->Take(); }
void ClearCaptured() { TheState().capture->Clear(); }
spdlog::logger& Logger() { return *TheState().logger; }

namespace {

spdlog::level::level_enum ToSpdlog(Level level) {
  switch (level) {
    case Level::kDebug: return spdlog::level::debug;
    case Level::kInfo: return spdlog::level::info;
    case Level::kWarn: return spdlog::level::warn;
    case Level::kError: break;
  }
  return spdlog::level::err;
}

spdlog::sinks::sink& Console() { return *TheState().logger->sinks().front(); }

}  // namespace

void Write(Level level, std::string_view line) {
  Logger().log(ToSpdlog(level), spdlog::string_view_t(line.data(), line.size()));
}

bool Enabled(Level level) { return Logger().should_log(ToSpdlog(level)); }

Level ConsoleLevel() {
  const auto level = Console().level();
  if (level <= spdlog::level::debug) return Level::kDebug;
  if (level == spdlog::level::info) return Level::kInfo;
  if (level == spdlog::level::warn) return Level::kWarn;
  return Level::kError;
}

void SetConsoleLevel(Level level) { Console().set_level(ToSpdlog(level)); }

}  // namespace bm::log
