#pragma once
// Shared pieces of the front-end tests: opening a hidden window (skipped only where no display
// exists at all), a temporary folder, pushing SDL input as a player would, and reading pictures.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/desktop/front_end.hpp"
#include "platform/engine/game_object.hpp"
#include "platform/engine/process_value.hpp"
#include "platform/overlay/banner_layer.hpp"
#include "platform/overlay/screen_frame.hpp"
#include "platform/render/canvas_layout.hpp"
#include "platform/render/pixel_image.hpp"
#include "platform/render/ui_renderer.hpp"
#include "platform/sdk/ad_network.hpp"
#include "platform/sdk/consent_tool.hpp"
#include "support/temp_folder.hpp"

namespace bm::test {

// The test ad network and the consent tool are the device's and outlive a test: a banner left
// on screen by an earlier test would cover the bottom of the next test's window and take its
// presses there.
inline void ForgetEarlierTests() {
  engine::ProcessValues::ResetAll();
  sdk::LocalAdNetwork::Instance().ResetDevice();
  sdk::ConsentTool::Instance().ResetDevice();
}

inline bool DisplayExpected() {
  return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY") || std::getenv("SDL_VIDEODRIVER");
}

// Opens a hidden front end on the scene. Without any display the calling test is skipped; with
// one, failing to open is a failure (a broken window must not pass as "no display").
#define BM_OPEN_FRONT_END_OR_SKIP(var, scene)                                           \
  std::unique_ptr<desktop::FrontEnd> var;                                               \
  {                                                                                     \
    std::string why_;                                                                   \
    desktop::FrontEndOptions options_;                                                  \
    options_.hidden = true;                                                             \
    options_.sound = false;                                                             \
    options_.vsync = false;                                                             \
    var = desktop::FrontEnd::Open(scene, options_, &why_);                              \
    if (!var && !::bm::test::DisplayExpected()) GTEST_SKIP() << "no display: " << why_; \
    ASSERT_TRUE(var) << "a display is set but the window does not open: " << why_;      \
  }

// ---- Input as the window's event queue delivers it (coordinates in window pixels, y down).

inline void PushMouseButton(bool down, int x, int y) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.button.clicks = 1;
  e.button.x = x;
  e.button.y = y;
  SDL_PushEvent(&e);
}

inline void PushMouseMotion(int x, int y) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = x;
  e.motion.y = y;
  SDL_PushEvent(&e);
}

inline void PushFinger(Uint32 type, SDL_FingerID id, float x, float y) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.fingerId = id;
  e.tfinger.x = x;
  e.tfinger.y = y;
  SDL_PushEvent(&e);
}

inline void PushKey(bool down, SDL_Keycode key) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.sym = key;
  SDL_PushEvent(&e);
}

inline void PushWindowEvent(Uint8 event) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = event;
  SDL_PushEvent(&e);
}

// Where on the window (pixels, y down) the centre of a canvas object is drawn: above the banner
// when one shows, as the front end lays it out.
inline glm::ivec2 WindowPointOf(engine::Scene& scene, const engine::GameObject& object, glm::ivec2 windowSize) {
  overlay::ScreenShape shape;
  shape.view = glm::vec2(windowSize);
  shape.bannerShown = overlay::BannerLayer::BannerShown();
  const overlay::ScreenFrame frame(shape);
  render::CanvasLayout layout(scene);
  layout.SetArea(frame.game().size, frame.bleed());
  layout.Update();
  for (const render::CanvasItem& item : layout.items()) {
    if (item.id == object.id()) {
      const glm::vec2 p = frame.game().ToTarget(item.rect.centre());
      return {static_cast<int>(p.x), windowSize.y - static_cast<int>(p.y)};
    }
  }
  ADD_FAILURE() << object.name() << " is not laid out on the canvas";
  return {-1, -1};
}

// ---- Pictures.

struct Rgb {
  int r, g, b;
};

inline Rgb PixelAt(const render::PixelImage& image, int x, int y) {
  const uint8_t* p = image.At(x, y);
  return {p[0], p[1], p[2]};
}

inline Rgb ToRgb(glm::vec3 c) {
  auto ch = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  return {ch(c.r), ch(c.g), ch(c.b)};
}

inline bool Near(Rgb a, Rgb b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

// Pixels in rows [y0, y1) and columns [x0, x1) for which pred holds.
inline int CountPixels(const render::PixelImage& image, int x0, int y0, int x1, int y1,
                       const std::function<bool(Rgb)>& pred) {
  int n = 0;
  for (int y = std::max(0, y0); y < std::min(image.height, y1); ++y) {
    for (int x = std::max(0, x0); x < std::min(image.width, x1); ++x) n += pred(PixelAt(image, x, y)) ? 1 : 0;
  }
  return n;
}

// Distinct colours, coarsely quantised: a blank or single-colour frame has very few.
inline size_t CoarseColourCount(const render::PixelImage& image) {
  std::vector<bool> seen(32 * 32 * 32, false);
  size_t n = 0;
  for (int y = 0; y < image.height; y += 2) {
    for (int x = 0; x < image.width; x += 2) {
      const Rgb c = PixelAt(image, x, y);
      const size_t key = static_cast<size_t>((c.r >> 3) * 1024 + (c.g >> 3) * 32 + (c.b >> 3));
      if (!seen[key]) {
        seen[key] = true;
        ++n;
      }
    }
  }
  return n;
}

}  // namespace bm::test
