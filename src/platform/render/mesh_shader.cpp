/*
 * Holds the mesh shader sources and the code that fills and binds their per-instance inputs.
 * MeshInstance::Of packs a world matrix, its normal matrix and a tint; PointInstanceAttributes
 * maps those fields to locations 3 to 10, after the mesh's own 0 to 2. The locations in the
 * shader, the struct's layout and the pointer setup must change together.
 */
#include "platform/render/mesh_shader.hpp"

#include <glm/gtc/matrix_inverse.hpp>

namespace bm::render {

// The light is worked out per vertex: a face's vertices share its normal and colour, so the
// result is the same across the face as per pixel, and each pixel only adds the fog. For the same
// reason the lit colour is not interpolated at all (flat): one value per triangle, the same one.
const char* const kMeshVertexShader = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aModel0;
layout(location = 4) in vec4 aModel1;
layout(location = 5) in vec4 aModel2;
layout(location = 6) in vec4 aModel3;
layout(location = 7) in vec3 aNormal0;
layout(location = 8) in vec3 aNormal1;
layout(location = 9) in vec3 aNormal2;
layout(location = 10) in vec4 aTint;
uniform mat4 uViewProjection;
uniform vec3 uToLight;
uniform vec3 uLightColor;
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
uniform vec3 uEye;
out vec3 vFromEye;
flat out vec4 vColor;
void main() {
  vec4 world = mat4(aModel0, aModel1, aModel2, aModel3) * vec4(aPosition, 1.0);
  vec3 normal = mat3(aNormal0, aNormal1, aNormal2) * aNormal;
  float len = length(normal);
  vec3 n = len > 1e-6 ? normal / len : vec3(0.0, 1.0, 0.0);
  float diffuse = max(dot(n, uToLight), 0.0);
  vec3 ambient = mix(uAmbientGround, uAmbientSky, n.y * 0.5 + 0.5);
  vec4 base = aColor * aTint;
  vColor = vec4(base.rgb * (ambient + uLightColor * diffuse), base.a);
  vFromEye = world.xyz - uEye;
  gl_Position = uViewProjection * world;
}
)";

// Fog grows smoothly from 0 at uFog.x to 1 at uFog.y: with 10 and 30, a distance of 20 gives 0.5.
// The start must be less than the end, as smoothstep is undefined otherwise. Alpha is left
// unfogged.
const char* const kMeshFragmentShader = R"(
in vec3 vFromEye;
flat in vec4 vColor;
uniform vec3 uFogColor;
uniform vec2 uFog;  // start and end distance
out vec4 fragColor;
void main() {
  float fog = smoothstep(uFog.x, uFog.y, length(vFromEye));
  fragColor = vec4(mix(vColor.rgb, uFogColor, fog), vColor.a);
}
)";

MeshInstance MeshInstance::Of(const glm::mat4& world, const glm::vec4& tint) {
  MeshInstance m;
  for (int c = 0; c < 4; ++c) m.model[c] = world[c];
  // Normals need the inverse transpose to stay perpendicular under uneven scaling: a scale of 2
  // along x becomes 0.5 here. The shader restores unit length.
  const glm::mat3 n = glm::inverseTranspose(glm::mat3(world));
  for (int c = 0; c < 3; ++c) m.normal[c] = n[c];
  m.tint = tint;
  return m;
}

void PointInstanceAttributes(size_t first) {
  const auto stride = static_cast<GLsizei>(sizeof(MeshInstance));
  // The draw calls start at instance 0, so a later start is expressed by shifting each pointer.
  // The pointers belong to the bound vertex array and must be set again when another range is
  // drawn.
  const size_t base = first * sizeof(MeshInstance);
  for (GLuint c = 0; c < 4; ++c) {
    glEnableVertexAttribArray(3 + c);
    glVertexAttribPointer(3 + c, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(base + offsetof(MeshInstance, model) + c * sizeof(glm::vec4)));
    // A divisor of 1 advances the attribute once per instance instead of once per vertex.
    glVertexAttribDivisor(3 + c, 1);
  }
  for (GLuint c = 0; c < 3; ++c) {
    glEnableVertexAttribArray(7 + c);
    glVertexAttribPointer(7 + c, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(base + offsetof(MeshInstance, normal) + c * sizeof(glm::vec3)));
    glVertexAttribDivisor(7 + c, 1);
  }
  glEnableVertexAttribArray(10);
  glVertexAttribPointer(10, 4, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<const void*>(base + offsetof(MeshInstance, tint)));
  glVertexAttribDivisor(10, 1);
}

}  // namespace bm::render
