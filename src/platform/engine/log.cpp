#include "platform/engine/log.hpp"

#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <deque>
#include <game_version.hpp>
#include <iterator>
#include <memory>
#include <mutex>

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
    lines_.emplace_back(msg.payload.data(), msg.payload.size());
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

// The log names files and moments of the player's game: it is created for the user only, and
// an older one that others could read is narrowed first (spdlog would create it by the umask).
void PrepareLogFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR);
  if (fd < 0) return;  // the sink reports why it cannot open the file
  struct stat info {};
  if (::fstat(fd, &info) == 0 && (info.st_mode & 077) != 0) ::fchmod(fd, S_IRUSR | S_IWUSR);
  ::close(fd);
}

}  // namespace

void Init(const std::string& folder) {
  State& s = TheState();
  auto& sinks = s.logger->sinks();
  // Keep console and capture; replace any earlier file sink.
  sinks.resize(2);
  if (folder.empty()) return;
  const std::string path = folder + "/log.txt";
  PrepareLogFile(path);
  try {
    auto file = std::make_shared<spdlog::sinks::basic_file_sink_mt>(path, false);
    file->set_pattern("%Y-%m-%d %H:%M:%S.%e [%l] %v");
    // Each start opens its part of the file with the version, so a log sent in says which build
    // wrote it; only the file gets the line, the console and the capture stay as they were.
    const std::string first = "Brindlemoor " + std::string(kGameVersion);
    file->log(spdlog::details::log_msg(s.logger->name(), spdlog::level::info, first));
    sinks.push_back(file);
  } catch (const spdlog::spdlog_ex& e) {
    s.logger->error("cannot open the log file in {}: {}", folder, e.what());
  }
}

std::vector<std::string> TakeCaptured() { return TheState().capture->Take(); }
void ClearCaptured() { TheState().capture->Clear(); }
spdlog::logger& Logger() { return *TheState().logger; }

}  // namespace bm::log
