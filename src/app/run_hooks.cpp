/*
 * Turns the state of the running level into JSON sections for the scenario runner's dump.
 * AddRunSections registers one function per section; a section finds its component through the
 * survey shared by the whole dump, or asks the scene by tag, and copies the fields out. A section
 * whose component is not there is null as a whole, while a missing optional part makes only its
 * own key null, so a script can tell absent from false or zero.
 */
#include "app/scenario_runner.hpp"
#include "app/state_dump.hpp"
#include "game/camera_follow_script.hpp"
#include "game/general_timer.hpp"
#include "game/network_check.hpp"
#include "platform/engine/collider.hpp"
#include "platform/engine/math.hpp"
#include "platform/engine/render_stats.hpp"
#include "road/level_generator.hpp"
#include "vehicle/car_controller.hpp"

namespace bm::app {
namespace {

using nlohmann::json;

// The car and the level are hidden in the menu: their components are found active or not.
json Car(DumpScene& d) {
  CarController* car = d.First<CarController>();
  if (!car) return nullptr;
  const engine::GameObject& o = car->gameObject();
  const glm::vec3 p = o.transform().position();
  float yaw = engine::EulerAngles(o.transform().rotation()).y;
  // Angles here are degrees. A yaw above 180 moves down by a full turn, so 350 reads as -10 and a
  // script can test a small turn either way around zero; exactly 180 stays as it is.
  if (yaw > 180.0f) yaw -= 360.0f;
  // The collider and the body may each be missing. Below, json() gives null for them, and the
  // json(...) around the other branch gives both sides of the conditional one type.
  const engine::Collider* col = car->col.get();
  const engine::GameObject* body = car->carToDestroy.get();
  return {{"active", o.activeSelf()},
          {"x", p.x},
          {"y", p.y},
          {"z", p.z},
          {"yaw", yaw},
          {"driveSpeed", car->driveSpeed},
          {"canDrive", car->canDrive},
          {"carBoostLimit", car->carBoostLimit},
          {"canBoost", car->canBoost},
          {"startBoostTimer", car->startBoostTimer},
          {"gameEnded", car->gameEnded},
          {"endGameZPos", car->endGameZPos},
          {"colliderEnabled", col ? json(col->enabled()) : json()},
          {"bodyActive", body ? json(body->activeSelf()) : json()},
          {"model", body ? json(body->name()) : json()}};
}

// Takes the bare scene because it needs no survey; StateDump wraps it so that it is called like
// the others.
json Camera(engine::Scene& scene) {
  engine::GameObject* cam = scene.FindWithTag("MainCamera");
  if (!cam) return nullptr;
  const glm::vec3 p = cam->transform().position();
  const auto* follow = cam->GetComponent<CameraFollowScript>();
  return {{"x", p.x}, {"y", p.y}, {"z", p.z}, {"followEnabled", follow ? json(follow->enabled()) : json()}};
}

json Drawn(const engine::GameObject* o) {
  if (!o) return nullptr;
  const glm::vec3 p = o->transform().drawnPosition();
  return {{"x", p.x}, {"y", p.y}, {"z", p.z}};
}

// What the renderer measured of the last frame it drew; null without a window.
json RenderStats() {
  const std::optional<engine::RenderStats> s = engine::LastRenderStats();
  if (!s) return nullptr;
  return {{"drawCalls", s->drawCalls},
          {"triangles", s->triangles},
          {"stateChanges", s->stateChanges},
          {"uniformUploads", s->uniformUploads},
          {"textureUploads", s->textureUploads},
          {"ms", {{"scene", s->sceneMs}, {"interface", s->interfaceMs}, {"present", s->presentMs}}}};
}

// Where the last frame drew the car and the camera: between their last two physics states.
json Render(DumpScene& d) {
  const CarController* car = d.First<CarController>();
  // The three keys are there even without a car, a camera or a window, with null as the value.
  return {{"car", Drawn(car ? &car->gameObject() : nullptr)},
          {"camera", Drawn(d.scene().FindWithTag("MainCamera"))},
          {"stats", RenderStats()}};
}

json Timer(DumpScene& d) {
  GeneralTimer* timer = d.First<GeneralTimer>();
  if (!timer) return nullptr;
  return {{"activateTimer", timer->activateTimer}, {"secondLeft", timer->secondLeft}, {"reason", timer->reason}};
}

json Network(DumpScene& d) {
  NetworkCheck* gate = d.First<NetworkCheck>();
  if (!gate) return nullptr;
  return {{"isConnectedStart", gate->isConnectedStart},
          {"checkingNormalConnection", gate->checkingNormalConnection},
          {"failedAttempts", gate->failedAttempts}};
}

json Level(DumpScene& d) {
  LevelGenerator* level = d.First<LevelGenerator>();
  if (!level) return nullptr;
  // The tile numbers are the generator's own tallies. The last four count objects active in the
  // scene at the time of the dump. offsetZ is asked for only once a level has been generated.
  return {{"tiles", level->tilesPlaced()},
          {"middleTiles", level->middleTilesPlaced()},
          {"blockerTiles", level->blockerTilesPlaced()},
          {"offsetZ", level->generated() ? json(level->SendOffsetZ()) : json()},
          {"props", d.CountActive("PropEngine")},
          {"obstacles", d.CountActive("ObstacleEngine")},
          {"blockers", d.CountActive("BlockerEngine")},
          {"labels", d.CountActive("OnEarnedAnimScript")}};
}

}  // namespace

void AddRunSections(StateDump& dump) {
  dump.Add("car", Car);
  dump.Add("camera", Camera);
  dump.Add("timer", Timer);
  dump.Add("network", Network);
  dump.Add("level", Level);
  dump.Add("render", Render);
}

}  // namespace bm::app
