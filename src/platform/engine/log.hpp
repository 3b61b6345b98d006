#pragma once
// The one engine log: console (stderr), log.txt in the data folder, and a capture of the
// lines since the last read (the scenario runner's "log" dump key).
#include <spdlog/spdlog.h>

#include <string>
#include <vector>

namespace bm::log {

// A log file holds at most this much before it is rotated; kKeptFiles older ones are kept.
inline constexpr std::size_t kMaxFileBytes = 1 << 20;
inline constexpr int kKeptFiles = 3;

// Opens log.txt in the given folder (empty: console only). Safe to call again to move the file.
void Init(const std::string& folder);

// Lines written since the last call, oldest first; clears the capture.
std::vector<std::string> TakeCaptured();

// Drops the capture without reading it.
void ClearCaptured();

spdlog::logger& Logger();

template <class... Args>
void Debug(spdlog::format_string_t<Args...> fmt, Args&&... args) {
  Logger().debug(fmt, std::forward<Args>(args)...);
}
template <class... Args>
void Info(spdlog::format_string_t<Args...> fmt, Args&&... args) {
  Logger().info(fmt, std::forward<Args>(args)...);
}
template <class... Args>
void Warn(spdlog::format_string_t<Args...> fmt, Args&&... args) {
  Logger().warn(fmt, std::forward<Args>(args)...);
}
template <class... Args>
void Error(spdlog::format_string_t<Args...> fmt, Args&&... args) {
  Logger().error(fmt, std::forward<Args>(args)...);
}

}  // namespace bm::log
