/*
 * Covers the target with an opaque panel and two lines of text, both laid out in one block that
 * Locate also reports, so the box a caller gets is where the text is drawn.
 */
#include "platform/overlay/upright_notice_layer.hpp"

#include "platform/overlay/stand_in_palette.hpp"

namespace bm::overlay {
namespace {

// Sizes in view pixels (CSS pixels on a page): the notice is read on the screen as it is.
constexpr float kTitlePixels = 24.0f;
constexpr float kTextPixels = 16.0f;
constexpr glm::vec2 kBlock{320.0f, 96.0f};

ViewBox Block(const ScreenFrame& frame) { return frame.SafeCentre(kBlock); }

}  // namespace

std::optional<ViewBox> UprightNoticeLayer::Locate(const std::string& name, const ScreenFrame& frame) const {
  if (name != "upright") return std::nullopt;
  return Block(frame);
}

void UprightNoticeLayer::Draw(render::UiRenderer& ui, const ScreenFrame& frame) {
  const glm::vec4 night{0.06f, 0.09f, 0.13f, 1.0f};
  ui.Panel({0.0f, 0.0f}, frame.ToTarget(frame.view()), night, night, 0.0f);
  const ViewBox block = Block(frame);
  // Text heights go to the renderer in target pixels: at a ratio of 2 the title's 24 become 48.
  const float r = frame.shape().pixelRatio;
  // Right edge at half height, so title and sentence get 48 of the 96 pixels each.
  const glm::vec2 split{block.max.x, block.min.y + 0.5f * block.size().y};
  ui.Label("TURN YOUR PHONE UPRIGHT", frame.ToTarget({block.min.x, split.y}), frame.ToTarget(block.max),
           kTitlePixels * r, true, stand_in_palette::kGold, ui::Align::Center, false);
  ui.Label("Brindlemoor is played held upright.", frame.ToTarget(block.min), frame.ToTarget(split), kTextPixels * r,
           false, stand_in_palette::kText, ui::Align::Center, false);
}

}  // namespace bm::overlay
