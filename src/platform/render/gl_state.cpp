/*
 * Remembers the GL state last set, so repeated requests cost no driver call, and counts the calls
 * that do go out. The setters compare with gState, call GL, then record the new value. This holds
 * only while changes go through these functions; after direct GL calls that alter the same state,
 * Invalidate must run before the cache is relied on.
 */
#include "platform/render/gl_state.hpp"

namespace bm::render::gl {
namespace {

GlCounters gCounters;

struct State {
  bool known = false;
  GLuint program = 0;
  GLuint vao = 0;
  GLuint texture = 0;
  int blend = -1, depthTest = -1, cull = -1, depthWrite = -1;  // -1: not known
  GLenum frontFace = 0;
  bool blendFunc = false;
};
State gState;

// Anything other than blending or depth testing shares the cull slot, so a further capability
// needs its own slot first.
int& Slot(GLenum capability) {
  if (capability == GL_BLEND) return gState.blend;
  if (capability == GL_DEPTH_TEST) return gState.depthTest;
  return gState.cull;
}

}  // namespace

GlCounters& Counters() { return gCounters; }

void Invalidate() { gState = State{}; }

void UseProgram(GLuint program) {
  // Zero doubles as "not known" after Invalidate or a deletion, so a request for 0 is never
  // skipped.
  if (gState.program == program && program != 0) return;
  glUseProgram(program);
  gState.program = program;
  ++gCounters.stateChanges;
}

void BindVertexArray(GLuint vao) {
  if (gState.vao == vao && vao != 0) return;
  glBindVertexArray(vao);
  gState.vao = vao;
  ++gCounters.stateChanges;
}

void BindTexture(GLuint texture) {
  if (gState.texture == texture && texture != 0) return;
  // The cache holds a single texture, that of unit 0, so the unit is selected before binding.
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, texture);
  gState.texture = texture;
  ++gCounters.stateChanges;
}

void Enable(GLenum capability, bool on) {
  int& slot = Slot(capability);
  if (slot == (on ? 1 : 0)) return;
  if (on) {
    glEnable(capability);
  } else {
    glDisable(capability);
  }
  slot = on ? 1 : 0;
  ++gCounters.stateChanges;
}

void DepthMask(bool write) {
  if (gState.depthWrite == (write ? 1 : 0)) return;
  glDepthMask(write ? GL_TRUE : GL_FALSE);
  gState.depthWrite = write ? 1 : 0;
  ++gCounters.stateChanges;
}

void FrontFace(GLenum mode) {
  if (gState.frontFace == mode) return;
  glFrontFace(mode);
  gState.frontFace = mode;
  ++gCounters.stateChanges;
}

void BlendAlpha() {
  if (gState.blendFunc) return;
  // Alpha has its own factors: half-transparent paint over an opaque pixel gives 0.5 + 1 * 0.5 =
  // 1, where GL_SRC_ALPHA for alpha too would give 0.75.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  gState.blendFunc = true;
  ++gCounters.stateChanges;
}

void DeleteTexture(GLuint texture) {
  if (!texture) return;
  if (gState.texture == texture) gState.texture = 0;
  glDeleteTextures(1, &texture);
}

void DeleteVertexArray(GLuint vao) {
  if (!vao) return;
  if (gState.vao == vao) gState.vao = 0;
  glDeleteVertexArrays(1, &vao);
}

void DeleteProgram(GLuint program) {
  if (!program) return;
  if (gState.program == program) gState.program = 0;
  glDeleteProgram(program);
}

void DrawElementsInstanced(GLsizei indexCount, GLsizei instances) {
  if (indexCount <= 0 || instances <= 0) return;
  glDrawElementsInstanced(GL_TRIANGLES, indexCount, GL_UNSIGNED_INT, nullptr, instances);
  ++gCounters.drawCalls;
  // Integer division comes first: 36 indices and 10 instances count as 12 * 10 = 120 triangles.
  gCounters.triangles += static_cast<int64_t>(indexCount / 3) * instances;
}

void DrawArrays(GLenum mode, GLsizei vertices, GLsizei instances) {
  if (vertices <= 0 || instances <= 0) return;
  if (instances == 1) {
    glDrawArrays(mode, 0, vertices);
  } else {
    glDrawArraysInstanced(mode, 0, vertices, instances);
  }
  ++gCounters.drawCalls;
  // A strip of 4 vertices makes 2 triangles; other modes are counted as separate triangles, 3
  // vertices each.
  const int64_t perInstance = mode == GL_TRIANGLE_STRIP ? vertices - 2 : vertices / 3;
  gCounters.triangles += perInstance * instances;
}

}  // namespace bm::render::gl
