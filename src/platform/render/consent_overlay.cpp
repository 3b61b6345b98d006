/*
 * Shows the consent tool's screen as a modal card and answers it by press and release. PressDown
 * records in held_ which button the press began on, PressMove keeps over_ in step with the
 * pointer, and PressUp calls the tool only when the release lands on that same button. Draw reads
 * both fields to show the button pushed in. The tool is asked afresh on every press call and every
 * draw, so the screen may vanish between a press and its release.
 */
#include "platform/render/consent_overlay.hpp"

#include "platform/render/stand_in_palette.hpp"
#include "platform/sdk/consent_tool.hpp"

namespace bm::render {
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

bool ConsentOverlay::Showing() { return Tool().screen().kind != sdk::ConsentTool::ScreenKind::None; }

ConsentOverlay::Held ConsentOverlay::Under(glm::vec2 p) {
  if (Inside(p, kAcceptMin, kAcceptMax)) return Held::Accept;
  if (Inside(p, kRejectMin, kRejectMax)) return Held::Reject;
  return Held::None;
}

// A press beside both buttons is still taken, with held_ left at None, so nothing under the card
// reacts to it.
bool ConsentOverlay::PressDown(glm::vec2 p) {
  if (!Showing()) return false;
  held_ = Under(p);
  over_ = held_ != Held::None;
  return true;
}

bool ConsentOverlay::PressMove(glm::vec2 p) {
  // With the screen gone, only a gesture that began on one of its buttons is still claimed.
  if (!Showing()) return held_ != Held::None;
  over_ = held_ != Held::None && Under(p) == held_;
  return true;
}

bool ConsentOverlay::PressUp(glm::vec2 p) {
  // The state is cleared before the tool is called, so each path out of here leaves no button
  // held.
  const Held held = held_;
  held_ = Held::None;
  over_ = false;
  if (!Showing()) return held != Held::None;
  if (held != Held::None && Under(p) == held) {
    if (held == Held::Accept) Tool().Accept();
    if (held == Held::Reject) Tool().Reject();
  }
  return true;
}

void ConsentOverlay::Draw(UiRenderer& ui, const CanvasMapping& map, glm::vec2 target) {
  const sdk::ConsentTool::Screen& screen = Tool().screen();
  if (screen.kind == sdk::ConsentTool::ScreenKind::None) {
    // A press left over from a screen that has closed must not count when the next one opens.
    held_ = Held::None;
    return;
  }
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
  // A held button moves down 4 reference pixels, but its hit rectangle stays put: Under tests the
  // unshifted corners.
  const glm::vec2 sinkR(0.0f, rejectDown ? 4.0f * s : 0.0f), sinkA(0.0f, acceptDown ? 4.0f * s : 0.0f);
  ui.RaisedPanel(at(kRejectMin) - sinkR, at(kRejectMax) - sinkR, kGrey, 18.0f * s, rejectDown, s);
  ui.RaisedPanel(at(kAcceptMin) - sinkA, at(kAcceptMax) - sinkA, kGreen, 18.0f * s, acceptDown, s);
  ui.Label(screen.rejectLabel, at(kRejectMin) - sinkR, at(kRejectMax) - sinkR, 28.0f * s, true, {1, 1, 1, 1},
           ui::Align::Center, false);
  ui.Label(screen.acceptLabel, at(kAcceptMin) - sinkA, at(kAcceptMax) - sinkA, 30.0f * s, true, {1, 1, 1, 1},
           ui::Align::Center, false);
}

}  // namespace bm::render
