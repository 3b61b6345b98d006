#pragma once
// The page's mouse, touch and key events, turned into what the game reads as on desktop: the
// primary pointer (CSS pixels from the canvas's bottom left), the touch count, keys, and presses of
// on-screen buttons. A press that lands on an interactable button belongs to the button alone (it
// clicks when released over the same button) and never starts a steering drag. The first finger
// steers; when it lifts, the next finger down takes over, as on a phone.
//
// Events arrive from the browser between frames, on the one thread the page has. Presses go to
// the consent screen and the test-ad overlay first (the front end's filter).
#include <glm/glm.hpp>

#include <functional>
#include <string>
#include <vector>

#include "platform/engine/scene.hpp"
#include "platform/render/canvas_layout.hpp"
#include "platform/render/ui_renderer.hpp"

namespace bm::web {

enum class PressPhase { Down, Move, Up };

class WebInput {
 public:
  // Gets each press first, in canvas reference pixels; true when it took it.
  using OverlayFilter = std::function<bool(PressPhase, glm::vec2 canvas)>;
  // Whether a screen over the game takes the keys (as a phone's does the back key).
  using KeysTaken = std::function<bool()>;

  WebInput(engine::Scene& scene, const char* canvasSelector);
  ~WebInput();
  WebInput(const WebInput&) = delete;
  WebInput& operator=(const WebInput&) = delete;

  void SetOverlay(OverlayFilter filter, KeysTaken keysTaken);
  // The canvas's place on the page in CSS pixels (the front end reads it once a frame).
  void SetCanvasRect(glm::vec2 topLeft, glm::vec2 size);

  render::PressState press() const;
  render::CanvasLayout& layout() { return layout_; }

  // Lets go of everything held (focus lost, a screen opening over the game).
  void ReleaseAll();

  // The browser's events, as the callbacks hand them over. Coordinates are the page's client
  // coordinates (CSS pixels, y down); the identifiers are the touch points'.
  void MouseDown(glm::vec2 client);
  void MouseMove(glm::vec2 client);
  void MouseUp(glm::vec2 client);
  void TouchStart(long id, glm::vec2 client);
  void TouchMove(long id, glm::vec2 client);
  void TouchEnd(long id, glm::vec2 client);
  // False when the key is not the game's (the page keeps its default action).
  bool Key(const std::string& name, bool down, bool repeat);
  void Focus(bool gained);
  void Visible(bool visible);

  // DOM key values ("ArrowLeft", " ", "a") as the engine names keys ("left", "space", "a").
  static std::string KeyName(const std::string& domKey);

 private:
  struct Finger {
    long id;
    glm::vec2 window;  // canvas CSS pixels, y down
  };

  glm::vec2 ToWindow(glm::vec2 client) const { return client - canvasTopLeft_; }
  glm::vec2 ToGame(glm::vec2 window) const { return {window.x, canvasSize_.y - window.y}; }
  glm::vec2 ToCanvas(glm::vec2 window) const;
  bool ToOverlay(PressPhase phase, glm::vec2 window);
  ui::Button* ButtonUnder(glm::vec2 window);
  bool BeginPress(glm::vec2 window);
  void MovePress(glm::vec2 window);
  void EndPress(glm::vec2 window);
  void UpdateTouches();

  engine::Scene& scene_;
  render::CanvasLayout layout_;
  std::string selector_;
  OverlayFilter overlay_;
  KeysTaken keysTaken_;
  glm::vec2 canvasTopLeft_{0.0f};
  glm::vec2 canvasSize_{540.0f, 960.0f};

  engine::ObjectRef pressedButton_;
  bool pressOver_ = false;
  bool pressByFinger_ = false;
  long pressFinger_ = 0;
  bool overlayMouse_ = false;  // the mouse press went to an overlay: so do its moves and release
  long overlayFinger_ = -1;

  bool mouseDragging_ = false;
  std::vector<Finger> fingers_;  // down, in the order they touched; the first steers
  bool fingerSteering_ = false;
  bool hidden_ = false;
};

}  // namespace bm::web
