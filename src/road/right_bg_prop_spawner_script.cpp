/*
 * Shifts its point sideways by a random amount, then creates one random scenery piece there,
 * turned half round. During a road pass the piece is also registered under the tile being created.
 */
#include "road/right_bg_prop_spawner_script.hpp"

#include "platform/engine/game_object.hpp"
#include "platform/engine/log.hpp"
#include "platform/engine/random.hpp"
#include "platform/engine/scene.hpp"
#include "road/level_generator.hpp"

namespace bm {

void RightBGPropSpawnerScript::Awake() {
  engine::Random& random = engine::Random::Shared();
  glm::vec3 here = transform().position();
  // Both bounds are relative to the starting x: a point at 12 lands between 11 and 20.
  here.x = random.Range(here.x - 1.0f, here.x + 8.0f);
  transform().SetPosition(here);
  const int index = random.Range(0, static_cast<int32_t>(backgroundProps.size()));
  if (static_cast<size_t>(index) < backgroundProps.size() && backgroundProps[static_cast<size_t>(index)]) {
    engine::GameObject& piece = scene().Instantiate(*backgroundProps[static_cast<size_t>(index)], here);
    piece.transform().Rotate(glm::vec3(0.0f, 1.0f, 0.0f), 180.0f, engine::Space::World);
    // Outside a road pass there is no generator to ask, and the piece simply stays unregistered.
    // It has no prop set, so only the template index is recorded.
    if (LevelGenerator* level = LevelGenerator::Building())
      level->road().Add(piece, RoadKind::Scenery, RoadIndex::kNone, index);
  } else {
    log::Error("RightBGPropSpawnerScript on {}: no scenery template to create", gameObject().name());
  }
  gameObject().SetActive(false);
}

}  // namespace bm
