#include "app/problem_report.hpp"

#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <game_version.hpp>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <vector>

#include "app/replay_recorder.hpp"
#include "platform/engine/log.hpp"
#include "platform/replay/problem_report.hpp"
#include "platform/replay/replay_file.hpp"
#include "platform/storage/data_folder.hpp"
#include "platform/storage/durable_file.hpp"

namespace bm::app {
namespace {

namespace fs = std::filesystem;

// Enough of the log for the minutes before the report.
constexpr size_t kLogTailBytes = 256 << 10;

// The newest regular file in folder whose name starts and ends so; names begin with the time.
std::optional<std::string> Newest(const std::string& folder, const std::string& prefix, const std::string& suffix) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(prefix) && name.ends_with(suffix) &&
        entry.symlink_status(ec).type() == fs::file_type::regular) {
      names.push_back(name);
    }
  }
  if (names.empty()) return std::nullopt;
  return folder + "/" + *std::max_element(names.begin(), names.end());
}

std::string ReadOrThrow(const std::string& path, uint64_t limit) {
  storage::ReadResult read = storage::ReadFile(path, limit);
  if (read.status != storage::ReadStatus::Ok) throw std::runtime_error(path + " cannot be read");
  return std::move(read.bytes);
}

// The run to report (a crash's, else the one being recorded, else the newest kept), as a replay
// that plays: one still being recorded ends at its last check.
std::string RunToReport() {
  const std::string data = storage::DataFolder::Path();
  std::optional<std::string> path = Newest(data + "/crashes", "crash-", ".bmreplay");
  if (!path && !RecordingPath().empty()) path = RecordingPath();
  if (!path) path = Newest(ReplaysFolder(), "replay-", ".bmreplay");
  if (!path) throw std::runtime_error("there is no recorded run to report");
  std::string bytes = ReadOrThrow(*path, replay::kMaxFileBytes);
  if (std::optional<std::string> closed = replay::CloseCutOffRun(bytes)) bytes = std::move(*closed);
  replay::ParseReplay(bytes);  // a report carries a replay that plays, or none is made
  return bytes;
}

std::string LogTail() {
  storage::ReadResult read = storage::ReadFile(storage::DataFolder::Path() + "/log.txt", 16ull << 20);
  if (read.status != storage::ReadStatus::Ok) return {};
  std::string& log = read.bytes;
  if (log.size() > kLogTailBytes) log.erase(0, log.size() - kLogTailBytes);
  return std::move(log);
}

}  // namespace

std::string MakeProblemReport(const DeviceAnswers& device) {
  replay::ProblemReport report;
  report.replay = RunToReport();
  report.log = LogTail();
  const nlohmann::json description = {
      {"game", std::string(kGameVersion)},
      {"build", device.build},
      {"screen", {{"width", device.screenWidth}, {"height", device.screenHeight}}},
      {"pixelRatio", device.pixelRatio},
      {"userAgent", device.userAgent},
  };
  // Replaced, not refused: a user agent is the browser's text, not ours.
  report.description = description.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
  return replay::EncodeReport(report);
}

std::string SaveProblemReport(const DeviceAnswers& device) {
  const std::string bytes = MakeProblemReport(device);
  const std::string folder = storage::DataFolder::Path() + "/reports";
  storage::FileError error;
  if (!storage::EnsureFolder(folder, error)) throw std::runtime_error(error.message);
  const std::time_t t = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&t, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
  const std::string base = folder + "/report-" + stamp + "-" + std::to_string(::getpid());
  std::string path = base + ".bmreport";
  for (int n = 2; !storage::CreateWithBytes(path, bytes, error); ++n) {
    if (error.code != EEXIST || n > 100) throw std::runtime_error(error.message);
    path = base + "-" + std::to_string(n) + ".bmreport";
  }
  log::Info("problem report written to {}", path);
  return "REPORT SAVED: " + path;
}

}  // namespace bm::app
