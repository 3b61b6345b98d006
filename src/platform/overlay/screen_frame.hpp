#pragma once
// Where things go on the real screen: the safe area inside the insets (a notch, rounded corners,
// a home bar), the banner docked to the bottom of it, and the part above the banner that the
// game's canvas fills. Every edge-anchored control lands inside the safe area and nothing the
// game lays out can sit under the banner, on any screen shape.
//
// Sizes are in view pixels (a window's pixels, a page's CSS pixels), y up from the bottom left as
// the renderer draws; `pixelRatio` turns them into framebuffer pixels.
#include <glm/glm.hpp>

#include "platform/render/canvas_layout.hpp"
#include "platform/render/ui_renderer.hpp"

namespace bm::overlay {

struct Insets {
  float top = 0.0f, right = 0.0f, bottom = 0.0f, left = 0.0f;
};

// A box on the screen in view pixels, y up.
struct ViewBox {
  glm::vec2 min{0.0f}, max{0.0f};
  glm::vec2 size() const { return max - min; }
  bool Contains(glm::vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
  bool Overlaps(const ViewBox& o) const {
    return min.x < o.max.x && o.min.x < max.x && min.y < o.max.y && o.min.y < max.y;
  }
};

struct ScreenShape {
  glm::vec2 view{540.0f, 960.0f};
  float pixelRatio = 1.0f;
  Insets insets;
  bool bannerShown = false;
  bool handheld = false;  // a phone or tablet, which can be turned upright
};

class ScreenFrame {
 public:
  // A phone's 320 x 50 banner, on the 540-wide reference canvas.
  static constexpr glm::vec2 kBannerSize{468.0f, 72.0f};
  // Between the banner and the lowest control, in reference pixels.
  static constexpr float kBannerGap = 6.0f;
  // No text the player must read is drawn smaller than this (view pixels), where the smallest
  // font the screens may use is kSmallestFont reference pixels.
  static constexpr float kMinTextPixels = 12.0f;
  static constexpr float kSmallestFont = 18.0f;

  ScreenFrame() : ScreenFrame(ScreenShape{}) {}
  explicit ScreenFrame(const ScreenShape& shape);

  const ScreenShape& shape() const { return shape_; }
  glm::vec2 view() const { return shape_.view; }
  ViewBox safe() const { return safe_; }
  // A box of `size` (cut down to the safe area) at the safe area's centre: a notice's text.
  ViewBox SafeCentre(glm::vec2 size) const {
    const glm::vec2 centre = 0.5f * (safe_.min + safe_.max);
    const glm::vec2 half = 0.5f * glm::min(size, safe_.size());
    return {centre - half, centre + half};
  }
  // The banner's place, whether or not one shows (it is kept free only while it does).
  ViewBox banner() const { return banner_; }
  // The part of the screen the game's canvas fills.
  ViewBox canvasArea() const { return area_; }
  // The game's canvas in view pixels, and in framebuffer pixels for drawing.
  const render::CanvasMapping& game() const { return game_; }
  render::CanvasMapping gameTarget() const { return Scaled(game_); }
  // The 540 x 960 reference, centred in the safe area: the SDK stand-ins' screens.
  const render::CanvasMapping& standIn() const { return standIn_; }
  render::CanvasMapping standInTarget() const { return Scaled(standIn_); }
  // The whole screen in the game canvas's coordinates: full-screen panels reach the edges.
  render::CanvasRect bleed() const;
  // A handheld screen on its side shows too little to read: it asks to be turned upright.
  bool wantsUpright() const;

  glm::vec2 ToTarget(glm::vec2 view) const { return view * shape_.pixelRatio; }
  // View pixels, y down from the top left (as windows and pages report input), to y up.
  glm::vec2 FromTopLeft(glm::vec2 p) const { return {p.x, shape_.view.y - p.y}; }

 private:
  render::CanvasMapping Scaled(render::CanvasMapping m) const;

  ScreenShape shape_;
  ViewBox safe_, banner_, area_;
  render::CanvasMapping game_, standIn_;
};

}  // namespace bm::overlay
