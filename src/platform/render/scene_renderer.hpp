#pragma once
// Draws the 3D scene through the main camera: flat-shaded meshes (vertex colour x tint) under one
// directional light with distance fog, near to far; the sky gradient where none stands; then
// see-through meshes, particle bursts and floating 3D texts.
// Only what the Z-bucket index finds inside the view volume is drawn; meshes and particle pieces
// are drawn as instances, one draw per distinct mesh, from one buffer of the frame's instances.
#include <memory>
#include <vector>

#include "platform/engine/renderers.hpp"
#include "platform/engine/scene.hpp"
#include "platform/render/gl_program.hpp"
#include "platform/render/mesh_cache.hpp"
#include "platform/render/mesh_shader.hpp"
#include "platform/render/render_index.hpp"
#include "platform/render/render_style.hpp"
#include "platform/render/text_renderer.hpp"

namespace bm::render {

class SceneRenderer {
 public:
  SceneRenderer(engine::Scene& scene, TextRenderer& text);
  ~SceneRenderer();
  SceneRenderer(const SceneRenderer&) = delete;
  SceneRenderer& operator=(const SceneRenderer&) = delete;

  // After the GL context was lost and restored: every GL object went with the old one; they are
  // made anew as at the start (the same code), the meshes uploaded again at their next use.
  // Throws std::runtime_error when a program cannot be made.
  void RebuildGlObjects();

  RenderStyle& style() { return style_; }
  // Draws into the bound framebuffer of width x height pixels (depth buffer cleared here).
  void Draw(int width, int height);

  const RenderIndex& index() const { return index_; }
  size_t lastDrawCalls() const { return drawCalls_; }
  // Mesh instances (meshes and particle pieces) the last frame drew.
  size_t lastInstances() const { return instancesDrawn_; }
  size_t lastLabels() const { return labelsDrawn_; }
  // The on-screen height in pixels of the tallest label of the last frame.
  float lastTallestLabel() const { return tallestLabel_; }

 private:
  struct Frame {
    glm::mat4 view{1.0f};
    glm::mat4 projection{1.0f};
    glm::mat4 viewProjection{1.0f};
    glm::vec3 eye{0.0f};
    glm::vec3 right{1.0f, 0.0f, 0.0f};
    glm::vec3 up{0.0f, 1.0f, 0.0f};
    glm::vec3 forward{0.0f, 0.0f, 1.0f};
    float farClip = 200.0f;
    float nearClip = 0.3f;
    float viewportHeight = 1.0f;
  };
  // One mesh instance waiting for its batch.
  struct Batched {
    const GpuMesh* gpu;
    const engine::Mesh* mesh;
    bool mirrored;
    float distance;
    size_t instance;  // in instances_
  };
  // The opaque instances of one draw: [begin, end) in opaque_.
  struct Run {
    size_t begin;
    size_t end;
  };

  void CreateGlObjects();
  engine::Camera* FindCamera() const;
  static constexpr float kLandscapeWidthDegrees = 72.0f;
  static glm::mat4 DrawnProjection(const engine::Camera& camera, float aspect);
  // The steps of Draw, in order: the frame's matrices, what the view volume holds, the batches
  // sorted, their instances uploaded, then the passes.
  Frame SetUpFrame(const engine::Camera* camera, int width, int height) const;
  void CollectVisible(const Frame& f);
  void SortBatches();
  void UploadInstances();
  void DrawPasses(const Frame& f);
  void DrawSky(const Frame& f);
  void BeginMeshes(const Frame& f);
  void AddInstance(std::vector<Batched>& list, const engine::MeshPtr& mesh, const glm::mat4& world,
                   const glm::vec4& tint, float distance);
  void AddParticles(const engine::ParticleRenderer& p, const glm::mat4& world, const glm::vec3& eye);
  void DrawBatches(const std::vector<Batched>& list, size_t firstInstance);
  // One instanced draw of `count` instances of head's mesh from instance firstInstance on.
  void DrawRun(const Batched& head, size_t count, size_t firstInstance);
  void DrawLabel(const engine::TextMesh& t, const glm::mat4& world, const Frame& f);

  engine::Scene& scene_;
  TextRenderer& text_;
  RenderStyle style_;
  GlProgram meshProgram_;
  GlProgram skyProgram_;
  GlProgram labelProgram_;
  GLuint emptyVao_ = 0;
  GLuint instanceBuffer_ = 0;
  GLsizeiptr instanceCapacity_ = 0;
  MeshCache meshes_;
  RenderIndex index_;
  engine::MeshPtr cube_;
  std::vector<VisibleItem> visible_;
  std::vector<Batched> opaque_, translucent_;
  std::vector<Run> opaqueRuns_;
  std::vector<const VisibleItem*> labels_;
  std::vector<MeshInstance> instances_, upload_;
  size_t drawCalls_ = 0;
  size_t instancesDrawn_ = 0;
  size_t labelsDrawn_ = 0;
  float tallestLabel_ = 0.0f;
  int64_t frames_ = 0;
};

}  // namespace bm::render
