#pragma once
// The one OpenGL include of the renderer. The shared code keeps to the OpenGL ES 3.0 / WebGL 2
// subset of OpenGL 3.3 core, so the same calls serve the desktop (libepoxy) and the browser.
#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif

namespace bm::render {

// Put in front of every shader source (which carries no #version line of its own).
#ifdef __EMSCRIPTEN__
inline constexpr const char* kShaderPrelude =
    "#version 300 es\nprecision highp float;\nprecision highp int;\nprecision mediump sampler2D;\n";
#else
inline constexpr const char* kShaderPrelude = "#version 330 core\n";
#endif

}  // namespace bm::render
