// Every element of every screen, laid out as the front ends lay it out on the screens of real
// phones and a desktop window: none under the banner, none outside the safe area, every button
// big enough for a finger at 360 pixels wide, and text readable in the landscape layout.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "app/game_app.hpp"
#include "content/main_scene.hpp"
#include "game_fixture.hpp"
#include "platform/overlay/screen_frame.hpp"
#include "platform/render/canvas_layout.hpp"
#include "platform/ui/widgets.hpp"

namespace bm::desktop {
namespace {

struct Screen {
  const char* name;
  glm::vec2 view;
  overlay::Insets insets;
  bool handheld;
};

// Phones held upright (one with a notch and a home bar), a phone on its side (with its notch at
// the side), and a desktop window.
const Screen kScreens[] = {
    {"360x640", {360, 640}, {}, true},
    {"360x740", {360, 740}, {}, true},
    {"390x844", {390, 844}, {47, 0, 34, 0}, true},
    {"412x915", {412, 915}, {24, 0, 0, 0}, true},
    {"740x360", {740, 360}, {0, 47, 21, 47}, true},
    {"1280x720", {1280, 720}, {}, false},
};

class ScreenFitTest : public test::GameFixture {
 protected:
  ScreenFitTest() : GameFixture(9) {}
  void SetUp() override {
    GameFixture::SetUp();
    options.headless = true;
  }

  // Every canvas object shown at once: each screen's elements, whatever screen is up.
  static void ShowEverything(engine::Scene& scene) {
    scene.ForEachObject([](engine::GameObject& o) {
      if (o.GetComponent<ui::Rect>() || o.GetComponent<ui::Text>() || o.GetComponent<ui::Image>()) o.SetActive(true);
    });
  }

  // The game with every screen shown, laid out on `screen` as the front ends would.
  struct Laid {
    overlay::ScreenFrame frame;
    std::vector<render::CanvasItem> items;
  };
  Laid LayOut(app::GameApp& game, const Screen& screen) {
    const overlay::ScreenFrame frame(overlay::ScreenShape{screen.view, 1.0f, screen.insets, true, screen.handheld});
    render::CanvasLayout layout(game.scene());
    layout.SetArea(frame.game().size, frame.bleed());
    layout.Update();
    return {frame, layout.items()};
  }
  static void StartShowingEverything(app::GameApp& game) {
    game.Start();
    for (int i = 0; i < 30; ++i) game.Frame();
    ShowEverything(game.scene());
  }

  static overlay::ViewBox Box(const overlay::ScreenFrame& frame, const render::CanvasItem& item) {
    return {frame.game().ToTarget(item.rect.min), frame.game().ToTarget(item.rect.max)};
  }
};

std::string Describe(const std::string& name, const overlay::ViewBox& b) {
  std::ostringstream s;
  s << name << " (" << b.min.x << ", " << b.min.y << ")-(" << b.max.x << ", " << b.max.y << ")";
  return s.str();
}

TEST_F(ScreenFitTest, NoElementOfAnyScreenLiesUnderTheBannerOrOutsideTheSafeArea) {
  app::GameApp game(options, content::BuildMainScene);
  StartShowingEverything(game);
  for (const Screen& screen : kScreens) {
    SCOPED_TRACE(screen.name);
    const auto [frame, items] = LayOut(game, screen);
    ASSERT_GT(items.size(), 100u);
    std::vector<std::string> underBanner, outside;
    const overlay::ViewBox safe = frame.safe();
    for (const render::CanvasItem& item : items) {
      if (item.bleeds) continue;                                // a screen's backdrop, meant to reach the edges
      if (!item.image && !item.text && !item.button) continue;  // a container draws nothing
      const overlay::ViewBox b = Box(frame, item);
      const std::string name = game.scene().Get(item.id)->name();
      if (b.Overlaps(frame.banner())) underBanner.push_back(Describe(name, b));
      const bool inside = b.min.x >= safe.min.x - 0.01f && b.min.y >= safe.min.y - 0.01f &&
                          b.max.x <= safe.max.x + 0.01f && b.max.y <= safe.max.y + 0.01f;
      if (!inside) outside.push_back(Describe(name, b));
    }
    EXPECT_EQ(underBanner, std::vector<std::string>{});
    EXPECT_EQ(outside, std::vector<std::string>{});
  }
}

TEST_F(ScreenFitTest, EveryButtonTakesAFingerAndTheLandscapeLayoutKeepsTextReadable) {
  app::GameApp game(options, content::BuildMainScene);
  StartShowingEverything(game);
  for (const Screen& screen : kScreens) {
    SCOPED_TRACE(screen.name);
    const auto [frame, items] = LayOut(game, screen);
    // A phone on its side asks to be turned upright instead of showing the screens.
    EXPECT_EQ(frame.wantsUpright(), std::string(screen.name) == "740x360");
    if (frame.wantsUpright()) continue;
    std::vector<std::string> small, unreadable, belowSmallest;
    for (const render::CanvasItem& item : items) {
      const std::string name = game.scene().Get(item.id)->name();
      // The smallest font a screen may use, where a phone on its side is told to turn upright.
      if (item.text && item.text->fontSize < 18.0f) belowSmallest.push_back(name);
      const overlay::ViewBox b = Box(frame, item);
      if (item.button && (b.size().x < 44.0f || b.size().y < 44.0f)) small.push_back(Describe(name, b));
      if (item.text && item.text->fontSize * frame.game().scale < 12.0f) unreadable.push_back(name);
    }
    EXPECT_EQ(small, std::vector<std::string>{});
    EXPECT_EQ(belowSmallest, std::vector<std::string>{});
    // The phones upright keep the portrait design's small print; the wide layout must read.
    if (screen.view.x > screen.view.y) {
      EXPECT_EQ(unreadable, std::vector<std::string>{});
    }
  }
}

}  // namespace
}  // namespace bm::desktop
