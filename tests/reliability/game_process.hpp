#pragma once
// The real game binary run on a script in a child process, with a deadline so that a hang is a
// failure rather than a stuck suite; its stdout and stderr are kept in files beside the script.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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
  bool hung = false;   // killed at the deadline
  int exitCode = -1;   // the exit status, or 128 + signal
  std::string out;
  std::string err;
};

struct GameRun {
  std::string work;      // where the script and the captured output go
  std::string dataDir;
  std::string script;    // the script's text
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
  const std::string outPath = run.work + "/stdout";
  const std::string errPath = run.work + "/stderr";

  GameResult result;
  const pid_t pid = ::fork();
  if (pid < 0) return result;
  if (pid == 0) {
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0 || err < 0) ::_exit(126);
    ::dup2(out, STDOUT_FILENO);
    ::dup2(err, STDERR_FILENO);
    if (run.fileSizeLimit) {
      // The captured output is opened already, so only the game's own files meet the limit.
      struct rlimit limit {*run.fileSizeLimit, *run.fileSizeLimit};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ::signal(SIGXFSZ, SIG_DFL);  // as a fresh process has it; the game decides
    ::execve(BM_GAME_BINARY, argv.data(), environ);
    ::_exit(127);
  }
  const auto until = std::chrono::steady_clock::now() + run.deadline;
  int status = 0;
  for (;;) {
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (std::chrono::steady_clock::now() > until) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      result.hung = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.out = ReadWhole(outPath);
  result.err = ReadWhole(errPath);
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
