#pragma once
// The real game binary run on a script in a child process, with a deadline so that a hang is a
// failure rather than a stuck suite; its stdout and stderr are kept in files beside the script.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace bm::test {

struct GameResult {
  bool hung = false;  // killed at the deadline
  int exitCode = -1;  // the exit status, or 128 + signal
  std::string out;
  std::string err;
};

struct GameRun {
  std::string work;  // where the script and the captured output go
  std::string dataDir;
  std::string script;  // the script's text
  std::vector<std::string> extraArgs;
  std::optional<rlim_t> fileSizeLimit;  // RLIMIT_FSIZE for the child only
  std::chrono::seconds deadline{90};
};

inline std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline GameResult RunGame(const GameRun& run) {
  const std::string scriptPath = run.work + "/script.scenario";
  std::ofstream(scriptPath, std::ios::binary | std::ios::trunc) << run.script;
  std::vector<std::string> args{BM_GAME_BINARY, "--headless", "--script", scriptPath, "--data-dir", run.dataDir};
  args.insert(args.end(), run.extraArgs.begin(), run.extraArgs.end());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // Pipes, not files: a file-size limit on the child must not cut what it prints.
  int outPipe[2], errPipe[2];
  GameResult result;
  if (::pipe(outPipe) != 0) return result;
  if (::pipe(errPipe) != 0) {
    ::close(outPipe[0]);
    ::close(outPipe[1]);
    return result;
  }
  const pid_t pid = ::fork();
  if (pid < 0) return result;
  if (pid == 0) {
    ::dup2(outPipe[1], STDOUT_FILENO);
    ::dup2(errPipe[1], STDERR_FILENO);
    ::close(outPipe[0]);
    ::close(errPipe[0]);
    if (run.fileSizeLimit) {
      struct rlimit limit {
        *run.fileSizeLimit, *run.fileSizeLimit
      };
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ::signal(SIGXFSZ, SIG_DFL);  // as a fresh process has it; the game decides
    ::execve(BM_GAME_BINARY, argv.data(), environ);
    ::_exit(127);
  }
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  const auto until = std::chrono::steady_clock::now() + run.deadline;
  struct pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  std::string* texts[2] = {&result.out, &result.err};
  int open = 2;
  while (open > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      ::kill(pid, SIGKILL);
      result.hung = true;
      break;
    }
    if (::poll(fds, 2, static_cast<int>(std::min<long long>(left.count(), 200))) < 0 && errno != EINTR) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
      char buffer[8192];
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        texts[i]->append(buffer, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  for (const struct pollfd& f : fds) {
    if (f.fd >= 0) ::close(f.fd);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

inline GameResult RunGame(const std::string& work, const std::string& dataDir, const std::string& script) {
  GameRun run;
  run.work = work;
  run.dataDir = dataDir;
  run.script = script;
  return RunGame(run);
}

}  // namespace bm::test
