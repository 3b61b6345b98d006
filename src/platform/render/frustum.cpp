/*
 * Turns a view-projection matrix into six inward-facing planes and a world box around the volume,
 * then tests boxes against the planes. Local boxes go through Aabb::Transformed first, since
 * Intersects compares in the space the matrix maps from.
 */
#include "platform/render/frustum.hpp"

#include <cmath>
#include <limits>

namespace bm::render {

Aabb Aabb::Transformed(const Aabb& local, const glm::mat4& m) {
  // Arvo's method: each output extent is the sum of the matrix columns' extreme contributions.
  Aabb out;
  // Both corners start at the translation. With an x scale of -2 and local x from 1 to 3, a is -2
  // and b is -6, so min gains -6 and max gains -2: the order survives the flip.
  out.min = out.max = glm::vec3(m[3]);
  for (int col = 0; col < 3; ++col) {
    for (int row = 0; row < 3; ++row) {
      const float a = m[col][row] * local.min[col];
      const float b = m[col][row] * local.max[col];
      out.min[row] += std::min(a, b);
      out.max[row] += std::max(a, b);
    }
  }
  return out;
}

bool Aabb::finite() const {
  for (int i = 0; i < 3; ++i) {
    if (!std::isfinite(min[i]) || !std::isfinite(max[i])) return false;
  }
  return true;
}

Frustum::Frustum(const glm::mat4& vp) {
  // Gribb & Hartmann: rows of the clip matrix combined (glm is column-major: vp[col][row]).
  auto row = [&vp](int r) { return glm::vec4(vp[0][r], vp[1][r], vp[2][r], vp[3][r]); };
  const glm::vec4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
  planes_ = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
  for (glm::vec4& p : planes_) {
    const float len = glm::length(glm::vec3(p));
    // Scaling to unit normals makes w a true distance; the sign test would hold without it.
    if (len > 0.0f) p /= len;
  }
  const glm::mat4 inv = glm::inverse(vp);
  bounds_.min = glm::vec3(std::numeric_limits<float>::max());
  bounds_.max = glm::vec3(std::numeric_limits<float>::lowest());
  for (int i = 0; i < 8; ++i) {
    const glm::vec4 ndc((i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, (i & 4) ? 1.0f : -1.0f, 1.0f);
    glm::vec4 w = inv * ndc;
    // Keeps the perspective divide from dividing by zero.
    if (std::abs(w.w) < 1e-12f) w.w = 1e-12f;
    const glm::vec3 p = glm::vec3(w) / w.w;
    bounds_.min = glm::min(bounds_.min, p);
    bounds_.max = glm::max(bounds_.max, p);
  }
}

bool Frustum::Intersects(const Aabb& box) const {
  for (const glm::vec4& p : planes_) {
    // The box corner furthest along the plane's normal.
    const glm::vec3 far(p.x >= 0.0f ? box.max.x : box.min.x, p.y >= 0.0f ? box.max.y : box.min.y,
                        p.z >= 0.0f ? box.max.z : box.min.z);
    // If even this corner is behind one plane, the whole box is. A box outside near an edge of the
    // volume can still pass, so true means "perhaps visible".
    if (glm::dot(glm::vec3(p), far) + p.w < 0.0f) return false;
  }
  return true;
}

}  // namespace bm::render
