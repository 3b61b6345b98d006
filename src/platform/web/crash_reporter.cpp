// The crash reporter in the browser. A page has no fatal signals: a trap in the module ends it
// and the page's own abort handler keeps the run (it is told where the replay and its unwritten
// records are, as AttachReplay hears of them). What C++ can still see, an uncaught exception,
// is written to crashes/crash-<unix time>-1.txt, and the replay being recorded is closed with a
// crash record (SIGABRT, as std::terminate gives on desktop) and copied beside it as .bmreplay,
// before the module aborts. The dependency check runs as on desktop and answers from the event
// loop, after the call has returned.
#include <emscripten.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <system_error>

#include "platform/engine/log.hpp"
#include "platform/replay/replay_file.hpp"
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

// The JavaScript below is not C++: the formatter leaves it as written.
// clang-format off
// Where the page finds the run to keep when the module traps: the replay's path and its records
// not in the file yet (their bytes, and the size_t that counts them).
EM_JS(void, bm_page_recording, (const char* path, const char* bytes, const void* size), {
  Module.bmRecording = UTF8ToString(path) ? { path: UTF8ToString(path), bytes: bytes, size: size } : null;
});
// clang-format on
static_assert(sizeof(std::atomic<size_t>) == 4, "the page reads the count of unwritten bytes as 32 bits");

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
    if (std::FILE* r = std::fopen(g_replay.c_str(), "ab")) {
      const size_t kept = g_replayPending ? g_replayPending->size.load(std::memory_order_acquire) : 0;
      if (kept > 0) std::fwrite(g_replayPending->bytes, 1, kept, r);
      unsigned char crash[3];
      std::fwrite(crash, 1, replay::EncodeCrash(SIGABRT, crash), r);
      std::fclose(r);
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
  bm_page_recording(path.c_str(), pending ? pending->bytes : nullptr, pending ? &pending->size : nullptr);
}

void CrashReporter::DetachReplay() {
  g_replay.clear();
  g_replayPending = nullptr;
  bm_page_recording("", nullptr, nullptr);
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
