// Whole runs of the real scene, headless, checked for what a player sees and hears: the positions
// drawn each frame and the sound the mixer writes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/game_app.hpp"
#include "app/scenario_runner.hpp"
#include "audio/music_player_script.hpp"
#include "content/main_scene.hpp"
#include "platform/engine/game_object.hpp"
#include "platform/engine/log.hpp"
#include "platform/engine/process_value.hpp"
#include "platform/net/reachability.hpp"
#include "platform/sdk/ad_network.hpp"
#include "platform/sdk/consent_tool.hpp"
#include "platform/storage/prefs.hpp"
#include "support/fresh_device.hpp"
#include "support/temp_folder.hpp"
#include "vehicle/car_controller.hpp"

namespace bm::app {
namespace {

using engine::Require;
using nlohmann::json;

using test::FreshDevice;

// Online with consent given, past the first launch's tutorial, on the main menu.
constexpr const char* kToMenu =
    "consent accept\n"
    "net online\n"
    "restart\n"
    "frames 3\n";

class Playthrough : public ::testing::Test {
 protected:
  void SetUp() override { FreshDevice(); }
  void TearDown() override {
    runner.reset();
    app.reset();
    FreshDevice();
    log::SetFileSink(nullptr);
  }
  void Launch(const std::string& audioOut = "") {
    LaunchOptions o;
    o.dataDir = dir / "data";
    o.seed = 5;
    o.audioOut = audioOut;
    app = std::make_unique<GameApp>(o, content::BuildMainScene);
    app->Start();
    runner = std::make_unique<ScenarioRunner>(*app, out);
  }
  void Run(const std::string& script) { ASSERT_EQ(runner->RunText(script, "test"), 0) << script; }
  CarController& Car() { return *app->scene().FindWithTag("Car")->GetComponent<CarController>(); }
  double Now() { return app->scene().time().time; }

  test::TempFolder dir{"playthrough"};
  std::ostringstream out;
  std::unique_ptr<GameApp> app;
  std::unique_ptr<ScenarioRunner> runner;
};

std::vector<json> Dumps(const std::string& text) {
  std::vector<json> dumps;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.front() == '{') dumps.push_back(json::parse(line));
  }
  return dumps;
}

TEST_F(Playthrough, WhileCruisingTheCarAndCameraAreDrawnFurtherOnInEveryFrame) {
  Launch();
  std::string script = std::string(kToMenu) + "click PlayButton\nseconds 0.5\n";
  for (int i = 0; i < 30; ++i) script += "frames 1\ndump\n";
  // Still on the road, not wrecked.
  Run(script + "expect camera.followEnabled == true\nexpect car.driveSpeed > 0\n");
  const std::vector<json> dumps = Dumps(out.str());
  ASSERT_EQ(dumps.size(), 30u);
  int betweenSteps = 0;
  for (size_t i = 1; i < dumps.size(); ++i) {
    const json& a = dumps[i - 1];
    const json& b = dumps[i];
    EXPECT_GT(b["render"]["car"]["z"].get<double>(), a["render"]["car"]["z"].get<double>()) << "frame " << i;
    EXPECT_GT(b["render"]["camera"]["z"].get<double>(), a["render"]["camera"]["z"].get<double>()) << "frame " << i;
    // Drawn no further than the latest physics state.
    EXPECT_LE(b["render"]["car"]["z"].get<double>(), b["car"]["z"].get<double>() + 1e-4) << "frame " << i;
    if (b["step"] == a["step"]) ++betweenSteps;
  }
  // Every sixth frame runs no physics step, and is the one drawn further on all the same.
  EXPECT_GE(betweenSteps, 4);
}

// A WAV file as the recorder writes it: 16-bit stereo.
struct Wav {
  explicit Wav(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (bytes.size() < 44) return;
    auto u32 = [&](size_t at) {
      return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) |
             static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 8 |
             static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 2])) << 16 |
             static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3])) << 24;
    };
    riff = std::string(bytes.begin(), bytes.begin() + 4) + std::string(bytes.begin() + 8, bytes.begin() + 12);
    rate = static_cast<int>(u32(24));
    const uint32_t dataBytes = u32(40);
    for (size_t at = 44; at + 1 < bytes.size() && at < 44 + dataBytes; at += 2) {
      samples.push_back(static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint8_t>(bytes[at])) |
                                             static_cast<uint16_t>(static_cast<uint8_t>(bytes[at + 1])) << 8));
    }
  }
  double Seconds() const { return rate > 0 ? static_cast<double>(samples.size()) / 2.0 / rate : 0.0; }
  // Root mean square of both channels over [from, from + length) seconds, full scale = 1.
  double Level(double from, double length) const {
    const auto a = static_cast<size_t>(std::max(0.0, from) * rate) * 2;
    const size_t b = std::min(samples.size(), static_cast<size_t>((from + length) * rate) * 2);
    if (b <= a) return 0.0;
    double sum = 0.0;
    for (size_t i = a; i < b; ++i) sum += (samples[i] / 32768.0) * (samples[i] / 32768.0);
    return std::sqrt(sum / static_cast<double>(b - a));
  }
  std::string riff;
  int rate = 0;
  std::vector<int16_t> samples;
};

struct Moments {
  double boost = 0, smash = 0, crash = 0, end = 0;
};

class SoundOut : public Playthrough {
 public:
  // Cruises with the music off, boosts, boosts again into the nearest blocker ahead (put in the
  // car's way), then wrecks the car; when each happened, in game time.
  Moments Play(bool muteSounds) {
    Launch((dir / "out.wav"));
    Moments m;
    // Half a second in a first process: the file goes on across the restart's new clock.
    Run(std::string("frames 30\n") + kToMenu + "call Sounds MusicPlayerScript.MuteMusic true\n" +
        (muteSounds ? "call Sounds MusicPlayerScript.muteSounds true\n" : "") + "click PlayButton\nseconds 0.5\n");
    engine::Scene& scene = app->scene();
    m.boost = Now();
    Run("click boostButton\nseconds 0.6\n");
    // A second boost, its own sound held back so that the smash is heard alone.
    Require<MusicPlayerScript>(*scene.FindWithTag("Sounds")).boostSound->SetMute(true);
    Run("click boostButton\nframes 1\n");
    // The nearest blocker ahead, met by the boosting car.
    engine::GameObject* blocker = nullptr;
    const float carZ = Car().transform().position().z;
    for (engine::GameObject* b : scene.FindGameObjectsWithTag("Blocker")) {
      const float z = b->transform().position().z;
      if (z > carZ + 5.0f && (!blocker || z < blocker->transform().position().z)) blocker = b;
    }
    if (!blocker) throw std::runtime_error("no blocker ahead");
    // Moved into the car's way, rather than the car through everything on the road up to it.
    const glm::vec3 car = Car().transform().position();
    blocker->transform().SetPosition({car.x, blocker->transform().position().y, car.z + 4.0f});
    const int before = static_cast<int>(blocker->activeSelf());
    m.smash = Now();
    Run("steps 3\n");
    if (before != 1 || blocker->activeSelf() || !Car().col->enabled()) {
      throw std::runtime_error("the boosting car did not smash the blocker");
    }
    Run("seconds 1\n");
    m.crash = Now();
    Car().CrashedIntoBlock();
    Run("seconds 1\n");
    m.end = Now();
    runner.reset();
    app.reset();  // completes the file
    return m;
  }
};

TEST_F(SoundOut, ABoostASmashAndACrashAreHeardAndMutingSilencesThem) {
  const Moments heard = Play(false);
  const Wav wav(dir / "out.wav");
  ASSERT_EQ(wav.riff, "RIFFWAVE");
  ASSERT_EQ(wav.rate, 44100);
  // The file runs in game time, the first process's half second and then the new one's.
  EXPECT_NEAR(wav.Seconds(), 0.5 + heard.end, 1e-3);
  const double t0 = 0.5;  // where the new process's clock starts in the file
  const double cruising = wav.Level(t0 + heard.boost - 0.3, 0.25);
  const double boost = wav.Level(t0 + heard.boost, 0.25);
  const double smash = wav.Level(t0 + heard.smash, 0.25);
  const double crash = wav.Level(t0 + heard.crash, 0.25);
  const double afterCrash = wav.Level(t0 + heard.end - 0.2, 0.2);
  EXPECT_GT(boost, cruising * 2.0) << "cruising " << cruising << ", boost " << boost;
  EXPECT_GT(smash, cruising * 2.0) << "cruising " << cruising << ", smash " << smash;
  EXPECT_GT(crash, 0.02) << crash;
  // The driving sound stops at the crash; once the crash has sounded, it is quiet.
  EXPECT_LT(afterCrash, crash * 0.5) << afterCrash;

  runner.reset();
  app.reset();
  FreshDevice();
  out.str("");
  const Moments muted = Play(true);
  const Wav silent(dir / "out.wav");
  ASSERT_NEAR(silent.Seconds(), 0.5 + muted.end, 1e-3);
  for (const double at : {muted.boost, muted.smash, muted.crash}) EXPECT_EQ(silent.Level(0.5 + at, 0.25), 0.0) << at;
}

}  // namespace
}  // namespace bm::app
