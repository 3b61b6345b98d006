#pragma once
// Draws the 3D scene through the main camera: sky gradient, flat-shaded meshes (vertex colour x
// tint) under one directional light with distance fog, particle bursts and floating 3D texts.
// Only what the Z-bucket index finds inside the view volume is drawn.
#include <memory>
#include <vector>

#include "platform/render/gl_program.hpp"
#include "platform/render/mesh_cache.hpp"
#include "platform/render/render_index.hpp"
#include "platform/render/render_style.hpp"
#include "platform/render/text_renderer.hpp"
#include "platform/engine/renderers.hpp"
#include "platform/engine/scene.hpp"

namespace bm::render {

class SceneRenderer {
 public:
  SceneRenderer(engine::Scene& scene, TextRenderer& text);
  ~SceneRenderer();
  SceneRenderer(const SceneRenderer&) = delete;
  SceneRenderer& operator=(const SceneRenderer&) = delete;

  RenderStyle& style() { return style_; }
  // Draws into the bound framebuffer of width x height pixels (depth buffer cleared here).
  void Draw(int width, int height);

  const RenderIndex& index() const { return index_; }
  size_t lastDrawCalls() const { return drawCalls_; }

 private:
  struct Frame {
    glm::mat4 view{1.0f};
    glm::mat4 projection{1.0f};
    glm::mat4 viewProjection{1.0f};
    glm::vec3 eye{0.0f};
    glm::vec3 right{1.0f, 0.0f, 0.0f};
    glm::vec3 up{0.0f, 1.0f, 0.0f};
    float farClip = 200.0f;
  };

  engine::Camera* FindCamera() const;
  void DrawSky(const Frame& f);
  void BeginMeshes(const Frame& f);
  void DrawMesh(const engine::MeshPtr& mesh, const glm::mat4& world, const glm::vec4& tint);
  void DrawParticles(const engine::ParticleRenderer& p, const glm::mat4& world);
  void DrawLabel(const engine::TextMesh& t, const glm::mat4& world, const Frame& f);

  engine::Scene& scene_;
  TextRenderer& text_;
  RenderStyle style_;
  GlProgram meshProgram_;
  GlProgram skyProgram_;
  GlProgram labelProgram_;
  GLuint emptyVao_ = 0;
  MeshCache meshes_;
  RenderIndex index_;
  engine::MeshPtr cube_;
  std::vector<VisibleItem> visible_;
  std::vector<const VisibleItem*> opaque_, translucent_, effects_;
  size_t drawCalls_ = 0;
  int64_t frames_ = 0;
};

}  // namespace bm::render
