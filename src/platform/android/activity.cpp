#include "platform/android/activity.hpp"

#include <exception>
#include <memory>

#include "platform/engine/log.hpp"

namespace bm::android {
namespace {

struct Process {
  // The log must outlive the activity, whose tasks run until it is joined at exit: a static
  // finished before this one is destroyed after it.
  Process() { bm::log::Logger(); }
  std::mutex mutex;
  std::unique_ptr<Activity> current;
};

Process& TheProcess() {
  static Process process;
  return process;
}

}  // namespace

Activity::Activity() {
  thread_ = std::thread([this] { Loop(); });
}

Activity::~Activity() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

Activity& Activity::Current() {
  Process& p = TheProcess();
  std::lock_guard lock(p.mutex);
  if (!p.current) p.current = std::make_unique<Activity>();
  return *p.current;
}

void Activity::ResetForNewProcess() {
  Process& p = TheProcess();
  std::unique_ptr<Activity> old;
  {
    std::lock_guard lock(p.mutex);
    old = std::move(p.current);
  }
  // Joined outside the lock, so a last task that asks for Current() cannot deadlock.
  old.reset();
}

void Activity::RunOnUiThread(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(task));
  }
  wake_.notify_one();
}

void Activity::WaitIdle() {
  if (IsUiThread()) return;
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return queue_.empty() && !running_task_; });
}

void Activity::Loop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (queue_.empty()) break;  // stopping, and everything posted has run
    std::function<void()> task = std::move(queue_.front());
    queue_.pop_front();
    running_task_ = true;
    lock.unlock();
    try {
      if (task) task();
    } catch (const std::exception& e) {
      bm::log::Error("UI thread task failed: {}", e.what());
    } catch (...) {
      bm::log::Error("UI thread task failed with an unknown error");
    }
    lock.lock();
    running_task_ = false;
    if (queue_.empty()) idle_.notify_all();
  }
  idle_.notify_all();
}

}  // namespace bm::android
