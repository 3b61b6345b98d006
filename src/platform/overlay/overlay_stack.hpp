#pragma once
// The screens the front end draws over the game, in one order for drawing, presses and keys:
// drawn from the lowest up after the game's canvas, asked from the topmost down for each new
// press and each key. A pointer belongs, from its down to its up, to whoever took its down: a
// layer, or (when no shown layer takes it) the game.
//
// Adding a layer (a full-screen notice, say):
//   1. derive from OverlayLayer (overlay_layer.hpp) in a file pair of its own in this folder;
//      a notice that covers the game returns true from Modal() while it shows;
//   2. add it where both front ends get their layers, AddStandardLayers (front_end_core.cpp),
//      with the Order below it belongs above, or a new named Order between two.
// Nothing else changes: routing, keys, the modal let-go and `locate` all follow.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/overlay/overlay_layer.hpp"

namespace bm::overlay {

// A pointer the stack routes: the mouse, or a finger by the system's id.
struct PointerId {
  bool mouse = false;
  int64_t finger = 0;
  static PointerId Mouse() { return {true, 0}; }
  static PointerId Finger(int64_t id) { return {false, id}; }
  bool operator==(const PointerId&) const = default;
};

class OverlayStack {
 public:
  // Where a layer sits; higher is drawn later and asked first.
  enum Order : int {
    kBanner = 100,   // the test banner, below any full-screen layer
    kVideo = 200,    // the rewarded test video
    kConsent = 300,  // the consent screen, over the video
    kNotice = 400,   // full-screen notices about the screen or the page itself, over everything
  };

  OverlayStack() = default;
  OverlayStack(const OverlayStack&) = delete;
  OverlayStack& operator=(const OverlayStack&) = delete;

  // Puts a layer at its order (after any already there at the same order); returns it.
  OverlayLayer& Add(std::unique_ptr<OverlayLayer> layer, int order);

  // Once a frame, before routing and drawing: each layer's Update.
  void Update(const ScreenFrame& frame);
  // A shown layer covers the game: it takes every press and key.
  bool Modal() const;
  // A shown layer holds the game's clock (the front end runs the frame without game time).
  bool HoldsGame() const;

  // A pointer's down, moves and up (view pixels, y up). True when a layer took the pointer: the
  // game never sees it. Moves and ups go where the down went.
  bool PointerDown(PointerId id, glm::vec2 at, const ScreenFrame& frame);
  bool PointerMove(PointerId id, glm::vec2 at, const ScreenFrame& frame);
  bool PointerUp(PointerId id, glm::vec2 at, const ScreenFrame& frame);
  // A key press: the topmost shown layer that uses it gets it; while a layer covers the game
  // every press is taken. True when the game must not see it.
  bool KeyDown(const std::string& name);
  // Forgets every pointer a layer held, without releasing it on the layer's buttons.
  void ReleaseAll();

  void Draw(render::UiRenderer& ui, const ScreenFrame& frame);
  // Every shown layer, lowest first: the order they are drawn in.
  template <class F>
  void ForEachShown(F&& f) {
    for (Entry& e : layers_) {
      if (e.layer->Shown()) f(*e.layer);
    }
  }
  // A named part of a shown layer (the topmost that knows the name).
  std::optional<ViewBox> Locate(const std::string& name, const ScreenFrame& frame) const;

 private:
  struct Entry {
    std::unique_ptr<OverlayLayer> layer;
    int order;
  };
  struct Held {
    PointerId pointer;
    OverlayLayer* layer;
    bool holds;  // the layer's own pointer; false: taken and swallowed
  };
  Held* Find(PointerId id);

  std::vector<Entry> layers_;  // lowest first
  std::vector<Held> held_;
};

}  // namespace bm::overlay
