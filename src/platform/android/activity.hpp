#pragma once
// Stand-in for the Android activity: owns the window and a real UI thread that runs posted
// tasks one at a time in the order they were posted.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/android/window.hpp"

namespace bm::android {

class Activity {
 public:
  Activity();
  // Runs the tasks still queued, then joins the UI thread.
  ~Activity();
  Activity(const Activity&) = delete;
  Activity& operator=(const Activity&) = delete;

  // The engine's current activity, created at first use and shut down at exit.
  static Activity& Current();
  // A new process gets a new activity and window (flags cleared). Waits for queued tasks first;
  // references from Current() taken before the call are dangling afterwards.
  static void ResetForNewProcess();

  Window& GetWindow() { return window_; }

  // Queues the task for the UI thread and returns at once. A task that throws is logged.
  void RunOnUiThread(std::function<void()> task);

  // Blocks until every task posted so far has run. On the UI thread itself it returns at once
  // (a task cannot wait for the queue it is part of).
  void WaitIdle();

  bool IsUiThread() const { return std::this_thread::get_id() == thread_.get_id(); }

 private:
  void Loop();

  Window window_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<std::function<void()>> queue_;
  bool running_task_ = false;
  bool stopping_ = false;
  std::thread thread_;  // last: started once the rest is built
};

}  // namespace bm::android
