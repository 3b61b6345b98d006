#pragma once
// Driving a scene by hand in tests: whole physics steps, and a throw-away data folder.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "platform/engine/scene.hpp"
#include "support/temp_folder.hpp"

namespace bm::test {

// Runs 1/60 s frames until `steps` more physics steps have run.
inline void RunSteps(engine::Scene& scene, int64_t steps) {
  const int64_t target = scene.time().stepCount + steps;
  while (scene.time().stepCount < target) scene.RunFrame(1.0f / 60.0f);
}

}  // namespace bm::test
