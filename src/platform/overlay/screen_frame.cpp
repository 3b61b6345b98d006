#include "platform/overlay/screen_frame.hpp"

#include <algorithm>

namespace bm::overlay {
namespace {

// The reference canvas inside a box of the screen, centred (For) or grown to its shape (Fill).
render::CanvasMapping Inside(const ViewBox& box, bool fill) {
  render::CanvasMapping m = fill ? render::CanvasMapping::Fill(box.size()) : render::CanvasMapping::For(box.size());
  m.origin += box.min;
  return m;
}

}  // namespace

ScreenFrame::ScreenFrame(const ScreenShape& shape) : shape_(shape) {
  shape_.view = glm::max(shape_.view, glm::vec2(1.0f));
  shape_.pixelRatio = std::max(shape_.pixelRatio, 1e-3f);
  const glm::vec2 view = shape_.view;
  // Insets that leave less than a pixel are a page's mistake, not a screen: they are capped.
  const auto inset = [](float v, float room) { return std::clamp(v, 0.0f, std::max(0.0f, room)); };
  const Insets& in = shape_.insets;
  const float left = inset(in.left, view.x - 1.0f);
  const float right = inset(in.right, view.x - 1.0f - left);
  const float bottom = inset(in.bottom, view.y - 1.0f);
  const float top = inset(in.top, view.y - 1.0f - bottom);
  safe_ = {{left, bottom}, {view.x - right, view.y - top}};

  const float unit = render::CanvasMapping::For(safe_.size()).scale;
  const glm::vec2 size = glm::min(kBannerSize * unit, safe_.size());
  const float x = 0.5f * (safe_.min.x + safe_.max.x) - 0.5f * size.x;
  banner_ = {{x, safe_.min.y}, {x + size.x, safe_.min.y + size.y}};

  area_ = safe_;
  if (shape_.bannerShown) area_.min.y = std::min(banner_.max.y + kBannerGap * unit, safe_.max.y - 1.0f);
  game_ = Inside(area_, true);
  standIn_ = Inside(safe_, false);
}

render::CanvasRect ScreenFrame::bleed() const { return {game_.ToCanvas({0.0f, 0.0f}), game_.ToCanvas(shape_.view)}; }

bool ScreenFrame::wantsUpright() const {
  return shape_.handheld && shape_.view.x > shape_.view.y && kSmallestFont * game_.scale < kMinTextPixels;
}

render::CanvasMapping ScreenFrame::Scaled(render::CanvasMapping m) const {
  m.scale *= shape_.pixelRatio;
  m.origin *= shape_.pixelRatio;
  return m;
}

}  // namespace bm::overlay
