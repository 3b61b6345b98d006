/*
 * Holds an offscreen colour and depth picture that is drawn into between Begin and End, then
 * copied onto another framebuffer. Begin compares the wanted size and multisampling with what the
 * held objects were made for and calls Make on a difference; End copies through a second,
 * single-sample framebuffer when Make created one. A failed Make sets failed_, and from then on
 * Begin returns false without another try.
 */
#include "platform/render/scene_target.hpp"

#include <algorithm>

#include "platform/engine/log.hpp"

namespace bm::render {

SceneTarget::~SceneTarget() { Free(); }

// Names that the current context does not know as objects are only dropped. The zeroed names and
// size make the next Begin build everything again.
void SceneTarget::Free() {
  if (framebuffer_ && glIsFramebuffer(framebuffer_)) glDeleteFramebuffers(1, &framebuffer_);
  if (colour_ && glIsRenderbuffer(colour_)) glDeleteRenderbuffers(1, &colour_);
  if (depth_ && glIsRenderbuffer(depth_)) glDeleteRenderbuffers(1, &depth_);
  if (resolveFramebuffer_ && glIsFramebuffer(resolveFramebuffer_)) glDeleteFramebuffers(1, &resolveFramebuffer_);
  if (resolveColour_ && glIsRenderbuffer(resolveColour_)) glDeleteRenderbuffers(1, &resolveColour_);
  framebuffer_ = colour_ = depth_ = resolveFramebuffer_ = resolveColour_ = 0;
  size_ = {0, 0};
}

void SceneTarget::Make(glm::ivec2 size, bool multisample) {
  Free();
  GLint maxSamples = 0;
  glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
  // With a maximum of 2, asking for multisampling gives 2 samples. A count of 0 makes the
  // multisample storage calls below allocate ordinary single-sample storage, so one path serves
  // both.
  const GLsizei samples = multisample ? std::min<GLint>(4, maxSamples) : 0;
  glGenFramebuffers(1, &framebuffer_);
  glGenRenderbuffers(1, &colour_);
  glGenRenderbuffers(1, &depth_);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  glBindRenderbuffer(GL_RENDERBUFFER, colour_);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, size.x, size.y);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour_);
  glBindRenderbuffer(GL_RENDERBUFFER, depth_);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, size.x, size.y);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
  bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  if (complete && samples > 0) {
    glGenFramebuffers(1, &resolveFramebuffer_);
    glGenRenderbuffers(1, &resolveColour_);
    glBindFramebuffer(GL_FRAMEBUFFER, resolveFramebuffer_);
    glBindRenderbuffer(GL_RENDERBUFFER, resolveColour_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, size.x, size.y);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, resolveColour_);
    complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  }
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  if (!complete) {
    log::Warn("render: no offscreen picture of {}x{} for the scene; it is drawn at the full size", size.x, size.y);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    Free();
    failed_ = true;
    return;
  }
  size_ = size;
  multisample_ = multisample;
}

bool SceneTarget::Begin(glm::ivec2 size, bool multisample) {
  // An empty size is refused without setting failed_, so drawing offscreen resumes once the size
  // is positive again.
  if (failed_ || size.x <= 0 || size.y <= 0) return false;
  // After a lost context the names are still held but no longer objects.
  if (size != size_ || multisample != multisample_ || !framebuffer_ || !glIsFramebuffer(framebuffer_)) {
    Make(size, multisample);
    if (failed_) return false;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  return true;
}

void SceneTarget::End(GLuint into, glm::ivec2 target) {
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
  if (resolveFramebuffer_) {
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFramebuffer_);
    // A multisampled blit cannot scale, so source and destination rectangles are equal here; the
    // stretching is left to the last blit, which reads the resolved copy.
    glBlitFramebuffer(0, 0, size_.x, size_.y, 0, 0, size_.x, size_.y, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, resolveFramebuffer_);
  }
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, into);
  // A multisampled picture is resolved at its own size; a smaller one is stretched smoothly.
  const GLenum filter = size_ == target ? GL_NEAREST : GL_LINEAR;
  // Only colour is copied: whatever is drawn after this meets the depth buffer of `into`, not the
  // scene's.
  glBlitFramebuffer(0, 0, size_.x, size_.y, 0, 0, target.x, target.y, GL_COLOR_BUFFER_BIT, filter);
  glBindFramebuffer(GL_FRAMEBUFFER, into);
}

}  // namespace bm::render
