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

// The first object carrying a T, active or not (the car and the level are hidden in the menu).
template <class T>
T* FindComponent(engine::Scene& scene) {
  T* found = nullptr;
  scene.ForEachObject([&](engine::GameObject& o) {
    if (!found) found = o.GetComponent<T>();
  });
  return found;
}

int CountActiveWith(engine::Scene& scene, std::string_view typeName) {
  int n = 0;
  scene.ForEachObject([&](engine::GameObject& o) {
    if (o.activeInHierarchy() && o.FindComponent(typeName)) ++n;
  });
  return n;
}

json Car(engine::Scene& scene) {
  CarController* car = FindComponent<CarController>(scene);
  if (!car) return nullptr;
  const engine::GameObject& o = car->gameObject();
  const glm::vec3 p = o.transform().position();
  float yaw = engine::EulerAngles(o.transform().rotation()).y;
  if (yaw > 180.0f) yaw -= 360.0f;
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
json Render(engine::Scene& scene) {
  const CarController* car = FindComponent<CarController>(scene);
  return {{"car", Drawn(car ? &car->gameObject() : nullptr)},
          {"camera", Drawn(scene.FindWithTag("MainCamera"))},
          {"stats", RenderStats()}};
}

json Timer(engine::Scene& scene) {
  GeneralTimer* timer = FindComponent<GeneralTimer>(scene);
  if (!timer) return nullptr;
  return {{"activateTimer", timer->activateTimer}, {"secondLeft", timer->secondLeft}, {"reason", timer->reason}};
}

json Network(engine::Scene& scene) {
  NetworkCheck* gate = FindComponent<NetworkCheck>(scene);
  if (!gate) return nullptr;
  return {{"isConnectedStart", gate->isConnectedStart},
          {"checkingNormalConnection", gate->checkingNormalConnection},
          {"failedAttempts", gate->failedAttempts}};
}

json Level(engine::Scene& scene) {
  LevelGenerator* level = FindComponent<LevelGenerator>(scene);
  if (!level) return nullptr;
  return {{"tiles", level->tilesPlaced()},
          {"middleTiles", level->middleTilesPlaced()},
          {"blockerTiles", level->blockerTilesPlaced()},
          {"offsetZ", level->generated() ? json(level->SendOffsetZ()) : json()},
          {"props", CountActiveWith(scene, "PropEngine")},
          {"obstacles", CountActiveWith(scene, "ObstacleEngine")},
          {"blockers", CountActiveWith(scene, "BlockerEngine")},
          {"labels", CountActiveWith(scene, "OnEarnedAnimScript")}};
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
