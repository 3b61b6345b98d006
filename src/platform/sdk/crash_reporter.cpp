#include "platform/sdk/crash_reporter.hpp"

#include <execinfo.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <backward.hpp>
#include <game_version.hpp>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <exception>
#include <filesystem>
#include <future>
#include <mutex>
#include <sstream>
#include <system_error>
#include <vector>

#include "platform/engine/log.hpp"
#include "platform/engine/process_value.hpp"
#include "platform/replay/replay_file.hpp"
#include "platform/storage/data_folder.hpp"
#include "platform/storage/durable_file.hpp"

namespace bm::sdk {
namespace {

namespace fs = std::filesystem;

constexpr int kFatalSignals[] = {SIGSEGV, SIGABRT, SIGFPE, SIGILL, SIGBUS};
// Mapped without reserving swap in PrepareAltStack, so untouched pages of the 4 MiB cost little.
constexpr size_t kAltStackBytes = 4u << 20;  // symbolising with libdw needs a deep stack
constexpr unsigned kWatchdogSeconds = 10;

// ---- state the signal handler reads: fixed buffers, written only before it is installed ----

char g_folder[4096];
// The replay in progress: its path is complete before it is published.
char g_replayPath[4096];
std::atomic<bool> g_replayAttached{false};
// Its records that are still in memory, if the recorder keeps any.
std::atomic<const CrashReporter::PendingReplay*> g_replayPending{nullptr};
// Set by a crash before it closes the replay; the recorder's writes in progress, counted.
std::atomic<bool> g_replayClosed{false};
std::atomic<int> g_replayWriters{0};
// The signal the process should die by, kept for OnWatchdog, which receives only SIGALRM.
volatile sig_atomic_t g_signal = 0;
std::atomic<bool> g_reporting{false};

// ---- async-signal-safe output ----

class Out {
 public:
  explicit Out(int fd) : fd_(fd) {}
  Out& Text(const char* text) {
    Write(text, std::strlen(text));
    return *this;
  }
  Out& Dec(unsigned long long value) {
    char buf[24];
    size_t n = 0;
    do {
      // Digits are filled in from the end of the buffer: 407 stores 7, 0, 4 backwards and writes
      // the last 3 bytes. The do-while makes 0 print as one digit, and 24 bytes hold the 20 digits
      // of the largest 64-bit value.
      buf[sizeof buf - 1 - n++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value != 0);
    Write(buf + sizeof buf - n, n);
    return *this;
  }
  // Fixed width with leading zeros: with 8-byte addresses, 0x1f comes out as 0x000000000000001f.
  Out& Hex(uintptr_t value) {
    char buf[2 + 2 * sizeof value] = {'0', 'x'};
    for (size_t i = 0; i < 2 * sizeof value; ++i) {
      buf[sizeof buf - 1 - i] = "0123456789abcdef"[value & 0xf];
      value >>= 4;
    }
    Write(buf, sizeof buf);
    return *this;
  }
  void Write(const char* data, size_t size) {
    while (fd_ >= 0 && size > 0) {
      const ssize_t n = ::write(fd_, data, size);
      // Interrupted writes are retried and short ones continued; on another error the rest is
      // dropped, as a crash handler has nobody to report it to.
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      data += n;
      size -= static_cast<size_t>(n);
    }
  }

 private:
  int fd_;
};

const char* SignalName(int sig) {
  switch (sig) {
    case SIGSEGV: return "SIGSEGV";
    case SIGABRT: return "SIGABRT";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGBUS: return "SIGBUS";
    default: return "signal";
  }
}

// Builds "<folder>/crash-<time>-<pid>[-k].txt" into buf; false if it does not fit.
bool ReportName(char* buf, size_t size, long long time, long pid, int attempt) {
  char digits[3][24];
  const long long parts[3] = {time, pid, attempt};
  size_t used = 0;
  auto add = [&](const char* text) {
    const size_t n = std::strlen(text);
    // Leaves room for the terminating zero, so buf is a valid string after each successful add.
    if (used + n + 1 > size) return false;
    std::memcpy(buf + used, text, n);
    used += n;
    buf[used] = '\0';
    return true;
  };
  for (int i = 0; i < 3; ++i) {
    unsigned long long v = parts[i] < 0 ? 0 : static_cast<unsigned long long>(parts[i]);
    char* end = digits[i] + sizeof digits[i] - 1;
    *end = '\0';
    do {
      *--end = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v != 0);
    // The digits were built at the right end of the array; they move to the front together with
    // their terminator. Time 1700000000, pid 42 and attempt 2 give "/crash-1700000000-42-2.txt";
    // attempt 0 leaves out the "-2".
    std::memmove(digits[i], end, std::strlen(end) + 1);
  }
  return add(g_folder) && add("/crash-") && add(digits[0]) && add("-") && add(digits[1]) &&
         (attempt == 0 || (add("-") && add(digits[2]))) && add(".txt");
}

int OpenReport(char* path, size_t size) {
  if (g_folder[0] == '\0') return -1;
  const long long now = static_cast<long long>(::time(nullptr));
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (!ReportName(path, size, now, static_cast<long>(::getpid()), attempt)) return -1;
    const int fd = storage::CreateReportFile(path);
    // Only a name already taken leads to another attempt, with suffixes -1 to -99, so two crashes
    // in one second under a reused pid get separate files. Other failures would repeat and are
    // returned at once.
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// The instruction that was interrupted, from the registers saved for the handler. On other
// processors the null result makes WriteStackTrace start from its own frame.
void* ProgramCounter(void* context) {
#if defined(__x86_64__)
  return reinterpret_cast<void*>(static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
  return reinterpret_cast<void*>(static_cast<ucontext_t*>(context)->uc_mcontext.pc);
#else
  (void)context;
  return nullptr;
#endif
}

// The part that needs no allocation: what happened and the raw return addresses.
void WriteHeader(Out& out, int sig, const siginfo_t* info) {
  out.Text("Brindlemoor crash report\nversion: ").Write(kGameVersion.data(), kGameVersion.size());
  out.Text("\nsignal: ").Text(SignalName(sig)).Text(" (").Dec(static_cast<unsigned>(sig));
  out.Text(")\npid: ").Dec(static_cast<unsigned long long>(::getpid()));
  out.Text("\ntime: ").Dec(static_cast<unsigned long long>(::time(nullptr)));
  out.Text("\nfault address: ").Hex(reinterpret_cast<uintptr_t>(info ? info->si_addr : nullptr));
  void* frames[64];
  // The call is prepared for by InstallHandlers, which runs backtrace() once outside the handler.
  const int count = ::backtrace(frames, 64);
  out.Text("\n\nraw frames:\n");
  for (int i = 0; i < count; ++i) out.Text("  ").Hex(reinterpret_cast<uintptr_t>(frames[i])).Text("\n");
}

// Closes the replay in progress with a Crash record and copies it to the report's name with
// .bmreplay for .txt; the copy's path goes into copyPath (empty when there is none). False when
// no replay was being recorded.
bool CarryReplay(int sig, const char* reportPath, char* copyPath, size_t size) {
  copyPath[0] = '\0';
  if (!g_replayAttached.exchange(false)) return false;
  // Another thread may be appending: nothing of its may land after the Crash record. A crash in
  // the middle of its own write (on the writing thread) waits a moment at most.
  g_replayClosed.store(true);
  for (int i = 0; i < 200 && g_replayWriters.load() > 0; ++i) {
    const struct timespec ms { 0, 1000000 };
    ::nanosleep(&ms, nullptr);
  }
  const int fd = ::open(g_replayPath, O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  if (const CrashReporter::PendingReplay* pending = g_replayPending.load()) {
    const size_t kept = pending->size.load(std::memory_order_acquire);
    if (kept > 0) Out(fd).Write(pending->bytes, kept);
  }
  unsigned char crash[3];
  Out(fd).Write(reinterpret_cast<const char*>(crash), replay::EncodeCrash(sig, crash));
  ::close(fd);
  const size_t n = std::strlen(reportPath);
  if (n < 4 || n + 6 > size) return true;
  std::memcpy(copyPath, reportPath, n - 4);
  std::memcpy(copyPath + n - 4, ".bmreplay", 10);
  const int in = ::open(g_replayPath, O_RDONLY | O_CLOEXEC);
  const int out = in < 0 ? -1 : storage::CreateReportFile(copyPath);
  static char buffer[1 << 16];
  bool ok = in >= 0 && out >= 0;
  while (ok) {
    const ssize_t got = ::read(in, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      ok = got == 0;
      break;
    }
    Out(out).Write(buffer, static_cast<size_t>(got));
  }
  if (out >= 0) {
    ::fsync(out);
    ::close(out);
  }
  if (in >= 0) ::close(in);
  if (!ok) copyPath[0] = '\0';
  return true;
}

// Symbolising allocates and reads debug info; the watchdog ends the process if that hangs.
void WriteStackTrace(Out& out, const siginfo_t* info, void* context) {
  out.Text("\nstack trace:\n");
  backward::StackTrace trace;
  void* pc = context ? ProgramCounter(context) : nullptr;
  if (pc) {
    // Starting at the interrupted instruction leaves the handler's own frames out of the trace.
    trace.load_from(pc, 32, context, info ? info->si_addr : nullptr);
  } else {
    trace.load_here(32, context, info ? info->si_addr : nullptr);
  }
  backward::Printer printer;
  printer.address = true;
  printer.snippet = false;
  printer.color_mode = backward::ColorMode::never;
  std::ostringstream text;
  printer.print(trace, text);
  const std::string s = text.str();
  out.Write(s.data(), s.size());
}

// Restores the default action, unblocks the signal and raises it, so the parent process sees a
// real death by signal. The _exit is a fallback using the shell convention: signal 11 gives 139.
[[noreturn]] void DieBy(int sig) {
  ::signal(sig, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(sig);
  ::_exit(128 + sig);
}

void OnWatchdog(int) { DieBy(g_signal != 0 ? g_signal : SIGABRT); }

void OnFatalSignal(int sig, siginfo_t* info, void* context) {
  // Let one caller through. A different fatal signal raised inside the handler on the same thread
  // also waits here, until the alarm fires.
  if (g_reporting.exchange(true)) {
    // Another thread is writing its report and will end the process.
    for (;;) ::pause();
  }
  // Set after the exchange above, so a later signal cannot replace the one that caused the crash.
  g_signal = sig;
  ::signal(SIGALRM, OnWatchdog);
  ::alarm(kWatchdogSeconds);

  // The name adds at most 53 characters to the folder ("/crash-", two numbers of up to 19 digits,
  // two dashes, a two-digit suffix and ".txt"), so 64 extra bytes are enough.
  char path[sizeof g_folder + 64];
  const int fd = OpenReport(path, sizeof path);
  Out err(STDERR_FILENO);
  err.Text("brindlemoor: fatal ").Text(SignalName(sig));
  if (fd >= 0) {
    err.Text(", crash report in ").Text(path).Text("\n");
    Out report(fd);
    WriteHeader(report, sig, info);
    // ".bmreplay" is 5 characters longer than ".txt", so with 8 bytes more than path the copy's
    // name fits.
    char replayCopy[sizeof path + 8];
    CarryReplay(sig, path, replayCopy, sizeof replayCopy);
    if (replayCopy[0] != '\0') {
      report.Text("\nreplay: ").Text(replayCopy).Text("\n(the input up to the crash: brindlemoor --replay ");
      report.Text(replayCopy).Text(")\n");
      err.Text("brindlemoor: the replay of the run is in ").Text(replayCopy).Text("\n");
    }
    ::fsync(fd);
    // Left to the end, after the header and replay lines have been synced, because symbolising may
    // hang or fault on a damaged heap.
    WriteStackTrace(report, info, context);
    ::fsync(fd);
    ::close(fd);
  } else {
    err.Text(", no crash report could be written\n");
    // One byte is enough, since the empty report path makes CarryReplay store just a terminator;
    // the message names the replay file itself.
    char none[1];
    if (CarryReplay(sig, "", none, sizeof none)) err.Text("the replay of the run is in ").Text(g_replayPath).Text("\n");
    WriteHeader(err, sig, info);
  }
  DieBy(sig);
}

// Each thread needs its own; one already present (e.g. a sanitizer's) is smaller, so ours
// replaces it.
void PrepareAltStack() {
  thread_local bool prepared = false;
  if (prepared) return;
  void* stack =
      ::mmap(nullptr, kAltStackBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (stack == MAP_FAILED) return;
  stack_t ss{};
  ss.ss_sp = stack;
  ss.ss_size = kAltStackBytes;
  if (::sigaltstack(&ss, nullptr) != 0) {
    ::munmap(stack, kAltStackBytes);
    return;
  }
  prepared = true;
}

bool InstallHandlers() {
  // backtrace() loads libgcc on first use, which must not happen inside the handler.
  void* warm[4];
  (void)::backtrace(warm, 4);
  // A signal that cannot be hooked does not stop the others from being installed; the result only
  // tells the caller to log it.
  bool ok = true;
  for (int sig : kFatalSignals) {
    struct sigaction action {};
    action.sa_sigaction = OnFatalSignal;
    // Reset to the default at entry: a fault inside the handler ends the process at once.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER | SA_RESETHAND;
    // Ordinary signals wait while the report is written. The fatal ones stay deliverable so a
    // second fault is not held back, and SIGALRM so that the watchdog can interrupt a stuck
    // handler.
    sigfillset(&action.sa_mask);
    for (int other : kFatalSignals) sigdelset(&action.sa_mask, other);
    sigdelset(&action.sa_mask, SIGALRM);
    if (::sigaction(sig, &action, nullptr) != 0) ok = false;
  }
  return ok;
}

DependencyStatus StatusOf(const std::error_code& ec) {
  if (ec == std::errc::permission_denied || ec == std::errc::operation_not_permitted ||
      ec == std::errc::read_only_file_system) {
    return DependencyStatus::UnavailablePermission;
  }
  if (ec == std::errc::not_a_directory || ec == std::errc::file_exists) return DependencyStatus::UnavailableInvalid;
  return DependencyStatus::UnavailableOther;
}

DependencyStatus CheckFolder(const std::string& folder) {
  storage::FileError error;  // reports are private: the folder is made (or narrowed to) 0700
  if (!storage::EnsureFolder(folder, error)) return StatusOf(std::error_code(error.code, std::generic_category()));
  // mkostemp replaces the X's in this string, so the unlink below removes the file that was really
  // created.
  std::string probe = folder + "/.probe-XXXXXX";
  const int fd = ::mkostemp(probe.data(), O_CLOEXEC);
  if (fd < 0) return StatusOf(std::error_code(errno, std::generic_category()));
  const bool written = ::write(fd, "ok", 2) == 2;
  // Saved before close and unlink, which may change errno.
  const int err = errno;
  ::close(fd);
  ::unlink(probe.c_str());
  return written ? DependencyStatus::Available : StatusOf(std::error_code(err, std::generic_category()));
}

// Checks in flight; joined at exit so no worker outlives the log it writes to.
struct Workers {
  // The logger is touched before this object is complete, so a log object created by that call is
  // destroyed after this one. The futures come from std::async, and destroying them waits for
  // their threads.
  Workers() { bm::log::Logger(); }
  std::mutex mutex;
  std::vector<std::future<void>> pending;

  void Add(std::future<void> f) {
    std::lock_guard lock(mutex);
    // Finished checks are dropped on each addition, so the list does not grow with repeated calls;
    // a zero wait tests for completion without blocking.
    std::erase_if(
        pending, [](std::future<void>& p) { return p.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    pending.push_back(std::move(f));
  }

  void WaitAll() {
    std::vector<std::future<void>> all;
    {
      std::lock_guard lock(mutex);
      all.swap(pending);
    }
    for (std::future<void>& f : all) f.wait();
  }
};

Workers& TheWorkers() {
  static Workers workers;
  return workers;
}

}  // namespace

void CrashReporter::CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> done) {
  PrepareAltStack();
  // Read on this thread: the data folder is not for workers to look at.
  std::string folder = storage::DataFolder::Path() + "/crashes";
  // The async policy starts a thread now instead of deferring the work. The future must be kept,
  // because letting it go here would block until the check is done.
  TheWorkers().Add(std::async(std::launch::async, [folder = std::move(folder), done = std::move(done)] {
    const DependencyStatus status = CheckFolder(folder);
    try {
      // An exception leaving the task would be stored in a future nobody reads, so it is caught
      // and logged here.
      if (done) done(status);
    } catch (const std::exception& e) {
      bm::log::Error("crash reporter: dependency callback failed: {}", e.what());
    } catch (...) {
      bm::log::Error("crash reporter: dependency callback failed");
    }
  }));
}

void CrashReporter::WaitForChecks() { TheWorkers().WaitAll(); }

bool CrashReporter::BeginReplayWrite() {
  g_replayWriters.fetch_add(1);
  if (!g_replayClosed.load()) return true;
  g_replayWriters.fetch_sub(1);
  return false;
}

void CrashReporter::EndReplayWrite() { g_replayWriters.fetch_sub(1); }

void CrashReporter::AttachReplay(const std::string& path, const PendingReplay* pending) {
  g_replayAttached.store(false);
  g_replayClosed.store(false);
  if (path.size() >= sizeof g_replayPath) return;
  std::memcpy(g_replayPath, path.c_str(), path.size() + 1);
  g_replayPending.store(pending);
  g_replayAttached.store(true);
}

void CrashReporter::DetachReplay() {
  g_replayAttached.store(false);
  g_replayPending.store(nullptr);
}

CrashReporter& CrashReporter::DefaultInstance() {
  // Lives until the process ends, like the handlers it installed. When the process's values are
  // reset (a restart, or a test playing one launch after another), the next call takes the data
  // folder chosen by then, as a new process would.
  static std::mutex lock;
  static std::atomic<bool> reset{false};
  // Callers may be on the check's worker thread, so building the instance and changing its folder
  // happen one at a time.
  const std::lock_guard<std::mutex> hold(lock);
  static CrashReporter* instance = [] {
    engine::ProcessValues::Register([] { reset.store(true); });
    return new CrashReporter(storage::DataFolder::Path() + "/crashes");
  }();
  // The exchange consumes the reset, so the folder is looked up again once for it and later calls
  // leave it alone.
  if (reset.exchange(false)) instance->UseFolder(storage::DataFolder::Path() + "/crashes");
  return *instance;
}

CrashReporter::CrashReporter(std::string folder) {
  // The folder comes before the handlers, so the first signal they catch already finds g_folder
  // filled in.
  UseFolder(std::move(folder));
  PrepareAltStack();
  if (InstallHandlers()) {
    bm::log::Info("crash reporting is up; reports go to {}", folder_);
  } else {
    bm::log::Error("crash reporter: not every signal handler could be installed");
  }
}

void CrashReporter::UseFolder(std::string folder) {
  folder_ = std::move(folder);
  // Emptied first, so a folder that cannot be made or whose path is too long leaves reports on
  // stderr instead of in the previous folder. CrashesFolder still returns the requested path.
  g_folder[0] = '\0';
  storage::FileError error;
  if (!storage::EnsureFolder(folder_, error)) {
    bm::log::Error("crash reporter: {}; reports go to stderr only", error.message);
  } else if (folder_.size() < sizeof g_folder) {
    std::memcpy(g_folder, folder_.c_str(), folder_.size() + 1);
  } else {
    bm::log::Error("crash reporter: the crashes folder path is too long; reports go to stderr only");
  }
}

}  // namespace bm::sdk
