/*
 * Shifts the point sideways at random, then creates one randomly drawn scenery piece there and,
 * during a level build, records it with its list index.
 */
#include "road/left_bg_prop_spawner_script.hpp"

#include "platform/engine/game_object.hpp"
#include "platform/engine/log.hpp"
#include "platform/engine/random.hpp"
#include "platform/engine/scene.hpp"
#include "road/level_generator.hpp"

namespace bm {

void LeftBGPropSpawnerScript::Awake() {
  engine::Random& random = engine::Random::Shared();
  glm::vec3 here = transform().position();
  // A point at x = -20 ends up between -28 and -19; the piece is created from this same shifted
  // position.
  here.x = random.Range(here.x - 8.0f, here.x + 1.0f);
  transform().SetPosition(here);
  const int index = random.Range(0, static_cast<int32_t>(backgroundProps.size()));
  if (static_cast<size_t>(index) < backgroundProps.size() && backgroundProps[static_cast<size_t>(index)]) {
    const engine::GameObject& piece = scene().Instantiate(*backgroundProps[static_cast<size_t>(index)], here);
    if (LevelGenerator* level = LevelGenerator::Building())
      level->road().Add(piece, RoadKind::Scenery, RoadIndex::kNone, index);
  } else {
    log::Error("LeftBGPropSpawnerScript on {}: no scenery template to create", gameObject().name());
  }
  gameObject().SetActive(false);
}

}  // namespace bm
