// The scenario runner on a small scene of its own: commands, expects, exit codes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "app/game_app.hpp"
#include "app/scenario_runner.hpp"
#include "platform/engine/game_object.hpp"
#include "platform/engine/log.hpp"
#include "platform/ui/widgets.hpp"

namespace bm::app {
namespace {

namespace fs = std::filesystem;

// A component with visible side effects for scripts to act on: count shows which operations and
// listeners ran, steps shows how many fixed steps ran, and panel gives the dump an object whose
// active state can change.
class Toggle : public engine::Component {
  BM_COMPONENT(Toggle)
 public:
  Toggle() {
    // Scripts reach this as Toggle.Add. It adds to count instead of setting it, so two calls show
    // up as their sum, and an argument that is no integer ends the script with code 2.
    RegisterOperation("Add", [this](const engine::OperationArgs& a) { count += a.Int(0); });
  }
  void FixedUpdate() override { ++steps; }
  // The field name given here is the key a script reads: the fixture's probe section turns it into
  // probe.panel, true while the object is active.
  void Inspect(engine::Inspector& in) override { in.Field("panel", panel, engine::FieldKind::Object); }
  int count = 0;
  int steps = 0;
  engine::ObjectRef panel;
};

// GameApp calls this to fill the scene, again on a restart, so a script's changes to the objects
// do not outlast one. The tests depend on the names, the GM tag and the creation order used here.
void BuildTestScene(engine::Scene& s) {
  auto& gm = s.CreateObject("gm");
  gm.SetTag("GM");
  auto& toggle = gm.AddComponent<Toggle>();
  auto& panel = s.CreateObject("panel");
  // Hidden from the start, so probe.panel turns true only once showButton has been clicked.
  panel.SetActive(false);
  toggle.panel = &panel;
  auto& button = s.CreateObject("showButton");
  auto& b = button.AddComponent<ui::Button>();
  engine::ObjectRef panelRef = &panel;
  // The listener runs long after this function has returned, so it keeps its own copy of the
  // reference, not a reference to the local.
  b.AddListener([panelRef] { panelRef->SetActive(true); });
  auto& failing = s.CreateObject("failingButton");
  failing.AddComponent<ui::Button>().AddListener([] { throw std::runtime_error("listener failed"); });
  auto& locked = s.CreateObject("lockedButton");
  locked.AddComponent<ui::Button>().interactable = false;
  // Two buttons of one name: the hidden one comes first.
  auto& hiddenTwin = s.CreateObject("twinButton");
  // This twin has no listener, so a click that landed on it would leave count at 0.
  hiddenTwin.AddComponent<ui::Button>();
  hiddenTwin.SetActive(false);
  auto& shownTwin = s.CreateObject("twinButton");
  // The capture refers to the component itself, which the scene keeps, not to a local of this
  // function. The 100 stands apart from the small numbers the scripts pass to Add.
  shownTwin.AddComponent<ui::Button>().AddListener([&toggle] { toggle.count += 100; });
}

// Gives each test a started app on its own data folder and a runner whose dumps go to a string the
// test can read back.
class Runner : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's name is part of the path, so two tests running at the same time do not share a
    // data folder.
    dir =
        fs::temp_directory_path() / ("bm-runner-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that was cut short may have left the folder behind, and saved data in it would change
    // how the app starts.
    fs::remove_all(dir);
    LaunchOptions o;
    o.dataDir = (dir / "data").string();
    app = std::make_unique<GameApp>(o, BuildTestScene);
    app->Start();
    runner = std::make_unique<ScenarioRunner>(*app, out);
    runner->dump().Add("probe", [](engine::Scene& sc) { return ExposedObjects(sc, {"Toggle"})["objects"]; });
  }
  void TearDown() override {
    // The reverse of SetUp: the runner works on the app, so it goes first, and the folder goes
    // last because the app's data lies in it.
    runner.reset();
    app.reset();
    fs::remove_all(dir);
  }
  // The second argument is the script's name, which opens each logged message, as in test:3.
  int Run(const std::string& text) { return runner->RunText(text, "test"); }

  fs::path dir;
  std::ostringstream out;
  std::unique_ptr<GameApp> app;
  std::unique_ptr<ScenarioRunner> runner;
};

// The two calls find the same object, once by its tag GM and once by its name gm. Ten steps at 50
// a second take 12 frames at 60 a second, and the second after them adds 60, hence at least 72.
TEST_F(Runner, ClickCallFramesAndExpects) {
  EXPECT_EQ(Run("# a comment\n"
                "expect probe.panel == false\n"
                "click showButton\n"
                "expect probe.panel == true\n"
                "call GM Toggle.Add 3   # by tag\n"
                "call gm Toggle.Add 4   # by name\n"
                "steps 10\n"
                "expect step == 10\n"
                "seconds 1\n"
                "expect frame >= 72\n"),
            0);
  auto* toggle = app->scene().FindWithTag("GM")->GetComponent<Toggle>();
  EXPECT_EQ(toggle->count, 7);
  // Ten from the steps command and 50 from the one second of game time.
  EXPECT_EQ(toggle->steps, 60);
}

TEST_F(Runner, ClickPressesTheShownOfTwoButtonsWithOneName) {
  EXPECT_EQ(Run("click twinButton\n"), 0);
  EXPECT_EQ(app->scene().FindWithTag("GM")->GetComponent<Toggle>()->count, 100);
}

// Code 0 is a script that ran through, 1 an expect or click that did not hold, 2 a line that could
// not be carried out. The hour limits follow from the rates: 3600 seconds are 216000 frames or
// 180000 steps, and the cases ask for one more.
TEST_F(Runner, ExitCodes) {
  struct Case {
    const char* script;
    int code;
  } cases[] = {
      {"expect probe.panel == true\n", 1},               // failed expect
      {"click lockedButton\n", 1},                       // not interactable
      {"click nobody\n", 1},                             // no such object
      {"fly away\n", 2},                                 // unknown command
      {"frames many\n", 2},                              // bad argument
      {"expect probe.panel ~= 1\n", 2},                  // unknown comparison
      {"expect nosuchsection.x == 1\n", 2},              // not available
      {"call GM Toggle.Nope\n", 2},                      // no such operation
      {"call GM Toggle.Add x\n", 2},                     // bad operation argument
      {"click failingButton\nframes 1\n", 0},            // a throwing listener is logged, the script goes on
      {"expect log.99999999999999999999999 == 1\n", 1},  // an index past any list is absent
      {"steps 3\nsteps 9223372036854775807\n", 2},       // a target past the step counter's range
      {"seconds 1e300\n", 2},                            // more frames than a count holds
      {"frames 216001\n", 2},                            // more than an hour of frames at once
      {"steps 180001\n", 2},                             // more than an hour of steps at once
      {"seconds 3600.02\n", 2},                          // more than an hour at once
      {"call GM Toggle.Add 5 \x1b\n", 2},                // a control character in a word
      {"call GM Toggle.Add 5\n", 0},
      {"expect road.0.kind == tile\n", 2},    // no dump road to read yet
      {"dump road 5\n", 2},                   // one bound of two
      {"dump road 0 nan\n", 2},               // a bound that is no number
      {"dump roads\n", 2},                    // no such dump
      {"dump road\nexpect road == []\n", 0},  // a scene without a road lists nothing
      {"dump road -5 5\nexpect road.0 == null\n", 0},
      // Last: quit ends this runner for good.
      {"frames 1\nquit\nfly away\n", 0},  // quit ends the script
  };
  // The cases share one app and runner, so their order counts: reading road must fail before the
  // first successful dump road, and the panel must still be hidden in the first case.
  for (const Case& c : cases) EXPECT_EQ(Run(c.script), c.code) << c.script;
}

// The web page's hook runs one line at a time: the same outcome as in a script, nothing logged.
TEST_F(Runner, OneLineAtATimeAnswersWithTheExitCodeAndMessage) {
  struct Case {
    const char* line;
    int code;
    const char* message;  // a part of it
  } cases[] = {
      {"", 0, ""},
      {"  # only a comment", 0, ""},
      {"click showButton", 0, ""},
      {"expect probe.panel == true", 0, ""},
      {"expect probe.panel == false", 1, "expected probe.panel == false, actual true"},
      {"fly away", 2, "unknown command fly"},
      {"frames many", 2, "not a count: many"},
  };
  for (const Case& c : cases) {
    const ScriptError result = runner->RunLine(c.line);
    EXPECT_EQ(result.exitCode, c.code) << c.line;
    // Searching for an empty text succeeds in any message, so this line proves nothing for the
    // cases that succeed; the check for code 0 below covers those.
    EXPECT_NE(result.message.find(c.message), std::string::npos) << c.line << ": " << result.message;
    if (c.code == 0) {
      EXPECT_TRUE(result.message.empty()) << c.line;
    }
  }
  ASSERT_EQ(runner->RunLine("dump").exitCode, 0);
  // Nothing before this dump wrote to out, so the whole text parses as one JSON value. The panel
  // is still shown from the click in the table.
  EXPECT_EQ(nlohmann::json::parse(out.str())["probe"]["panel"], true);
}

TEST_F(Runner, DumpPrintsOneJsonLineWithTheLogSinceTheLastDump) {
  // Leaves an error in the log without running a frame, so the first dump has something to take
  // and its frame count is still 2.
  ASSERT_EQ(Run("call GM Toggle.Nope2\n"), 2);
  ASSERT_EQ(Run("frames 2\ndump\ndump\n"), 0);
  std::istringstream lines(out.str());
  std::string first, second;
  std::getline(lines, first);
  std::getline(lines, second);
  const auto a = nlohmann::json::parse(first);
  const auto b = nlohmann::json::parse(second);
  EXPECT_EQ(a["frame"], 2);
  EXPECT_TRUE(a.contains("time"));
  EXPECT_TRUE(a.contains("step"));
  EXPECT_TRUE(b["log"].empty());
}

TEST_F(Runner, RestartStartsANewProcessOnTheSameFolder) {
  // Had the old scene survived the restart, the panel would still be shown and the frame count
  // would not be back at 0.
  ASSERT_EQ(Run("click showButton\nframes 5\nrestart\nexpect probe.panel == false\nexpect frame == 0\n"), 0);
}

TEST(RunnerParsing, ComparisonsAndPaths) {
  // The extra braces around analytics make it a list holding one object, which is why the path
  // needs the 0 in analytics.0.name.
  const nlohmann::json d = {{"car", {{"z", 12.5}}},
                            {"log", {"Boost Pressed", "no boosts left"}},
                            {"analytics", {{{"name", "BR_x"}}}},
                            {"texts", {{"t", "50m"}}}};
  EXPECT_TRUE(ScenarioRunner::Compare(ScenarioRunner::Lookup(d, "car.z"), ">", 12));
  EXPECT_TRUE(ScenarioRunner::Compare(ScenarioRunner::Lookup(d, "log"), "contains", "boosts left"));
  EXPECT_TRUE(ScenarioRunner::Compare(ScenarioRunner::Lookup(d, "analytics.0.name"), "==", "BR_x"));
  EXPECT_TRUE(ScenarioRunner::Compare(ScenarioRunner::Lookup(d, "texts.t"), "==", "50m"));
  EXPECT_TRUE(ScenarioRunner::Lookup(d, "car.nope").is_null());
  // Everything after the comparison is one argument, with its inner spaces and quotes kept; the
  // note and the spaces before it are dropped.
  EXPECT_EQ(ScenarioRunner::Tokenize("expect texts.t == <sprite name=\"Icon_Gold\"> 300  # note"),
            (ScenarioRunner::Args{"expect", "texts.t", "==", "<sprite name=\"Icon_Gold\"> 300"}));
  EXPECT_EQ(ScenarioRunner::Tokenize("  frames   3 #x"), (ScenarioRunner::Args{"frames", "3"}));
}

// A missing value is null, which equals null but not 0. Contains looks for a part of a text, an
// element of a list or a key of an object, and is false for a plain number.
TEST(RunnerParsing, ComparisonTable) {
  using nlohmann::json;
  struct Case {
    json actual;
    const char* op;
    json expected;
    bool holds;
  } cases[] = {
      {12.5, ">", 12, true},
      {12.5, "<=", 12, false},
      {3, "==", 3.0, true},
      {3, "!=", 3, false},
      {"50m", "==", "50m", true},
      {"50m", "==", 50, false},
      {"42", "==", 42, true},  // a bare number compares with a text as written
      {"abc", "<", "abd", true},
      {true, "==", true, true},
      {false, "!=", true, true},
      {json(), "==", json(), true},
      {json(), "==", 0, false},
      {"Boost Pressed", "contains", "Press", true},
      {"Boost Pressed", "contains", "press", false},
      {json::array({"a b", "c"}), "contains", "b", true},
      {json::array({"a b", "c"}), "contains", "z", false},
      {json::array({"got 42 points"}), "contains", 42, true},
      {json::array({1, 2, 3}), "contains", 2, true},
      {json::array({1, 2, 3}), "contains", 4, false},
      {json::array({json{{"name", "BR_x"}, {"value", 3}}}), "contains", json{{"name", "BR_x"}, {"value", 3}}, true},
      {json{{"mainMenu", true}}, "contains", "mainMenu", true},
      {json{{"mainMenu", true}}, "contains", "garage", false},
      {12, "contains", 1, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ScenarioRunner::Compare(c.actual, c.op, c.expected), c.holds)
        << c.actual.dump() << " " << c.op << " " << c.expected.dump();
  }
}

// The message of a failing line names the script, the line and the reason.
TEST_F(Runner, MessagesNameTheLineTheExpectedAndTheActualValue) {
  log::ClearCaptured();
  ASSERT_EQ(Run("frames 2\n\nexpect step == 7\n"), 1);
  auto lines = log::TakeCaptured();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "test:3: expected step == 7, actual 1");
  ASSERT_EQ(Run("# comment\nframes 1\nfly away\n"), 2);
  lines = log::TakeCaptured();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "test:3: unknown command fly");
  ASSERT_EQ(Run("frames 1\nseconds 1000000\n"), 2);
  lines = log::TakeCaptured();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "test:2: at most 3600 seconds (an hour of game time) at once, got 1000000");
}

TEST(DataFolder, MissingFolderIsCreatedAndAnUnusableOneIsAClearError) {
  const fs::path base = fs::temp_directory_path() / "bm-datafolder-test";
  // A folder left by an earlier run would let the check for creation pass without anything being
  // created.
  fs::remove_all(base);
  LaunchOptions o;
  o.dataDir = (base / "a" / "b").string();
  { GameApp app(o, BuildTestScene); }
  EXPECT_TRUE(fs::is_directory(base / "a" / "b"));
  // A plain file stands where a parent folder would be needed, so the sub folder cannot be made.
  // The temporary stream closes at the end of this statement, before the path is tried.
  std::ofstream(base / "file") << "x";
  o.dataDir = (base / "file" / "sub").string();
  // The constructor itself throws, without Start being called.
  EXPECT_THROW(GameApp(o, BuildTestScene), std::runtime_error);
  fs::remove_all(base);
}

}  // namespace
}  // namespace bm::app
