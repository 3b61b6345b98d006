#pragma once
// Stand-in for the Android window the activity shows: only its flags, of which the game uses
// FLAG_SECURE (blocks screenshots and screen recording). Flags are changed on the UI thread and
// read from any thread (the desktop front end asks IsSecure() before a screenshot).
#include <atomic>

namespace bm::android {

// android.view.WindowManager$LayoutParams
struct LayoutParams {
  static constexpr int FLAG_SECURE = 0x2000;
};

class Window {
 public:
  void AddFlags(int flags) { flags_.fetch_or(flags); }
  void ClearFlags(int flags) { flags_.fetch_and(~flags); }
  int Flags() const { return flags_.load(); }
  bool IsSecure() const { return (Flags() & LayoutParams::FLAG_SECURE) != 0; }

 private:
  std::atomic<int> flags_{0};
};

}  // namespace bm::android
