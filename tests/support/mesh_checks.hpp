#pragma once
// Checks that every mesh of the game must pass, shared by the mesh tests.
#include "platform/engine/mesh.hpp"

#include <gtest/gtest.h>
#include <glm/glm.hpp>

#include <cmath>
#include <set>
#include <tuple>

namespace bm::test {

// The outward normal in the engine's winding (counter-clockwise seen from outside in the
// left-handed frame): cross(c - a, b - a).
inline glm::vec3 OutwardCross(const engine::Mesh& m, std::size_t tri) {
  const glm::vec3 a = m.vertices[m.indices[tri * 3]].position;
  const glm::vec3 b = m.vertices[m.indices[tri * 3 + 1]].position;
  const glm::vec3 c = m.vertices[m.indices[tri * 3 + 2]].position;
  return glm::cross(c - a, b - a);
}

// Volume enclosed by a closed mesh, positive when every face points outward.
inline double SignedVolume(const engine::Mesh& m) {
  double v = 0.0;
  for (std::size_t i = 0; i + 2 < m.indices.size(); i += 3) {
    const glm::dvec3 a = m.vertices[m.indices[i]].position;
    const glm::dvec3 b = m.vertices[m.indices[i + 1]].position;
    const glm::dvec3 c = m.vertices[m.indices[i + 2]].position;
    v -= glm::dot(a, glm::cross(b, c)) / 6.0;
  }
  return v;
}

// Indices in range, whole triangles, unit normals that match each face's winding, finite
// positions and colours in 0..1, and bounds that hold every vertex tightly.
inline void ExpectValidMesh(const engine::MeshPtr& mesh) {
  ASSERT_NE(mesh, nullptr);
  const engine::Mesh& m = *mesh;
  ASSERT_FALSE(m.vertices.empty()) << m.name;
  ASSERT_EQ(m.indices.size() % 3, 0u) << m.name;
  for (const uint32_t i : m.indices) ASSERT_LT(i, m.vertices.size()) << m.name;
  glm::vec3 lo(1e30f), hi(-1e30f);
  for (const engine::MeshVertex& v : m.vertices) {
    ASSERT_TRUE(std::isfinite(v.position.x) && std::isfinite(v.position.y) && std::isfinite(v.position.z)) << m.name;
    ASSERT_NEAR(glm::length(v.normal), 1.0f, 1e-4f) << m.name;
    for (int k = 0; k < 4; ++k) ASSERT_TRUE(v.color[k] >= 0.0f && v.color[k] <= 1.0f) << m.name;
    lo = glm::min(lo, v.position);
    hi = glm::max(hi, v.position);
  }
  for (int k = 0; k < 3; ++k) {
    EXPECT_FLOAT_EQ(m.boundsMin[k], lo[k]) << m.name;
    EXPECT_FLOAT_EQ(m.boundsMax[k], hi[k]) << m.name;
  }
  for (std::size_t t = 0; t < m.indices.size() / 3; ++t) {
    const glm::vec3 n = OutwardCross(m, t);
    ASSERT_GT(glm::length(n), 0.0f) << m.name << " has a degenerate triangle " << t;
    const glm::vec3 unit = glm::normalize(n);
    for (int k = 0; k < 3; ++k) {
      ASSERT_GT(glm::dot(unit, m.vertices[m.indices[t * 3 + k]].normal), 0.999f) << m.name << " triangle " << t;
    }
  }
}

inline glm::vec3 Size(const engine::Mesh& m) { return m.boundsMax - m.boundsMin; }

inline bool SameColor(glm::vec4 a, glm::vec4 b, float tolerance = 1e-3f) { return glm::length(a - b) <= tolerance; }

// How many triangles carry a colour.
inline std::size_t TrianglesColoured(const engine::Mesh& m, glm::vec4 color) {
  std::size_t n = 0;
  for (std::size_t t = 0; t < m.indices.size() / 3; ++t) {
    if (SameColor(m.vertices[m.indices[t * 3]].color, color)) ++n;
  }
  return n;
}

// Share of the mesh's surface area that carries a colour.
inline double AreaShare(const engine::Mesh& m, glm::vec4 color) {
  double total = 0.0, coloured = 0.0;
  for (std::size_t t = 0; t < m.indices.size() / 3; ++t) {
    const double area = 0.5 * glm::length(OutwardCross(m, t));
    total += area;
    if (SameColor(m.vertices[m.indices[t * 3]].color, color)) coloured += area;
  }
  return total > 0.0 ? coloured / total : 0.0;
}

inline std::set<std::tuple<int, int, int>> ColourSet(const engine::Mesh& m) {
  std::set<std::tuple<int, int, int>> colours;
  for (const engine::MeshVertex& v : m.vertices) {
    colours.insert({static_cast<int>(std::lround(v.color.r * 100)), static_cast<int>(std::lround(v.color.g * 100)),
                    static_cast<int>(std::lround(v.color.b * 100))});
  }
  return colours;
}

}  // namespace bm::test
