// The interface's display-only cues on the real scene: prices the player cannot afford, the
// steering hint, the alert's place and the end screen's Gold.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "app/game_app.hpp"
#include "app/scenario_runner.hpp"
#include "content/interface_cues.hpp"
#include "content/main_scene.hpp"
#include "platform/engine/game_object.hpp"
#include "platform/engine/log.hpp"
#include "platform/engine/process_value.hpp"
#include "platform/net/reachability.hpp"
#include "platform/render/canvas_layout.hpp"
#include "platform/sdk/ad_network.hpp"
#include "platform/sdk/consent_tool.hpp"
#include "platform/storage/prefs.hpp"
#include "platform/ui/widgets.hpp"
#include "support/fresh_device.hpp"
#include "support/temp_folder.hpp"

namespace bm::content {
namespace {

TEST(LastNumberIn, ReadsThePriceAtTheEndOfALabel) {
  const struct {
    const char* text;
    std::optional<int64_t> number;
  } cases[] = {{"<sprite name=\"Icon_Gold\"> 500", 500},
               {"3000", 3000},
               {"BUY", std::nullopt},
               {"", std::nullopt},
               {"55m", 55},
               {"12 of 70", 70}};
  for (const auto& c : cases) EXPECT_EQ(LastNumberIn(c.text), c.number) << c.text;
}

using test::FreshDevice;

class InterfaceCues : public ::testing::Test {
 protected:
  void SetUp() override {
    FreshDevice();
    app::LaunchOptions o;
    o.dataDir = dir / "data";
    o.seed = 3;
    app = std::make_unique<app::GameApp>(o, BuildMainScene);
    app->Start();
    runner = std::make_unique<app::ScenarioRunner>(*app, out);
    Run("consent accept\nnet online\nrestart\nframes 3\nseconds 1.1\n");
  }
  void TearDown() override {
    runner.reset();
    app.reset();
    FreshDevice();
    log::SetFileSink(nullptr);
  }
  void Run(const std::string& script) { ASSERT_EQ(runner->RunText(script, "test"), 0) << script; }
  engine::GameObject& Obj(const std::string& name) {
    engine::GameObject* o = app->scene().FindByName(name);
    if (!o) throw std::runtime_error("no " + name);
    return *o;
  }
  ui::Text& TextOf(const std::string& name) { return *Obj(name).GetComponentInChildren<ui::Text>(true); }
  // Where an object is laid out now, if it is shown.
  std::optional<render::CanvasRect> RectOf(const std::string& name) {
    render::CanvasLayout layout(app->scene());
    layout.Update();
    const engine::ObjectId id = Obj(name).id();
    for (const render::CanvasItem& item : layout.items()) {
      if (item.id == id) return item.rect;
    }
    return std::nullopt;
  }

  test::TempFolder dir{"cues"};
  std::ostringstream out;
  std::unique_ptr<app::GameApp> app;
  std::unique_ptr<app::ScenarioRunner> runner;
};

TEST_F(InterfaceCues, AnUnaffordablePriceShowsSoAndTheButtonStillAnswersWithTheRefusal) {
  auto& cue = *Obj("buyBoostButton").GetComponent<PriceCue>();
  Run("frames 1\n");
  ASSERT_TRUE(cue.showsShort());  // 300 with no Gold
  EXPECT_EQ(TextOf("buyBoostButton").color, cue.unaffordable);
  EXPECT_EQ(Obj("buyBoostButton").GetComponent<ui::Button>()->color, cue.greyedButton);
  EXPECT_EQ(Obj("buyBoostButton").GetComponent<ui::Image>()->color, cue.greyedButton);  // what is drawn
  Run("click buyBoostButton\nframes 1\nexpect texts.alertPPText == \"Not enough Gold to buy Upgrade!\"\n"
      "expect save.boostLevel == 3\n");
  // Gold to spend: the same button looks ready again.
  Run("call GM UpgradeSystem.PlayStarted\ncall GM UpgradeSystem.IncreasePointsByPropValue 6 5\n"
      "call GM UpgradeSystem.PlayEnded\ncall GM UpgradeSystem.RefreshUI\nframes 1\n");
  EXPECT_FALSE(cue.showsShort());
  EXPECT_NE(Obj("buyBoostButton").GetComponent<ui::Button>()->color, cue.greyedButton);
  EXPECT_NE(Obj("buyBoostButton").GetComponent<ui::Image>()->color, cue.greyedButton);
  EXPECT_NE(TextOf("buyBoostButton").color, cue.unaffordable);
}

bool Overlap(const render::CanvasRect& a, const render::CanvasRect& b) {
  return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
}

TEST_F(InterfaceCues, TheAlertCoversNoTitleNoPriceAndNoControl) {
  const char* menu[] = {"MenuTitle",         "BoostTitle",  "DistanceTitle", "buyBoostButton",
                        "buyDistanceButton", "carNameText", "PlayButton",    "GoldPanel"};
  Run("click buyBoostButton\nframes 1\n");
  ASSERT_TRUE(RectOf("alertPP"));
  for (const char* name : menu) {
    const auto rect = RectOf(name);
    ASSERT_TRUE(rect) << name;
    EXPECT_FALSE(Overlap(*RectOf("alertPP"), *rect)) << name;
  }
  const char* end[] = {"EndPlayTitle",       "totalGoldText",        "highestScoreText",
                       "objectsSmashedText", "backToMainMenuButton", "EndGoldPanel"};
  Run("call GM UpgradeSystem.HideAlertPP\nclick PlayButton\nframes 1\n"
      "call GM UpgradeSystem.IncreasePointsByPropValue 2 5\ncall GM GameManager.EndPlay\nsteps 101\n");
  const auto triple = RectOf("button_Triple");  // hidden once pressed
  ASSERT_TRUE(triple);
  Run("click button_Triple\nads reward\nframes 1\nexpect objects.alertPP == true\n");
  EXPECT_FALSE(Overlap(*RectOf("alertPP"), *triple));
  for (const char* name : end) {
    const auto rect = RectOf(name);
    ASSERT_TRUE(rect) << name;
    EXPECT_FALSE(Overlap(*RectOf("alertPP"), *rect)) << name;
  }
  // The end screen shows the Gold in all, tripling included.
  Run("frames 1\n");
  EXPECT_EQ(TextOf("endGoldText").text, "360");
}

TEST_F(InterfaceCues, TheSteeringHintStaysUntilTheFirstDragThenFades) {
  Run("click PlayButton\nseconds 0.3\n");
  const float shown = TextOf("SteerHint").color.a;
  EXPECT_GT(shown, 0.9f);
  EXPECT_TRUE(TextOf("SteerHint").outline);
  // A press without a drag leaves it.
  Run("pointer down 270\nframes 10\npointer up\nframes 10\n");
  EXPECT_EQ(TextOf("SteerHint").color.a, shown);
  Run("pointer down 270\nframes 2\npointer move 330\nframes 30\n");
  const float fading = TextOf("SteerHint").color.a;
  EXPECT_LT(fading, shown);
  EXPECT_GT(fading, 0.0f);
  Run("frames 50\npointer up\n");
  EXPECT_EQ(TextOf("SteerHint").color.a, 0.0f);
}

}  // namespace
}  // namespace bm::content
