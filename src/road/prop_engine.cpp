/*
 * Decides at creation what a prop on the road becomes, then pays for it when the car touches it.
 * Awake takes the tile's set and a drawn kind from the level generator, adds a marker for the two
 * rare kinds, and either gives the prop its look or puts an obstacle in its place. The set and
 * kind stay in the prop, because OnTriggerEnter later needs both to work out the points.
 */
#include "road/prop_engine.hpp"
#include "platform/engine/math.hpp"

#include <string>

#include "audio/music_player_script.hpp"
#include "platform/engine/game_object.hpp"
#include "platform/engine/renderers.hpp"
#include "platform/engine/scene.hpp"
#include "progression/upgrade_system.hpp"
#include "road/level_generator.hpp"
#include "vehicle/rarity_effects_spawner.hpp"

namespace bm {
namespace {

const engine::Prefab& Need(const engine::PrefabRef& prefab, const char* what) {
  if (!prefab) throw engine::MissingReference(std::string("PropEngine has no ") + what);
  return *prefab;
}

}  // namespace

void PropEngine::Awake() {
  myEffectIndex = kNoEffect;
  col = gameObject().GetComponent<engine::Collider>();
  LevelGenerator& level = engine::RequireTagged<LevelGenerator>(scene(), "Level");
  // The generator's current set changes as the road grows, so the prop keeps its own copy; reading
  // it at the touch would give the set of some later tile.
  mySet = level.instantiatedPropSet;
  myIndex = level.SendInstantiatedIndex(mySet);
  if (myIndex == 4) myEffectIndex = 0;
  if (myIndex == 5) myEffectIndex = 1;
  // Kinds other than 4 and 5 pass 10 here; an empty prefab coming back means that no marker is
  // created.
  myEffect = engine::RequireTagged<RarityEffectsSpawner>(scene(), "VFX").sendEffect(myEffectIndex);
  const glm::vec3 here = transform().position();
  const glm::vec3 ground(here.x, 0.0f, here.z);
  // Laid by the road pass: the road's index learns the prop and what it brings.
  RoadIndex* road = LevelGenerator::Building() ? &LevelGenerator::Building()->road() : nullptr;
  // Registered before its marker and its obstacle, so the index lists the prop first. A prop
  // replaced by an obstacle keeps its entry, with kind 6.
  if (road) road->Add(gameObject(), RoadKind::Prop, mySet, myIndex);
  if (myEffect) {
    engine::GameObject& marker = scene().Instantiate(*myEffect, ground);
    instantiatedEffect = &marker;
    if (road) road->Add(marker, RoadKind::Marker, mySet, myEffectIndex);
  }
  if (myIndex == kObstacleKind) {
    const engine::GameObject& replacement =
        scene().Instantiate(Need(obstacle, "obstacle"), ground, engine::kIdentityRotation);
    if (road) road->Add(replacement, RoadKind::Obstacle, mySet);
    // The replaced prop is only switched off, not destroyed, and returns before ShowKind because
    // kind 6 has no look.
    gameObject().SetActive(false);
    return;
  }
  ShowKind();
}

void PropEngine::ShowKind() {
  // An empty list, or one too short for this kind, leaves the mesh as it is.
  if (myIndex < 0 || static_cast<size_t>(myIndex) >= kindLooks.size()) return;
  if (auto* renderer = gameObject().GetComponent<engine::MeshRenderer>()) {
    renderer->mesh = kindLooks[static_cast<size_t>(myIndex)];
  }
}

void PropEngine::OnTriggerEnter(engine::Collider& other) {
  if (other.gameObject().tag() != "Car") return;
  const glm::vec3 here = transform().position();
  // Empty for a prop without a marker, and also once the marker object is gone; the star effect
  // and its sound are then skipped.
  if (engine::GameObject* marker = instantiatedEffect.get()) {
    scene().Instantiate(Need(starExplosionEffect, "starExplosionEffect"), glm::vec3(here.x, 0.0f, here.z));
    engine::RequireTagged<MusicPlayerScript>(scene(), "Sounds").starExplosionSound->Play();
    marker->SetActive(false);
  }
  col->SetEnabled(false);
  scene().Instantiate(Need(shatterEffect, "shatterEffect"), here, engine::kIdentityRotation);
  engine::RequireTagged<UpgradeSystem>(scene(), "GM").IncreasePointsByPropValue(mySet, myIndex);
  gameObject().SetActive(false);
}

}  // namespace bm
