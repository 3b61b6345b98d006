#pragma once
// What the floor programs draw: small boxes spread down the view, little of them behind one
// another (the least filling their triangles can cost), seen from the game's camera at the start
// of a run and lit and fogged by the game's own mesh shader.
#include <glm/glm.hpp>

#include <cstdint>
#include <vector>

#include "platform/render/gl_program.hpp"

namespace bm::bench {

// Where box i of count stands.
std::vector<glm::vec3> FloorBoxPlaces(int64_t count);
// The mesh shader's uniforms for the floor's camera and light, on the program in use.
void SetFloorUniforms(render::GlProgram& program);

}  // namespace bm::bench
