#pragma once
// A flat-shaded, vertex-coloured triangle mesh as the renderer draws it. Content builds these
// in code; there are no asset files.
#include <glm/glm.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace bm::engine {

struct MeshVertex {
  glm::vec3 position;
  glm::vec3 normal;
  glm::vec4 color;
};

struct Mesh {
  std::string name;
  std::vector<MeshVertex> vertices;
  std::vector<uint32_t> indices;  // triangles, counter-clockwise seen from outside

  // Local-space bounds, kept up to date by MeshBuilder::Build.
  glm::vec3 boundsMin{0.0f};
  glm::vec3 boundsMax{0.0f};
};

using MeshPtr = std::shared_ptr<const Mesh>;

}  // namespace bm::engine
