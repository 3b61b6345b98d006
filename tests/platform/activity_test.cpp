/*
 * Exercises the UI-thread model of Activity: tasks handed to RunOnUiThread run later on a separate
 * thread, one after another in call order, and change the window's flags from there. The tests
 * post lambdas that record into local variables, wait for the queue to drain, and then compare
 * what was recorded. Draining comes before reading, because the flags and the plain vector have no
 * lock of their own in these tests.
 */
#include "platform/android/activity.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <vector>

#include "platform/engine/log.hpp"

namespace bm::android {
namespace {

using namespace std::chrono_literals;

TEST(AndroidWindow, FlagsAreBitsAndSecureIsFlagSecure) {
  EXPECT_EQ(LayoutParams::FLAG_SECURE, 0x2000);
  Window window;
  EXPECT_FALSE(window.IsSecure());
  window.AddFlags(LayoutParams::FLAG_SECURE | 0x80);
  EXPECT_TRUE(window.IsSecure());
  // The flags are 0x2080 here; clearing 0x80 must leave exactly 0x2000.
  window.ClearFlags(0x80);
  EXPECT_EQ(window.Flags(), LayoutParams::FLAG_SECURE);
  window.AddFlags(LayoutParams::FLAG_SECURE);
  window.ClearFlags(LayoutParams::FLAG_SECURE);
  EXPECT_EQ(window.Flags(), 0);
  EXPECT_FALSE(window.IsSecure());
}

TEST(AndroidActivity, RunOnUiThreadReturnsBeforeTheTaskRuns) {
  Activity activity;
  std::promise<void> returned;
  std::shared_future<void> gate = returned.get_future().share();
  std::atomic<bool> saw_return{false};
  std::atomic<bool> ran_on_ui{false};
  // A RunOnUiThread that waited for its task would make the task time out here.
  activity.RunOnUiThread([&] {
    ran_on_ui = activity.IsUiThread();
    saw_return = gate.wait_for(5s) == std::future_status::ready;
    activity.GetWindow().AddFlags(LayoutParams::FLAG_SECURE);
  });
  returned.set_value();
  // The activity is declared first and so destroyed last; the task has to finish here, before the
  // gate and flags it refers to go out of scope.
  activity.WaitIdle();
  EXPECT_TRUE(saw_return);
  EXPECT_TRUE(ran_on_ui);
  EXPECT_FALSE(activity.IsUiThread());
  EXPECT_TRUE(activity.GetWindow().IsSecure());
}

TEST(AndroidActivity, TasksRunOneAtATimeInCallOrder) {
  Activity activity;
  Window& window = activity.GetWindow();
  std::vector<int> seen;  // only the UI thread writes it until WaitIdle returns
  std::atomic<int> running{0};
  std::atomic<bool> overlapped{false};
  constexpr int kTasks = 300;
  for (int i = 0; i < kTasks; ++i) {
    activity.RunOnUiThread([&, i] {
      // fetch_add returns the count before the add, so a nonzero result means another task was
      // still between its add and its subtract.
      overlapped = overlapped || running.fetch_add(1) != 0;
      if (i % 2 == 0) {
        window.AddFlags(LayoutParams::FLAG_SECURE);
      } else {
        window.ClearFlags(LayoutParams::FLAG_SECURE);
      }
      // Packs the task number and the flag it saw into one int: task 4 sets the flag and records
      // 9, task 5 clears it and records 10.
      seen.push_back(i * 2 + (window.IsSecure() ? 1 : 0));
      running.fetch_sub(1);
    });
  }
  activity.WaitIdle();
  ASSERT_EQ(seen.size(), static_cast<size_t>(kTasks));
  for (int i = 0; i < kTasks; ++i) EXPECT_EQ(seen[i], i * 2 + (i % 2 == 0 ? 1 : 0)) << "task " << i;
  EXPECT_FALSE(overlapped);
  EXPECT_FALSE(window.IsSecure());  // the last call cleared it
}

TEST(AndroidActivity, FailingTaskIsLoggedAndLaterTasksStillRun) {
  Activity activity;
  bm::log::ClearCaptured();
  std::atomic<bool> later{false};
  activity.RunOnUiThread([] { throw std::runtime_error("window gone"); });
  // Reached only if the exception of the task before it did not end the UI thread.
  activity.RunOnUiThread([&] { later = true; });
  activity.WaitIdle();
  EXPECT_TRUE(later);
  bool logged = false;
  for (const auto& line : bm::log::TakeCaptured()) logged |= line.find("window gone") != std::string::npos;
  EXPECT_TRUE(logged);
}

TEST(AndroidActivity, WaitIdleInsideATaskDoesNotDeadlock) {
  Activity activity;
  std::atomic<bool> done{false};
  activity.RunOnUiThread([&] {
    // The queue cannot become idle while this task is running, so a call from the UI thread has to
    // return instead of waiting for itself.
    activity.WaitIdle();
    done = true;
  });
  activity.WaitIdle();
  EXPECT_TRUE(done);
}

TEST(AndroidActivity, ShutdownRunsWhatWasPostedThenJoins) {
  std::atomic<int> count{0};
  {
    Activity activity;
    // Keeps the UI thread busy so the counting tasks are likely still queued when the destructor
    // starts; there is no WaitIdle, so the destructor alone must run them.
    activity.RunOnUiThread([&] { std::this_thread::sleep_for(20ms); });
    for (int i = 0; i < 50; ++i) activity.RunOnUiThread([&] { count.fetch_add(1); });
  }
  EXPECT_EQ(count.load(), 50);
}

TEST(AndroidActivity, CurrentIsOneActivityUntilANewProcess) {
  Activity& first = Activity::Current();
  EXPECT_EQ(&first, &Activity::Current());
  first.RunOnUiThread([&first] { first.GetWindow().AddFlags(LayoutParams::FLAG_SECURE); });
  first.WaitIdle();
  EXPECT_TRUE(Activity::Current().GetWindow().IsSecure());

  Activity::ResetForNewProcess();
  EXPECT_FALSE(Activity::Current().GetWindow().IsSecure());
}

}  // namespace
}  // namespace bm::android
