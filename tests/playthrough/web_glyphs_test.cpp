// The browser build keeps of its fonts only the characters in web/glyphs.txt. Every text any
// screen shows, the interface's and the labels over the road, read while a player goes through the
// menu, the settings, the garage, a run, its end and an alert, and every car's name, must be
// among them, or a letter would be missing on the phone.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "app/game_app.hpp"
#include "app/scenario_runner.hpp"
#include "content/main_scene.hpp"
#include "platform/engine/game_object.hpp"
#include "platform/engine/log.hpp"
#include "platform/engine/process_value.hpp"
#include "platform/engine/renderers.hpp"
#include "platform/net/reachability.hpp"
#include "platform/sdk/ad_network.hpp"
#include "platform/sdk/consent_tool.hpp"
#include "platform/storage/prefs.hpp"
#include "platform/ui/widgets.hpp"
#include "save/save_data.hpp"
#include "support/fresh_device.hpp"
#include "support/temp_folder.hpp"

namespace bm::app {
namespace {

// The code points of UTF-8 text; a broken sequence reads as U+FFFD, as the text renderer draws it.
std::u32string CodePoints(const std::string& s) {
  std::u32string out;
  for (size_t i = 0; i < s.size();) {
    const auto lead = static_cast<unsigned char>(s[i++]);
    const int extra = lead < 0x80             ? 0
                      : (lead & 0xE0) == 0xC0 ? 1
                      : (lead & 0xF0) == 0xE0 ? 2
                      : (lead & 0xF8) == 0xF0 ? 3
                                              : -1;
    if (extra < 0) {
      out += U'\uFFFD';
      continue;
    }
    char32_t cp = extra == 0 ? lead : lead & (0x3F >> extra);
    bool broken = false;
    for (int k = 0; k < extra; ++k) {
      if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
        broken = true;
        break;
      }
      cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    }
    out += broken ? U'\uFFFD' : cp;
  }
  return out;
}

std::set<char32_t> KeptCharacters() {
  std::ifstream in(std::string(BM_SOURCE_DIR) + "/web/glyphs.txt");
  std::set<char32_t> kept;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    for (char32_t c : CodePoints(line)) kept.insert(c);
  }
  return kept;
}

// What of a text the fonts would lack, as U+XXXX.
std::string Missing(const std::string& text, const std::set<char32_t>& kept) {
  std::string missing;
  for (char32_t c : CodePoints(text)) {
    // A line break is laid out, not drawn.
    if (c == U'\n' || kept.count(c)) continue;
    char hex[16];
    std::snprintf(hex, sizeof hex, " U+%04X", static_cast<unsigned>(c));
    missing += hex;
  }
  return missing;
}

using test::FreshDevice;

TEST(WebGlyphs, TheListHoldsWhatTheInterfacePrints) {
  const std::set<char32_t> kept = KeptCharacters();
  const struct {
    const char* text;
    bool drawable;
  } cases[] = {{"MUSIC: ON", true},
               {"0123456789", true},
               {"Not enough Gold to buy Upgrade!", true},
               {"55m", true},
               {"BUY 1,200", true},
               {"Loading\xE2\x80\xA6", true},
               {"\xC3\xA9t\xC3\xA9", false},  // accented letters are not kept
               {"\xF0\x9F\x9A\x97", false},   // nor pictographs
               {"\xFF", true}};               // a broken byte is drawn as the kept U+FFFD
  for (const auto& c : cases) EXPECT_EQ(Missing(c.text, kept).empty(), c.drawable) << c.text;
}

class WebGlyphsOnScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    FreshDevice();
    LaunchOptions o;
    o.dataDir = dir / "data";
    o.seed = 4;
    app = std::make_unique<GameApp>(o, content::BuildMainScene);
    app->Start();
    runner = std::make_unique<ScenarioRunner>(*app, out);
  }
  void TearDown() override {
    runner.reset();
    app.reset();
    FreshDevice();
    log::SetFileSink(nullptr);
  }
  void Run(const std::string& script) { ASSERT_EQ(runner->RunText(script, "test"), 0) << script; }
  // Every text in the scene, shown or not: a hidden panel's text shows when the panel does.
  void Collect() {
    app->scene().ForEachObject([&](engine::GameObject& o) {
      for (auto* t : o.GetComponents<ui::Text>()) texts.insert(t->text);
      for (auto* t : o.GetComponents<engine::TextMesh>()) texts.insert(t->text);
    });
  }

  test::TempFolder dir{"web-glyphs"};
  std::ostringstream out;
  std::unique_ptr<GameApp> app;
  std::unique_ptr<ScenarioRunner> runner;
  std::set<std::string> texts;
};

TEST_F(WebGlyphsOnScreen, EveryTextAPlayerMeetsHasItsLetters) {
  Run("frames 3\n");
  Collect();  // the first launch: consent and the tutorial
  Run("consent accept\nnet online\nrestart\nframes 3\nseconds 1.1\n");
  Collect();
  Run("click SettingsButton\nframes 2\nclick MusicToggle\nframes 2\n");
  Collect();
  Run("click MusicToggle\nclick SettingsCloseButton\nframes 2\nclick buyBoostButton\nframes 2\n");
  Collect();  // the alert
  Run("click PlayButton\nseconds 3\n");
  Collect();  // driving, with the labels over smashed props
  Run("seconds 60\n");
  Collect();  // the run's end
  const std::set<char32_t> kept = KeptCharacters();
  ASSERT_GT(kept.size(), 90u);
  ASSERT_GT(texts.size(), 20u) << "the screens were not reached";
  for (const std::string& text : texts) EXPECT_EQ(Missing(text, kept), "") << '"' << text << '"';
  const SaveData names;
  for (int car = 0; car < static_cast<int>(names.carNames.size()); ++car) {
    EXPECT_EQ(Missing(CarName(names, car), kept), "") << "car " << car;
  }
}

}  // namespace
}  // namespace bm::app
