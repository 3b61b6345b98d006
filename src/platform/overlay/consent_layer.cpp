/*
 * Shows the consent tool's current screen and turns presses and keys into its Accept or Reject.
 * The tool owns the screen and its texts; the layer keeps only which button a press began on and
 * whether the pointer is still over it. PressDown sets that pair, PressMove refreshes it, and
 * PressUp acts on it after clearing it. Draw reads the same pair to show a button pushed in.
 */
#include "platform/overlay/consent_layer.hpp"

#include "platform/overlay/stand_in_palette.hpp"
#include "platform/sdk/consent_tool.hpp"

namespace bm::overlay {
namespace {

sdk::ConsentTool& Tool() { return sdk::ConsentTool::Instance(); }

bool Inside(glm::vec2 p, glm::vec2 min, glm::vec2 max) {
  return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y;
}

using stand_in_palette::kCard;
using stand_in_palette::kGold;
using stand_in_palette::kGreen;
using stand_in_palette::kGrey;
using stand_in_palette::kShade;
using stand_in_palette::kText;

}  // namespace

bool ConsentLayer::ScreenUp() { return Tool().screen().kind != sdk::ConsentTool::ScreenKind::None; }

// The point is taken to the reference canvas, where the rectangles are defined. They do not
// overlap: Reject ends at x = 260 and Accept starts at 280, so the order of the tests does not
// matter and the gap gives None.
ConsentLayer::Held ConsentLayer::Under(glm::vec2 at, const ScreenFrame& frame) {
  const glm::vec2 p = frame.standIn().ToCanvas(at);
  if (Inside(p, kAcceptMin, kAcceptMax)) return Held::Accept;
  if (Inside(p, kRejectMin, kRejectMax)) return Held::Reject;
  return Held::None;
}

void ConsentLayer::PressDown(glm::vec2 at, const ScreenFrame& frame) {
  held_ = Under(at, frame);
  over_ = held_ != Held::None;
}

// held_ stays as the press began, so sliding off lifts the button and sliding back pushes it in
// again, while sliding onto the other button does nothing.
void ConsentLayer::PressMove(glm::vec2 at, const ScreenFrame& frame) {
  over_ = held_ != Held::None && Under(at, frame) == held_;
}

void ConsentLayer::PressUp(glm::vec2 at, const ScreenFrame& frame) {
  // Copied first because Cancel wipes it. Clearing before the tool is called leaves no stale press
  // behind, whichever way the method returns.
  const Held held = held_;
  Cancel();
  // The screen may have closed during the press, for instance by a key. A press begun at (100,
  // 300) on Reject counts when released at (200, 260), but not at (270, 300), in the gap.
  if (!ScreenUp() || held == Held::None || Under(at, frame) != held) return;
  if (held == Held::Accept) Tool().Accept();
  if (held == Held::Reject) Tool().Reject();
}

void ConsentLayer::Cancel() {
  held_ = Held::None;
  over_ = false;
}

// Acts without asking ScreenUp, so it is meant for calls while the screen is shown. Returns true
// for every key, not just the two it handles.
bool ConsentLayer::Key(const std::string& name) {
  if (name == "return") Tool().Accept();
  if (name == "escape") Tool().Reject();
  return true;
}

std::optional<ViewBox> ConsentLayer::Locate(const std::string& name, const ScreenFrame& frame) const {
  // The mapping that Under inverts, so the box returned matches the area that takes presses. Draw
  // uses the render target's mapping instead.
  const render::CanvasMapping& map = frame.standIn();
  if (name == "consent.accept") return ViewBox{map.ToTarget(kAcceptMin), map.ToTarget(kAcceptMax)};
  if (name == "consent.reject") return ViewBox{map.ToTarget(kRejectMin), map.ToTarget(kRejectMax)};
  return std::nullopt;
}

void ConsentLayer::Draw(render::UiRenderer& ui, const ScreenFrame& frame) {
  const sdk::ConsentTool::Screen& screen = Tool().screen();
  using render::UiRenderer;
  const render::CanvasMapping map = frame.standInTarget();
  const glm::vec2 target = frame.ToTarget(frame.view());
  const float s = map.scale;
  auto at = [&map](glm::vec2 p) { return map.ToTarget(p); };
  ui.Panel({0.0f, 0.0f}, target, kShade, kShade, 0.0f);
  const glm::vec2 cardMin{30.0f, 210.0f}, cardMax{510.0f, 760.0f};
  ui.Shadow(at(cardMin) - glm::vec2(0.0f, 6.0f * s), at(cardMax) - glm::vec2(0.0f, 6.0f * s), 26.0f * s, 16.0f * s,
            {0.0f, 0.0f, 0.0f, 0.45f}, UiRenderer::Covered(at(cardMin), at(cardMax), 26.0f * s));
  ui.Panel(at(cardMin), at(cardMax), kCard, kCard, 26.0f * s);
  ui.Label(screen.title, at({60.0f, 650.0f}), at({480.0f, 740.0f}), 34.0f * s, true, kGold, ui::Align::Center, false);
  ui.Label(screen.text, at({60.0f, 360.0f}), at({480.0f, 640.0f}), 23.0f * s, false, kText, ui::Align::Center, false);
  const bool rejectDown = held_ == Held::Reject && over_;
  const bool acceptDown = held_ == Held::Accept && over_;
  // y grows upwards, so subtracting moves the button down, by 8 pixels at a scale of 2. Its label
  // takes the same offset to stay on its face.
  const glm::vec2 sinkR(0.0f, rejectDown ? 4.0f * s : 0.0f), sinkA(0.0f, acceptDown ? 4.0f * s : 0.0f);
  ui.RaisedPanel(at(kRejectMin) - sinkR, at(kRejectMax) - sinkR, kGrey, 18.0f * s, rejectDown, s);
  ui.RaisedPanel(at(kAcceptMin) - sinkA, at(kAcceptMax) - sinkA, kGreen, 18.0f * s, acceptDown, s);
  ui.Label(screen.rejectLabel, at(kRejectMin) - sinkR, at(kRejectMax) - sinkR, 28.0f * s, true, {1, 1, 1, 1},
           ui::Align::Center, false);
  ui.Label(screen.acceptLabel, at(kAcceptMin) - sinkA, at(kAcceptMax) - sinkA, 30.0f * s, true, {1, 1, 1, 1},
           ui::Align::Center, false);
}

}  // namespace bm::overlay
