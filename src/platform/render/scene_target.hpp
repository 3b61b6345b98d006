#pragma once
// An offscreen picture for the 3D scene, at a size of its own (the dynamic resolution's), with a
// depth buffer and, when asked, multisampling; then copied onto the window's framebuffer, stretched
// smoothly when smaller. Made again when the size or the multisampling changes, or when its GL
// objects are gone (a lost and restored context). Needs a current OpenGL context.
#include <glm/vec2.hpp>

#include "platform/render/gl.hpp"

namespace bm::render {

class SceneTarget {
 public:
  SceneTarget() = default;
  ~SceneTarget();
  SceneTarget(const SceneTarget&) = delete;
  SceneTarget& operator=(const SceneTarget&) = delete;

  // Binds the picture for drawing, made for this size first when needed. False when this GL
  // cannot make it: the caller then draws straight into its framebuffer.
  bool Begin(glm::ivec2 size, bool multisample);
  // Copies the picture onto the framebuffer `into` of size `target`, and binds that.
  void End(GLuint into, glm::ivec2 target);

 private:
  void Make(glm::ivec2 size, bool multisample);
  void Free();

  GLuint framebuffer_ = 0;
  GLuint colour_ = 0;
  GLuint depth_ = 0;
  // A multisampled picture is resolved here first: a multisampled copy must land on the same
  // format, and the page's framebuffer has no alpha.
  GLuint resolveFramebuffer_ = 0;
  GLuint resolveColour_ = 0;
  glm::ivec2 size_{0, 0};
  bool multisample_ = false;
  bool failed_ = false;
};

}  // namespace bm::render
