#include "platform/desktop/front_end.hpp"

#include <chrono>
#include <ctime>
#include <filesystem>
#include <thread>

#include "platform/android/activity.hpp"
#include "platform/desktop/game_window.hpp"
#include "platform/desktop/gamepads.hpp"
#include "platform/desktop/input_router.hpp"
#include "platform/desktop/sdl_audio_device.hpp"
#include "platform/engine/log.hpp"
#include "platform/engine/render_stats.hpp"
#include "platform/engine/renderers.hpp"
#include "platform/render/ad_overlay.hpp"
#include "platform/render/consent_overlay.hpp"
#include "platform/render/gl_state.hpp"
#include "platform/render/png_writer.hpp"
#include "platform/render/scene_renderer.hpp"
#include "platform/render/text_renderer.hpp"
#include "platform/render/ui_renderer.hpp"
#include "platform/storage/data_folder.hpp"

namespace bm::desktop {

struct FrontEnd::Impl {
  Impl(engine::Scene& s, const FrontEndOptions& o)
      : scene(s),
        window(WindowOptions{"Brindlemoor", o.width, o.height, o.hidden, o.vsync, o.msaa,
                             o.rememberPlacement ? LoadWindowPlacement() : std::nullopt}),
        world(s, text),
        ui(text),
        input(s),
        ads(s),
        timePasses(o.timePasses),
        watchOnly(o.watchOnly) {}

  void SyncSize() {
    const glm::ivec2 size = window.windowSize();
    if (!watchOnly) {
      engine::Screen::width = size.x;
      engine::Screen::height = size.y;
    }
    input.SetWindowSize(size);
  }
  // Watching a replay: only closing the window and resizing it are the window's to handle.
  void PumpWatching();
  // Presses that belong to the ad overlay; true when it took the event.
  bool ToOverlay(const SDL_Event& e);
  // Enter and Escape (or the gamepad buttons for them) on a screen over the game: Enter accepts
  // the consent screen or collects a finished video, Escape rejects or closes. True while such a
  // screen shows (it takes every key).
  bool OverlayKey(const std::string& key);
  void PressOverlayAt(glm::vec2 canvas);
  // A gamepad's event: its stick and its buttons, as keys, to the game (or the screen over it).
  bool ToGamepads(const SDL_Event& e);

  engine::Scene& scene;
  GameWindow window;  // first: the renderers below need its OpenGL context, and go before it
  render::TextRenderer text;
  render::SceneRenderer world;
  render::UiRenderer ui;
  InputRouter input;
  render::AdOverlay ads;
  render::ConsentOverlay consent;
  Gamepads pads;
  bool timePasses = false;
  bool soundInstalled = false;
  bool closed = false;
  bool modalWasShowing = false;
  bool watchOnly = false;
  std::chrono::steady_clock::time_point lastPace = std::chrono::steady_clock::now();
};

bool FrontEnd::Impl::ToOverlay(const SDL_Event& e) {
  glm::vec2 windowPoint;
  int phase;  // 0 down, 1 move, 2 up
  switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return false;
      windowPoint = {static_cast<float>(e.button.x), static_cast<float>(e.button.y)};
      phase = e.type == SDL_MOUSEBUTTONDOWN ? 0 : 2;
      break;
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID) return false;
      windowPoint = {static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)};
      phase = 1;
      break;
    case SDL_KEYDOWN: {
      // A screen over the game takes the keys as a phone's does the back key; releases still
      // reach the game, so nothing held before it opened stays down. F11 and F12 stay the window's.
      const SDL_Keycode key = e.key.keysym.sym;
      if (key == SDLK_F11 || key == SDLK_F12 || e.key.repeat) return false;
      if (key == SDLK_RETURN || key == SDLK_KP_ENTER) return OverlayKey("return");
      if (key == SDLK_ESCAPE) return OverlayKey("escape");
      return ads.videoShowing() || render::ConsentOverlay::Showing();
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      const glm::vec2 size(window.windowSize());
      windowPoint = {e.tfinger.x * size.x, e.tfinger.y * size.y};
      phase = e.type == SDL_FINGERDOWN ? 0 : e.type == SDL_FINGERMOTION ? 1 : 2;
      break;
    }
    default: return false;
  }
  const glm::vec2 size(window.windowSize());
  const glm::vec2 canvas = render::CanvasMapping::For(size).ToCanvas({windowPoint.x, size.y - windowPoint.y});
  // The consent screen stands above everything, the video above the game.
  if (phase == 0) return consent.PressDown(canvas) || ads.PressDown(canvas);
  if (phase == 1) return consent.PressMove(canvas) || ads.PressMove(canvas);
  return consent.PressUp(canvas) || ads.PressUp(canvas);
}

void FrontEnd::Impl::PressOverlayAt(glm::vec2 canvas) {
  if (consent.PressDown(canvas) || ads.PressDown(canvas)) {
    if (!consent.PressUp(canvas)) ads.PressUp(canvas);
  }
}

bool FrontEnd::Impl::OverlayKey(const std::string& key) {
  using render::ConsentOverlay;
  if (ConsentOverlay::Showing()) {
    const bool accept = key == "return";
    if (accept || key == "escape") {
      PressOverlayAt(accept ? (ConsentOverlay::kAcceptMin + ConsentOverlay::kAcceptMax) * 0.5f
                            : (ConsentOverlay::kRejectMin + ConsentOverlay::kRejectMax) * 0.5f);
    }
    return true;
  }
  if (ads.videoShowing()) {
    // Escape closes at any time (early, without the reward); Enter only once it has paid.
    if (key == "escape" || (key == "return" && ads.secondsLeft() == 0))
      PressOverlayAt(render::AdOverlay::CloseButtonCentre());
    return true;
  }
  return false;
}

bool FrontEnd::Impl::ToGamepads(const SDL_Event& e) {
  std::vector<PadKey> keys;
  std::optional<float> lean;
  if (!pads.Handle(e, &keys, &lean)) return false;
  const bool modal = ads.videoShowing() || render::ConsentOverlay::Showing();
  if (lean) scene.input().SetStick(modal ? 0.0f : *lean);
  for (const PadKey& k : keys) {
    if (k.down && OverlayKey(k.name)) continue;
    if (k.down) {
      scene.input().KeyDown(k.name);
    } else {
      scene.input().KeyUp(k.name);
    }
  }
  return true;
}

FrontEnd::FrontEnd(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

FrontEnd::~FrontEnd() {
  if (impl_ && impl_->soundInstalled) audio::UseDevice(nullptr);
  engine::ClearRenderStats();  // no window, no frame figures
}

std::unique_ptr<FrontEnd> FrontEnd::Open(engine::Scene& scene, const FrontEndOptions& options, std::string* error) {
  try {
    std::unique_ptr<FrontEnd> fe(new FrontEnd(std::make_unique<Impl>(scene, options)));
    fe->impl_->SyncSize();
    // Read before the scene is built: the tutorial names the keys when there is nothing to touch.
    if (!options.watchOnly) engine::Screen::touch = SDL_GetNumTouchDevices() > 0;
    if (options.sound) {
      audio::UseDevice(SdlAudioDevice::OpenInBackground());
      fe->impl_->soundInstalled = true;
    }
    return fe;
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    return nullptr;
  }
}

void FrontEnd::Impl::PumpWatching() {
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    if (e.type == SDL_QUIT) closed = true;
    if (e.type == SDL_WINDOWEVENT) SyncSize();
  }
  ads.Update();
}

bool FrontEnd::PumpEvents() {
  Impl& m = *impl_;
  if (m.watchOnly) {
    m.PumpWatching();
    return !m.closed;
  }
  m.ads.Update();
  // A screen that opens over the game lets go of whatever the game was holding.
  const bool modal = m.ads.videoShowing() || render::ConsentOverlay::Showing();
  if (modal && !m.modalWasShowing) m.input.ReleaseAll();
  m.modalWasShowing = modal;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    if (e.type == SDL_WINDOWEVENT) m.SyncSize();
    if (m.ToGamepads(e) || m.ToOverlay(e)) continue;
    switch (m.input.Handle(e)) {
      case WindowAction::Quit: m.closed = true; break;
      case WindowAction::ToggleFullscreen: m.window.ToggleFullscreen(); break;
      case WindowAction::Screenshot: SaveScreenshot(NextScreenshotPath()); break;
      case WindowAction::None: break;
    }
  }
  m.SyncSize();
  return !m.closed;
}

void FrontEnd::DrawFlash(glm::ivec2 size) {
  // A crash's flash lies over the 3D view, under the interface.
  Impl& m = *impl_;
  engine::GameObject* cam = m.scene.FindWithTag("MainCamera");
  const engine::Camera* camera = cam ? cam->GetComponent<engine::Camera>() : nullptr;
  const glm::vec4 flash = camera ? camera->FlashColor(m.scene.time().time) : glm::vec4(0.0f);
  if (flash.a <= 0.0f) return;
  m.ui.Begin(size.x, size.y);
  m.ui.Panel(glm::vec2(0.0f), glm::vec2(size), flash, flash, 0.0f);
  m.ui.End();
}

void FrontEnd::Draw() {
  using Clock = std::chrono::steady_clock;
  const auto ms = [](Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
  };
  Impl& m = *impl_;
  const render::GlCounters before = render::gl::Counters();
  m.SyncSize();
  const auto start = Clock::now();
  // The scene covers every pixel (the sky where no mesh stands): no colour to clear first.
  m.window.BeginFrame(false);
  const glm::ivec2 size = m.window.drawableSize();
  m.world.Draw(size.x, size.y);
  // The 3D view is done: the flash and the interface go on the resolved frame, where each pixel
  // is one sample, not four (their shapes antialias their own edges).
  m.window.Resolve();
  DrawFlash(size);
  if (m.timePasses) glFinish();
  const auto sceneDone = Clock::now();
  m.input.layout().Update();
  m.ui.Draw(m.input.layout(), m.input.press(), size.x, size.y);
  m.ads.Update();
  m.ui.Begin(size.x, size.y);
  const glm::vec2 target(size);
  m.ads.Draw(m.ui, render::CanvasMapping::For(target), target);
  m.consent.Draw(m.ui, render::CanvasMapping::For(target), target);
  m.ui.End();
  m.text.EndFrame();
  if (m.timePasses) glFinish();
  const auto interfaceDone = Clock::now();
  m.window.Present();
  const auto end = Clock::now();

  const render::GlCounters& after = render::gl::Counters();
  engine::RenderStats stats;
  stats.drawCalls = after.drawCalls - before.drawCalls;
  stats.triangles = after.triangles - before.triangles;
  stats.stateChanges = after.stateChanges - before.stateChanges;
  stats.uniformUploads = after.uniformUploads - before.uniformUploads;
  stats.textureUploads = after.textureUploads - before.textureUploads;
  stats.sceneMs = ms(start, sceneDone);
  stats.interfaceMs = ms(sceneDone, interfaceDone);
  stats.presentMs = ms(interfaceDone, end);
  engine::PublishRenderStats(stats);
}

render::PixelImage FrontEnd::Capture() { return impl_->window.ReadFrame(); }

void FrontEnd::StorePlacement() { StoreWindowPlacement(impl_->window.placement()); }

render::RenderStyle& FrontEnd::style() { return impl_->world.style(); }

bool FrontEnd::closed() const { return impl_->closed; }

void FrontEnd::Pace() {
  const int fps = impl_->scene.time().targetFrameRate > 0 ? impl_->scene.time().targetFrameRate : 60;
  const auto frame =
      std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(1.0 / fps));
  const auto due = impl_->lastPace + frame;
  const auto now = std::chrono::steady_clock::now();
  if (now < due) std::this_thread::sleep_for(due - now);
  // After a stall, start counting afresh instead of racing to catch up.
  impl_->lastPace = std::max(due, now - frame);
}

bool WindowIsSecure() {
  android::Activity& activity = android::Activity::Current();
  activity.WaitIdle();  // flag changes posted before now have landed
  return activity.GetWindow().IsSecure();
}

ScreenshotResult FrontEnd::SaveScreenshot(const std::string& path) {
  if (WindowIsSecure()) {
    log::Warn("screenshot refused: the window is secure");
    return ScreenshotResult::Refused;
  }
  std::string why;
  if (!render::WritePng(Capture(), path, &why)) {
    log::Error("screenshot not saved: {}", why);
    return ScreenshotResult::Failed;
  }
  log::Info("screenshot saved: {}", path);
  return ScreenshotResult::Saved;
}

std::string FrontEnd::NextScreenshotPath() {
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  const std::string base = storage::DataFolder::Path() + "/screenshots/brindlemoor-" + stamp;
  std::string path = base + ".png";
  std::error_code ec;
  for (int n = 2; std::filesystem::exists(path, ec) && n < 1000; ++n) path = base + "-" + std::to_string(n) + ".png";
  return path;
}

}  // namespace bm::desktop
