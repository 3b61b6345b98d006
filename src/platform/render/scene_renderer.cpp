#include "platform/render/scene_renderer.hpp"

#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "platform/engine/game_object.hpp"
#include "platform/engine/mesh_builder.hpp"
#include "platform/engine/render_stats.hpp"
#include "platform/engine/renderers.hpp"
#include "platform/render/mesh_shader.hpp"

namespace bm::render {
namespace {

// The view ray per corner: points on the near and far planes lie linearly across the screen, so
// their difference interpolates exactly and no pixel needs the matrix. It lies on the far plane,
// where the cleared depth is: drawn after the opaque meshes, only the pixels none of them covered
// pass the depth test and are shaded.
const char* kSkyVs = R"(
uniform mat4 uInverseViewProjection;
out vec3 vRay;
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
  vec4 far = uInverseViewProjection * vec4(p, 1.0, 1.0);
  vec4 near = uInverseViewProjection * vec4(p, -1.0, 1.0);
  vRay = far.xyz / far.w - near.xyz / near.w;
  gl_Position = vec4(p, 1.0, 1.0);
}
)";

const char* kSkyFs = R"(
in vec3 vRay;
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec3 uGround;
out vec4 fragColor;
void main() {
  vec3 dir = normalize(vRay);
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

// Text coverage in red, its dark outline baked into green by the text renderer.
const char* kLabelFs = R"(
in vec2 vUv;
uniform sampler2D uTexture;
uniform vec4 uColor;
uniform vec4 uOutline;
out vec4 fragColor;
void main() {
  vec2 t = texture(uTexture, vUv).rg;
  float a = t.r;
  float o = t.g;
  vec4 c = mix(vec4(uOutline.rgb, uOutline.a * o), uColor, a);
  c.a = max(uColor.a * a, uOutline.a * o);
  if (c.a < 0.01) discard;
  fragColor = c;
}
)";

constexpr int kLabelPixelSize = 64;
// Labels keep a readable size: never taller than this share of the view, gone nearer than the
// near range (in world units, or the camera's near plane when that is farther), fading in the
// stretch before it.
constexpr float kLabelOutline = 2.5f;  // texels at kLabelPixelSize
constexpr float kLabelMaxScreenShare = 0.09f;
constexpr float kLabelNearRange = 1.5f;
constexpr float kLabelFadeRange = 2.5f;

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

SceneRenderer::SceneRenderer(engine::Scene& scene, TextRenderer& text) : scene_(scene), text_(text), index_(scene) {
  CreateGlObjects();
  engine::MeshBuilder cube("particle cube");
  cube.AddBox(glm::vec3(0.0f), glm::vec3(0.22f), glm::vec4(1.0f));
  cube_ = cube.Build();
}

void SceneRenderer::CreateGlObjects() {
  gl::Invalidate();  // a new context may have come with this renderer
  meshProgram_ = GlProgram(kMeshVertexShader, kMeshFragmentShader);
  skyProgram_ = GlProgram(kSkyVs, kSkyFs);
  labelProgram_ = GlProgram(kLabelVs, kLabelFs);
  glGenVertexArrays(1, &emptyVao_);
  glGenBuffers(1, &instanceBuffer_);
}

void SceneRenderer::RebuildGlObjects() {
  for (GlProgram* p : {&meshProgram_, &skyProgram_, &labelProgram_}) p->Forget();
  emptyVao_ = 0;
  instanceBuffer_ = 0;
  instanceCapacity_ = 0;
  meshes_.Forget();
  CreateGlObjects();
}

SceneRenderer::~SceneRenderer() {
  gl::DeleteVertexArray(emptyVao_);
  if (instanceBuffer_) glDeleteBuffers(1, &instanceBuffer_);
}

// The projection drawn: in landscape narrower than the portrait's (held to a horizontal view of
// kLandscapeWidthDegrees), so the road fills the width; plus the camera's drawn-only kick.
glm::mat4 SceneRenderer::DrawnProjection(const engine::Camera& camera, float aspect) {
  if (camera.orthographic) return camera.ProjectionMatrix(aspect);
  float fov = camera.fieldOfView;
  if (aspect > 1.0f) {
    const float held = glm::degrees(2.0f * std::atan(std::tan(glm::radians(0.5f * kLandscapeWidthDegrees)) / aspect));
    fov = std::min(fov, held);
  }
  fov = std::clamp(fov + camera.fieldOfViewKick, 5.0f, 150.0f);
  return glm::perspectiveLH_NO(glm::radians(fov), aspect, camera.nearClip, camera.farClip);
}

engine::Camera* SceneRenderer::FindCamera() const {
  engine::GameObject* object = scene_.FindWithTag("MainCamera");
  if (!object) return nullptr;
  engine::Camera* camera = object->GetComponent<engine::Camera>();
  return camera && camera->enabled() ? camera : nullptr;
}

void SceneRenderer::Draw(int width, int height) {
  drawCalls_ = 0;
  instancesDrawn_ = 0;
  labelsDrawn_ = 0;
  tallestLabel_ = 0.0f;
  if (width <= 0 || height <= 0) return;
  ++frames_;
  const int64_t callsBefore = gl::Counters().drawCalls;
  glViewport(0, 0, width, height);
  glClear(GL_DEPTH_BUFFER_BIT);

  engine::Camera* camera = FindCamera();
  const Frame f = SetUpFrame(camera, width, height);
  if (!camera) {
    DrawSky(f);
    gl::DepthMask(true);
    drawCalls_ = static_cast<size_t>(gl::Counters().drawCalls - callsBefore);
    return;
  }
  CollectVisible(f);
  SortBatches();
  UploadInstances();
  DrawPasses(f);
  drawCalls_ = static_cast<size_t>(gl::Counters().drawCalls - callsBefore);
  if (frames_ % 600 == 0) meshes_.Sweep();
}

SceneRenderer::Frame SceneRenderer::SetUpFrame(const engine::Camera* camera, int width, int height) const {
  Frame f;
  const float aspect = static_cast<float>(width) / static_cast<float>(height);
  f.viewportHeight = static_cast<float>(height);
  if (camera) {
    // Drawn between the last two physics states, as every moving object is.
    const glm::mat4 drawn = camera->gameObject().transform().drawnLocalToWorld();
    const glm::vec3 shake = camera->ShakeOffset(scene_.time().time);
    f.view = glm::translate(camera->DrawnViewMatrix(), -shake);
    f.projection = DrawnProjection(*camera, aspect);
    f.eye = glm::vec3(drawn[3]) + shake;
    f.right = glm::normalize(glm::vec3(drawn[0]));
    f.up = glm::normalize(glm::vec3(drawn[1]));
    f.forward = glm::normalize(glm::vec3(drawn[2]));
    f.farClip = camera->farClip;
    f.nearClip = camera->nearClip;
  } else {
    // No camera yet: a plain sky looking down the road.
    f.eye = glm::vec3(5.0f, 4.0f, -8.0f);
    f.view = glm::lookAtLH(f.eye, f.eye + glm::vec3(0.0f, -0.2f, 1.0f), glm::vec3(0.0f, 1.0f, 0.0f));
    f.projection = glm::perspectiveLH_NO(glm::radians(60.0f), aspect, 0.3f, 200.0f);
  }
  f.viewProjection = f.projection * f.view;
  return f;
}

void SceneRenderer::CollectVisible(const Frame& f) {
  visible_.clear();
  index_.Collect(Frustum(f.viewProjection), f.eye, visible_);

  // Kept between frames for their capacity: a frame allocates nothing once they have grown.
  opaque_.clear();
  translucent_.clear();
  labels_.clear();
  instances_.clear();
  for (const VisibleItem& item : visible_) {
    if (item.kind == RenderKind::Text) {
      labels_.push_back(&item);
    } else if (item.kind == RenderKind::Particles) {
      AddParticles(*static_cast<const engine::ParticleRenderer*>(item.component), item.world, f.eye);
    } else {
      const auto* r = static_cast<const engine::MeshRenderer*>(item.component);
      const bool clear = r->tint.a < 0.999f || meshes_.Get(r->mesh).translucent;
      AddInstance(clear ? translucent_ : opaque_, r->mesh, item.world, r->tint, item.distance);
    }
  }
}

// One draw per distinct mesh (and winding) for what is opaque, near to far: its instances in
// that order and the draws in the order of their nearest, so what stands in front fills the
// depth buffer first and the pixels hidden behind it fail the depth test before they are shaded.
// What is see-through goes far to near, with runs of one mesh drawn together.
// (Ties go by the order found, without the buffer a stable sort would allocate.)
void SceneRenderer::SortBatches() {
  std::sort(opaque_.begin(), opaque_.end(), [](const Batched& a, const Batched& b) {
    if (a.mesh != b.mesh) return a.mesh < b.mesh;
    if (a.mirrored != b.mirrored) return a.mirrored < b.mirrored;
    return a.distance != b.distance ? a.distance < b.distance : a.instance < b.instance;
  });
  opaqueRuns_.clear();
  for (size_t i = 0; i < opaque_.size();) {
    size_t end = i + 1;
    while (end < opaque_.size() && opaque_[end].mesh == opaque_[i].mesh && opaque_[end].mirrored == opaque_[i].mirrored)
      ++end;
    opaqueRuns_.push_back({i, end});
    i = end;
  }
  std::sort(opaqueRuns_.begin(), opaqueRuns_.end(), [this](const Run& a, const Run& b) {
    const float da = opaque_[a.begin].distance, db = opaque_[b.begin].distance;
    return da != db ? da < db : a.begin < b.begin;
  });
  std::sort(translucent_.begin(), translucent_.end(), [](const Batched& a, const Batched& b) {
    return a.distance != b.distance ? a.distance > b.distance : a.instance < b.instance;
  });
}

// Every instance of the frame in one buffer, opaque first.
void SceneRenderer::UploadInstances() {
  upload_.clear();
  for (const Run& run : opaqueRuns_) {
    for (size_t i = run.begin; i < run.end; ++i) upload_.push_back(instances_[opaque_[i].instance]);
  }
  for (const Batched& b : translucent_) upload_.push_back(instances_[b.instance]);
  if (upload_.empty()) return;
  glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
  const auto bytes = static_cast<GLsizeiptr>(upload_.size() * sizeof(MeshInstance));
  if (bytes > instanceCapacity_) {
    instanceCapacity_ = std::max<GLsizeiptr>(bytes, instanceCapacity_ * 2);
    glBufferData(GL_ARRAY_BUFFER, instanceCapacity_, nullptr, GL_STREAM_DRAW);
  } else {
    // Orphaned first, so the driver need not wait for last frame's draws to finish with it.
    glBufferData(GL_ARRAY_BUFFER, instanceCapacity_, nullptr, GL_STREAM_DRAW);
  }
  glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, upload_.data());
}

// Opaque near to far, then the sky where no opaque mesh stands, then the see-through pieces
// blended over both, then the labels.
void SceneRenderer::DrawPasses(const Frame& f) {
  gl::Enable(GL_DEPTH_TEST, true);
  glDepthFunc(GL_LEQUAL);
  gl::Enable(GL_CULL_FACE, true);
  gl::Enable(GL_BLEND, false);
  gl::DepthMask(true);
  BeginMeshes(f);
  size_t first = 0;
  for (const Run& run : opaqueRuns_) {
    DrawRun(opaque_[run.begin], run.end - run.begin, first);
    first += run.end - run.begin;
  }
  gl::DepthMask(false);
  DrawSky(f);
  meshProgram_.Use();
  gl::Enable(GL_CULL_FACE, true);
  gl::Enable(GL_BLEND, true);
  gl::BlendAlpha();
  gl::DepthMask(false);
  DrawBatches(translucent_, opaque_.size());
  // Labels stay readable in front of what they float over.
  gl::Enable(GL_CULL_FACE, false);
  gl::Enable(GL_DEPTH_TEST, false);
  for (const VisibleItem* item : labels_) {
    DrawLabel(*static_cast<const engine::TextMesh*>(item->component), item->world, f);
  }
  gl::DepthMask(true);
  gl::Enable(GL_BLEND, false);
}

void SceneRenderer::AddInstance(std::vector<Batched>& list, const engine::MeshPtr& mesh, const glm::mat4& world,
                                const glm::vec4& tint, float distance) {
  if (!mesh) return;
  const GpuMesh& gpu = meshes_.Get(mesh);
  if (gpu.indexCount == 0) return;
  // A mirrored transform turns the winding around.
  const bool mirrored = glm::determinant(glm::mat3(world)) < 0.0f;
  list.push_back({&gpu, mesh.get(), mirrored, distance, instances_.size()});
  instances_.push_back(MeshInstance::Of(world, tint));
}

void SceneRenderer::DrawBatches(const std::vector<Batched>& list, size_t firstInstance) {
  for (size_t i = 0; i < list.size();) {
    size_t end = i + 1;
    while (end < list.size() && list[end].mesh == list[i].mesh && list[end].mirrored == list[i].mirrored) ++end;
    DrawRun(list[i], end - i, firstInstance + i);
    i = end;
  }
}

void SceneRenderer::DrawRun(const Batched& head, size_t count, size_t firstInstance) {
  const GpuMesh& gpu = *head.gpu;
  gl::FrontFace(head.mirrored ? GL_CW : GL_CCW);
  gl::BindVertexArray(gpu.vao);
  glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
  PointInstanceAttributes(firstInstance);
  ++gl::Counters().stateChanges;  // the instance range of this draw
  gl::DrawElementsInstanced(gpu.indexCount, static_cast<GLsizei>(count));
  instancesDrawn_ += count;
}

// Depth tested against what is drawn (the far plane passes where nothing is), never written.
void SceneRenderer::DrawSky(const Frame& f) {
  gl::Enable(GL_DEPTH_TEST, true);
  glDepthFunc(GL_LEQUAL);
  gl::DepthMask(false);
  gl::Enable(GL_CULL_FACE, false);
  gl::Enable(GL_BLEND, false);
  skyProgram_.Use();
  skyProgram_.Set("uInverseViewProjection", glm::inverse(f.viewProjection));
  skyProgram_.Set("uTop", style_.skyTop);
  skyProgram_.Set("uHorizon", style_.skyHorizon);
  skyProgram_.Set("uGround", style_.ground);
  gl::BindVertexArray(emptyVao_);
  gl::DrawArrays(GL_TRIANGLES, 3);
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

void SceneRenderer::AddParticles(const engine::ParticleRenderer& p, const glm::mat4& world, const glm::vec3& eye) {
  if (p.lifetime <= 0.0f || p.count <= 0) return;
  const double age = scene_.time().time - p.startTime;
  if (age < 0.0) return;
  if (!p.loop && age > p.lifetime) return;
  const glm::vec3 origin(world[3]);
  const glm::vec3 scale(glm::length(glm::vec3(world[0])), glm::length(glm::vec3(world[1])),
                        glm::length(glm::vec3(world[2])));
  const engine::MeshPtr& piece = p.pieceMesh ? p.pieceMesh : cube_;
  const int count = std::min(p.count, 256);
  for (int i = 0; i < count; ++i) {
    const auto u = static_cast<uint32_t>(i);
    // A looping effect gives each piece its own phase, so pieces leave one after another.
    const double own =
        p.loop ? std::fmod(age + p.lifetime * Hash01(p.seed, u, 9), static_cast<double>(p.lifetime)) : age;
    const auto t = static_cast<float>(own);
    const float life = t / p.lifetime;
    // Thrown outward and mostly upward, then falling; pieces come to rest on the road.
    glm::vec3 dir(Hash01(p.seed, u, 1) * 2.0f - 1.0f, 0.35f + Hash01(p.seed, u, 2) * 0.65f,
                  Hash01(p.seed, u, 3) * 2.0f - 1.0f);
    if (p.direction != glm::vec3(0.0f))
      dir = glm::normalize(p.direction) + p.spread * (dir - glm::vec3(0.0f, 0.67f, 0.0f));
    dir = glm::normalize(dir);
    const float speed = p.speed * (0.45f + 0.55f * Hash01(p.seed, u, 4));
    glm::vec3 pos = origin + dir * speed * t - glm::vec3(0.0f, 0.5f * p.gravity * t * t, 0.0f);
    if (origin.y >= 0.0f) pos.y = std::max(pos.y, 0.05f);
    const glm::vec3 axis = glm::normalize(glm::vec3(Hash01(p.seed, u, 5) - 0.5f, Hash01(p.seed, u, 6) - 0.5f, 0.3f));
    const float spin = (2.0f + 8.0f * Hash01(p.seed, u, 7)) * t;
    const float size = p.size * (0.6f + 0.6f * Hash01(p.seed, u, 8)) * (1.0f - life * life);
    if (size <= 0.0f) continue;
    const glm::mat4 m = glm::translate(glm::mat4(1.0f), pos) * glm::mat4_cast(glm::angleAxis(spin, axis)) *
                        glm::scale(glm::mat4(1.0f), scale * size);
    // Pieces are drawn with the opaque meshes: one instanced draw per piece mesh.
    const glm::vec4 colour = p.colors.empty() ? p.material.color : p.colors[u % p.colors.size()];
    AddInstance(opaque_, piece, m, colour, glm::distance(pos, eye));
  }
}

void SceneRenderer::DrawLabel(const engine::TextMesh& t, const glm::mat4& world, const Frame& f) {
  if (t.text.empty() || !text_.ready()) return;
  const glm::vec3 centre(world[3]);
  // Nothing nearer than the camera's near range: a label the camera catches up with is gone, not
  // a wall of digits.
  const float depth = glm::dot(centre - f.eye, f.forward);
  const float nearRange = std::max(f.nearClip, kLabelNearRange);
  if (depth <= nearRange) return;
  // Faded out over the label's life, and in the last stretch before the near range.
  float alpha = t.color.a;
  if (t.lifetime > 0.0f) {
    const float life = static_cast<float>(scene_.time().time - t.startTime) / t.lifetime;
    alpha *= 1.0f - glm::smoothstep(0.5f, 1.0f, life);
  }
  alpha *= glm::smoothstep(nearRange, nearRange + kLabelFadeRange, depth);
  if (alpha <= 0.004f) return;
  // One line of text is characterSize world units tall (times the object's scale).
  const TextTexture* tex = text_.RunTexture(t.text, kLabelPixelSize, true, kLabelOutline);
  if (!tex || tex->height <= 0) return;
  const float scaleY = glm::length(glm::vec3(world[1]));
  float height = t.characterSize * scaleY;
  // Never taller on screen than the cap, however near.
  const float pixelsPerUnit = 0.5f * f.viewportHeight * f.projection[1][1] / depth;
  const float cap = kLabelMaxScreenShare * f.viewportHeight;
  if (height * pixelsPerUnit > cap) height = cap / pixelsPerUnit;
  tallestLabel_ = std::max(tallestLabel_, height * pixelsPerUnit);
  const float width = height * static_cast<float>(tex->width) / static_cast<float>(tex->height);
  labelProgram_.Use();
  labelProgram_.Set("uViewProjection", f.viewProjection);
  labelProgram_.Set("uCentre", centre);
  labelProgram_.Set("uRight", f.right * (0.5f * width));
  labelProgram_.Set("uUp", f.up * (0.5f * height));
  labelProgram_.Set("uColor", glm::vec4(glm::vec3(t.color), alpha));
  labelProgram_.Set("uOutline", glm::vec4(0.10f, 0.08f, 0.20f, 0.85f * alpha));
  labelProgram_.Set("uTexture", 0);
  gl::BindTexture(tex->id);
  gl::BindVertexArray(emptyVao_);
  gl::DrawArrays(GL_TRIANGLE_STRIP, 4);
  ++labelsDrawn_;
}

}  // namespace bm::render
