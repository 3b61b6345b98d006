#pragma once
// The flat-shaded mesh shader and its per-instance data: every mesh of a frame is drawn as
// instances (one draw per distinct mesh), with the instances of the whole frame in one buffer.
#include <glm/glm.hpp>

#include <cstddef>

#include "platform/render/gl.hpp"

namespace bm::render {

// Vertex colour x tint under one directional light (per vertex) with distance fog (per pixel).
extern const char* const kMeshVertexShader;
extern const char* const kMeshFragmentShader;

struct MeshInstance {
  glm::vec4 model[4];   // columns of the world matrix
  glm::vec3 normal[3];  // columns of its inverse transpose
  glm::vec4 tint;

  static MeshInstance Of(const glm::mat4& world, const glm::vec4& tint);
};

// Points the instance attributes of the bound vertex array at the bound GL_ARRAY_BUFFER, from
// instance `first` on.
void PointInstanceAttributes(size_t first);

}  // namespace bm::render
