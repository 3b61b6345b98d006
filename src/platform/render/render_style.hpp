#pragma once
// The look of the world: sky, fog and light. The game's colours are set by the app; these
// defaults keep a bright day on their own.
#include <glm/glm.hpp>

namespace bm::render {

struct RenderStyle {
  glm::vec3 skyTop{0.32f, 0.62f, 0.95f};
  glm::vec3 skyHorizon{0.80f, 0.90f, 0.97f};        // also the fog colour, so far things melt into the sky
  glm::vec3 ground{0.60f, 0.74f, 0.52f};            // below the horizon, where no mesh covers it
  glm::vec3 lightDirection{-0.35f, -0.85f, 0.40f};  // the way the sunlight travels
  glm::vec3 lightColor{0.62f, 0.60f, 0.55f};
  glm::vec3 ambientSky{0.62f, 0.66f, 0.72f};
  glm::vec3 ambientGround{0.42f, 0.40f, 0.38f};
  float fogStart = 0.45f;  // share of the camera's far distance where fog begins
};

}  // namespace bm::render
