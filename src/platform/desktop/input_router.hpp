#pragma once
// Turns SDL's window events into what the game reads: focus and pause here, and the mouse,
// fingers and keys through the input path the browser shares (overlay::InputCore).
#include <SDL.h>

#include <glm/glm.hpp>

#include "platform/engine/scene.hpp"
#include "platform/overlay/input_core.hpp"
#include "platform/overlay/pause_layer.hpp"

namespace bm::desktop {

// What the front end itself does with an event.
enum class WindowAction { None, Quit, ToggleFullscreen, Screenshot };

class InputRouter {
 public:
  // A minimised window is the app away: `pause` stops the game until it is back and answered.
  InputRouter(engine::Scene& scene, overlay::InputCore& input, overlay::PauseLayer& pause)
      : scene_(scene), input_(input), pause_(pause) {}

  WindowAction Handle(const SDL_Event& event);

  // Lets go of everything held (focus lost): no stuck drags or half-pressed buttons.
  void ReleaseAll() { input_.ReleaseAll(); }

 private:
  void HandleKey(const SDL_KeyboardEvent& key, bool down, WindowAction& action);
  void HandleFinger(const SDL_TouchFingerEvent& finger, Uint32 type);
  void HandleWindow(const SDL_WindowEvent& window);

  engine::Scene& scene_;
  overlay::InputCore& input_;
  overlay::PauseLayer& pause_;
};

}  // namespace bm::desktop
