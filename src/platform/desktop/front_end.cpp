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
#include "platform/overlay/front_end_core.hpp"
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
        core(s, overlay::PressRouter::Hover::MovesPointer),
        input(s, core.input(), core.pause()),
        timePasses(o.timePasses),
        watchOnly(o.watchOnly) {
    core.pause().OnRunningChanged([](bool running) { audio::Device().Hold(!running); });
  }

  void SyncSize() {
    const glm::ivec2 size = glm::max(window.windowSize(), glm::ivec2(1));
    if (!watchOnly) {
      engine::Screen::width = size.x;
      engine::Screen::height = size.y;
    }
    overlay::ScreenShape shape;
    shape.view = glm::vec2(size);
    shape.pixelRatio = static_cast<float>(window.drawableSize().x) / static_cast<float>(size.x);
    core.BeginFrame(shape);
  }
  // Watching a replay: only closing the window and resizing it are the window's to handle.
  void PumpWatching();
  // A gamepad's event: its stick and its buttons, as keys, to the game (or the screen over it).
  bool ToGamepads(const SDL_Event& e);

  engine::Scene& scene;
  GameWindow window;  // first: the renderers below need its OpenGL context, and go before it
  render::TextRenderer text;
  render::SceneRenderer world;
  render::UiRenderer ui;
  overlay::FrontEndCore core;
  InputRouter input;
  Gamepads pads;
  bool timePasses = false;
  bool soundInstalled = false;
  bool closed = false;
  bool watchOnly = false;
  std::chrono::steady_clock::time_point lastPace = std::chrono::steady_clock::now();
};

bool FrontEnd::Impl::ToGamepads(const SDL_Event& e) {
  std::vector<PadKey> keys;
  std::optional<float> lean;
  if (!pads.Handle(e, &keys, &lean)) return false;
  overlay::InputCore& in = core.input();
  if (lean) in.Stick(*lean);
  for (const PadKey& k : keys) {
    if (k.down) {
      in.KeyDown(k.name);
    } else {
      in.KeyUp(k.name);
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
  SyncSize();
}

bool FrontEnd::PumpEvents() {
  Impl& m = *impl_;
  if (m.watchOnly) {
    m.PumpWatching();
    return !m.closed;
  }
  // Follows the screen and lets go of whatever the game held when a screen opens over it.
  m.SyncSize();
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    if (e.type == SDL_WINDOWEVENT) m.SyncSize();
    if (m.ToGamepads(e)) continue;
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

bool FrontEnd::GameRuns() const { return impl_->core.pause().Running(); }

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
  m.core.DrawInterface(m.ui);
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
