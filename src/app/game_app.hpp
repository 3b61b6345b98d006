#pragma once
// One process of the game: settings, data folder, log, the scene and the frame clock. The
// scenario runner, the autoplay bot and the desktop front end all drive the game through this.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio/wav_recorder.hpp"
#include "platform/engine/scene.hpp"
#include "platform/settings/settings.hpp"

namespace bm::app {

struct LaunchOptions {
  std::string dataDir;                      // empty: the XDG default
  std::optional<std::string> settingsFile;  // --settings
  std::optional<uint64_t> seed;             // --seed
  std::string feedsHome;                    // the default feed host; empty: the bundled feeds folder
  bool headless = true;
  std::string audioOut;  // --audio-out: record the mixer to this WAV file
};

// Sees the process's life from outside the game: the replay recorder.
class FrameObserver {
 public:
  virtual ~FrameObserver() = default;
  // Before the scene is built by Start().
  virtual void BeforeStart() {}
  // Before each frame, with its length.
  virtual void BeforeFrame(float /*dt*/) {}
  // After each frame, before the frame hook.
  virtual void AfterFrame() {}
  // Before Restart() ends the process.
  virtual void BeforeRestart() {}
};

class GameApp {
 public:
  using Builder = engine::Scene::Builder;

  // Prepares the data folder, log and settings; throws std::runtime_error with a clear message
  // when any of them is unusable. The scene is not built until Start().
  GameApp(const LaunchOptions& options, Builder builder);
  ~GameApp();

  // Builds the scene (the first load of a process).
  void Start();
  // Runs one frame of the fixed length 1/60 s (headless and scripted runs), or dt.
  void Frame(float dt = 1.0f / 60.0f);
  // Ends this process and starts a new one on the same data folder: every process-wide value anew.
  void Restart();

  engine::Scene& scene() { return scene_; }
  const settings::Settings& settings() const { return settings_; }
  const LaunchOptions& options() const { return options_; }

  // Called after every frame (the desktop front end draws here).
  void SetFrameHook(std::function<void()> hook) { frameHook_ = std::move(hook); }
  // Whether a feed request sent while the HTTP library loads waits for it, so its answer comes
  // on the frame it always has (every run on the fixed clock; the default for headless
  // launches), or stays pending, the library loading after the first frame is shown (play in
  // the window).
  void FeedsOnTheClock(bool onTheClock);
  // One observer at a time (null: none).
  void SetObserver(FrameObserver* observer) { observer_ = observer; }
  FrameObserver* observer() const { return observer_; }
  // Every process-wide value anew, as in a new process (Restart does this between its scenes).
  static void ResetProcess();
  // Called when a process ends and a new one begins (services reset their process state here).
  static void AddRestartHook(std::function<void()> hook);

  // The feeds folder shipped with the game: share/brindlemoor/feeds beside the binary's folder,
  // installed or in a build folder; the one place looked in.
  static std::string BundledFeedsDir();
  // Whether `dir` holds the feeds (their Brindlemoor folder).
  static bool BundledFeedsPresent(const std::string& dir);
  // A warning, once a process, when the bundled feeds are missing.
  static void WarnOnceIfFeedsMissing();
  // The warning itself, when `dir` lacks the feeds; true when it was given.
  static bool WarnIfFeedsMissing(const std::string& dir);

 private:
  LaunchOptions options_;
  settings::Settings settings_;
  engine::Scene scene_;
  std::function<void()> frameHook_;
  bool NetworkFeeds() const;  // the feed host is http(s), not a folder
  void ReleaseCurl() const;   // libcurl no longer held back: loads now if the feeds need it
  bool curlHeldBack_ = false;
  FrameObserver* observer_ = nullptr;
  audio::WavRecorder* recorder_ = nullptr;  // the installed device, while --audio-out records
};

}  // namespace bm::app
