#pragma once
// The page's mouse, touch and key events, turned into what the game reads as on desktop: keys,
// focus and visibility here, the mouse and fingers through the press rules the window shares
// (render::PressRouter; positions in CSS pixels of the canvas).
//
// Events arrive from the browser between frames, on the one thread the page has. Presses go to
// the consent screen and the test-ad overlay first (the front end's filter).
#include <glm/glm.hpp>

#include <functional>
#include <string>

#include "platform/engine/scene.hpp"
#include "platform/render/canvas_layout.hpp"
#include "platform/render/press_router.hpp"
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

  render::PressState press() const { return presses_.press(); }
  render::CanvasLayout& layout() { return presses_.layout(); }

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
  glm::vec2 ToWindow(glm::vec2 client) const { return client - canvasTopLeft_; }
  bool ToOverlay(PressPhase phase, glm::vec2 window);

  engine::Scene& scene_;
  render::PressRouter presses_;
  std::string selector_;
  OverlayFilter overlay_;
  KeysTaken keysTaken_;
  glm::vec2 canvasTopLeft_{0.0f};

  bool overlayMouse_ = false;  // the mouse press went to an overlay: so do its moves and release
  long overlayFinger_ = -1;
  bool hidden_ = false;
};

}  // namespace bm::web
