#pragma once
// Turns SDL's window events into what the game reads: the primary pointer (pixel x and y from the
// window's bottom left, as a phone reports screen pixels), the touch count, keys, focus and pause,
// and presses of on-screen buttons. A press that lands on an interactable button belongs to the
// button alone (it clicks when released over the same button) and never starts a steering drag.
#include <SDL.h>

#include <glm/glm.hpp>

#include <vector>

#include "platform/engine/scene.hpp"
#include "platform/render/canvas_layout.hpp"
#include "platform/render/ui_renderer.hpp"

namespace bm::desktop {

// What the front end itself does with an event.
enum class WindowAction { None, Quit, ToggleFullscreen, Screenshot };

class InputRouter {
 public:
  explicit InputRouter(engine::Scene& scene) : scene_(scene), layout_(scene) {}

  // The window's size in the coordinates its events use.
  void SetWindowSize(glm::ivec2 size);
  WindowAction Handle(const SDL_Event& event);

  render::PressState press() const;
  render::CanvasLayout& layout() { return layout_; }

  // Lets go of everything held (focus lost): no stuck drags or half-pressed buttons.
  void ReleaseAll();

 private:
  struct Finger {
    SDL_FingerID id;
    glm::vec2 window;  // window coordinates, y down
  };

  glm::vec2 ToGame(glm::vec2 window) const { return {window.x, static_cast<float>(windowSize_.y) - window.y}; }
  ui::Button* ButtonUnder(glm::vec2 window);
  bool BeginPress(glm::vec2 window);
  void MovePress(glm::vec2 window);
  void EndPress(glm::vec2 window);
  void HandleKey(const SDL_KeyboardEvent& key, bool down, WindowAction& action);
  void HandleFinger(const SDL_TouchFingerEvent& finger, Uint32 type);
  void HandleWindow(const SDL_WindowEvent& window);
  void UpdateTouches();

  engine::Scene& scene_;
  render::CanvasLayout layout_;
  glm::ivec2 windowSize_{540, 960};

  // A press held on a button.
  engine::ObjectRef pressedButton_;
  bool pressOver_ = false;
  bool pressByFinger_ = false;
  SDL_FingerID pressFinger_ = 0;

  bool mouseDragging_ = false;
  std::vector<Finger> fingers_;  // down, in the order they touched; the first steers
  bool fingerSteering_ = false;
  bool paused_ = false;
};

}  // namespace bm::desktop
