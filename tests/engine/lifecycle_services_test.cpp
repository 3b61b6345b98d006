// Focus and pause hooks, copies of templates, process-wide values and the engine log.
#include <gtest/gtest.h>
#include <spdlog/logger.h>
#include <unistd.h>

#include <game_version.hpp>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/engine/game_object.hpp"
#include "platform/engine/log.hpp"
#include "platform/engine/math.hpp"
#include "platform/engine/process_value.hpp"
#include "platform/engine/scene.hpp"
#include "platform/storage/log_file.hpp"

namespace bm::engine {
namespace {

namespace fs = std::filesystem;

// Keeps one word per focus or pause call in the order they arrive, so a test can compare the whole
// sequence, and counts creation hooks separately.
class AppEvents : public Component {
  BM_COMPONENT(AppEvents)
 public:
  void Awake() override { ++awakes; }
  void OnApplicationFocus(bool hasFocus) override { events.push_back(hasFocus ? "focus" : "blur"); }
  void OnApplicationPause(bool paused) override { events.push_back(paused ? "pause" : "resume"); }
  int awakes = 0;
  std::vector<std::string> events;
};

TEST(ApplicationHooks, FocusAndPauseReachActiveEnabledComponentsOnly) {
  Scene scene;
  auto& shown = scene.CreateObject("shown").AddComponent<AppEvents>();
  auto& hiddenObject = scene.CreateObject("hidden");
  auto& hidden = hiddenObject.AddComponent<AppEvents>();
  // Two different switches are tried: here the whole object is inactive, below only the component
  // is disabled. Either one is enough to keep the hooks away.
  hiddenObject.SetActive(false);
  auto& disabled = scene.CreateObject("disabled").AddComponent<AppEvents>();
  disabled.SetEnabled(false);
  // No frame runs between these four calls, so the hooks must be called from within the setters,
  // and the expected list follows the order of the calls.
  scene.SetFocus(false);
  scene.SetPaused(true);
  scene.SetPaused(false);
  scene.SetFocus(true);
  EXPECT_EQ(shown.events, (std::vector<std::string>{"blur", "pause", "resume", "focus"}));
  EXPECT_TRUE(hidden.events.empty());
  EXPECT_TRUE(disabled.events.empty());
}

TEST(Templates, ACopyUnderAParentStandsWhereItWasAskedAndMovesWithTheParent) {
  Scene scene;
  auto& parent = scene.CreateObject("tile");
  parent.transform().SetPosition({0, 0, 100});
  parent.transform().SetRotation(Euler(0, 90, 0));
  const auto prop = MakePrefab("prop", "Obstacle", [](GameObject& root) { root.AddComponent<AppEvents>(); });
  // Position and rotation are world values even with a parent given. Read as local ones under a
  // parent turned by 90 degrees, the yaw would come out as 135 instead of 45, and x would be far
  // from 3.
  GameObject& copy = scene.Instantiate(*prop, {3, 0, 104}, Euler(0, 45, 0), &parent);
  EXPECT_EQ(copy.parent(), &parent);
  EXPECT_EQ(copy.tag(), "Obstacle");
  EXPECT_NEAR(glm::distance(copy.transform().position(), glm::vec3(3, 0, 104)), 0.0f, 1e-4f);
  EXPECT_NEAR(EulerAngles(copy.transform().rotation()).y, 45.0f, 1e-3f);
  // The parent moves 10 along Z without turning, so the copy keeps its offset and goes from z 104
  // to 114.
  parent.transform().SetPosition({0, 0, 110});
  EXPECT_NEAR(glm::distance(copy.transform().position(), glm::vec3(3, 0, 114)), 0.0f, 1e-4f);
  GameObject& loose = scene.Instantiate(*prop, {1, 2, 3});
  EXPECT_EQ(loose.parent(), nullptr);
  EXPECT_EQ(loose.transform().position(), glm::vec3(1, 2, 3));
}

TEST(Templates, CopiesAreIndependentAndAnInactiveTemplateWakesWhenShown) {
  Scene scene;
  auto prefab = MakePrefab("label", "", [](GameObject& root) {
    root.AddComponent<AppEvents>();
    // The child is part of the template, so each copy must get one of its own; the renaming below
    // depends on that.
    root.scene().CreateObject("text", &root);
  });
  prefab->active = false;
  GameObject& a = scene.Instantiate(*prefab, {0, 0, 0});
  GameObject& b = scene.Instantiate(*prefab, {0, 0, 5});
  auto& eventsA = *a.GetComponent<AppEvents>();
  EXPECT_EQ(eventsA.awakes, 0) << "created inactive: no creation hook yet";
  a.SetActive(true);
  EXPECT_EQ(eventsA.awakes, 1);
  EXPECT_EQ(b.GetComponent<AppEvents>()->awakes, 0);
  // If the copies shared the child, b would show the new name too.
  a.children().front()->SetName("changed");
  EXPECT_EQ(b.children().front()->name(), "text");
  EXPECT_FALSE(b.activeSelf());
  prefab->active = true;  // a template change reaches later copies only
  EXPECT_TRUE(scene.Instantiate(*prefab, {0, 0, 9}).activeSelf());
  EXPECT_FALSE(b.activeSelf());
}

TEST(ProcessValues, ResetAllPutsEveryValueBackToItsStart) {
  // ResetAll takes no arguments and has to find the values by itself. The start of 3 tells a
  // return to the start value from a plain return to zero.
  static ProcessValue<bool> started{false};
  static ProcessValue<int> count{3};
  started = true;
  count = 11;
  ProcessValues::ResetAll();
  EXPECT_FALSE(started);
  EXPECT_EQ(count.get(), 3);
}

// A file that cannot be opened gives an empty string, not an error.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(EngineLog, LinesGoToLogTxtWithTheirLevelAndToTheCapture) {
  // The process id keeps test runs at the same time apart; the removal clears what an earlier
  // process with the same id may have left.
  const fs::path dir = fs::temp_directory_path() / ("bm-log-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "a");
  fs::create_directories(dir / "b");
  storage::OpenLogFile((dir / "a").string());
  // Cleared after the file is opened, because the capture is compared as a whole and must hold the
  // two lines below and nothing else.
  log::ClearCaptured();
  log::Warn("tyre pressure {}", 7);
  log::Error("engine stalled");
  log::Logger().flush();
  // The capture holds the bare text; the level appears only in the file.
  EXPECT_EQ(log::TakeCaptured(), (std::vector<std::string>{"tyre pressure 7", "engine stalled"}));
  EXPECT_TRUE(log::TakeCaptured().empty()) << "taken once";
  const std::string first = ReadAll(dir / "a" / "log.txt");
  // Its first line names the build that wrote it.
  const std::string firstLine = first.substr(0, first.find('\n'));
  EXPECT_TRUE(firstLine.ends_with("[info] Brindlemoor " + std::string(kGameVersion))) << firstLine;
  EXPECT_NE(first.find("[warning] tyre pressure 7"), std::string::npos) << first;
  EXPECT_NE(first.find("[error] engine stalled"), std::string::npos) << first;
  // Moving the log to another folder leaves the first file alone.
  storage::OpenLogFile((dir / "b").string());
  log::Info("new folder");
  log::Logger().flush();
  EXPECT_NE(ReadAll(dir / "b" / "log.txt").find("[info] new folder"), std::string::npos);
  EXPECT_EQ(ReadAll(dir / "a" / "log.txt").find("new folder"), std::string::npos);
  // The sink is taken off before its folder is deleted, so that later tests do not log into a
  // removed file.
  log::SetFileSink(nullptr);
  log::ClearCaptured();
  fs::remove_all(dir);
}

}  // namespace
}  // namespace bm::engine
