#pragma once
// The desktop window: SDL2 with an OpenGL 3.3 core context (through libepoxy), high-DPI aware,
// resizable, vsync when the driver offers it. Frames are drawn into an offscreen target
// (multisampled as asked, when available) and then shown, so a screenshot reads exactly the drawn frame
// whether or not the window is covered.
#include <SDL.h>
#include <epoxy/gl.h>

#include <glm/glm.hpp>
#include <memory>
#include <string>

#include "platform/desktop/window_placement.hpp"
#include "platform/render/gl_program.hpp"
#include "platform/render/pixel_image.hpp"

namespace bm::desktop {

struct WindowOptions {
  std::string title = "Brindlemoor";
  int width = 540;  // portrait, like a phone held upright
  int height = 960;
  bool hidden = false;
  bool vsync = true;
  int msaa = 4;  // samples a pixel: 0 (off), 2 or 4; fewer when the driver offers fewer
  // Where it stood when it last closed; without one it opens at width x height, centred.
  std::optional<WindowPlacement> placement = std::nullopt;
};

class GameWindow {
 public:
  // Throws std::runtime_error when no display or no OpenGL 3.3 core context can be had.
  explicit GameWindow(const WindowOptions& options);
  ~GameWindow();
  GameWindow(const GameWindow&) = delete;
  GameWindow& operator=(const GameWindow&) = delete;

  SDL_Window* sdl() const { return window_; }
  // In the coordinates of the window's events.
  glm::ivec2 windowSize() const;
  // In framebuffer pixels (larger on a high-DPI screen).
  glm::ivec2 drawableSize() const;
  bool vsync() const { return vsync_; }
  int samples() const { return samples_; }

  // Binds the offscreen target, sized to the drawable, and clears its depth; its colour too
  // unless the caller covers every pixel itself (the scene's sky fills what no mesh does).
  void BeginFrame(bool clearColour = true);
  // Resolves the multisampled samples into the single-sampled frame and binds that one, so what
  // is drawn after (the flat interface, which antialiases its own edges) costs a quarter of the
  // samples. Without multisampling it changes nothing.
  void Resolve();
  // Shows the drawn frame (resolving it first if that has not been done) and swaps.
  void Present();
  // The last frame drawn, top row first.
  render::PixelImage ReadFrame();

  void ToggleFullscreen();
  // Its own size and place (the ones it goes back to from full screen) and the full-screen state.
  WindowPlacement placement() const;
  bool fullscreen() const { return fullscreen_; }

 private:
  void ResizeTargets(glm::ivec2 size, bool multisampled);
  void FreeTargets();
  // Binds the target and the state for a pass that covers it with one triangle.
  void BeginFullScreenPass(GLuint framebuffer, glm::ivec2 size);
  // Averages the samples of the multisampled target into the resolved frame.
  void ResolveSamples();
  // Draws the resolved frame into the window's back buffer, scaled when the sizes differ.
  void CopyToWindow(glm::ivec2 window);

  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  bool vsync_ = false;
  bool fullscreen_ = false;
  WindowRect windowed_;  // the window's own rectangle while it is full screen
  int samples_ = 0;
  glm::ivec2 targetSize_{0};
  bool resolved_ = false;                         // this frame's samples are in fbo_
  int64_t presented_ = 0;                         // frames shown
  GLuint msFbo_ = 0, msColor_ = 0, msDepth_ = 0;  // multisampled draw target (when samples_ > 0)
  GLuint fbo_ = 0, color_ = 0, depth_ = 0;        // resolved frame
  // The resolve and the copy are drawn with shaders of the game's own, not glBlitFramebuffer:
  // a software driver compiles the shaders behind a blit anew in every process, while the
  // game's are kept in its shader cache from one start to the next.
  GLuint passVao_ = 0;
  std::unique_ptr<render::GlProgram> resolve_, copy_;
};

}  // namespace bm::desktop
