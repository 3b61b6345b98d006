/*
 * Runs command lines as child processes, with at most width_ alive at once, and passes their
 * output to the caller's hooks. Run fills free places through Launch, waits in poll, lets Drain
 * cut the output into lines, and calls Reap once a pipe has closed. A signal only sets
 * gInterrupted; the loop notices it and StopAll ends what is left. An exception takes the same way
 * out before it is passed on.
 */
#include "tools/balance/balance_workers.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace bm::app::balance {
namespace {

volatile std::sig_atomic_t gInterrupted = 0;
// Only sets a flag, since little else is allowed inside a signal handler; Run does the actual
// stopping.
void OnInterrupt(int) { gInterrupted = 1; }

// Catches SIGINT and SIGTERM for as long as it lives.
class InterruptCatcher {
 public:
  InterruptCatcher() {
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &oldInt_);
    sigaction(SIGTERM, &action, &oldTerm_);
    gInterrupted = 0;
  }
  ~InterruptCatcher() {
    // Puts back whatever handlers were in place before, also when Run leaves by an exception.
    sigaction(SIGINT, &oldInt_, nullptr);
    sigaction(SIGTERM, &oldTerm_, nullptr);
  }
  InterruptCatcher(const InterruptCatcher&) = delete;
  InterruptCatcher& operator=(const InterruptCatcher&) = delete;

 private:
  struct sigaction oldInt_ {
  }, oldTerm_{};
};

}  // namespace

std::string Tail(const std::string& path, size_t lines) {
  std::ifstream in(path);
  std::vector<std::string> all;
  for (std::string line; std::getline(in, line);) all.push_back(line);
  std::string out;
  // The size test keeps the unsigned subtraction from wrapping when the file has fewer lines than
  // asked for.
  for (size_t i = all.size() > lines ? all.size() - lines : 0; i < all.size(); ++i)
    out += (out.empty() ? "" : " | ") + all[i];
  return out;
}

WorkerPool::WorkerPool(std::filesystem::path scratch, int width) : scratch_(std::move(scratch)), width_(width) {}

void WorkerPool::Launch(size_t job, const std::vector<std::string>& args) {
  Worker w;
  w.job = job;
  w.errFile = (scratch_ / ("job" + std::to_string(job) + ".err")).string();
  int fds[2];
  // O_CLOEXEC keeps these descriptors out of the programs started; the copy dup2 makes on stdout
  // does not carry the flag and stays open.
  if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
  if (pid == 0) {
    // The worker: its own process group (a Ctrl-C reaches only the parent, which stops it),
    // and it goes when the parent does.
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    ::dup2(fds[1], STDOUT_FILENO);
    const int errFd = ::open(w.errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (errFd >= 0) ::dup2(errFd, STDERR_FILENO);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(fds[1]);
  // The parent no longer holds the write end, so w.out can report end of file when the worker's
  // side closes.
  w.pid = pid;
  w.out = fds[0];
  running_.push_back(std::move(w));
}

// Reads one chunk per call and keeps an unfinished line in the buffer: "ab\ncd" followed by "e\n"
// yields "ab" and then "cde".
bool WorkerPool::Drain(Worker& w, const Hooks& hooks) {
  char chunk[8192];
  const ssize_t got = ::read(w.out, chunk, sizeof chunk);
  if (got > 0) {
    w.buffer.append(chunk, static_cast<size_t>(got));
    for (size_t nl; (nl = w.buffer.find('\n')) != std::string::npos;) {
      if (hooks.line) hooks.line(w.job, w.buffer.substr(0, nl));
      w.buffer.erase(0, nl + 1);
    }
    return true;
  }
  return got < 0 && (errno == EINTR || errno == EAGAIN);
}

// Waits for the process to end, closes its pipe and reports it. Removing w from running_ is left
// to the caller.
void WorkerPool::Reap(Worker& w, bool killed, const Hooks& hooks) {
  int status = 0;
  while (::waitpid(w.pid, &status, 0) < 0 && errno == EINTR) {
  }
  ::close(w.out);
  JobEnd end;
  end.interrupted = killed;
  end.ok = !killed && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (!killed && !end.ok) {
    end.status = WIFSIGNALED(status) ? "killed by signal " + std::to_string(WTERMSIG(status))
                                     : "exit code " + std::to_string(WEXITSTATUS(status));
    end.errTail = Tail(w.errFile, 3);
  }
  if (hooks.ended) hooks.ended(w.job, end);
}

void WorkerPool::StopAll(const Hooks& hooks) {
  // All are signalled before the first wait, so they wind down side by side.
  for (Worker& w : running_) ::kill(w.pid, SIGTERM);
  for (Worker& w : running_) Reap(w, true, hooks);
  running_.clear();
}

// True means only that no signal came; failed jobs are reported through hooks.ended.
bool WorkerPool::Run(const std::vector<std::vector<std::string>>& commands, const Hooks& hooks) {
  InterruptCatcher catcher;
  size_t next = 0;
  try {
    while ((next < commands.size() || !running_.empty()) && !gInterrupted) {
      while (next < commands.size() && static_cast<int>(running_.size()) < width_) {
        Launch(next, commands[next]);
        ++next;
      }
      std::vector<pollfd> fds;
      for (const Worker& w : running_) fds.push_back({w.out, POLLIN, 0});
      // The 250 ms limit lets idle run and the interrupt flag be checked while the workers are
      // silent.
      const int n = ::poll(fds.data(), fds.size(), 250);
      if (n < 0 && errno != EINTR) throw std::runtime_error(std::string("poll: ") + std::strerror(errno));
      // Going backwards keeps fds[i] and running_[i] paired after an erase.
      for (size_t i = running_.size(); i-- > 0;) {
        if (n <= 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        if (!Drain(running_[i], hooks)) {
          Reap(running_[i], false, hooks);
          running_.erase(running_.begin() + static_cast<std::ptrdiff_t>(i));
        }
      }
      if (hooks.idle) hooks.idle();
    }
  } catch (...) {
    StopAll(hooks);
    throw;
  }
  if (!gInterrupted) return true;
  // Counted first, because StopAll empties running_.
  stopped_ = running_.size();
  StopAll(hooks);
  return false;
}

}  // namespace bm::app::balance
