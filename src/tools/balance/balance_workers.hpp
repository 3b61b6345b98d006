#pragma once
// The balance tool's worker pool: runs independent command lines as child processes, a few at a
// time, hands their stdout back line by line, and stops them all on Ctrl-C. Each child has its
// own process group (a Ctrl-C reaches only this process, which stops them) and dies with it.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace bm::app::balance {

// How a job ended.
struct JobEnd {
  bool ok = false;           // exited with status 0
  bool interrupted = false;  // stopped by the pool because of an interruption
  std::string status;        // "exit code N" or "killed by signal N" when not ok
  std::string errTail;       // the last lines of its stderr, joined by " | "
};

class WorkerPool {
 public:
  struct Hooks {
    std::function<void(size_t job, const std::string& line)> line;  // one line of a job's stdout
    std::function<void(size_t job, const JobEnd& end)> ended;
    std::function<void()> idle;  // after each wait for output, a few times a second at least
  };

  // `scratch`: an existing folder for the jobs' stderr files; `width`: jobs at once.
  WorkerPool(std::filesystem::path scratch, int width);

  // Runs every command (argv, program first). Returns false when SIGINT or SIGTERM came: the
  // jobs still running were stopped (and reported as interrupted), the rest never started.
  bool Run(const std::vector<std::vector<std::string>>& commands, const Hooks& hooks);

  // The number of jobs still running when the interruption came.
  size_t stoppedByInterruption() const { return stopped_; }

 private:
  struct Worker {
    int pid = -1;
    int out = -1;
    size_t job = 0;
    std::string buffer;
    std::string errFile;
  };

  void Launch(size_t job, const std::vector<std::string>& args);
  // Reads what a worker wrote; false once its output is closed.
  bool Drain(Worker& w, const Hooks& hooks);
  void Reap(Worker& w, bool killed, const Hooks& hooks);
  void StopAll(const Hooks& hooks);

  std::filesystem::path scratch_;
  int width_;
  std::vector<Worker> running_;
  size_t stopped_ = 0;
};

// The last `lines` lines of a text file, joined by " | ".
std::string Tail(const std::string& path, size_t lines);

}  // namespace bm::app::balance
