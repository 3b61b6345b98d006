/*
 * Runs the game on a page's canvas, joining a WebGL2 context, the renderers, pointer input, two
 * overlays and sound. Open builds all of it, or gives null and a message. Each frame, BeginFrame
 * measures the canvas and settles input, and Draw then paints at the size last measured. The
 * overlays get each press before the game does and are painted after it, so what is on top also
 * answers first.
 */
#include "platform/web/web_front_end.hpp"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <stdexcept>

#include "platform/audio/audio_device.hpp"
#include "platform/engine/game_object.hpp"
#include "platform/engine/log.hpp"
#include "platform/engine/renderers.hpp"
#include "platform/render/ad_overlay.hpp"
#include "platform/render/consent_overlay.hpp"
#include "platform/render/gl.hpp"
#include "platform/render/scene_renderer.hpp"
#include "platform/render/text_renderer.hpp"
#include "platform/render/ui_renderer.hpp"
#include "platform/web/web_audio_device.hpp"
#include "platform/web/web_input.hpp"

namespace bm::web {
namespace {

// Sharper than this costs fill rate a phone's GPU does not have.
constexpr double kMaxPixelRatio = 2.0;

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
// clang-format on

EMSCRIPTEN_WEBGL_CONTEXT_HANDLE CreateContext(const char* selector) {
  EmscriptenWebGLContextAttributes attrs;
  emscripten_webgl_init_context_attributes(&attrs);
  attrs.majorVersion = 2;
  attrs.minorVersion = 0;
  // Without an alpha channel, the page behind the canvas cannot show through, whatever alpha the
  // drawing leaves.
  attrs.alpha = EM_FALSE;
  attrs.depth = EM_TRUE;
  attrs.antialias = EM_TRUE;
  attrs.preserveDrawingBuffer = EM_TRUE;  // the page's screenshots read the last frame
  attrs.powerPreference = EM_WEBGL_POWER_PREFERENCE_HIGH_PERFORMANCE;
  const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = emscripten_webgl_create_context(selector, &attrs);
  if (context <= 0) throw std::runtime_error("this browser gives the page no WebGL2 context");
  // GL calls go to the current context, so this must happen before the renderers are constructed.
  emscripten_webgl_make_context_current(context);
  return context;
}

}  // namespace

// Members are built in declaration order: the context is current before the first renderer exists,
// and text stands before world and ui, whose constructors take it.
struct WebFrontEnd::Impl {
  Impl(engine::Scene& s, const char* selector)
      : scene(s),
        canvas(selector),
        context(CreateContext(selector)),
        world(s, text),
        ui(text),
        input(s, selector),
        ads(s) {
    // Both callbacks capture this, so an Impl must stay at one address; WebFrontEnd holds it by
    // pointer.
    input.SetOverlay(
        [this](PressPhase phase, glm::vec2 at) {
          // The consent screen stands above everything, the video above the game.
          switch (phase) {
            // The || stops at the first taker: a press the consent screen takes never reaches the
            // ads.
            case PressPhase::Down: return consent.PressDown(at) || ads.PressDown(at);
            case PressPhase::Move: return consent.PressMove(at) || ads.PressMove(at);
            case PressPhase::Up: return consent.PressUp(at) || ads.PressUp(at);
          }
          return false;
        },
        [this] { return ads.videoShowing() || render::ConsentOverlay::Showing(); });
  }
  ~Impl() { emscripten_webgl_destroy_context(context); }

  // Keeps two sizes of one canvas: CSS pixels for input, Screen and ClientBox, device pixels for
  // drawing. A 390 x 844 box at a device ratio of 3 is capped to 2 and drawn at 780 x 1688.
  void SyncSize() {
    double box[4];
    bm_canvas_box(canvas.c_str(), box);
    // A hidden canvas measures 0 x 0; at least 1 keeps every size derived from it above zero.
    const glm::vec2 css(static_cast<float>(std::max(box[2], 1.0)), static_cast<float>(std::max(box[3], 1.0)));
    input.SetCanvasRect({static_cast<float>(box[0]), static_cast<float>(box[1])}, css);
    engine::Screen::width = static_cast<int>(css.x);
    engine::Screen::height = static_cast<int>(css.y);
    const double ratio = std::clamp(emscripten_get_device_pixel_ratio(), 1.0, kMaxPixelRatio);
    const glm::ivec2 pixels(std::max(1, static_cast<int>(css.x * ratio + 0.5)),
                            std::max(1, static_cast<int>(css.y * ratio + 0.5)));
    box_ = {static_cast<float>(box[0]), static_cast<float>(box[1]), css.x, css.y};
    // Setting a canvas's size clears it, even when the size is unchanged, so it is done only on a
    // change. The first call always sets it, since drawable starts at 0 x 0.
    if (pixels != drawable) {
      emscripten_set_canvas_element_size(canvas.c_str(), pixels.x, pixels.y);
      drawable = pixels;
    }
  }

  // Borrowed: the scene must outlive the front end.
  engine::Scene& scene;
  std::string canvas;
  EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context;  // first: the renderers below need it, and go before it
  render::TextRenderer text;
  render::SceneRenderer world;
  render::UiRenderer ui;
  WebInput input;
  render::AdOverlay ads;
  render::ConsentOverlay consent;
  glm::ivec2 drawable{0, 0};
  glm::vec4 box_{0.0f};  // the canvas on the page: left, top, width, height (CSS pixels)
  bool soundInstalled = false;
  bool modalWasShowing = false;
};

WebFrontEnd::WebFrontEnd(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

WebFrontEnd::~WebFrontEnd() {
  // Only a device that Open installed is taken back, and before impl_ goes.
  if (impl_ && impl_->soundInstalled) audio::UseDevice(nullptr);
}

std::unique_ptr<WebFrontEnd> WebFrontEnd::Open(engine::Scene& scene, const char* canvasSelector, std::string* error) {
  try {
    std::unique_ptr<WebFrontEnd> fe(new WebFrontEnd(std::make_unique<Impl>(scene, canvasSelector)));
    fe->impl_->SyncSize();
    // Missing sound is no failure: the front end opens without it.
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
  Impl& m = *impl_;
  m.SyncSize();
  m.ads.Update();
  // A screen that opens over the game lets go of whatever the game was holding.
  const bool modal = m.ads.videoShowing() || render::ConsentOverlay::Showing();
  // Only the change from hidden to showing releases; a screen that stays open, or one that
  // directly follows another, does not release again.
  if (modal && !m.modalWasShowing) m.input.ReleaseAll();
  m.modalWasShowing = modal;
}

void WebFrontEnd::Draw() {
  Impl& m = *impl_;
  const glm::ivec2 size = m.drawable;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, size.x, size.y);
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  m.world.Draw(size.x, size.y);
  m.input.layout().Update();
  m.ui.Draw(m.input.layout(), m.input.press(), size.x, size.y);
  m.ads.Update();
  // The overlays share one Begin and End on the renderer that has just drawn the game's UI, so
  // they land over it.
  m.ui.Begin(size.x, size.y);
  const glm::vec2 target(size);
  m.ads.Draw(m.ui, render::CanvasMapping::For(target), target);
  m.consent.Draw(m.ui, render::CanvasMapping::For(target), target);
  m.ui.End();
  m.text.EndFrame();
}

render::RenderStyle& WebFrontEnd::style() { return impl_->world.style(); }

// Finds a named item's place on the page as left, top, width and height in CSS pixels, or nothing
// when it is not there. It measures again first, because scrolling moves the box between frames.
std::optional<glm::vec4> WebFrontEnd::ClientBox(const std::string& name) {
  Impl& m = *impl_;
  m.SyncSize();
  const glm::vec2 size(m.box_.z, m.box_.w);
  // The consent screen is drawn on the reference canvas, centred; the game's canvas fills the page.
  const render::CanvasMapping overlayMap = render::CanvasMapping::For(size);
  const render::CanvasMapping gameMap = render::CanvasMapping::Fill(size);
  // Canvas corners (y up) to the page's client box (y down).
  const auto toClient = [&](glm::vec2 min, glm::vec2 max, const render::CanvasMapping& map) {
    const glm::vec2 a = map.ToTarget(min);
    const glm::vec2 b = map.ToTarget(max);
    // The upper edge is b, as canvas y points up. With the canvas at (10, 20), 800 x 600, corners
    // (100, 50) and (300, 150) give left 110, top 20 + 600 - 150 = 470, width 200, height 100.
    return glm::vec4(m.box_.x + a.x, m.box_.y + size.y - b.y, b.x - a.x, b.y - a.y);
  };
  // These two names are settled here, so a game object of the same name is never looked up.
  if (name == "consent.accept" || name == "consent.reject") {
    if (!render::ConsentOverlay::Showing()) return std::nullopt;
    return name == "consent.accept"
               ? toClient(render::ConsentOverlay::kAcceptMin, render::ConsentOverlay::kAcceptMax, overlayMap)
               : toClient(render::ConsentOverlay::kRejectMin, render::ConsentOverlay::kRejectMax, overlayMap);
  }
  m.input.layout().Update();
  for (const render::CanvasItem& item : m.input.layout().items()) {
    const engine::GameObject* o = m.scene.Get(item.id);
    // When several objects share the name, the first in layout order wins; an item whose object is
    // gone is passed over.
    if (o && o->name() == name) return toClient(item.rect.min, item.rect.max, gameMap);
  }
  return std::nullopt;
}

}  // namespace bm::web
