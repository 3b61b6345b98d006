#pragma once
// The camera's view volume as six planes, for culling world-space boxes.
#include <glm/glm.hpp>

#include <array>

namespace bm::render {

struct Aabb {
  glm::vec3 min{0.0f};
  glm::vec3 max{0.0f};

  // The box around `local` after the affine transform m.
  static Aabb Transformed(const Aabb& local, const glm::mat4& m);
  bool finite() const;
};

class Frustum {
 public:
  // From a projection * view matrix with OpenGL clip space (z in [-w, w]).
  explicit Frustum(const glm::mat4& viewProjection);

  bool Intersects(const Aabb& box) const;
  // A world box around the whole volume (its eight corners).
  const Aabb& bounds() const { return bounds_; }

 private:
  std::array<glm::vec4, 6> planes_{};  // inside where dot(plane.xyz, p) + plane.w >= 0
  Aabb bounds_;
};

}  // namespace bm::render
