#pragma once
// The GL state the renderers change, kept on this side so a call that would change nothing is not
// made, and the frame's figures (draw calls, triangles, state changes, uploads) are counted where
// the work is sent. One GL context per process: the cache is process-wide.
#include <cstdint>

#include "platform/render/gl.hpp"

namespace bm::render {

struct GlCounters {
  int64_t drawCalls = 0;
  int64_t triangles = 0;
  int64_t stateChanges = 0;
  int64_t uniformUploads = 0;
  int64_t textureUploads = 0;
};

namespace gl {

GlCounters& Counters();
// Forgets what is bound and enabled: the next change of each is made (a new context, or code
// outside the cache changed the state).
void Invalidate();

void UseProgram(GLuint program);
void BindVertexArray(GLuint vao);
void BindTexture(GLuint texture);         // on unit 0
void Enable(GLenum capability, bool on);  // GL_BLEND, GL_DEPTH_TEST or GL_CULL_FACE
void DepthMask(bool write);
void FrontFace(GLenum mode);
void BlendAlpha();  // straight alpha over, keeping the destination's alpha sensible

// Deletes, forgetting the binding when it was the bound one (GL unbinds it; a new object may
// reuse the name).
void DeleteTexture(GLuint texture);
void DeleteVertexArray(GLuint vao);
void DeleteProgram(GLuint program);

// Draw calls, counted.
void DrawElementsInstanced(GLsizei indexCount, GLsizei instances);
void DrawArrays(GLenum mode, GLsizei vertices, GLsizei instances = 1);

}  // namespace gl
}  // namespace bm::render
