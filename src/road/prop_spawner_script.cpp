/*
 * Creates one prop from a random template at a random lane, keeping the point's own height and z.
 * The prop draws its kind during this call, while the generator still holds the current tile's
 * set.
 */
#include "road/prop_spawner_script.hpp"
#include "platform/engine/math.hpp"

#include "platform/engine/game_object.hpp"
#include "platform/engine/log.hpp"
#include "platform/engine/random.hpp"
#include "platform/engine/scene.hpp"

namespace bm {

void PropSpawnerScript::Awake() {
  engine::Random& random = engine::Random::Shared();
  const int index = random.Range(0, static_cast<int32_t>(props.size()));
  const int lane = random.Range(1, 10);
  // The cast turns a negative index into a huge one, so this single comparison rejects both ends;
  // an empty list therefore ends in the log, not in a bad read.
  if (static_cast<size_t>(index) < props.size() && props[static_cast<size_t>(index)]) {
    const glm::vec3 here = transform().position();
    scene().Instantiate(*props[static_cast<size_t>(index)], glm::vec3(static_cast<float>(lane), here.y, here.z),
                        engine::kIdentityRotation);
  } else {
    log::Error("PropSpawnerScript on {}: no prop template to create", gameObject().name());
  }
  gameObject().SetActive(false);
}

}  // namespace bm
