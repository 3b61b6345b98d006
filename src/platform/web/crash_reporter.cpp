// The crash reporter in the browser. A page has no fatal signals: a trap in the module ends it
// and the page's own error handler shows that. What C++ can still see, an uncaught exception,
// is written to crashes/crash-<unix time>-1.txt (with the replay being recorded beside it as
// .bmreplay) before the module aborts. The dependency check
// runs as on desktop and answers from the event loop, after the call has returned.
#include <emscripten.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <system_error>

#include "platform/engine/log.hpp"
#include "platform/sdk/crash_reporter.hpp"
#include "platform/storage/data_folder.hpp"

namespace bm::sdk {
namespace {

namespace fs = std::filesystem;

DependencyStatus StatusOf(const std::error_code& ec) {
  if (ec == std::errc::permission_denied || ec == std::errc::operation_not_permitted ||
      ec == std::errc::read_only_file_system) {
    return DependencyStatus::UnavailablePermission;
  }
  if (ec == std::errc::not_a_directory || ec == std::errc::file_exists) return DependencyStatus::UnavailableInvalid;
  return DependencyStatus::UnavailableOther;
}

DependencyStatus CheckFolder(const std::string& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return StatusOf(ec);
  if (!fs::is_directory(folder, ec)) return DependencyStatus::UnavailableInvalid;
  const std::string probe = folder + "/.probe";
  bool written = false;
  {
    std::ofstream out(probe, std::ios::binary | std::ios::trunc);
    written = static_cast<bool>(out << "ok");
  }
  fs::remove(probe, ec);
  return written ? DependencyStatus::Available : DependencyStatus::UnavailablePermission;
}

struct PendingCheck {
  std::function<void(DependencyStatus)> done;
  DependencyStatus status;
};

void RunCheckDone(void* arg) {
  std::unique_ptr<PendingCheck> check(static_cast<PendingCheck*>(arg));
  try {
    if (check->done) check->done(check->status);
  } catch (const std::exception& e) {
    bm::log::Error("crash reporter: dependency callback failed: {}", e.what());
  } catch (...) {
    bm::log::Error("crash reporter: dependency callback failed");
  }
}

std::string g_folder;
std::string g_replay;                                           // the replay being recorded, empty when none
const CrashReporter::PendingReplay* g_replayPending = nullptr;  // its records not in the file yet

[[noreturn]] void OnTerminate() {
  std::string what = "unknown exception";
  if (const std::exception_ptr current = std::current_exception()) {
    try {
      std::rethrow_exception(current);
    } catch (const std::exception& e) {
      what = e.what();
    } catch (...) {
    }
  }
  const std::string path = g_folder + "/crash-" + std::to_string(std::time(nullptr)) + "-1.txt";
  if (std::FILE* f = std::fopen(path.c_str(), "w")) {
    std::fprintf(f, "Brindlemoor crashed: uncaught exception: %s\n", what.c_str());
    std::fclose(f);
  }
  if (!g_replay.empty()) {
    // The records still in memory go to the file first, so the copy holds the whole run.
    if (g_replayPending) {
      const size_t kept = g_replayPending->size.load(std::memory_order_acquire);
      if (std::FILE* r = kept > 0 ? std::fopen(g_replay.c_str(), "ab") : nullptr) {
        std::fwrite(g_replayPending->bytes, 1, kept, r);
        std::fclose(r);
      }
    }
    std::error_code ec;
    fs::copy_file(g_replay, path.substr(0, path.size() - 4) + ".bmreplay", fs::copy_options::overwrite_existing, ec);
  }
  std::fprintf(stderr, "Brindlemoor crashed: uncaught exception: %s\n", what.c_str());
  std::abort();
}

}  // namespace

void CrashReporter::CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> done) {
  const std::string folder = storage::DataFolder::Path() + "/crashes";
  auto* check = new PendingCheck{std::move(done), CheckFolder(folder)};
  emscripten_async_call(&RunCheckDone, check, 0);
}

// The folder is checked at once, on the page's one thread; only the answer waits for the next
// turn of the page's loop, and it writes nothing into the folder.
void CrashReporter::WaitForChecks() {}

// The page has one thread and no crash handler that writes a replay: every write may go on.
bool CrashReporter::BeginReplayWrite() { return true; }
void CrashReporter::EndReplayWrite() {}

void CrashReporter::AttachReplay(const std::string& path, const PendingReplay* pending) {
  g_replay = path;
  g_replayPending = pending;
}

void CrashReporter::DetachReplay() {
  g_replay.clear();
  g_replayPending = nullptr;
}

CrashReporter& CrashReporter::DefaultInstance() {
  static CrashReporter* instance = new CrashReporter(storage::DataFolder::Path() + "/crashes");
  return *instance;
}

CrashReporter::CrashReporter(std::string folder) : folder_(std::move(folder)) {
  std::error_code ec;
  fs::create_directories(folder_, ec);
  g_folder = folder_;
  std::set_terminate(&OnTerminate);
  bm::log::Info("crash reporting is up; reports go to {}", folder_);
}

}  // namespace bm::sdk
