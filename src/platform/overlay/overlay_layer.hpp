#pragma once
// One screen drawn over the game by the front end itself rather than by the game's canvas: the
// test banner, the test video, the consent screen, a full-screen notice. The overlay stack calls
// these in its order (see overlay_stack.hpp); each hook says when it is called.
#include <glm/glm.hpp>

#include <optional>
#include <string>

#include "platform/overlay/screen_frame.hpp"
#include "platform/render/ui_renderer.hpp"

namespace bm::overlay {

class OverlayLayer {
 public:
  virtual ~OverlayLayer() = default;

  // Once a frame, before presses are routed and before drawing: follow the state the layer shows.
  virtual void Update(const ScreenFrame&) {}
  // Whether the layer is on screen now (read after Update).
  virtual bool Shown() const = 0;
  // Whether it covers the game while shown: it then takes every press and every key, and the
  // game lets go of whatever it held when the layer opens.
  virtual bool Modal() const = 0;
  // Whether the game's clock waits while it shows: a notice the player must deal with first.
  virtual bool HoldsGame() const { return false; }
  // Whether a press at `at` (view pixels, y up) is the layer's. A modal layer takes them all.
  virtual bool Takes(glm::vec2, const ScreenFrame&) const { return Modal(); }
  // The one pointer the layer holds, from down to up; other pointers it takes are swallowed.
  virtual void PressDown(glm::vec2 at, const ScreenFrame& frame) = 0;
  virtual void PressMove(glm::vec2 at, const ScreenFrame& frame) = 0;
  virtual void PressUp(glm::vec2 at, const ScreenFrame& frame) = 0;
  // The held pointer is gone without a release (focus lost): nothing is pressed.
  virtual void Cancel() {}
  // A key pressed while the layer shows ("return", "escape", ...); true when it used it.
  virtual bool Key(const std::string&) { return false; }
  // After the game's canvas and every layer below, into the bound framebuffer.
  virtual void Draw(render::UiRenderer& ui, const ScreenFrame& frame) = 0;
  // Where a named part of the layer is on screen (view pixels, y up), if it shows now.
  virtual std::optional<ViewBox> Locate(const std::string& name, const ScreenFrame& frame) const = 0;
};

}  // namespace bm::overlay
