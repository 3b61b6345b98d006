// The game's screens as the front end draws them, without a window: every sprite they name is one
// the UI renderer can draw, every text fits its box at its own size, and Escape works as the
// back key.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "app/game_app.hpp"
#include "app/scenario_runner.hpp"
#include "audio/mute_music_detect.hpp"
#include "audio/mute_sounds_detect.hpp"
#include "content/main_scene.hpp"
#include "desktop_test_support.hpp"
#include "game/game_manager.hpp"
#include "game_fixture.hpp"
#include "platform/engine/renderers.hpp"
#include "platform/render/canvas_layout.hpp"
#include "platform/render/text_renderer.hpp"
#include "platform/render/ui_renderer.hpp"
#include "platform/ui/widgets.hpp"

namespace bm::desktop {
namespace {

// Steps a headless game from screen to screen by clicking buttons and running frames, and inspects
// what a renderer would be given. The order of clicks matters, since a click starts from the
// screen the one before it left. Two free functions gather the evidence: one collects sprite
// names, the other lays the shown texts out with real fonts and returns the misfits. The Escape
// test drives the game through a script instead.
class ScreensTest : public test::GameFixture {
 protected:
  ScreensTest() : GameFixture(5) {}
  void SetUp() override {
    GameFixture::SetUp();
    options.headless = true;
  }

  // A missing object counts as not shown, and so does an active object under an inactive parent.
  static bool Shown(app::GameApp& game, const std::string& name) {
    engine::GameObject* o = game.scene().FindByName(name);
    return o && o->activeInHierarchy();
  }
  // Looks before each step, so a screen already up costs no frame, and one that never comes fails
  // after limit frames instead of hanging. Returns void because the ASSERT macros need that.
  static void RunUntilShown(app::GameApp& game, const std::string& name, int limit) {
    for (int i = 0; i < limit && !Shown(game, name); ++i) game.Frame();
    ASSERT_TRUE(Shown(game, name)) << name;
  }
  // A Click that returns false fails here, so a step cannot silently do nothing. The frame
  // afterwards lets the game react before the caller looks at the new screen.
  static void Click(app::GameApp& game, const std::string& name) {
    engine::GameObject* o = game.scene().FindByName(name);
    ASSERT_TRUE(o && o->GetComponent<ui::Button>()) << name;
    ASSERT_TRUE(o->GetComponent<ui::Button>()->Click()) << name << " is not shown";
    game.Frame();
  }
};

// ---- Sprites

std::set<std::string> SpritesNamedBy(engine::Scene& scene) {
  std::set<std::string> names;
  scene.ForEachObject([&names](engine::GameObject& o) {
    if (auto* image = o.GetComponent<ui::Image>(); image && !image->sprite.empty()) names.insert(image->sprite);
    if (auto* text = o.GetComponent<ui::Text>()) {
      for (const ui::RichSegment& seg : ui::ParseRichText(text->text)) {
        if (seg.isSprite) names.insert(seg.text);
      }
    }
    // The toggles' other looks are not on screen until they are switched.
    if (auto* music = o.GetComponent<MuteMusicDetect>()) names.insert({music->musicOn, music->musicOff});
    if (auto* sounds = o.GetComponent<MuteSoundsDetect>()) names.insert({sounds->soundOn, sounds->soundOff});
  });
  return names;
}

TEST_F(ScreensTest, EverySpriteTheScreensNameIsOneTheRendererDraws) {
  app::GameApp game(options, content::BuildMainScene);
  game.Start();
  RunUntilShown(game, "Tutorial", 600);
  const std::set<std::string> names = SpritesNamedBy(game.scene());
  // The gold coin (prices, the Gold total), the lock and the two toggles' on and off icons.
  for (const char* expected :
       {"Icon_Gold", "Icon_Lock", "Icon_MusicOn", "Icon_MusicOff", "Icon_SoundOn", "Icon_SoundOff"}) {
    // Guards the loop below: a walk that gathered nothing would leave an empty set, and that loop
    // would pass without testing a name.
    EXPECT_TRUE(names.count(expected)) << expected << " is no longer named by the scene";
  }
  for (const std::string& name : names)
    EXPECT_TRUE(render::UiRenderer::KnownSprite(name)) << name << " would draw as a blank square";
  // A counter-check: if KnownSprite answered true to everything, the loop above would prove
  // nothing.
  EXPECT_FALSE(render::UiRenderer::KnownSprite("Icon_Nothing"));
}

// ---- Texts

// The shown texts that do not fit their boxes at their own size (the renderer would wrap them
// out of the box or shrink them), as "name: text".
std::vector<std::string> TextsThatDoNotFit(engine::Scene& scene, render::TextRenderer& fonts) {
  render::CanvasLayout layout(scene);
  layout.Update();
  std::vector<std::string> bad;
  for (const render::CanvasItem& item : layout.items()) {
    if (!item.text || item.text->text.empty()) continue;
    const ui::Text& t = *item.text;
    const glm::vec2 box = item.rect.size();
    const int size = static_cast<int>(std::lround(t.fontSize));
    const render::TextLayout& laid = fonts.Layout(t.text, size, t.bold, box.x, box.y);
    // A text fails if the layout chose another size, if it is over half a unit too wide, or if it
    // is more than 15 percent too tall. In a box 200 by 40, a width of 200.4 and a height of 45
    // pass, while a height of 47 fails.
    if (laid.pixelSize != size || laid.width > box.x + 0.5f || laid.height > box.y * 1.15f) {
      bad.push_back(scene.Get(item.id)->name() + ": " + t.text);
    }
  }
  return bad;
}

TEST_F(ScreensTest, EveryShownTextFitsItsBoxOnEveryScreen) {
  render::TextRenderer fonts;
  if (!fonts.ready()) GTEST_SKIP() << "no DejaVu fonts here";
  app::GameApp game(options, content::BuildMainScene);
  game.Start();
  using Texts = std::vector<std::string>;
  auto check = [&](const std::string& screen) {
    // Comparing with an empty list makes a failure print the offending names and texts, and EXPECT
    // lets the later screens still be checked.
    EXPECT_EQ(TextsThatDoNotFit(game.scene(), fonts), Texts{}) << "on " << screen;
  };
  check("the connection screen");
  RunUntilShown(game, "Tutorial", 600);
  check("the tutorial");
  Click(game, "TutorialCloseButton");
  check("the main menu");
  Click(game, "buyBoostButton");
  ASSERT_TRUE(Shown(game, "alertPP"));
  check("the main menu with the alert");
  Click(game, "SettingsButton");
  check("settings");
  Click(game, "MusicToggle");
  Click(game, "SoundsToggle");
  check("settings with both muted");
  Click(game, "SettingsCloseButton");
  // Every car of the roster, with its name, price, lock and minimum panels as browsing shows them.
  int cars = 1;
  // Stops when the next button is no longer shown. The limit of 100 ends the loop if the button
  // never goes away, and the count below then fails.
  while (Shown(game, "nextCarButton") && cars < 100) {
    Click(game, "nextCarButton");
    ++cars;
    check("the garage at car " + std::to_string(cars));
  }
  // The count starts at 1 for the car already on show in the menu, so 69 clicks give 70. A change
  // in the size of the roster has to be made here too.
  EXPECT_EQ(cars, 70);
  Click(game, "PlayButton");
  for (int i = 0; i < 120; ++i) game.Frame();
  ASSERT_TRUE(Shown(game, "boostButton"));
  check("a run");
  // Ends the run by a direct call, so the test need not play it out; the frames that follow give
  // the end screen time to come up.
  game.scene().FindWithTag("GM")->GetComponent<GameManager>()->EndPlay();
  for (int i = 0; i < 150; ++i) game.Frame();
  ASSERT_TRUE(Shown(game, "backToMainMenuButton"));
  check("the end screen");
}

TEST_F(ScreensTest, WithoutATouchScreenTheTutorialNamesTheKeysAndTheyFit) {
  render::TextRenderer fonts;
  if (!fonts.ready()) GTEST_SKIP() << "no DejaVu fonts here";
  struct Case {
    bool touch;
    const char* steer;
    const char* boost;
  };
  for (const Case& c :
       {Case{true, "DRAG LEFT AND RIGHT TO STEER", "TAP BOOST TO SMASH THROUGH THEM"},
        Case{false, "DRAG, OR HOLD \u2190 \u2192 OR A/D, TO STEER", "SPACE OR \u2191 BOOSTS THROUGH THEM"}}) {
    SCOPED_TRACE(c.touch ? "touch screen" : "no touch screen");
    // The flag is shared by the whole process and is set before the game is built, so the tutorial
    // comes up with the texts for this case.
    engine::Screen::touch = c.touch;
    options.dataDir = dir / (c.touch ? "touch" : "keys");  // a first launch each: the tutorial opens
    app::GameApp game(options, content::BuildMainScene);
    game.Start();
    RunUntilShown(game, "Tutorial", 600);
    EXPECT_EQ(game.scene().FindByName("TutorialLine1")->GetComponent<ui::Text>()->text, c.steer);
    EXPECT_EQ(game.scene().FindByName("TutorialLine5")->GetComponent<ui::Text>()->text, c.boost);
    EXPECT_EQ(TextsThatDoNotFit(game.scene(), fonts), std::vector<std::string>{});
  }
  // Left at false by the last case, the flag would carry over into later tests in the same
  // process.
  engine::Screen::touch = true;
}

TEST_F(ScreensTest, TheConnectionScreenTextsFit) {
  render::TextRenderer fonts;
  if (!fonts.ready()) GTEST_SKIP() << "no DejaVu fonts here";
  // The temporary stream closes at the end of this statement, so the settings are on disk before
  // the game is built. Offline, the connection screen has to be still up after 60 frames.
  std::ofstream(*options.settingsFile) << "[network]\nreachability = \"offline\"\n[consent]\nanswer = \"accept\"\n";
  app::GameApp game(options, content::BuildMainScene);
  game.Start();
  for (int i = 0; i < 60; ++i) game.Frame();
  ASSERT_TRUE(Shown(game, "ConnectionScreen"));
  EXPECT_EQ(TextsThatDoNotFit(game.scene(), fonts), std::vector<std::string>{});
}

// ---- Escape

int RunScript(app::GameApp& game, const std::string& script) {
  std::ostringstream out;
  app::ScenarioRunner runner(game, out);
  const int code = runner.RunText(script, "escape");
  if (code != 0) ADD_FAILURE() << out.str();
  return code;
}

TEST_F(ScreensTest, EscapeClosesTheOpenPanelAndLeavesARun) {
  app::GameApp game(options, content::BuildMainScene);
  game.Start();
  // It is one script, so a step depends on the state the one before it left. The early Escapes are
  // let go after a frame, which makes the next one a fresh press. Points given during the run must
  // not reach save.totalPoints when Escape leaves it.
  EXPECT_EQ(RunScript(game,
                      "seconds 3\n"
                      "expect objects.tutorial == true\n"
                      "key down escape\nframes 1\nkey up escape\n"
                      "expect objects.tutorial == false\n"
                      "expect objects.mainMenu == true\n"
                      // In the menu itself there is nothing to close.
                      "key down escape\nframes 1\nkey up escape\n"
                      "expect objects.mainMenu == true\n"
                      "click SettingsButton\n"
                      "expect objects.settings == true\n"
                      "key down escape\nframes 1\nkey up escape\n"
                      "expect objects.settings == false\n"
                      "expect objects.mainMenu == true\n"
                      "click PlayButton\nseconds 2\n"
                      "expect objects.backButton == true\n"
                      "call GM UpgradeSystem.IncreasePointsByPropValue 6 5\n"
                      // Held down, the key acts once.
                      "key down escape\nframes 3\n"
                      "expect objects.level == false\n"
                      "expect objects.mainMenu == true\n"
                      "expect save.totalPoints == 0\n"
                      "key up escape\nframes 1\n"),
            0);
}

}  // namespace
}  // namespace bm::desktop
