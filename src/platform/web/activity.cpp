// The activity in the browser: the page has one thread, so the "UI thread" is the main thread and
// a posted task runs before RunOnUiThread returns, after the tasks posted before it. Order and
// "every task posted so far has run" hold as with the real thread; the window flags are the same.
#include <exception>
#include <memory>

#include "platform/android/activity.hpp"
#include "platform/engine/log.hpp"

namespace bm::android {
namespace {

std::unique_ptr<Activity>& Current() {
  static std::unique_ptr<Activity> current;
  return current;
}

}  // namespace

Activity::Activity() = default;

// Tasks run as they are posted: none is left to run at the end.
Activity::~Activity() { stopping_ = true; }

Activity& Activity::Current() {
  auto& current = android::Current();
  if (!current) current = std::make_unique<Activity>();
  return *current;
}

void Activity::ResetForNewProcess() { android::Current().reset(); }

void Activity::RunOnUiThread(std::function<void()> task) {
  queue_.push_back(std::move(task));
  // A task that posts another lands here inside the loop below: it queues and runs next.
  if (running_task_) return;
  while (!queue_.empty()) {
    std::function<void()> next = std::move(queue_.front());
    queue_.pop_front();
    running_task_ = true;
    try {
      if (next) next();
    } catch (const std::exception& e) {
      bm::log::Error("UI thread task failed: {}", e.what());
    } catch (...) {
      bm::log::Error("UI thread task failed with an unknown error");
    }
    running_task_ = false;
  }
}

// Nothing is ever left queued between calls.
void Activity::WaitIdle() {}

void Activity::Loop() {}

}  // namespace bm::android
