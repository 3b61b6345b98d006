/*
 * Lays out boxes in rows of 24 and sets a fixed camera, light and fog, so that each run draws the
 * same picture.
 */
#include "support/floor_scene.hpp"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>

namespace bm::bench {

std::vector<glm::vec3> FloorBoxPlaces(int64_t count) {
  std::vector<glm::vec3> out;
  // At least one row, or fewer than 24 boxes would divide by zero. With 48 boxes there are two
  // rows: box 0 stands at (-6, 0.2, 4), and box 25 at (-5.25, 1.7, 79).
  const auto rows = std::max<int64_t>(1, count / 24);
  for (int64_t i = 0; i < count; ++i) {
    const auto row = static_cast<float>(i / 24);
    out.emplace_back(-6.0f + 0.75f * static_cast<float>(i % 24), 0.2f + 3.0f * (row / static_cast<float>(rows)),
                     4.0f + 150.0f * row / static_cast<float>(rows));
  }
  return out;
}

void SetFloorUniforms(render::GlProgram& program) {
  const glm::vec3 eye(5.0f, 4.0f, -8.0f);
  const glm::mat4 view = glm::lookAtLH(eye, eye + glm::vec3(0.0f, -0.2f, 1.0f), glm::vec3(0.0f, 1.0f, 0.0f));
  const glm::mat4 proj = glm::perspectiveLH_NO(glm::radians(60.0f), 540.0f / 960.0f, 0.3f, 220.0f);
  program.Set("uViewProjection", proj * view);
  program.Set("uToLight", glm::normalize(glm::vec3(0.35f, 0.85f, -0.40f)));
  program.Set("uLightColor", glm::vec3(0.62f, 0.60f, 0.55f));
  program.Set("uAmbientSky", glm::vec3(0.62f, 0.66f, 0.72f));
  program.Set("uAmbientGround", glm::vec3(0.42f, 0.40f, 0.38f));
  program.Set("uEye", eye);
  program.Set("uFogColor", glm::vec3(0.8f, 0.9f, 0.97f));
  program.Set("uFog", glm::vec2(100.0f, 215.0f));
}

}  // namespace bm::bench
