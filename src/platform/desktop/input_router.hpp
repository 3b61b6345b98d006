#pragma once
// Turns SDL's window events into what the game reads: keys, focus and pause here, and the mouse
// and fingers through the press rules the browser shares (render::PressRouter).
#include <SDL.h>

#include <glm/glm.hpp>

#include "platform/engine/scene.hpp"
#include "platform/render/canvas_layout.hpp"
#include "platform/render/press_router.hpp"
#include "platform/render/ui_renderer.hpp"

namespace bm::desktop {

// What the front end itself does with an event.
enum class WindowAction { None, Quit, ToggleFullscreen, Screenshot };

class InputRouter {
 public:
  explicit InputRouter(engine::Scene& scene)
      : scene_(scene), presses_(scene, render::PressRouter::Hover::MovesPointer) {}

  // The window's size in the coordinates its events use.
  void SetWindowSize(glm::ivec2 size) { presses_.SetViewSize(glm::vec2(glm::max(size, glm::ivec2(1)))); }
  WindowAction Handle(const SDL_Event& event);

  render::PressState press() const { return presses_.press(); }
  render::CanvasLayout& layout() { return presses_.layout(); }

  // Lets go of everything held (focus lost): no stuck drags or half-pressed buttons.
  void ReleaseAll() { presses_.ReleaseAll(); }

 private:
  void HandleKey(const SDL_KeyboardEvent& key, bool down, WindowAction& action);
  void HandleFinger(const SDL_TouchFingerEvent& finger, Uint32 type);
  void HandleWindow(const SDL_WindowEvent& window);

  engine::Scene& scene_;
  render::PressRouter presses_;
  bool paused_ = false;
};

}  // namespace bm::desktop
