/*
 * Draws one template at random, creates it unrotated at this point and, during a level build,
 * records it with its list index.
 */
#include "road/blocker_spawner_script.hpp"
#include "platform/engine/math.hpp"

#include "platform/engine/game_object.hpp"
#include "platform/engine/log.hpp"
#include "platform/engine/random.hpp"
#include "platform/engine/scene.hpp"
#include "road/level_generator.hpp"

namespace bm {

void BlockerSpawnerScript::Awake() {
  const int index = engine::Random::Shared().Range(0, static_cast<int32_t>(blockers.size()));
  // An empty list and an unset entry both end in the log, and the point is still switched off.
  if (static_cast<size_t>(index) < blockers.size() && blockers[static_cast<size_t>(index)]) {
    const engine::GameObject& blocker =
        scene().Instantiate(*blockers[static_cast<size_t>(index)], transform().position(), engine::kIdentityRotation);
    if (LevelGenerator* level = LevelGenerator::Building())
      level->road().Add(blocker, RoadKind::Blocker, RoadIndex::kNone, index);
  } else {
    log::Error("BlockerSpawnerScript on {}: no blocker template to create", gameObject().name());
  }
  gameObject().SetActive(false);
}

}  // namespace bm
