#pragma once
// The page's mouse, touch and key events, turned into what the game reads as on desktop: focus
// and visibility here, the mouse, fingers and keys through the input path the window shares
// (overlay::InputCore; positions in CSS pixels of the canvas).
//
// Events arrive from the browser between frames, on the one thread the page has.
#include <glm/glm.hpp>

#include <string>

#include "platform/engine/scene.hpp"
#include "platform/overlay/input_core.hpp"
#include "platform/overlay/pause_layer.hpp"

namespace bm::web {

class WebInput {
 public:
  // Listening: the page's events reach the game; not listening (a replay being watched), none do.
  // The page hidden, frozen or left (pagehide) is the app away: `pause` stops the game.
  WebInput(engine::Scene& scene, overlay::InputCore& input, overlay::PauseLayer& pause, const char* canvasSelector,
           bool listening = true);
  ~WebInput();
  WebInput(const WebInput&) = delete;
  WebInput& operator=(const WebInput&) = delete;

  // The canvas's top left on the page in CSS pixels (the front end reads it once a frame).
  void SetCanvasTopLeft(glm::vec2 topLeft) { canvasTopLeft_ = topLeft; }

  // Lets go of everything held (focus lost).
  void ReleaseAll() { input_.ReleaseAll(); }

  // The browser's events, as the callbacks hand them over. Coordinates are the page's client
  // coordinates (CSS pixels, y down); the identifiers are the touch points'.
  void MouseDown(glm::vec2 client) { input_.MouseDown(ToView(client)); }
  void MouseMove(glm::vec2 client) { input_.MouseMove(ToView(client)); }
  void MouseUp(glm::vec2 client) { input_.MouseUp(ToView(client)); }
  void TouchStart(long id, glm::vec2 client) { input_.FingerDown(id, ToView(client)); }
  void TouchMove(long id, glm::vec2 client) { input_.FingerMove(id, ToView(client)); }
  void TouchEnd(long id, glm::vec2 client) { input_.FingerUp(id, ToView(client)); }
  // False when the key is not the game's (the page keeps its default action).
  bool Key(const std::string& name, bool down, bool repeat);
  void Focus(bool gained);
  // Why the page is away now; none: it is in front.
  enum Away : unsigned { kHidden = 1u, kFrozen = 2u, kLeft = 4u };
  void SetAway(Away why, bool on);

  // DOM key values ("ArrowLeft", " ", "a") as the engine names keys ("left", "space", "a").
  static std::string KeyName(const std::string& domKey);

 private:
  glm::vec2 ToView(glm::vec2 client) const { return client - canvasTopLeft_; }

  engine::Scene& scene_;
  overlay::InputCore& input_;
  overlay::PauseLayer& pause_;
  std::string selector_;
  glm::vec2 canvasTopLeft_{0.0f};
  bool listening_ = false;
  unsigned away_ = 0;
};

}  // namespace bm::web
