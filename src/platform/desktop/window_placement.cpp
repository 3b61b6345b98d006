/*
 * Carries the window's rectangle and full-screen flag from one run to the next. Loading yields a
 * placement, or nothing when a number is missing or out of range. PlaceWindow works only on its
 * arguments: it keeps a rectangle that one screen shows enough of and otherwise centres it on the
 * first. Storing writes the same keys that loading reads, then flushes once.
 */
#include "platform/desktop/window_placement.hpp"

#include <algorithm>
#include <string>

#include "platform/storage/prefs.hpp"

namespace bm::desktop {
namespace {

constexpr int kGrip = 64;          // pixels of the window a player needs on screen to reach it
constexpr int kMinSide = 120;      // a stored size below this is no size the window had
constexpr int kMaxSide = 1 << 15;  // nor one above this

const char* const kX = "window.x";
const char* const kY = "window.y";
const char* const kWidth = "window.width";
const char* const kHeight = "window.height";
const char* const kFullscreen = "window.fullscreen";

// Length shared by two spans given as start and end, 0 when they lie apart: 0 to 100 and 60 to 200
// share 40.
int Overlap(int a0, int a1, int b0, int b1) { return std::max(0, std::min(a1, b1) - std::max(a0, b0)); }

}  // namespace

WindowRect PlaceWindow(const WindowRect& stored, const std::vector<WindowRect>& screens) {
  if (screens.empty()) return stored;
  const int needW = std::min(kGrip, stored.w), needH = std::min(kGrip, stored.h);
  for (const WindowRect& s : screens) {
    // 64-bit sums: a damaged stored place must not overflow.
    const auto end = [](int a, int b) {
      // Places the loader accepts end at 65536 + 32768 = 98304 at most, so the clamp at 131072
      // leaves them as they are.
      return static_cast<int>(std::clamp<long long>(static_cast<long long>(a) + b, -kMaxSide * 4LL, kMaxSide * 4LL));
    };
    // Both axes must pass on the same screen; parts on two screens are not added up. At x 1880 a
    // window 800 wide shows 40 pixels of a screen ending at 1920, short of 64.
    if (Overlap(stored.x, end(stored.x, stored.w), s.x, end(s.x, s.w)) >= needW &&
        Overlap(stored.y, end(stored.y, stored.h), s.y, end(s.y, s.h)) >= needH) {
      return stored;
    }
  }
  const WindowRect& first = screens.front();
  WindowRect placed;
  placed.w = std::min(stored.w, first.w);
  placed.h = std::min(stored.h, first.h);
  placed.x = first.x + (first.w - placed.w) / 2;
  placed.y = first.y + (first.h - placed.h) / 2;
  return placed;
}

std::optional<WindowPlacement> LoadWindowPlacement() {
  const storage::Prefs& prefs = storage::Prefs::Instance();
  for (const char* key : {kX, kY, kWidth, kHeight}) {
    if (!prefs.HasKey(key)) return std::nullopt;
  }
  WindowPlacement p;
  p.rect = {prefs.GetInt(kX), prefs.GetInt(kY), prefs.GetInt(kWidth), prefs.GetInt(kHeight)};
  p.fullscreen = prefs.GetInt(kFullscreen) != 0;
  const auto sane = [](int side) { return side >= kMinSide && side <= kMaxSide; };
  // Negative places are valid: a screen can lie left of or above the primary one.
  const auto near = [](int at) { return at >= -kMaxSide * 2 && at <= kMaxSide * 2; };
  if (!sane(p.rect.w) || !sane(p.rect.h) || !near(p.rect.x) || !near(p.rect.y)) return std::nullopt;
  return p;
}

void StoreWindowPlacement(const WindowPlacement& placement) {
  storage::Prefs& prefs = storage::Prefs::Instance();
  prefs.SetInt(kX, placement.rect.x);
  prefs.SetInt(kY, placement.rect.y);
  prefs.SetInt(kWidth, placement.rect.w);
  prefs.SetInt(kHeight, placement.rect.h);
  prefs.SetInt(kFullscreen, placement.fullscreen ? 1 : 0);
  prefs.Flush();
}

}  // namespace bm::desktop
