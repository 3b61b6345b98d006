#pragma once
// Stand-in for the crash-reporting SDK. Reports are written locally: on a fatal signal
// (SIGSEGV, SIGABRT, SIGFPE, SIGILL, SIGBUS) a stack trace goes to a new file
// crashes/crash-<unix time>-<pid>.txt (mode 0600) in the data folder, and the signal is then
// raised again with its default action, so the process still dies the way it would have.
// When a replay of the run is being recorded, the report carries it: the replay is closed with
// a Crash record and copied beside the report as crash-<unix time>-<pid>.bmreplay, so the run
// can be played back to the moment it crashed.
#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace bm::sdk {

enum class DependencyStatus {
  Available,
  UnavailableInvalid,     // the crashes folder's place is taken by something that is not a folder
  UnavailablePermission,  // the crashes folder cannot be created or written
  UnavailableOther,
};

// "Available", "UnavailablePermission", ... (here, for the desktop and the browser reporter alike)
constexpr std::string_view ToString(DependencyStatus status) {
  switch (status) {
    case DependencyStatus::Available: return "Available";
    case DependencyStatus::UnavailableInvalid: return "UnavailableInvalid";
    case DependencyStatus::UnavailablePermission: return "UnavailablePermission";
    case DependencyStatus::UnavailableOther: return "UnavailableOther";
  }
  return "UnavailableOther";
}

class CrashReporter {
 public:
  // Creates the crashes folder where it can and checks that a report could be written there.
  // Returns at once; done runs on a worker thread with the result. Also prepares the calling
  // thread (an alternate signal stack) so that a stack overflow on it can still be reported.
  static void CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> done);
  // Waits for every check in flight, so that its folder can be removed without a check
  // writing into it afterwards.
  static void WaitForChecks();

  // Brings crash reporting up: the first call installs the signal handlers, later calls return
  // the same instance. Reports go to the data folder's crashes/ as it is at the first call (or
  // the first call after the process's values were reset), so the data folder must be chosen
  // before (it may be called from the check's worker thread).
  static CrashReporter& DefaultInstance();

  const std::string& CrashesFolder() const { return folder_; }

  // Records of the replay that are not in its file yet: whole records, bytes[0, size). Whoever
  // fills it stores size after the bytes are in place; a crash writes them out first.
  struct PendingReplay {
    const char* bytes = nullptr;
    std::atomic<size_t> size{0};
  };

  // The replay being recorded (appended to as the run goes); a crash from now on carries it,
  // with what `pending` holds for it. Works whether or not crash reporting is up yet.
  static void AttachReplay(const std::string& path, const PendingReplay* pending = nullptr);
  static void DetachReplay();
  // The recorder brackets each write to the attached replay with these: false once a crash (on
  // any thread) has closed the replay with its Crash record, and then nothing more may be
  // written. A crash waits for a write in progress before it writes its record.
  static bool BeginReplayWrite();
  static void EndReplayWrite();

  CrashReporter(const CrashReporter&) = delete;
  CrashReporter& operator=(const CrashReporter&) = delete;

 private:
  explicit CrashReporter(std::string folder);
  // Reports from now on go to `folder` (created if it can be).
  void UseFolder(std::string folder);

  std::string folder_;
};

}  // namespace bm::sdk
