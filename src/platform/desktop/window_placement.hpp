#pragma once
// Where the window opens: its size, place and full-screen state from the last time it closed
// (stored preferences), unless that place is off every screen now (a monitor unplugged, a
// smaller desktop), in which case it opens at its size, centred on the first screen.
#include <optional>
#include <vector>

namespace bm::desktop {

struct WindowRect {
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const WindowRect&) const = default;
};

struct WindowPlacement {
  WindowRect rect;  // the window's own, not full screen
  bool fullscreen = false;
  bool operator==(const WindowPlacement&) const = default;
};

// The rectangle to open at. `screens` are the usable areas of the screens, the first the primary.
// The stored place stands when at least a corner of 64 x 64 pixels (or the whole of a smaller
// window) is on one screen; a size larger than the first screen shrinks to it when centring.
WindowRect PlaceWindow(const WindowRect& stored, const std::vector<WindowRect>& screens);

// The placement kept in the stored preferences, if any (and sane).
std::optional<WindowPlacement> LoadWindowPlacement();
void StoreWindowPlacement(const WindowPlacement& placement);

}  // namespace bm::desktop
