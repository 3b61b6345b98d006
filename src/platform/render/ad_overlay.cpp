/*
 * Draws the local ad network's banner and test video, and decides which presses belong to them
 * instead of the game. Update watches which ad unit is showing and restarts the clock that the
 * countdown, the progress bar and the animation all read, so it has to run before Draw in a frame.
 * A press is claimed where it starts and judged again where it ends, with the held flags carrying
 * it from one call to the next. The only thing sent back to the network is an early close.
 */
#include "platform/render/ad_overlay.hpp"

#include <cmath>

#include "platform/render/stand_in_palette.hpp"
#include "platform/sdk/ad_config.hpp"
#include "platform/sdk/ad_network.hpp"
#include "platform/ui/widgets.hpp"

namespace bm::render {
namespace {

// Drawn every frame: made once, not as a temporary per frame.
const std::string kBannerTitle = "Brindlemoor test ads";

sdk::LocalAdNetwork& Network() { return sdk::LocalAdNetwork::Instance(); }

using stand_in_palette::kCard;
using stand_in_palette::kGold;
using stand_in_palette::kNight;
using stand_in_palette::kWhite;
constexpr glm::vec4 kSoft = stand_in_palette::kSoftText;
constexpr glm::vec4 kGreen = stand_in_palette::kBrightGreen;

}  // namespace

bool AdOverlay::BannerShown() { return Network().bannerShown(); }

glm::vec2 AdOverlay::BannerMin() { return {0.5f * (ui::kReferenceWidth - kBannerSize.x), 6.0f}; }

glm::vec2 AdOverlay::CloseButtonCentre() { return {ui::kReferenceWidth - 52.0f, ui::kReferenceHeight - 56.0f}; }

void AdOverlay::Update() {
  const std::optional<std::string> now = Network().showing();
  // Runs when a video starts, ends or gives way to another unit. Clearing the close flags keeps a
  // press begun on one video from closing the next.
  if (now != showing_) {
    showing_ = now;
    shownAt_ = scene_.time().time;
    closeHeld_ = closeOver_ = false;
  }
}

int AdOverlay::secondsLeft() const {
  if (!showing_) return 0;
  const double left = Network().videoSeconds() - (scene_.time().time - shownAt_);
  // Rounded up, so 4.2 seconds left reads 5 and 0 appears only when the time is over. The tiny
  // subtraction absorbs rounding noise: 3.0000000001 would otherwise read 4.
  return left <= 0.0 ? 0 : static_cast<int>(std::ceil(left - 1e-9));
}

// The touch area reaches 8 units past the drawn circle, 38 in all, to be easier to hit with a
// finger.
bool AdOverlay::OnClose(glm::vec2 p) const { return glm::length(p - CloseButtonCentre()) <= kCloseRadius + 8.0f; }

bool AdOverlay::OnBanner(glm::vec2 p) const {
  if (!BannerShown()) return false;
  const glm::vec2 min = BannerMin();
  return p.x >= min.x && p.x <= min.x + kBannerSize.x && p.y >= min.y && p.y <= min.y + kBannerSize.y;
}

bool AdOverlay::PressDown(glm::vec2 p) {
  if (showing_) {
    // closeHeld_ remembers that the press began on the button; closeOver_ says whether it is on it
    // now. The press is taken wherever it lands, so nothing under the video reacts.
    closeHeld_ = closeOver_ = OnClose(p);
    return true;
  }
  // A press on the banner is the banner's, as on a phone, where it is a view of its own.
  bannerHeld_ = OnBanner(p);
  return bannerHeld_;
}

bool AdOverlay::PressMove(glm::vec2 p) {
  if (showing_) {
    // Sliding off the button lifts its pressed look and sliding back restores it, but a press that
    // began elsewhere never arms it.
    closeOver_ = closeHeld_ && OnClose(p);
    return true;
  }
  return bannerHeld_;
}

bool AdOverlay::PressUp(glm::vec2 p) {
  // Tested before the video: a press that began on the banner still ends as the banner's when a
  // video has appeared in the meantime.
  if (bannerHeld_) {
    bannerHeld_ = false;
    return true;
  }
  if (!showing_) return false;
  // Closing takes both a start and an end on the button, so sliding off before letting go cancels
  // it and the reward is kept.
  if (closeHeld_ && OnClose(p)) Network().CloseEarly();
  closeHeld_ = closeOver_ = false;
  return true;
}

void AdOverlay::Draw(UiRenderer& ui, const CanvasMapping& map, glm::vec2 target) {
  const float s = map.scale;
  // Positions below are in canvas units and go through this to become pixels; radii, blurs and
  // font sizes are lengths, so they are multiplied by s instead.
  auto at = [&map](glm::vec2 p) { return map.ToTarget(p); };
  if (BannerShown() && !showing_) {
    const glm::vec2 min = BannerMin();
    const glm::vec2 max = min + kBannerSize;
    ui.Shadow(at(min), at(max), 10.0f * s, 8.0f * s, {0.0f, 0.0f, 0.0f, 0.25f},
              UiRenderer::Covered(at(min), at(max), 10.0f * s));
    ui.Panel(at(min), at(max), {1.0f, 1.0f, 1.0f, 1.0f}, {0.90f, 0.92f, 0.96f, 1.0f}, 10.0f * s);
    ui.Panel(at(min + glm::vec2(8.0f, 14.0f)), at(min + glm::vec2(80.0f, 58.0f)), {0.98f, 0.72f, 0.16f, 1.0f},
             {0.92f, 0.56f, 0.10f, 1.0f}, 6.0f * s);
    ui.Label("AD", at(min + glm::vec2(8.0f, 14.0f)), at(min + glm::vec2(80.0f, 58.0f)), 22.0f * s, true, kWhite,
             ui::Align::Center, false);
    ui.Label("Test banner", at(min + glm::vec2(96.0f, 36.0f)), at(max - glm::vec2(12.0f, 6.0f)), 22.0f * s, true,
             {0.15f, 0.17f, 0.28f, 1.0f}, ui::Align::Left, false);
    ui.Label(kBannerTitle, at(min + glm::vec2(96.0f, 6.0f)), at(max - glm::vec2(12.0f, 38.0f)), 17.0f * s, false,
             {0.40f, 0.43f, 0.55f, 1.0f}, ui::Align::Left, false);
  }
  if (!showing_) return;

  // The whole window, not only the canvas: a video covers the screen.
  ui.Panel({0.0f, 0.0f}, target, kNight, kNight, 0.0f);

  const double elapsed = scene_.time().time - shownAt_;
  const double length = Network().videoSeconds();
  // A video without length counts as complete, which also avoids dividing by zero and agrees with
  // secondsLeft giving 0.
  const float progress = length > 0.0 ? static_cast<float>(std::clamp(elapsed / length, 0.0, 1.0)) : 1.0f;
  const std::string& unit = *showing_;
  const bool revive = unit == sdk::AdConfig::ReviveUnit();
  const bool triple = unit == sdk::AdConfig::TripleUnit();

  ui.Label("TEST AD", at({40.0f, 880.0f}), at({300.0f, 930.0f}), 26.0f * s, true, kGold, ui::Align::Left, false);

  // The "video": a card whose colours drift, with a coin bouncing in it.
  const glm::vec2 cardMin{40.0f, 400.0f}, cardMax{500.0f, 700.0f};
  const auto t = static_cast<float>(elapsed);
  // The swings are chosen to stay inside the 0 to 1 colour range: red here runs from 0.10 to 0.60
  // and green from 0.25 to 0.65.
  const glm::vec4 topColor{0.35f + 0.25f * std::sin(t * 1.3f), 0.45f + 0.2f * std::sin(t * 0.9f + 1.0f), 0.95f, 1.0f};
  const glm::vec4 bottomColor{0.95f, 0.45f + 0.2f * std::sin(t * 1.1f), 0.55f + 0.2f * std::cos(t * 0.7f), 1.0f};
  ui.Shadow(at(cardMin), at(cardMax), 24.0f * s, 14.0f * s, {0.0f, 0.0f, 0.0f, 0.45f},
            UiRenderer::Covered(at(cardMin), at(cardMax), 24.0f * s));
  ui.Panel(at(cardMin), at(cardMax), topColor, bottomColor, 24.0f * s);
  // The absolute value turns the sine into hops off a floor. The coin's centre stays within 150 to
  // 390 across and 470 to 540 up, so with its half size of 42 it never leaves the card.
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
  // The fill grows from the left edge: at half progress it ends at 60 + 420 * 0.5 = 270.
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
  // Pressed, the button shrinks from 30 to 27, in looks only: OnClose keeps measuring with the
  // full radius.
  const float r = kCloseRadius * (closeHeld_ && closeOver_ ? 0.9f : 1.0f);
  const glm::vec4 ring =
      closeHeld_ && closeOver_ ? glm::vec4(0.55f, 0.58f, 0.70f, 1.0f) : glm::vec4(0.85f, 0.87f, 0.95f, 1.0f);
  // A corner radius of half the side turns this square panel into a circle.
  ui.Panel(at(c - glm::vec2(r)), at(c + glm::vec2(r)), ring, ring, r * s);
  ui.Label("\xC3\x97", at(c - glm::vec2(r)), at(c + glm::vec2(r)), 40.0f * s, true, kNight, ui::Align::Center, false);
}

}  // namespace bm::render
