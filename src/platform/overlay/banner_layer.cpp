/*
 * Draws the test ad network's banner and answers where it is, with no state of its own. Whether it
 * is up is asked of the network each time, and its place comes from the screen frame passed in, so
 * the layer follows both without being told of changes. Draw works in a fixed design space and
 * maps each point to the render target.
 */
#include "platform/overlay/banner_layer.hpp"

#include <algorithm>

#include "platform/overlay/stand_in_palette.hpp"
#include "platform/sdk/ad_network.hpp"

namespace bm::overlay {
namespace {

// Drawn every frame: made once, not as a temporary per frame.
const std::string kBannerTitle = "Brindlemoor test ads";

sdk::LocalAdNetwork& Network() { return sdk::LocalAdNetwork::Instance(); }

}  // namespace

// Static, so FrontEndCore can ask before it builds the frame that the layers are then given.
bool BannerLayer::BannerShown() { return Network().bannerShown(); }

// A video covers it; its strip stays kept, so nothing moves while the video plays.
bool BannerLayer::Shown() const { return BannerShown() && !Network().showing(); }

std::optional<ViewBox> BannerLayer::Locate(const std::string& name, const ScreenFrame& frame) const {
  if (name != "banner") return std::nullopt;
  return frame.banner();
}

void BannerLayer::Draw(render::UiRenderer& ui, const ScreenFrame& frame) {
  // The banner's own 468 x 72 design, scaled into its docked box.
  const ViewBox box = frame.banner();
  const glm::vec2 design = ScreenFrame::kBannerSize;
  render::CanvasMapping map;
  // The smaller ratio keeps the design's proportions and fits it inside the box. A 234 x 36 box at
  // pixel ratio 2 gives min(0.5, 0.5) * 2 = 1. Radii and font sizes are multiplied by the same
  // scale.
  map.scale = std::min(box.size().x / design.x, box.size().y / design.y) * frame.shape().pixelRatio;
  map.origin = frame.ToTarget(box.min);
  const float s = map.scale;
  auto at = [&map](glm::vec2 p) { return map.ToTarget(p); };
  const glm::vec2 min{0.0f}, max = design;
  using render::UiRenderer;
  ui.Shadow(at(min), at(max), 10.0f * s, 8.0f * s, {0.0f, 0.0f, 0.0f, 0.25f},
            UiRenderer::Covered(at(min), at(max), 10.0f * s));
  ui.Panel(at(min), at(max), {1.0f, 1.0f, 1.0f, 1.0f}, {0.90f, 0.92f, 0.96f, 1.0f}, 10.0f * s);
  ui.Panel(at(min + glm::vec2(8.0f, 14.0f)), at(min + glm::vec2(80.0f, 58.0f)), {0.98f, 0.72f, 0.16f, 1.0f},
           {0.92f, 0.56f, 0.10f, 1.0f}, 6.0f * s);
  ui.Label("AD", at(min + glm::vec2(8.0f, 14.0f)), at(min + glm::vec2(80.0f, 58.0f)), 22.0f * s, true,
           stand_in_palette::kWhite, ui::Align::Center, false);
  // y grows upwards, so this line, at 36 to 66, sits above the title at 6 to 34.
  ui.Label("Test banner", at(min + glm::vec2(96.0f, 36.0f)), at(max - glm::vec2(12.0f, 6.0f)), 22.0f * s, true,
           {0.15f, 0.17f, 0.28f, 1.0f}, ui::Align::Left, false);
  ui.Label(kBannerTitle, at(min + glm::vec2(96.0f, 6.0f)), at(max - glm::vec2(12.0f, 38.0f)), 17.0f * s, false,
           {0.40f, 0.43f, 0.55f, 1.0f}, ui::Align::Left, false);
}

}  // namespace bm::overlay
