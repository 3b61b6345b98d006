#include "platform/overlay/pause_layer.hpp"

#include "platform/overlay/stand_in_palette.hpp"

namespace bm::overlay {
namespace {

// Sizes in view pixels (CSS pixels on a page), as the screen shows them.
constexpr float kTitlePixels = 26.0f;
constexpr glm::vec2 kBlock{340.0f, 80.0f};
// Darker than the stand-ins' shade: the notice is read over a busy game.
constexpr glm::vec4 kShade{0.03f, 0.04f, 0.10f, 0.85f};

ViewBox Block(const ScreenFrame& frame) { return frame.SafeCentre(kBlock); }

}  // namespace

void PauseLayer::Change(unsigned reasons, bool waiting) {
  const bool before = Running();
  const bool wasAway = (reasons_ & kAway) != 0;
  reasons_ = reasons;
  waiting_ = waiting;
  const bool away = (reasons_ & kAway) != 0;
  if (away != wasAway) scene_.SetPaused(away);
  if (Running() != before && onRunning_) onRunning_(Running());
}

void PauseLayer::Set(Reason reason, bool on) {
  const unsigned reasons = on ? (reasons_ | reason) : (reasons_ & ~static_cast<unsigned>(reason));
  if (reasons == reasons_) return;
  // Whatever stopped the game, the player says when it goes on.
  Change(reasons, waiting_ || on);
}

void PauseLayer::PressUp(glm::vec2, const ScreenFrame&) {
  const bool tapped = down_;
  down_ = false;
  if (tapped && Shown()) Change(reasons_, false);
}

bool PauseLayer::Key(const std::string&) {
  if (Shown()) Change(reasons_, false);
  return true;
}

std::optional<ViewBox> PauseLayer::Locate(const std::string& name, const ScreenFrame& frame) const {
  if (name != "paused" || !Shown()) return std::nullopt;
  return Block(frame);
}

void PauseLayer::Draw(render::UiRenderer& ui, const ScreenFrame& frame) {
  // The game stays in view behind a shade: the player sees where the run stopped.
  ui.Panel({0.0f, 0.0f}, frame.ToTarget(frame.view()), kShade, kShade, 0.0f);
  const ViewBox block = Block(frame);
  ui.Label("Paused — tap to continue", frame.ToTarget(block.min), frame.ToTarget(block.max),
           kTitlePixels * frame.shape().pixelRatio, true, stand_in_palette::kGold, ui::Align::Center, true);
}

}  // namespace bm::overlay
