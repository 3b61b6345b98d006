/*
 * Runs the game's main scene for benchmarks and steers it from outside. The constructor sets up
 * process-wide state and writes a save record before it loads the scene, so the order of its steps
 * matters. Time then passes through Frames and Steps, which hand the scene a fixed step instead of
 * reading a clock. Objects are looked up again on each call, so a reload leaves no stale pointer
 * in the rig. A cruise begins with StartCruise, whose result goes to PastStretch and PutCarAt for
 * each lap.
 */
#include "game_rig.hpp"

#include <stdlib.h>
#include <sys/resource.h>

#include <cmath>
#include <filesystem>
#include <stdexcept>

#include "content/main_scene.hpp"
#include "game/camera_follow_script.hpp"
#include "game/game_manager.hpp"
#include "game/general_timer.hpp"
#include "platform/engine/collider.hpp"
#include "platform/engine/heap.hpp"
#include "platform/engine/log.hpp"
#include "platform/engine/process_value.hpp"
#include "platform/engine/random.hpp"
#include "platform/net/reachability.hpp"
#include "platform/sdk/ad_config.hpp"
#include "platform/sdk/consent_tool.hpp"
#include "platform/settings/settings.hpp"
#include "platform/storage/data_folder.hpp"
#include "platform/storage/log_file.hpp"
#include "road/level_generator.hpp"
#include "save/save_system.hpp"
#include "services/service_settings.hpp"
#include "vehicle/car_controller.hpp"

namespace bm::bench {
namespace {

std::string MakeFolder() {
  // In memory where there is /dev/shm: the saves' durable writes between passes are then no disk
  // flushes, whose kernel work would run on the measuring core and evict its caches.
  std::error_code ec;
  const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec)
                                         ? std::filesystem::path("/dev/shm")
                                         : std::filesystem::temp_directory_path();
  // mkdtemp replaces the six X characters in place, so the string returned below holds the real
  // folder name.
  std::string tmpl = (base / "bm-bench-XXXXXX").string();
  if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  return tmpl;
}

// Turns a failed lookup into an exception, so callers can use the reference without a null check.
engine::GameObject& Need(engine::Scene& scene, const char* name) {
  engine::GameObject* o = scene.FindByName(name, true);
  if (!o) throw std::runtime_error(std::string("no object named ") + name);
  return *o;
}

}  // namespace

GameRig::GameRig(const RigOptions& options) : folder_(MakeFolder()) {
  const std::string data = folder_ + "/data";
  std::filesystem::create_directories(data);
  engine::KeepFreedHeapForReuse();
  engine::ProcessValues::ResetAll();
  // Must come before the log is opened and the record saved, as both go to this folder.
  storage::DataFolder::Use(data);
  storage::OpenLogFile(storage::DataFolder::Path());
  const settings::Settings defaults = settings::Settings::Defaults(std::string(BM_SOURCE_DIR) + "/feeds");
  sdk::AdConfig::Use(defaults.ads);
  services::ServiceSettings::Use(defaults);
  net::Reachability::Override(true);
  // A returning player who has answered the consent question: nothing covers the game.
  sdk::ConsentTool::Instance().SetAnswer(settings::ConsentAnswer::Accept);
  // Seeded before the scene loads, so draws from the shared generator during the load also follow
  // the seed.
  engine::Random::Shared().Seed(options.seed);
  SaveData record;
  record.distanceLevel = options.distanceLevel;
  record.boostLevel = options.boostLevel;
  record.firstGameLaunch = false;
  if (!SaveSystem::Save(record)) throw std::runtime_error("cannot write the save record");
  scene_ = std::make_unique<engine::Scene>();
  scene_->SetBuilder(content::BuildMainScene);
  scene_->Load();
  ReachMenu();
}

GameRig::~GameRig() {
  // The scene goes first, while its folder and the network override are still in place. Left to
  // the member's own destruction, it would outlive both.
  scene_->Clear();
  scene_.reset();
  net::Reachability::Override(std::nullopt);
  std::error_code ec;
  std::filesystem::remove_all(folder_, ec);
}

// Looks before each frame, so a menu that is already up costs none. Gives up after 600 frames, ten
// seconds of game time.
void GameRig::ReachMenu() {
  for (int i = 0; i < 600; ++i) {
    if (Need(scene(), "MainMenu").activeInHierarchy()) return;
    Frames(1);
  }
  throw std::runtime_error("the main menu never came up");
}

void GameRig::Frames(int n) {
  for (int i = 0; i < n; ++i) scene_->RunFrame(1.0f / 60.0f);
}

void GameRig::Steps(int n) {
  const float step = scene().time().fixedDeltaTime;
  for (int i = 0; i < n; ++i) scene_->RunFrame(step);
}

void GameRig::PressPlay() {
  if (!GameManager::Instance) throw std::runtime_error("no GameManager");
  GameManager::Instance->Play();
}

void GameRig::StartRun() {
  PressPlay();
  Frames(1);
  if (!generator().generated()) throw std::runtime_error("the road was not laid out");
}

// References to the car, camera or their components taken before this call belong to the old scene
// and must be fetched again.
void GameRig::BackToMenu() {
  scene().RequestReload();
  scene().Flush();
  ReachMenu();
}

engine::GameObject& GameRig::car() { return Need(scene(), "Car"); }

CarController& GameRig::carController() {
  auto* c = car().GetComponent<CarController>();
  if (!c) throw std::runtime_error("the car has no CarController");
  return *c;
}

LevelGenerator& GameRig::generator() {
  auto* g = Need(scene(), "Level").GetComponent<LevelGenerator>();
  if (!g) throw std::runtime_error("no LevelGenerator");
  return *g;
}

engine::GameObject& GameRig::camera() { return Need(scene(), "Main Camera"); }

void GameRig::LiftCar(float y) {
  engine::GameObject& c = car();
  const glm::vec3 p = c.transform().position();
  c.transform().SetPosition({p.x, y, p.z});
  // The offset drops by as much as the car rises: from y = 0.5 to 50 it loses 49.5, and their sum
  // stays the same.
  if (auto* follow = camera().GetComponent<CameraFollowScript>()) follow->locationOffset.y -= y - p.y;
}

float GameRig::StartCruise() {
  StartRun();
  const float end = static_cast<float>(carController().endGameZPos);
  // A road ending at 1000 gives a stretch from 500 to 740. One ending at 500 is below the limit of
  // 600, so it runs from 60 to 300. An end of 300 or less throws.
  const float from = end >= 2.0f * kCruiseStretch + 120.0f ? std::floor(end * 0.5f) : 60.0f;
  if (from + kCruiseStretch >= end) throw std::runtime_error("the road is too short for the stretch");
  LiftCar(kCruiseLift);
  return from;
}

void GameRig::PutCarAt(float from) {
  engine::GameObject& c = car();
  const glm::vec3 p = c.transform().position();
  c.transform().SetPosition({p.x, p.y, from});
  engine::GameObject& cam = camera();
  const glm::vec3 v = cam.transform().position();
  // Uses the car's position from before the move: with the car at 740 and the camera at 732, a
  // return to 500 puts the camera at 492.
  cam.transform().SetPosition({v.x, v.y, from + (v.z - p.z)});
}

bool GameRig::PastStretch(float from) { return car().transform().position().z >= from + kCruiseStretch; }

void Drive(GameRig& rig, CarController& car, int64_t& revives) {
  // A disabled collider while the game has not ended is what counts as a crash here.
  if (car.col && !car.col->enabled() && !car.gameEnded) {
    car.ReviveCar();
    if (GameManager::Instance) {
      if (auto* timer = GameManager::Instance->gameObject().GetComponent<GeneralTimer>()) timer->activateTimer = false;
    }
    ++revives;
  }
  (void)rig;
  // Checked after the revival, so a car revived in this call can boost in the same frame.
  if (car.canBoost) car.ActivateBoost();
}

// A peak never falls, so a reading also covers whatever ran earlier in the process.
long PeakResidentKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace bm::bench
