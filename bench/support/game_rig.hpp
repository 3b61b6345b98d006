#pragma once
// The real game, headless, for the benchmarks: the game's own scene on a throw-away data folder
// whose save record holds the distance level under test, online, past the first launch. It starts
// the process as the game does (data folder, log, default settings, seed), without the app's
// command line.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/engine/game_object.hpp"
#include "platform/engine/scene.hpp"

namespace bm {
class CarController;
class LevelGenerator;
}  // namespace bm

namespace bm::bench {

struct RigOptions {
  int32_t distanceLevel = 50;
  int32_t boostLevel = 3;
  uint64_t seed = 7;
};

class GameRig {
 public:
  // Builds the scene and runs frames until the main menu is up.
  explicit GameRig(const RigOptions& options);
  ~GameRig();
  GameRig(const GameRig&) = delete;
  GameRig& operator=(const GameRig&) = delete;

  engine::Scene& scene() { return *scene_; }

  // Frames of 1/60 s, as the game runs them.
  void Frames(int n);
  // Exactly n physics steps (frames of 0.02 s: one step each).
  void Steps(int n);

  // Presses Play: the road is laid out at the generator's start hook in the next frame.
  void PressPlay();
  // PressPlay, then that frame.
  void StartRun();
  // Back to a fresh menu (the scene is rebuilt, as the back-to-menu control does).
  void BackToMenu();

  engine::GameObject& car();
  CarController& carController();
  LevelGenerator& generator();
  engine::GameObject& camera();

  // Lifts the car to height y, where it meets nothing on the road. It cruises on at its own
  // height; the broad phase looks at the same cells and candidates as on the road, but no
  // trigger fires, so no smash creates labels or effects. The camera keeps its height.
  void LiftCar(float y);

  // The steady state of the cruising benchmarks: starts the run and lifts the car out of reach
  // (LiftCar), then drives it over one stretch of kCruiseStretch units again and again, from the
  // middle of the road (from z = 60 on a short road). Returns where the stretch starts; throws
  // when the road is too short for it.
  static constexpr float kCruiseLift = 50.0f;
  static constexpr float kCruiseStretch = 240.0f;
  float StartCruise();
  // Car and camera back at z = from, keeping their heights and the camera's distance.
  void PutCarAt(float from);
  bool PastStretch(float from);

  const std::string& dataFolder() const { return folder_; }

 private:
  void ReachMenu();

  std::string folder_;
  std::unique_ptr<engine::Scene> scene_;
};

// The bot of the whole-run benchmarks, before each frame: boosts whenever it can and, should the
// car crash between two boosts, revives it at once and drops the countdown to the revive offer.
void Drive(GameRig& rig, CarController& car, int64_t& revives);

// The process's resident-set peak in kilobytes (getrusage of this process).
long PeakResidentKb();

}  // namespace bm::bench
