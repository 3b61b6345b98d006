/*
 * Builds the templates for everything that stands on or beside the road, and the spawner points
 * that tiles carry. Road() makes the whole RoadSet on first use and keeps it; the accessors and
 * the Add...Spawner functions read from that one set. Each template holds a lambda that dresses a
 * fresh GameObject, so code inside the lambdas runs once per copy, while code around them runs
 * once per template. Effects are built after the object that broke, and they search the scene for
 * it to take over its colours. Templates that refer to others copy those references, which fixes
 * the order in BuildRoadSet.
 */
#include "content/road_templates.hpp"

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "content/palette.hpp"
#include "content/road_models.hpp"
#include "platform/engine/collider.hpp"
#include "platform/engine/process_value.hpp"
#include "platform/engine/renderers.hpp"
#include "platform/engine/scene.hpp"
#include "platform/engine/shared_list.hpp"
#include "road/blocker_engine.hpp"
#include "road/blocker_spawner_script.hpp"
#include "road/left_bg_prop_spawner_script.hpp"
#include "road/marker_pulse_window.hpp"
#include "road/obstacle_engine.hpp"
#include "road/prop_engine.hpp"
#include "road/prop_spawner_script.hpp"
#include "road/right_bg_prop_spawner_script.hpp"
#include "vehicle/car_controller.hpp"
#include "vehicle/heart_pulse_script.hpp"
#include "vehicle/on_earned_anim_script.hpp"
#include "vehicle/particle_mat_change.hpp"

namespace bm::content {
namespace {

using engine::GameObject;
using engine::MakePrefab;
using engine::MeshPtr;
using engine::PrefabRef;
using engine::Require;
namespace pal = palette;

// Scenery stands clear of the kerbs: the left point lands 8 below to 1 above its x, the right
// one 1 below to 8 above.
constexpr float kLeftSceneryX = -4.0f;
// Mirrors the left point about the road's centre line x = 5. With the ranges above, scenery lands
// in x = -12..-3 on the left and 13..22 on the right, so both sides keep 3 units off the asphalt
// at 0..10.
constexpr float kRightSceneryX = 14.0f;

void AddMesh(GameObject& o, MeshPtr mesh, glm::vec4 tint = glm::vec4(1.0f)) {
  auto& r = o.AddComponent<engine::MeshRenderer>();
  r.mesh = std::move(mesh);
  r.tint = tint;
}

// A trigger box around the mesh, as tall as it is.
void AddBoxAround(GameObject& o, const engine::Mesh& mesh) {
  // Each axis is at least 0.2, so a flat mesh still gets a box with some thickness. The centre is
  // the middle of the bounds, not the origin, because the models stand on y = 0: a mesh from y = 0
  // to 1 gets its box centred at 0.5.
  const glm::vec3 size = glm::max(mesh.boundsMax - mesh.boundsMin, glm::vec3(0.2f));
  engine::Collider::AddBox(o, size, (mesh.boundsMin + mesh.boundsMax) * 0.5f);
}

// A variant picked from where the copy stands, so that looks vary without a draw from the
// shared generator (which the road's own draws must keep to themselves).
int VariantAt(const GameObject& o, int count) {
  // The copy must already stand at its final place when its build runs, since the position alone
  // decides the look.
  const glm::vec3 p = o.transform().position();
  // The mask clears the sign bit, so a negative sum still gives a valid index. At x = 5, z = 12
  // the sum is 35 + 36 = 71, and with a count of 4 that picks variant 3.
  const auto h = static_cast<uint32_t>(std::lround(p.x * 7.0f + p.z * 3.0f) & 0x7fffffff);
  return static_cast<int>(h % static_cast<uint32_t>(count));
}

engine::Material MaterialOf(std::string name, glm::vec4 color) {
  engine::Material m;
  m.name = std::move(name);
  m.color = color;
  return m;
}

// What broke where a shatter effect is made: the roadside object standing exactly there.
const GameObject* BrokenAt(const GameObject& effect) {
  // Works only while the broken object is still in the scene and the effect has been placed at its
  // position. Tags are tried in the listed order and the first match wins; null means nothing
  // stood there.
  const glm::vec3 at = effect.transform().position();
  for (const char* tag : {"Blocker", "Obstacle", "Prop"}) {
    for (const GameObject* o : effect.scene().FindGameObjectsWithTag(tag)) {
      if (glm::distance(o->transform().position(), at) < 1e-3f) return o;
    }
  }
  return nullptr;
}

// Shards in the colours of what broke; a blocker (smashed only by a boost) bursts wider.
PrefabRef BurstTemplate(std::string name, int shardVariant, int count, float speed, float lifetime, glm::vec4 color) {
  // The lambda captures by value because it outlives this call: it runs again for every burst.
  return MakePrefab(std::move(name), "", [=](GameObject& root) {
    auto& p = root.AddComponent<engine::ParticleRenderer>();
    p.pieceMesh = ShardModel(shardVariant);
    p.count = count;
    p.speed = speed;
    p.lifetime = lifetime;
    p.material = MaterialOf("shards", color);
    if (const GameObject* broken = BrokenAt(root)) {
      // Plain pieces (the renderer's white cube) so the colours show as they are.
      p.colors = engine::MeshColours(*broken);
      // With no colours found, the shard mesh and the material colour above stay in use, so a
      // burst with no source still shows.
      if (!p.colors.empty()) p.pieceMesh = nullptr;
      if (broken->tag() == "Blocker") {
        // For the Shatter template (14 pieces, speed 5, lifetime 1) a blocker gives 2 * 14 + 8 =
        // 36 pieces at speed 8 for 1.4.
        p.count = 2 * count + 8;
        p.speed = 1.6f * speed;
        p.lifetime = 1.4f * lifetime;
        p.size = 1.3f;
      }
    }
  });
}

// The wrecked car's shards in its own body colours, with a shake and a flash of the view.
PrefabRef CarBurstTemplate() {
  // The inner template is never placed itself. It is captured so that its build can be run on the
  // outer object.
  PrefabRef burst = BurstTemplate("CarShatter", 3, 28, 7.0f, 1.6f, pal::kMetal);
  return MakePrefab("CarShatter", "", [burst](GameObject& root) {
    // Must come first: it adds the ParticleRenderer that Require fetches on the next line.
    burst->build(root);
    auto& p = Require<engine::ParticleRenderer>(root);
    if (const GameObject* car = root.scene().FindWithTag("Car")) {
      if (const auto* controller = car->GetComponent<CarController>()) {
        // Read at the moment of the wreck, so the shards match the body the car has then. Without
        // a car, controller or body, the shard settings from the build above remain.
        if (const GameObject* body = controller->carToDestroy.get()) p.colors = engine::MeshColours(*body);
        if (!p.colors.empty()) p.pieceMesh = nullptr;
      }
    }
    // The view effects belong to the build, so every copy made shakes and flashes the camera once.
    // A scene without a main camera still gets the shards.
    if (GameObject* cam = root.scene().FindWithTag("MainCamera")) {
      if (auto* camera = cam->GetComponent<engine::Camera>()) {
        camera->Shake(0.45f, 0.35f);
        camera->Flash(glm::vec4(1.0f, 0.94f, 0.82f, 0.55f), 0.3f);
      }
    }
  });
}

// One reference per template, kept for the life of the process. Copies of a PrefabRef point to the
// same template, so a change to one, such as a marker's active flag, is seen by every holder.
struct RoadSet {
  PrefabRef shatter;
  PrefabRef carShatter;
  PrefabRef starExplosion;
  std::vector<PrefabRef> markers;
  PrefabRef obstacle;
  std::vector<PrefabRef> props;
  std::vector<PrefabRef> blockers;
  std::vector<PrefabRef> scenery;
  PrefabRef pointsLabel;
  // The same lists again, shared by every spawner point that carries one.
  engine::SharedList<PrefabRef> sharedProps, sharedBlockers, sharedScenery;
};

// The model is chosen inside the build, so this single template yields all the obstacle variants,
// each with a box that fits its own mesh.
PrefabRef MakeObstacle(const PrefabRef& shatter) {
  return MakePrefab("Obstacle", "Obstacle", [shatter](GameObject& root) {
    const MeshPtr mesh = ObstacleModel(VariantAt(root, kObstacleVariants));
    AddMesh(root, mesh);
    AddBoxAround(root, *mesh);
    root.AddComponent<ObstacleEngine>().shatterEffect = shatter;
  });
}

// The set must already hold shatter, obstacle and starExplosion: the lambda copies them here, and
// a later assignment to the set would not reach it.
PrefabRef MakeProp(int variant, const RoadSet& set) {
  std::vector<MeshPtr> kinds;
  for (int kind = 0; kind < kPropKinds; ++kind) kinds.push_back(PropModel(kind, variant));
  // One list for every copy.
  const engine::SharedList<MeshPtr> looks(std::move(kinds));
  return MakePrefab(
      "Prop" + std::to_string(variant), "Prop",
      [looks, shatter = set.shatter, obstacle = set.obstacle, star = set.starExplosion](GameObject& root) {
        // Each copy starts with the look and the box of kind 0; the full list goes to PropEngine,
        // indexed by kind.
        AddMesh(root, looks[0]);
        AddBoxAround(root, *looks[0]);
        auto& prop = root.AddComponent<PropEngine>();
        prop.shatterEffect = shatter;
        prop.obstacle = obstacle;
        prop.starExplosionEffect = star;
        prop.kindLooks = looks;
      });
}

// Blockers stand at x = 5. Width 1 closes the road; a narrower one leaves the edge lanes open.
PrefabRef MakeBlocker(int variant, float width, const PrefabRef& shatter) {
  auto prefab = MakePrefab("Blocker" + std::to_string(variant), "Blocker", [variant, shatter](GameObject& root) {
    const MeshPtr mesh = BlockerModel(variant);
    AddMesh(root, mesh);
    AddBoxAround(root, *mesh);
    root.AddComponent<BlockerEngine>().shatterEffect = shatter;
  });
  // Only x is scaled, so height and depth stay as modelled. By the spans given in road_models.hpp,
  // variant 1 at 0.55 covers 5 - 1.65 to 5 + 1.65, which is x = 3.35..6.65, and variant 2 at width
  // 1 covers 2..8.
  prefab->scale = glm::vec3(width, 1.0f, 1.0f);
  return prefab;
}

PrefabRef MakeMarker(int index) {
  auto prefab = MakePrefab("RarityMarker" + std::to_string(index), "", [index](GameObject& root) {
    AddMesh(root, RarityMarkerModel(index));
    auto& pulse = root.AddComponent<HeartPulseScript>();
    pulse.pulseDuration = 2.0f;
    pulse.minScale = 0.8f;
    pulse.maxScale = 1.1f;
    MarkerPulseWindow::Enlist(pulse);
  });
  prefab->active = false;  // the effects spawner switches it on
  return prefab;
}

PrefabRef MakeStarExplosion() {
  return MakePrefab("StarExplosion", "", [](GameObject& root) {
    auto& p = root.AddComponent<engine::ParticleRenderer>();
    p.pieceMesh = StarBurstModel();
    p.count = 10;
    p.speed = 6.0f;
    p.lifetime = 1.2f;
    p.gravity = 2.0f;
    // The gold material is handed to ParticleMatChange, not set on the renderer as BurstTemplate
    // does.
    root.AddComponent<ParticleMatChange>().thisPropsMat = MaterialOf("star gold", pal::kUiGold);
  });
}

PrefabRef MakePointsLabel() {
  return MakePrefab("PointsLabel", "", [](GameObject& root) {
    auto& text = root.AddComponent<engine::TextMesh>();
    text.color = pal::kUiGold;
    text.characterSize = 1.2f;
    root.AddComponent<OnEarnedAnimScript>();
  });
}

// The order matters: obstacles copy the shatter reference, and props copy shatter, star explosion
// and obstacle. Moving a line above one it depends on would bake an empty reference into the
// template.
std::unique_ptr<RoadSet> BuildRoadSet() {
  auto set = std::make_unique<RoadSet>();
  set->shatter = BurstTemplate("Shatter", 0, 14, 5.0f, 1.0f, pal::kWood);
  set->carShatter = CarBurstTemplate();
  set->starExplosion = MakeStarExplosion();
  for (int i = 0; i < kRarityMarkers; ++i) set->markers.push_back(MakeMarker(i));
  set->obstacle = MakeObstacle(set->shatter);
  for (int v = 0; v < kPropVariants; ++v) set->props.push_back(MakeProp(v, *set));
  set->blockers.push_back(MakeBlocker(0, 1.0f, set->shatter));
  set->blockers.push_back(MakeBlocker(1, 0.55f, set->shatter));
  set->blockers.push_back(MakeBlocker(2, 1.0f, set->shatter));
  for (int v = 0; v < kSceneryVariants; ++v) {
    set->scenery.push_back(
        MakePrefab("Scenery" + std::to_string(v), "", [v](GameObject& root) { AddMesh(root, SceneryModel(v)); }));
  }
  set->pointsLabel = MakePointsLabel();
  // Filled last, once the vectors are complete.
  set->sharedProps = set->props;
  set->sharedBlockers = set->blockers;
  set->sharedScenery = set->scenery;
  return set;
}

// Nothing that BuildRoadSet runs directly may call Road(), because the set is still null at that
// point and would be built again. The template lambdas run later and are free to.
const RoadSet& Road() {
  static std::unique_ptr<RoadSet> set;
  if (!set) {
    set = BuildRoadSet();
    // A new process starts with the markers switched off again.
    engine::ProcessValues::Register([] {
      // The flag sits on the shared template, so a value switched on in one run would otherwise
      // carry over into the next.
      for (const PrefabRef& marker : set->markers) marker->active = false;
    });
  }
  return *set;
}

// The point is a child of the tile, so its place is relative: local z = 5 on a tile at Z = 30 is z
// = 35 on the road. It is positioned before the caller adds the spawner component.
GameObject& AddPoint(GameObject& tile, std::string_view name, const glm::vec3& localPosition) {
  GameObject& point = tile.scene().CreateObject(name, &tile);
  point.transform().SetLocalPosition(localPosition);
  return point;
}

// The remainder in C++ keeps the sign of the value, so negatives are shifted up: -1 with a count
// of 3 gives -1, then 2. The count must be above zero.
int Wrap(int value, int count) {
  const int m = value % count;
  return m < 0 ? m + count : m;
}

}  // namespace

// The first call to any of these accessors builds the whole set. The returned references stay
// valid from then on.
const std::vector<PrefabRef>& PropTemplates() { return Road().props; }
PrefabRef ObstacleTemplate() { return Road().obstacle; }
const std::vector<PrefabRef>& BlockerTemplates() { return Road().blockers; }
const std::vector<PrefabRef>& SceneryTemplates() { return Road().scenery; }
PrefabRef ShatterEffectTemplate() { return Road().shatter; }
PrefabRef CarShatterEffectTemplate() { return Road().carShatter; }
PrefabRef StarExplosionTemplate() { return Road().starExplosion; }
const std::vector<PrefabRef>& RarityMarkerTemplates() { return Road().markers; }
PrefabRef PointsLabelTemplate() { return Road().pointsLabel; }

GameObject& AddPropSpawner(GameObject& tile, const glm::vec3& localPosition) {
  GameObject& point = AddPoint(tile, "PropSpawner", localPosition);
  // The list is assigned after AddComponent returns, so nothing that runs during the add can see
  // it yet. This holds for all four spawner functions.
  point.AddComponent<PropSpawnerScript>().props = Road().sharedProps;
  return point;
}

GameObject& AddBlockerSpawner(GameObject& tile, const glm::vec3& localPosition) {
  GameObject& point = AddPoint(tile, "BlockerSpawner", localPosition);
  point.AddComponent<BlockerSpawnerScript>().blockers = Road().sharedBlockers;
  return point;
}

GameObject& AddLeftScenerySpawner(GameObject& tile, const glm::vec3& localPosition) {
  GameObject& point = AddPoint(tile, "LeftSceneryPoint", localPosition);
  point.AddComponent<LeftBGPropSpawnerScript>().backgroundProps = Road().sharedScenery;
  return point;
}

GameObject& AddRightScenerySpawner(GameObject& tile, const glm::vec3& localPosition) {
  GameObject& point = AddPoint(tile, "RightSceneryPoint", localPosition);
  // Uses the same list as the left side, whose models face +x.
  point.AddComponent<RightBGPropSpawnerScript>().backgroundProps = Road().sharedScenery;
  return point;
}

// The variant has no effect here: every tile gets one point per side, halfway along.
void AddScenery(GameObject& tile, int /*variant*/) {
  AddLeftScenerySpawner(tile, glm::vec3(kLeftSceneryX, 0.0f, 5.0f));
  AddRightScenerySpawner(tile, glm::vec3(kRightSceneryX, 0.0f, 5.0f));
}

void AddPropTileContents(GameObject& tile, int variant) {
  // Variants differ in how many props a tile holds; each picks its own lane.
  static constexpr std::array<int, 3> kPropsPerTile{3, 2, 4};
  // There are three counts for four tile variants, so variant 3 wraps to entry 0 and holds 3
  // props.
  const int count = kPropsPerTile[static_cast<size_t>(Wrap(variant, static_cast<int>(kPropsPerTile.size())))];
  for (int i = 0; i < count; ++i) {
    // Props sit at the middle of equal slices, which keeps them half a slice from the tile's ends.
    // A count of 4 gives z = 1.25, 3.75, 6.25 and 8.75, so the 2.5 spacing also holds across the
    // border to a tile with the same count.
    const float z = kTileLength * (static_cast<float>(i) + 0.5f) / static_cast<float>(count);
    AddPropSpawner(tile, glm::vec3(5.0f, 0.0f, z));
  }
  AddScenery(tile, variant);
}

void AddBlockerTileContents(GameObject& tile, int variant) {
  // x = 5 is the placement that the blocker models' spans are made for.
  AddBlockerSpawner(tile, glm::vec3(5.0f, 0.0f, 5.0f));
  AddScenery(tile, variant);
}

}  // namespace bm::content
