#include "platform/overlay/video_layer.hpp"

#include <algorithm>
#include <cmath>

#include "platform/overlay/stand_in_palette.hpp"
#include "platform/sdk/ad_config.hpp"
#include "platform/sdk/ad_network.hpp"
#include "platform/ui/widgets.hpp"

namespace bm::overlay {
namespace {

sdk::LocalAdNetwork& Network() { return sdk::LocalAdNetwork::Instance(); }

using stand_in_palette::kCard;
using stand_in_palette::kGold;
using stand_in_palette::kNight;
using stand_in_palette::kWhite;
constexpr glm::vec4 kSoft = stand_in_palette::kSoftText;
constexpr glm::vec4 kGreen = stand_in_palette::kBrightGreen;

}  // namespace

glm::vec2 VideoLayer::CloseButtonCentre() { return {ui::kReferenceWidth - 52.0f, ui::kReferenceHeight - 56.0f}; }

void VideoLayer::Update(const ScreenFrame&) {
  const std::optional<std::string> now = Network().showing();
  // Only a change of unit restarts the clock. The press is dropped with it, so a finger put down
  // on one video cannot close the next.
  if (now != showing_) {
    showing_ = now;
    shownAt_ = scene_.time().time;
    closeHeld_ = closeOver_ = false;
  }
}

int VideoLayer::secondsLeft() const {
  if (!showing_) return 0;
  const double left = Network().videoSeconds() - (scene_.time().time - shownAt_);
  // Rounds up, so 4.2 seconds left reads 5 and 0 appears only when the time is up. The tiny
  // subtraction keeps rounding noise from adding a second: 3.0000000001 gives 3, not 4.
  return left <= 0.0 ? 0 : static_cast<int>(std::ceil(left - 1e-9));
}

bool VideoLayer::OnClose(glm::vec2 at, const ScreenFrame& frame) {
  // Measured on the canvas, so the reach scales with the picture: 34 + 8 = 42 units from the
  // centre, a little past the drawn edge.
  return glm::length(frame.standIn().ToCanvas(at) - CloseButtonCentre()) <= kCloseRadius + 8.0f;
}

void VideoLayer::PressDown(glm::vec2 at, const ScreenFrame& frame) { closeHeld_ = closeOver_ = OnClose(at, frame); }

// Sliding off keeps the press held, so sliding back arms the button again; a press that began
// elsewhere never does.
void VideoLayer::PressMove(glm::vec2 at, const ScreenFrame& frame) { closeOver_ = closeHeld_ && OnClose(at, frame); }

void VideoLayer::PressUp(glm::vec2 at, const ScreenFrame& frame) {
  // The release point is tested afresh, because it may differ from the last move.
  if (showing_ && closeHeld_ && OnClose(at, frame)) Network().CloseEarly();
  closeHeld_ = closeOver_ = false;
}

bool VideoLayer::Key(const std::string& name) {
  // Escape closes at any time (early, without the reward); Enter only once it has paid.
  if (name == "escape" || (name == "return" && secondsLeft() == 0)) Network().CloseEarly();
  // Every key is reported as taken, including those that do nothing here.
  return true;
}

std::optional<ViewBox> VideoLayer::Locate(const std::string& name, const ScreenFrame& frame) const {
  if (name != "video.close" || !showing_) return std::nullopt;
  const glm::vec2 c = CloseButtonCentre();
  // The square around the drawn circle, in view coordinates and without the extra 8 units that
  // presses are allowed.
  return ViewBox{frame.standIn().ToTarget(c - glm::vec2(kCloseRadius)),
                 frame.standIn().ToTarget(c + glm::vec2(kCloseRadius))};
}

void VideoLayer::Draw(render::UiRenderer& ui, const ScreenFrame& frame) {
  if (!showing_) return;
  using render::UiRenderer;
  const render::CanvasMapping map = frame.standInTarget();
  const glm::vec2 target = frame.ToTarget(frame.view());
  const float s = map.scale;
  auto at = [&map](glm::vec2 p) { return map.ToTarget(p); };

  // The whole window, not only the canvas: a video covers the screen.
  ui.Panel({0.0f, 0.0f}, target, kNight, kNight, 0.0f);

  const double elapsed = scene_.time().time - shownAt_;
  const double length = Network().videoSeconds();
  // A video without length counts as finished, which also avoids dividing by zero.
  const float progress = length > 0.0 ? static_cast<float>(std::clamp(elapsed / length, 0.0, 1.0)) : 1.0f;
  const std::string& unit = *showing_;
  const bool revive = unit == sdk::AdConfig::ReviveUnit();
  const bool triple = unit == sdk::AdConfig::TripleUnit();

  ui.Label("TEST AD", at({40.0f, 880.0f}), at({300.0f, 930.0f}), 26.0f * s, true, kGold, ui::Align::Left, false);

  // The "video": a card whose colours drift, with a coin bouncing in it.
  const glm::vec2 cardMin{40.0f, 400.0f}, cardMax{500.0f, 700.0f};
  const auto t = static_cast<float>(elapsed);
  // The sines run at different rates so the channels drift apart, and their amplitudes keep each
  // channel within 0 to 1: red here goes from 0.10 to 0.60.
  const glm::vec4 topColor{0.35f + 0.25f * std::sin(t * 1.3f), 0.45f + 0.2f * std::sin(t * 0.9f + 1.0f), 0.95f, 1.0f};
  const glm::vec4 bottomColor{0.95f, 0.45f + 0.2f * std::sin(t * 1.1f), 0.55f + 0.2f * std::cos(t * 0.7f), 1.0f};
  ui.Shadow(at(cardMin), at(cardMax), 24.0f * s, 14.0f * s, {0.0f, 0.0f, 0.0f, 0.45f},
            UiRenderer::Covered(at(cardMin), at(cardMax), 24.0f * s));
  ui.Panel(at(cardMin), at(cardMax), topColor, bottomColor, 24.0f * s);
  // The absolute value turns the swing into hops off a floor. The coin's centre stays within 470
  // to 540 in height and 150 to 390 across, so with its half size of 42 it never leaves the card.
  const float bounce = std::abs(std::sin(t * 3.0f)) * 70.0f;
  const glm::vec2 coin{270.0f + 120.0f * std::sin(t * 1.7f), 470.0f + bounce};
  ui.Sprite("Icon_Gold", at(coin - glm::vec2(42.0f)), at(coin + glm::vec2(42.0f)), kWhite);
  ui.Label(revive   ? "Watch to revive your car"
           : triple ? "Watch to triple your points"
                    : "Watch to earn a reward",
           at({40.0f, 720.0f}), at({500.0f, 780.0f}), 28.0f * s, true, kWhite, ui::Align::Center, false);

  // Progress and countdown.
  const glm::vec2 barMin{60.0f, 330.0f}, barMax{480.0f, 350.0f};
  ui.Panel(at(barMin), at(barMax), kCard, kCard, 10.0f * s);
  // The fill's right edge moves with progress: at one half it stands at 60 + 420 * 0.5 = 270.
  ui.Panel(at(barMin), at({barMin.x + (barMax.x - barMin.x) * progress, barMax.y}), kGold, {0.95f, 0.62f, 0.12f, 1.0f},
           10.0f * s);
  const int left = secondsLeft();
  const std::string countdown = left > 0 ? "Reward in " + std::to_string(left) + " s" : "Reward earned!";
  ui.Label(countdown, at({40.0f, 250.0f}), at({500.0f, 310.0f}), 34.0f * s, true, left > 0 ? kWhite : kGreen,
           ui::Align::Center, false);
  ui.Label("Closing early skips the reward", at({40.0f, 200.0f}), at({500.0f, 240.0f}), 20.0f * s, false, kSoft,
           ui::Align::Center, false);

  // Close button, top right.
  const glm::vec2 c = CloseButtonCentre();
  // Looks pressed only while the finger is on it: the radius shrinks from 34 to 30.6.
  const float r = kCloseRadius * (closeHeld_ && closeOver_ ? 0.9f : 1.0f);
  const glm::vec4 ring =
      closeHeld_ && closeOver_ ? glm::vec4(0.55f, 0.58f, 0.70f, 1.0f) : glm::vec4(0.85f, 0.87f, 0.95f, 1.0f);
  // A corner radius of half the side makes the square panel a disc.
  ui.Panel(at(c - glm::vec2(r)), at(c + glm::vec2(r)), ring, ring, r * s);
  ui.Label("\xC3\x97", at(c - glm::vec2(r)), at(c + glm::vec2(r)), 40.0f * s, true, kNight, ui::Align::Center, false);
}

}  // namespace bm::overlay
