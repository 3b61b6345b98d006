/*
 * Assigns the material once at start, and throws if the object has no particle renderer to receive
 * it.
 */
#include "vehicle/particle_mat_change.hpp"

#include "platform/engine/game_object.hpp"

namespace bm {

void ParticleMatChange::Start() {
  auto* particles = gameObject().GetComponent<engine::ParticleRenderer>();
  if (!particles) throw engine::MissingReference("ParticleMatChange needs a ParticleRenderer on its object");
  particles->material = thisPropsMat;
}

}  // namespace bm
