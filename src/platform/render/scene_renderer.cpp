#include "platform/render/scene_renderer.hpp"

#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>

#include "platform/engine/game_object.hpp"
#include "platform/engine/mesh_builder.hpp"
#include "platform/engine/renderers.hpp"

namespace bm::render {
namespace {

const char* kMeshVs = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
uniform mat4 uModel;
uniform mat4 uViewProjection;
uniform mat3 uNormalMatrix;
out vec3 vWorld;
out vec3 vNormal;
out vec4 vColor;
void main() {
  vec4 world = uModel * vec4(aPosition, 1.0);
  vWorld = world.xyz;
  vNormal = uNormalMatrix * aNormal;
  vColor = aColor;
  gl_Position = uViewProjection * world;
}
)";

const char* kMeshFs = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec4 vColor;
uniform vec4 uTint;
uniform vec3 uToLight;
uniform vec3 uLightColor;
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
uniform vec3 uEye;
uniform vec3 uFogColor;
uniform vec2 uFog;  // start and end distance
out vec4 fragColor;
void main() {
  vec4 base = vColor * uTint;
  float len = length(vNormal);
  vec3 n = len > 1e-6 ? vNormal / len : vec3(0.0, 1.0, 0.0);
  float diffuse = max(dot(n, uToLight), 0.0);
  vec3 ambient = mix(uAmbientGround, uAmbientSky, n.y * 0.5 + 0.5);
  vec3 lit = base.rgb * (ambient + uLightColor * diffuse);
  float fog = smoothstep(uFog.x, uFog.y, distance(vWorld, uEye));
  fragColor = vec4(mix(lit, uFogColor, fog), base.a);
}
)";

const char* kSkyVs = R"(
out vec2 vNdc;
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
  vNdc = p;
  gl_Position = vec4(p, 0.999, 1.0);
}
)";

const char* kSkyFs = R"(
in vec2 vNdc;
uniform mat4 uInverseViewProjection;
uniform vec3 uEye;
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec3 uGround;
out vec4 fragColor;
void main() {
  vec4 far = uInverseViewProjection * vec4(vNdc, 1.0, 1.0);
  vec4 near = uInverseViewProjection * vec4(vNdc, -1.0, 1.0);
  vec3 dir = normalize(far.xyz / far.w - near.xyz / near.w);
  float t = dir.y;
  vec3 c = t >= 0.0 ? mix(uHorizon, uTop, pow(smoothstep(0.0, 0.75, t), 0.7))
                    : mix(uHorizon, uGround, smoothstep(0.0, 0.12, -t));
  fragColor = vec4(c, 1.0);
}
)";

const char* kLabelVs = R"(
uniform mat4 uViewProjection;
uniform vec3 uCentre;
uniform vec3 uRight;  // half extents along the camera's axes
uniform vec3 uUp;
out vec2 vUv;
void main() {
  vec2 c = vec2(float(gl_VertexID & 1), float((gl_VertexID >> 1) & 1));
  vUv = vec2(c.x, 1.0 - c.y);
  vec3 p = uCentre + (c.x * 2.0 - 1.0) * uRight + (c.y * 2.0 - 1.0) * uUp;
  gl_Position = uViewProjection * vec4(p, 1.0);
}
)";

// Text coverage with a dark outline found by sampling a ring around each texel.
const char* kLabelFs = R"(
in vec2 vUv;
uniform sampler2D uTexture;
uniform vec4 uColor;
uniform vec4 uOutline;
uniform vec2 uTexel;
out vec4 fragColor;
void main() {
  float a = texture(uTexture, vUv).r;
  float o = 0.0;
  for (int i = 0; i < 12; ++i) {
    float ang = 6.2831853 * float(i) / 12.0;
    o = max(o, texture(uTexture, vUv + vec2(cos(ang), sin(ang)) * uTexel * 2.5).r);
  }
  vec4 c = mix(vec4(uOutline.rgb, uOutline.a * o), uColor, a);
  c.a = max(uColor.a * a, uOutline.a * o);
  if (c.a < 0.01) discard;
  fragColor = c;
}
)";

constexpr int kLabelPixelSize = 64;

// Deterministic per-piece numbers in [0, 1).
float Hash01(uint32_t seed, uint32_t i, uint32_t salt) {
  uint32_t h = seed * 747796405u + i * 2891336453u + salt * 277803737u;
  h ^= h >> 16;
  h *= 0x7feb352du;
  h ^= h >> 15;
  h *= 0x846ca68bu;
  h ^= h >> 16;
  return static_cast<float>(h >> 8) / 16777216.0f;
}

}  // namespace

SceneRenderer::SceneRenderer(engine::Scene& scene, TextRenderer& text)
    : scene_(scene),
      text_(text),
      meshProgram_(kMeshVs, kMeshFs),
      skyProgram_(kSkyVs, kSkyFs),
      labelProgram_(kLabelVs, kLabelFs),
      index_(scene) {
  glGenVertexArrays(1, &emptyVao_);
  engine::MeshBuilder cube("particle cube");
  cube.AddBox(glm::vec3(0.0f), glm::vec3(0.22f), glm::vec4(1.0f));
  cube_ = cube.Build();
}

SceneRenderer::~SceneRenderer() {
  if (emptyVao_) glDeleteVertexArrays(1, &emptyVao_);
}

engine::Camera* SceneRenderer::FindCamera() const {
  engine::GameObject* object = scene_.FindWithTag("MainCamera");
  if (!object) return nullptr;
  engine::Camera* camera = object->GetComponent<engine::Camera>();
  return camera && camera->enabled() ? camera : nullptr;
}

void SceneRenderer::Draw(int width, int height) {
  drawCalls_ = 0;
  if (width <= 0 || height <= 0) return;
  ++frames_;
  glViewport(0, 0, width, height);
  glClear(GL_DEPTH_BUFFER_BIT);

  Frame f;
  engine::Camera* camera = FindCamera();
  const float aspect = static_cast<float>(width) / static_cast<float>(height);
  if (camera) {
    // Drawn between the last two physics states, as every moving object is.
    const glm::mat4 drawn = camera->gameObject().transform().drawnLocalToWorld();
    f.view = camera->DrawnViewMatrix();
    f.projection = camera->ProjectionMatrix(aspect);
    f.eye = glm::vec3(drawn[3]);
    f.right = glm::normalize(glm::vec3(drawn[0]));
    f.up = glm::normalize(glm::vec3(drawn[1]));
    f.farClip = camera->farClip;
  } else {
    // No camera yet: a plain sky looking down the road.
    f.eye = glm::vec3(5.0f, 4.0f, -8.0f);
    f.view = glm::lookAtLH(f.eye, f.eye + glm::vec3(0.0f, -0.2f, 1.0f), glm::vec3(0.0f, 1.0f, 0.0f));
    f.projection = glm::perspectiveLH_NO(glm::radians(60.0f), aspect, 0.3f, 200.0f);
  }
  f.viewProjection = f.projection * f.view;
  DrawSky(f);
  if (!camera) return;

  visible_.clear();
  index_.Collect(Frustum(f.viewProjection), f.eye, visible_);

  // Kept between frames for their capacity.
  std::vector<const VisibleItem*>& opaque = opaque_;
  std::vector<const VisibleItem*>& translucent = translucent_;
  std::vector<const VisibleItem*>& effects = effects_;
  opaque.clear();
  translucent.clear();
  effects.clear();
  for (const VisibleItem& item : visible_) {
    if (item.kind != RenderKind::Mesh) {
      effects.push_back(&item);
      continue;
    }
    const auto* r = static_cast<const engine::MeshRenderer*>(item.component);
    const bool clear = r->tint.a < 0.999f || meshes_.Get(r->mesh).translucent;
    (clear ? translucent : opaque).push_back(&item);
  }
  // Fewer state changes: one mesh after another.
  std::sort(opaque.begin(), opaque.end(), [](const VisibleItem* a, const VisibleItem* b) {
    return static_cast<const engine::MeshRenderer*>(a->component)->mesh.get() <
           static_cast<const engine::MeshRenderer*>(b->component)->mesh.get();
  });
  std::sort(translucent.begin(), translucent.end(),
            [](const VisibleItem* a, const VisibleItem* b) { return a->distance > b->distance; });

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  BeginMeshes(f);
  for (const VisibleItem* item : opaque) {
    const auto* r = static_cast<const engine::MeshRenderer*>(item->component);
    DrawMesh(r->mesh, item->world, r->tint);
  }
  for (const VisibleItem* item : effects) {
    if (item->kind == RenderKind::Particles) {
      DrawParticles(*static_cast<const engine::ParticleRenderer*>(item->component), item->world);
    }
  }
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  for (const VisibleItem* item : translucent) {
    const auto* r = static_cast<const engine::MeshRenderer*>(item->component);
    DrawMesh(r->mesh, item->world, r->tint);
  }
  // Labels stay readable in front of what they float over.
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  for (const VisibleItem* item : effects) {
    if (item->kind == RenderKind::Text) {
      DrawLabel(*static_cast<const engine::TextMesh*>(item->component), item->world, f);
    }
  }
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glBindVertexArray(0);
  if (frames_ % 600 == 0) meshes_.Sweep();
}

void SceneRenderer::DrawSky(const Frame& f) {
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  skyProgram_.Use();
  skyProgram_.Set("uInverseViewProjection", glm::inverse(f.viewProjection));
  skyProgram_.Set("uEye", f.eye);
  skyProgram_.Set("uTop", style_.skyTop);
  skyProgram_.Set("uHorizon", style_.skyHorizon);
  skyProgram_.Set("uGround", style_.ground);
  glBindVertexArray(emptyVao_);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  ++drawCalls_;
}

void SceneRenderer::BeginMeshes(const Frame& f) {
  meshProgram_.Use();
  meshProgram_.Set("uViewProjection", f.viewProjection);
  const float len = glm::length(style_.lightDirection);
  meshProgram_.Set("uToLight", len > 0.0f ? -style_.lightDirection / len : glm::vec3(0.0f, 1.0f, 0.0f));
  meshProgram_.Set("uLightColor", style_.lightColor);
  meshProgram_.Set("uAmbientSky", style_.ambientSky);
  meshProgram_.Set("uAmbientGround", style_.ambientGround);
  meshProgram_.Set("uEye", f.eye);
  meshProgram_.Set("uFogColor", style_.skyHorizon);
  meshProgram_.Set("uFog", glm::vec2(f.farClip * style_.fogStart, f.farClip * 0.98f));
}

void SceneRenderer::DrawMesh(const engine::MeshPtr& mesh, const glm::mat4& world, const glm::vec4& tint) {
  if (!mesh) return;
  const GpuMesh& gpu = meshes_.Get(mesh);
  if (gpu.indexCount == 0) return;
  meshProgram_.Set("uModel", world);
  meshProgram_.Set("uNormalMatrix", glm::inverseTranspose(glm::mat3(world)));
  meshProgram_.Set("uTint", tint);
  // A mirrored transform turns the winding around.
  glFrontFace(glm::determinant(glm::mat3(world)) < 0.0f ? GL_CW : GL_CCW);
  glBindVertexArray(gpu.vao);
  glDrawElements(GL_TRIANGLES, gpu.indexCount, GL_UNSIGNED_INT, nullptr);
  ++drawCalls_;
}

void SceneRenderer::DrawParticles(const engine::ParticleRenderer& p, const glm::mat4& world) {
  if (p.lifetime <= 0.0f || p.count <= 0) return;
  double age = scene_.time().time - p.startTime;
  if (age < 0.0) return;
  if (p.loop) age = std::fmod(age, static_cast<double>(p.lifetime));
  if (age > p.lifetime) return;
  const auto t = static_cast<float>(age);
  const float life = t / p.lifetime;
  const glm::vec3 origin(world[3]);
  const glm::vec3 scale(glm::length(glm::vec3(world[0])), glm::length(glm::vec3(world[1])),
                        glm::length(glm::vec3(world[2])));
  const engine::MeshPtr& piece = p.pieceMesh ? p.pieceMesh : cube_;
  const int count = std::min(p.count, 256);
  for (int i = 0; i < count; ++i) {
    const auto u = static_cast<uint32_t>(i);
    // Thrown outward and mostly upward, then falling; pieces come to rest on the road.
    glm::vec3 dir(Hash01(p.seed, u, 1) * 2.0f - 1.0f, 0.35f + Hash01(p.seed, u, 2) * 0.65f,
                  Hash01(p.seed, u, 3) * 2.0f - 1.0f);
    dir = glm::normalize(dir);
    const float speed = p.speed * (0.45f + 0.55f * Hash01(p.seed, u, 4));
    glm::vec3 pos = origin + dir * speed * t - glm::vec3(0.0f, 0.5f * p.gravity * t * t, 0.0f);
    if (origin.y >= 0.0f) pos.y = std::max(pos.y, 0.05f);
    const glm::vec3 axis = glm::normalize(glm::vec3(Hash01(p.seed, u, 5) - 0.5f, Hash01(p.seed, u, 6) - 0.5f, 0.3f));
    const float spin = (2.0f + 8.0f * Hash01(p.seed, u, 7)) * t;
    const float size = (0.6f + 0.6f * Hash01(p.seed, u, 8)) * (1.0f - life * life);
    if (size <= 0.0f) continue;
    const glm::mat4 m = glm::translate(glm::mat4(1.0f), pos) * glm::mat4_cast(glm::angleAxis(spin, axis)) *
                        glm::scale(glm::mat4(1.0f), scale * size);
    DrawMesh(piece, m, p.material.color);
  }
}

void SceneRenderer::DrawLabel(const engine::TextMesh& t, const glm::mat4& world, const Frame& f) {
  if (t.text.empty() || !text_.ready()) return;
  // One line of text is characterSize world units tall (times the object's scale).
  const TextTexture* tex = text_.RunTexture(t.text, kLabelPixelSize, true);
  if (!tex || tex->height <= 0) return;
  const float scaleY = glm::length(glm::vec3(world[1]));
  const float height = t.characterSize * scaleY;
  const float width = height * static_cast<float>(tex->width) / static_cast<float>(tex->height);
  labelProgram_.Use();
  labelProgram_.Set("uViewProjection", f.viewProjection);
  labelProgram_.Set("uCentre", glm::vec3(world[3]));
  labelProgram_.Set("uRight", f.right * (0.5f * width));
  labelProgram_.Set("uUp", f.up * (0.5f * height));
  labelProgram_.Set("uColor", t.color);
  labelProgram_.Set("uOutline", glm::vec4(0.10f, 0.08f, 0.20f, 0.85f * t.color.a));
  labelProgram_.Set("uTexel", glm::vec2(1.0f / static_cast<float>(tex->width), 1.0f / static_cast<float>(tex->height)));
  labelProgram_.Set("uTexture", 0);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, tex->id);
  glBindVertexArray(emptyVao_);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  ++drawCalls_;
  meshProgram_.Use();
}

}  // namespace bm::render
