#include "platform/web/web_front_end.hpp"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <stdexcept>

#include "platform/audio/audio_device.hpp"
#include "platform/engine/game_object.hpp"
#include "platform/engine/log.hpp"
#include "platform/engine/renderers.hpp"
#include "platform/overlay/front_end_core.hpp"
#include "platform/render/dynamic_resolution.hpp"
#include "platform/render/gl.hpp"
#include "platform/render/scene_renderer.hpp"
#include "platform/render/scene_target.hpp"
#include "platform/render/text_renderer.hpp"
#include "platform/render/ui_renderer.hpp"
#include "platform/web/web_audio_device.hpp"
#include "platform/web/web_input.hpp"

namespace bm::web {
namespace {

// The interface is drawn at the device's pixel ratio up to this; the 3D scene at what the dynamic
// resolution can afford of it.
constexpr double kMaxPixelRatio = 3.0;

// The canvas's box on the page, in CSS pixels: left, top, width, height.
// The JavaScript below is not C++: the formatter leaves it as written.
// clang-format off
EM_JS(void, bm_canvas_box, (const char* selector, double* box), {
  const canvas = document.querySelector(UTF8ToString(selector));
  const r = canvas ? canvas.getBoundingClientRect() : {left: 0, top: 0, width: 1, height: 1};
  HEAPF64[box >> 3] = r.left;
  HEAPF64[(box >> 3) + 1] = r.top;
  HEAPF64[(box >> 3) + 2] = r.width;
  HEAPF64[(box >> 3) + 3] = r.height;
});

// The safe-area insets inside the canvas (top, right, bottom, left, CSS pixels) and whether the
// page is on a handheld (a coarse pointer). The page may set the insets through --safe-area-*
// custom properties; otherwise the browser's env(safe-area-inset-*) holds.
EM_JS(int, bm_safe_insets, (const char* selector, double* out), {
  let probe = document.getElementById('bm-safe-probe');
  if (!probe) {
    probe = document.createElement('div');
    probe.id = 'bm-safe-probe';
    probe.style.cssText = 'position:fixed;left:0;top:0;width:0;height:0;visibility:hidden;pointer-events:none;' +
      'padding:var(--safe-area-top,env(safe-area-inset-top,0px)) var(--safe-area-right,env(safe-area-inset-right,0px)) ' +
      'var(--safe-area-bottom,env(safe-area-inset-bottom,0px)) var(--safe-area-left,env(safe-area-inset-left,0px))';
    document.body.appendChild(probe);
  }
  const s = getComputedStyle(probe);
  const canvas = document.querySelector(UTF8ToString(selector));
  const r = canvas ? canvas.getBoundingClientRect() : {left: 0, top: 0, right: innerWidth, bottom: innerHeight};
  const px = (v) => parseFloat(v) || 0;
  HEAPF64[out >> 3] = Math.max(0, px(s.paddingTop) - r.top);
  HEAPF64[(out >> 3) + 1] = Math.max(0, px(s.paddingRight) - (innerWidth - r.right));
  HEAPF64[(out >> 3) + 2] = Math.max(0, px(s.paddingBottom) - (innerHeight - r.bottom));
  HEAPF64[(out >> 3) + 3] = Math.max(0, px(s.paddingLeft) - r.left);
  return window.matchMedia && matchMedia('(pointer: coarse)').matches ? 1 : 0;
});

// The page's notice about the graphics: 0 lost (restoring), 1 back, 2 not restored (why).
EM_JS(void, bm_graphics_notice, (int state, const char* why), {
  if (Module.bmGraphics) Module.bmGraphics(["lost", "restored", "failed"][state], UTF8ToString(why));
});

// A restored context has none of the extensions enabled before: the GL layer asks for them again.
EM_JS(void, bm_gl_extensions_again, (), {
  const context = GL.currentContext;
  if (!context || typeof GL.initExtensions !== "function") return;
  context.initExtensionsDone = false;
  GL.initExtensions(context);
});
// clang-format on

EMSCRIPTEN_WEBGL_CONTEXT_HANDLE CreateContext(const char* selector) {
  EmscriptenWebGLContextAttributes attrs;
  emscripten_webgl_init_context_attributes(&attrs);
  attrs.majorVersion = 2;
  attrs.minorVersion = 0;
  attrs.alpha = EM_FALSE;
  attrs.depth = EM_TRUE;
  // The scene is multisampled in its own picture when the frame time allows; a multisampled
  // canvas could not take that picture copied in.
  attrs.antialias = EM_FALSE;
  attrs.preserveDrawingBuffer = EM_TRUE;  // the page's screenshots read the last frame
  attrs.powerPreference = EM_WEBGL_POWER_PREFERENCE_HIGH_PERFORMANCE;
  const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = emscripten_webgl_create_context(selector, &attrs);
  if (context <= 0) throw std::runtime_error("this browser gives the page no WebGL2 context");
  emscripten_webgl_make_context_current(context);
  return context;
}

}  // namespace

struct WebFrontEnd::Impl {
  Impl(engine::Scene& s, const char* selector, bool watching)
      : scene(s),
        watchOnly(watching),
        canvas(selector),
        context(CreateContext(selector)),
        world(s, text),
        ui(text),
        core(s, overlay::PressRouter::Hover::Ignored),
        input(s, core.input(), core.pause(), selector, !watching) {
    core.pause().OnRunningChanged([](bool running) {
      audio::Device().Hold(!running);
      WebAudioDevice::Suspend(WebAudioDevice::kPaused, !running);
    });
    emscripten_set_webglcontextlost_callback(selector, this, EM_TRUE, &OnContextLost);
    emscripten_set_webglcontextrestored_callback(selector, this, EM_TRUE, &OnContextRestored);
  }
  ~Impl() {
    emscripten_set_webglcontextlost_callback(canvas.c_str(), nullptr, EM_TRUE, nullptr);
    emscripten_set_webglcontextrestored_callback(canvas.c_str(), nullptr, EM_TRUE, nullptr);
    emscripten_webgl_destroy_context(context);
  }

  // True: the page keeps the default from happening, so the browser may restore the context.
  static EM_BOOL OnContextLost(int, const void*, void* self) {
    static_cast<Impl*>(self)->Lost();
    return EM_TRUE;
  }
  static EM_BOOL OnContextRestored(int, const void*, void* self) {
    static_cast<Impl*>(self)->Restored();
    return EM_TRUE;
  }
  void Lost() {
    log::Warn("graphics: the browser took the WebGL context back; the game waits for it");
    pictureLost = true;
    core.pause().Set(overlay::PauseLayer::kNoPicture, true);
    bm_graphics_notice(0, "");
  }
  void Restored() {
    emscripten_webgl_make_context_current(context);
    bm_gl_extensions_again();
    try {
      // What the old context held went with it: glyph images, meshes, programs, buffers.
      text.ForgetTextures();
      world.RebuildGlObjects();
      ui.RebuildGlObjects();
    } catch (const std::exception& e) {
      log::Error("graphics: the WebGL context came back, but the game cannot draw on it: {}", e.what());
      bm_graphics_notice(2, e.what());
      return;
    }
    log::Info("graphics: the WebGL context is back");
    pictureLost = false;
    core.pause().Set(overlay::PauseLayer::kNoPicture, false);
    bm_graphics_notice(1, "");
  }

  void SyncSize() {
    double box[4];
    bm_canvas_box(canvas.c_str(), box);
    const glm::vec2 css(static_cast<float>(std::max(box[2], 1.0)), static_cast<float>(std::max(box[3], 1.0)));
    topLeft = {static_cast<float>(box[0]), static_cast<float>(box[1])};
    input.SetCanvasTopLeft(topLeft);
    if (!watchOnly) {
      engine::Screen::width = static_cast<int>(css.x);
      engine::Screen::height = static_cast<int>(css.y);
    }
    const double ratio = std::clamp(emscripten_get_device_pixel_ratio(), 1.0, kMaxPixelRatio);
    const glm::ivec2 pixels(std::max(1, static_cast<int>(css.x * ratio + 0.5)),
                            std::max(1, static_cast<int>(css.y * ratio + 0.5)));
    if (pixels != drawable) {
      emscripten_set_canvas_element_size(canvas.c_str(), pixels.x, pixels.y);
      drawable = pixels;
    }
    double insets[4];
    overlay::ScreenShape shape;
    shape.handheld = bm_safe_insets(canvas.c_str(), insets) != 0;
    shape.insets = {static_cast<float>(insets[0]), static_cast<float>(insets[1]), static_cast<float>(insets[2]),
                    static_cast<float>(insets[3])};
    shape.view = css;
    shape.pixelRatio = static_cast<float>(pixels.x) / css.x;
    core.BeginFrame(shape);
  }

  engine::Scene& scene;
  bool watchOnly;
  std::string canvas;
  EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context;  // first: the renderers below need it, and go before it
  render::TextRenderer text;
  render::SceneRenderer world;
  render::UiRenderer ui;
  overlay::FrontEndCore core;
  WebInput input;
  render::SceneTarget sceneTarget;
  render::DynamicResolution resolution;
  double lastFrameAt = 0.0;
  glm::ivec2 drawable{0, 0};
  glm::vec2 topLeft{0.0f};  // the canvas on the page (CSS pixels)
  bool soundInstalled = false;
  bool pictureLost = false;
};

WebFrontEnd::WebFrontEnd(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

WebFrontEnd::~WebFrontEnd() {
  // Only a device that Open installed is taken back, and before impl_ goes.
  if (impl_ && impl_->soundInstalled) audio::UseDevice(nullptr);
}

std::unique_ptr<WebFrontEnd> WebFrontEnd::Open(engine::Scene& scene, const char* canvasSelector, std::string* error,
                                               bool watchOnly) {
  try {
    std::unique_ptr<WebFrontEnd> fe(new WebFrontEnd(std::make_unique<Impl>(scene, canvasSelector, watchOnly)));
    fe->impl_->SyncSize();
    if (auto device = WebAudioDevice::Open()) {
      audio::UseDevice(std::move(device));
      fe->impl_->soundInstalled = true;
    }
    return fe;
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    return nullptr;
  }
}

void WebFrontEnd::BeginFrame() {
  // Follows the page and lets go of whatever the game held when a screen opens over it.
  Impl& m = *impl_;
  const double now = emscripten_get_now();
  if (m.lastFrameAt > 0.0) m.resolution.AddFrame(now - m.lastFrameAt);
  m.lastFrameAt = now;
  m.SyncSize();
}

// A phone on its side holds the game too, until it is upright again.
bool WebFrontEnd::GameRuns() const { return impl_->core.pause().Running() && !impl_->core.HoldsGame(); }

void WebFrontEnd::Draw() {
  Impl& m = *impl_;
  if (m.pictureLost) return;
  const glm::ivec2 size = m.drawable;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, size.x, size.y);
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  // The scene's picture covers the whole canvas: only the fallback clears it first.
  const render::ResolutionLevel& level = m.resolution.current();
  const glm::ivec2 scene = glm::max(glm::ivec2(glm::vec2(size) * level.scale + 0.5f), glm::ivec2(1));
  if (m.sceneTarget.Begin(scene, level.multisample && scene == size)) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    m.world.Draw(scene.x, scene.y);
    m.sceneTarget.End(0, size);
    glViewport(0, 0, size.x, size.y);
  } else {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    m.world.Draw(size.x, size.y);
  }
  m.core.DrawInterface(m.ui);
  m.text.EndFrame();
}

render::RenderStyle& WebFrontEnd::style() { return impl_->world.style(); }

float WebFrontEnd::sceneScale() const { return impl_->resolution.current().scale; }

bool WebFrontEnd::sceneMultisampled() const { return impl_->resolution.current().multisample; }

std::optional<glm::vec4> WebFrontEnd::ClientBox(const std::string& name) {
  Impl& m = *impl_;
  m.SyncSize();
  std::optional<glm::vec4> box = m.core.Locate(name);
  if (box) *box += glm::vec4(m.topLeft, 0.0f, 0.0f);
  return box;
}

}  // namespace bm::web
