/*
 * Opens the window with its OpenGL context and carries each frame from an offscreen target to the
 * screen. A frame runs in a fixed order: BeginFrame binds and clears the target, the 3D view is
 * drawn, Resolve averages the samples into the single-sampled frame, the interface goes over that,
 * and Present copies the result to the back buffer and swaps. The targets are rebuilt inside
 * BeginFrame when the drawable size or the use of multisampling changes. ReadFrame reads the
 * single-sampled frame, so it gives a finished picture only after Resolve or Present.
 */
#include "platform/desktop/game_window.hpp"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "platform/engine/log.hpp"
#include "platform/render/gl_state.hpp"

namespace bm::desktop {
namespace {

// One triangle over the whole target. Both passes read only the pixel's place, so the driver sets
// up their triangles with one routine.
constexpr const char* kPassVertex = R"(
void main() {
  vec2 corner = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
  gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
)";

// The mean of the samples, in order, as a blit's resolve takes it.
constexpr const char* kResolveFragment = R"(
uniform sampler2DMS uFrame;
uniform int uSamples;
out vec4 fragColor;
void main() {
  ivec2 texel = ivec2(gl_FragCoord.xy);
  vec4 sum = vec4(0.0);
  for (int i = 0; i < uSamples; ++i) sum += texelFetch(uFrame, texel, i);
  fragColor = sum / float(uSamples);
}
)";

// Texel for pixel when the sizes match; filtered, as a linear blit, when they do not.
constexpr const char* kCopyFragment = R"(
uniform sampler2D uFrame;
uniform vec2 uScale;  // frame texture coordinates per window pixel; 0 when the sizes match
out vec4 fragColor;
void main() {
  fragColor = uScale.x == 0.0 ? texelFetch(uFrame, ivec2(gl_FragCoord.xy), 0) : texture(uFrame, gl_FragCoord.xy * uScale);
}
)";

}  // namespace

// A constructor that throws never reaches the destructor, so each failure below undoes by hand
// what was set up before it.
GameWindow::GameWindow(const WindowOptions& options) {
  // Touch presses arrive as finger events; mouse copies of them are ignored by the input path.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    throw std::runtime_error(std::string("no display: ") + SDL_GetError());
  }
  // SDL reads these attributes when it creates the window and the context, so they have to be set
  // before both.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);  // drawing happens offscreen
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  flags |= options.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
  WindowRect rect{static_cast<int>(SDL_WINDOWPOS_CENTERED), static_cast<int>(SDL_WINDOWPOS_CENTERED),
                  std::max(options.width, 1), std::max(options.height, 1)};
  if (options.placement) {
    // Screens whose bounds cannot be read or are empty are left out, so PlaceWindow fits the
    // stored rectangle against usable ones only.
    std::vector<WindowRect> screens;
    for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
      SDL_Rect r;
      if (SDL_GetDisplayUsableBounds(i, &r) == 0 && r.w > 0 && r.h > 0) screens.push_back({r.x, r.y, r.w, r.h});
    }
    rect = PlaceWindow(options.placement->rect, screens);
    if (options.placement->fullscreen) {
      flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
      fullscreen_ = true;
    }
  }
  // Kept even when opening in full screen: placement() reports this rectangle until the window
  // leaves that state.
  windowed_ = rect;
  window_ = SDL_CreateWindow(options.title.c_str(), rect.x, rect.y, rect.w, rect.h, flags);
  if (!window_) {
    // The message is copied first, because the SDL calls that clean up may replace it.
    const std::string why = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    throw std::runtime_error("cannot open the window: " + why);
  }
  context_ = SDL_GL_CreateContext(window_);
  // SDL makes a new context current on creation, which the version query needs. It counts 3.3 as
  // 33.
  if (!context_ || epoxy_gl_version() < 33) {
    const std::string why = context_ ? "OpenGL 3.3 is not available" : SDL_GetError();
    if (context_) SDL_GL_DeleteContext(context_);
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    throw std::runtime_error("no OpenGL 3.3 core context: " + why);
  }
  SDL_GL_MakeCurrent(window_, context_);
  // True only when vsync was asked for and the driver took the interval; otherwise the interval is
  // set to 0 and swaps do not wait.
  vsync_ = options.vsync && SDL_GL_SetSwapInterval(1) == 0;
  if (!vsync_) SDL_GL_SetSwapInterval(0);
  GLint maxSamples = 0;
  glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
  // Rounds down to a supported count: 8 gives 4, 3 gives 2, 1 gives 0. The driver's maximum then
  // caps it, and a cap of 1 counts as off.
  const int asked = options.msaa >= 4 ? 4 : options.msaa >= 2 ? 2 : 0;
  samples_ = std::min(asked, static_cast<int>(maxSamples));
  if (samples_ < 2) samples_ = 0;
  log::Info("window: {}x{}, {} ({}), vsync {}, {}x multisampling", rect.w, rect.h,
            reinterpret_cast<const char*>(glGetString(GL_RENDERER)),
            reinterpret_cast<const char*>(glGetString(GL_VERSION)), vsync_ ? "on" : "off", samples_);
}

GameWindow::~GameWindow() {
  // OpenGL objects go while the context still exists. The two programs are reset here because, as
  // members, they would otherwise be destroyed after this body, when the context is gone.
  FreeTargets();
  resolve_.reset();
  copy_.reset();
  render::gl::DeleteVertexArray(passVao_);
  if (context_) SDL_GL_DeleteContext(context_);
  if (window_) SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

glm::ivec2 GameWindow::windowSize() const {
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  return {std::max(w, 1), std::max(h, 1)};
}

glm::ivec2 GameWindow::drawableSize() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  // At least one pixel each way, so the targets can be allocated and CopyToWindow can divide by
  // the size.
  return {std::max(w, 1), std::max(h, 1)};
}

void GameWindow::FreeTargets() {
  const GLuint fbos[] = {msFbo_, fbo_};
  const GLuint buffers[] = {msDepth_, depth_};
  for (GLuint f : fbos) {
    if (f) glDeleteFramebuffers(1, &f);
  }
  for (GLuint b : buffers) {
    if (b) glDeleteRenderbuffers(1, &b);
  }
  if (msColor_) glDeleteTextures(1, &msColor_);
  render::gl::DeleteTexture(color_);
  // Zeroed names make a second call harmless, and a target size of 0 matches no drawable size, so
  // the next BeginFrame builds the targets again.
  msFbo_ = msColor_ = msDepth_ = fbo_ = color_ = depth_ = 0;
  targetSize_ = glm::ivec2(0);
}

void GameWindow::ResizeTargets(glm::ivec2 size, bool multisampled) {
  FreeTargets();
  auto makeTarget = [size](GLuint& fbo, GLuint& color, GLuint* depth, int samples) {
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    // Colour in textures: the resolve and the copy to the window sample them.
    glGenTextures(1, &color);
    if (samples > 0) {
      glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, color);
      // Fixed sample locations are required for completeness when a multisampled texture is
      // attached beside a renderbuffer, as the depth is here.
      glTexImage2DMultisample(GL_TEXTURE_2D_MULTISAMPLE, samples, GL_RGBA8, size.x, size.y, GL_TRUE);
      glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, 0);
      glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D_MULTISAMPLE, color, 0);
    } else {
      render::gl::BindTexture(color);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size.x, size.y, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
      // The texture has one level only; the default minifying filter expects mipmaps and would
      // leave it incomplete for sampling.
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
      glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
    }
    if (depth) {
      glGenRenderbuffers(1, depth);
      glBindRenderbuffer(GL_RENDERBUFFER, *depth);
      // A count of 0 gives plain single-sampled storage, so one call serves both targets. The
      // count must equal the colour's for the framebuffer to be complete.
      glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, size.x, size.y);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, *depth);
    }
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  };
  if (multisampled && samples_ > 0 && !makeTarget(msFbo_, msColor_, &msDepth_, samples_)) {
    log::Warn("window: multisampling unavailable, drawing without it");
    glDeleteFramebuffers(1, &msFbo_);
    glDeleteTextures(1, &msColor_);
    glDeleteRenderbuffers(1, &msDepth_);
    msFbo_ = msColor_ = msDepth_ = 0;
    // Turns multisampling off for good. If the count stayed, BeginFrame would find the wish and
    // the targets at odds and rebuild them every frame.
    samples_ = 0;
  }
  // The 3D view is drawn into the resolved frame only when there is no multisampled one: then it
  // needs depth (the interface, drawn over it after the resolve, uses none).
  if (!makeTarget(fbo_, color_, msFbo_ ? nullptr : &depth_, 0)) {
    throw std::runtime_error("the offscreen frame cannot be made");
  }
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  // Set last: if the build above throws, the size stays 0, so ReadFrame returns an empty picture
  // and the next BeginFrame tries again.
  targetSize_ = size;
}

void GameWindow::BeginFrame(bool clearColour) {
  const glm::ivec2 size = drawableSize();
  // The first frame is drawn without multisampling: the 4x targets Mesa zeroes and the
  // multisampled paths a software driver compiles would cost it more than its edges are worth.
  // The next frame switches.
  const bool multisampled = presented_ > 0 && samples_ > 0;
  if (size != targetSize_ || multisampled != (msFbo_ != 0)) ResizeTargets(size, multisampled);
  glBindFramebuffer(GL_FRAMEBUFFER, msFbo_ ? msFbo_ : fbo_);
  glViewport(0, 0, size.x, size.y);
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  // glClear obeys the depth mask, so with depth writes left off by an earlier draw the old depth
  // would survive.
  render::gl::DepthMask(true);
  glClear(clearColour ? GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT : GL_DEPTH_BUFFER_BIT);
  resolved_ = false;
}

void GameWindow::Resolve() {
  // Present calls this again after the interface is drawn. A second resolve would overwrite the
  // interface with the bare 3D view.
  if (resolved_) return;
  resolved_ = true;
  if (msFbo_) ResolveSamples();
}

// Drawn as it is: no blending, depth or culling.
void GameWindow::BeginFullScreenPass(GLuint framebuffer, glm::ivec2 size) {
  // A core profile draws nothing without a bound vertex array, even though the pass reads no
  // attributes.
  if (!passVao_) glGenVertexArrays(1, &passVao_);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glViewport(0, 0, size.x, size.y);
  render::gl::Enable(GL_BLEND, false);
  render::gl::Enable(GL_DEPTH_TEST, false);
  render::gl::Enable(GL_CULL_FACE, false);
  render::gl::BindVertexArray(passVao_);
}

void GameWindow::ResolveSamples() {
  // Compiled at first use, so a run without multisampling never builds it.
  if (!resolve_) resolve_ = std::make_unique<render::GlProgram>(kPassVertex, kResolveFragment);
  BeginFullScreenPass(fbo_, targetSize_);
  resolve_->Use();
  resolve_->Set("uFrame", 0);
  resolve_->Set("uSamples", samples_);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, msColor_);
  // Vertices 0, 1 and 2 land at (-1,-1), (3,-1) and (-1,3). That triangle holds the whole -1 to 1
  // square, and the rest is clipped.
  render::gl::DrawArrays(GL_TRIANGLES, 3);
  glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, 0);
}

void GameWindow::CopyToWindow(glm::ivec2 window) {
  if (!copy_) copy_ = std::make_unique<render::GlProgram>(kPassVertex, kCopyFragment);
  BeginFullScreenPass(0, window);
  copy_->Use();
  copy_->Set("uFrame", 0);
  // The sizes differ when the window is resized between BeginFrame and Present. For a window 200
  // pixels wide the scale is 0.005, so pixel centres 0.5 and 199.5 read the frame at 0.0025 and
  // 0.9975.
  copy_->Set("uScale", window == targetSize_ ? glm::vec2(0.0f) : 1.0f / glm::vec2(window));
  render::gl::BindTexture(color_);
  render::gl::DrawArrays(GL_TRIANGLES, 3);
}

void GameWindow::Present() {
  Resolve();
  CopyToWindow(drawableSize());
  SDL_GL_SwapWindow(window_);
  // Counting the first shown frame is what lets the next BeginFrame switch to multisampling.
  ++presented_;
}

render::PixelImage GameWindow::ReadFrame() {
  render::PixelImage image;
  // Before the first BeginFrame there is nothing to read, and the picture comes back empty.
  if (!fbo_ || targetSize_.x <= 0 || targetSize_.y <= 0) return image;
  image.width = targetSize_.x;
  image.height = targetSize_.y;
  image.rgba.resize(static_cast<size_t>(image.width) * image.height * 4);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, image.width, image.height, GL_RGBA, GL_UNSIGNED_BYTE, image.rgba.data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  // OpenGL reads bottom row first; pictures are top row first. The frame is opaque.
  const size_t stride = static_cast<size_t>(image.width) * 4;
  std::vector<uint8_t> row(stride);
  // Swaps rows from the outside in. With a height of 5, rows 0 and 4 then 1 and 3 change places,
  // and row 2 stays.
  for (int y = 0; y < image.height / 2; ++y) {
    uint8_t* a = image.rgba.data() + stride * static_cast<size_t>(y);
    uint8_t* b = image.rgba.data() + stride * static_cast<size_t>(image.height - 1 - y);
    std::memcpy(row.data(), a, stride);
    std::memcpy(a, b, stride);
    std::memcpy(b, row.data(), stride);
  }
  for (size_t i = 3; i < image.rgba.size(); i += 4) image.rgba[i] = 255;
  return image;
}

void GameWindow::ToggleFullscreen() {
  // Taken before the flag flips, since placement() returns the stored rectangle once the flag is
  // set.
  if (!fullscreen_) windowed_ = placement().rect;
  fullscreen_ = !fullscreen_;
  if (SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
    log::Warn("window: full screen not available: {}", SDL_GetError());
    // Flips the flag back so that it keeps matching the real window after a refusal.
    fullscreen_ = !fullscreen_;
  }
}

}  // namespace bm::desktop

namespace bm::desktop {

WindowPlacement GameWindow::placement() const {
  WindowPlacement p;
  p.fullscreen = fullscreen_;
  // In full screen SDL would report the screen-filling size, so the remembered rectangle is given
  // instead.
  if (fullscreen_) {
    p.rect = windowed_;
    return p;
  }
  SDL_GetWindowPosition(window_, &p.rect.x, &p.rect.y);
  SDL_GetWindowSize(window_, &p.rect.w, &p.rect.h);
  return p;
}

}  // namespace bm::desktop
