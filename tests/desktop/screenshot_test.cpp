// Screenshots: saved as a PNG of what the window shows, and refused while the window is secure.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/desktop_hooks.hpp"
#include "app/game_app.hpp"
#include "app/scenario_runner.hpp"
#include "desktop_test_support.hpp"
#include "platform/android/activity.hpp"
#include "platform/engine/log.hpp"
#include "platform/engine/renderers.hpp"
#include "platform/storage/data_folder.hpp"
#include "png_reader.hpp"

namespace bm::desktop {
namespace {

// Draws a scene that holds nothing but a camera and saves it as a PNG by three routes: a direct
// call, the F12 key and a script command. Saved pictures are read back from disk, and one test
// compares the pixels with the front end's own capture. The secure flag sits on the process-wide
// current Activity, so the fixture resets that before and after its tests to keep one test's flag
// out of the next.
void BuildSky(engine::Scene& s) {
  auto& cam = s.CreateObject("cam");
  cam.SetTag("MainCamera");
  cam.AddComponent<engine::Camera>();
}

bool LogHas(const std::string& needle) {
  for (const std::string& line : log::TakeCaptured()) {
    if (line.find(needle) != std::string::npos) return true;
  }
  return false;
}

class ScreenshotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    android::Activity::ResetForNewProcess();
    log::ClearCaptured();
  }
  void TearDown() override { android::Activity::ResetForNewProcess(); }
  engine::Scene scene;
  test::TempFolder dir;
};

TEST_F(ScreenshotTest, SavesWhatTheWindowShows) {
  BM_OPEN_FRONT_END_OR_SKIP(fe, scene);
  BuildSky(scene);
  fe->Draw();
  const std::string path = dir / "shot.png";
  EXPECT_EQ(fe->SaveScreenshot(path), ScreenshotResult::Saved);
  std::string why;
  const auto png = test::ReadPngFile(path, &why);
  ASSERT_TRUE(png) << why;
  EXPECT_EQ(png->width, 540);
  EXPECT_EQ(png->height, 960);
  EXPECT_EQ(png->rgba, fe->Capture().rgba);
  // The sky, not a black frame.
  const test::Rgb top = test::PixelAt(*png, 270, 10);
  // The comparison above would also hold for two black images; a blue value over 150 rules that
  // out.
  EXPECT_GT(top.b, 150);
}

TEST_F(ScreenshotTest, RefusedWhileTheWindowIsSecure) {
  BM_OPEN_FRONT_END_OR_SKIP(fe, scene);
  BuildSky(scene);
  fe->Draw();
  // As the capture guard does it: a task posted to the UI thread, not yet run when we ask.
  android::Activity::Current().RunOnUiThread(
      [] { android::Activity::Current().GetWindow().AddFlags(android::LayoutParams::FLAG_SECURE); });
  const std::string path = dir / "secret.png";
  // Nothing has run the posted task yet, so SaveScreenshot has to let waiting UI tasks run before
  // it looks at the flag.
  EXPECT_EQ(fe->SaveScreenshot(path), ScreenshotResult::Refused);
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_TRUE(LogHas("screenshot refused: the window is secure"));
  android::Activity::Current().RunOnUiThread(
      [] { android::Activity::Current().GetWindow().ClearFlags(android::LayoutParams::FLAG_SECURE); });
  // The same path again: an earlier refusal must not stick once the flag is cleared.
  EXPECT_EQ(fe->SaveScreenshot(path), ScreenshotResult::Saved);
  EXPECT_TRUE(std::filesystem::exists(path));
}

TEST_F(ScreenshotTest, F12SavesIntoTheDataFolder) {
  BM_OPEN_FRONT_END_OR_SKIP(fe, scene);
  BuildSky(scene);
  // Set before the key is pressed, so that the picture lands in the temporary folder.
  storage::DataFolder::Use(dir.path());
  fe->Draw();
  test::PushKey(true, SDLK_F12);
  test::PushKey(false, SDLK_F12);
  fe->PumpEvents();
  std::vector<std::string> pngs;
  std::error_code ec;
  // Given an error code, the iterator of a missing folder is empty instead of throwing, so the
  // size check below reports the failure.
  for (const auto& e : std::filesystem::directory_iterator(dir / "screenshots", ec)) pngs.push_back(e.path());
  ASSERT_EQ(pngs.size(), 1u);
  EXPECT_TRUE(test::ReadPngFile(pngs[0]));
  EXPECT_FALSE(scene.input().GetKey("f12")) << "the front end's own key";
}

TEST(ScreenshotCommand, HeadlessItNeedsTheWindow) {
  test::TempFolder dir;
  app::LaunchOptions options;
  options.dataDir = dir.path();
  app::GameApp game(options, BuildSky);
  game.Start();
  std::ostringstream out;
  app::ScenarioRunner runner(game, out);
  app::AddHeadlessScreenshotCommand(runner);
  EXPECT_EQ(runner.RunText("screenshot " + (dir / "x.png") + "\n", "test"), 2);
  EXPECT_FALSE(std::filesystem::exists(dir / "x.png"));
  // A second runner keeps the failed first script out of this case, where the path is missing and
  // the code is again 2.
  app::ScenarioRunner again(game, out);
  app::AddHeadlessScreenshotCommand(again);
  EXPECT_EQ(again.RunText("screenshot\n", "test"), 2);
}

TEST(ScreenshotCommand, AScriptInTheWindowSavesWhatItShows) {
  if (!test::DisplayExpected()) GTEST_SKIP() << "no display";
  test::TempFolder dir;
  app::LaunchOptions options;
  options.dataDir = dir.path();
  app::GameApp game(options, BuildSky);
  const std::string shot = dir / "scripted.png";
  {
    // The inner scope closes the file, so the script is fully written before RunWindowed is
    // called.
    std::ofstream script(dir / "shot.scenario");
    script << "frames 3\nscreenshot " << shot << "\nframes 1\n";
  }
  app::WindowedRun run;
  run.script = dir / "shot.scenario";
  EXPECT_EQ(app::RunWindowed(game, run), 0);
  std::string why;
  const auto png = test::ReadPngFile(shot, &why);
  ASSERT_TRUE(png) << why;
  EXPECT_EQ(png->width, 540);
  // The script asks for 3 frames before the picture and 1 after it, 4 in all, so this shows that
  // it ran on past the screenshot.
  EXPECT_GE(game.scene().time().frameCount, 4);
}

}  // namespace
}  // namespace bm::desktop
