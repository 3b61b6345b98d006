#pragma once
// Where every shown canvas object sits on the 540 x 960 reference canvas, in draw order, and which
// button a press lands on. Knows nothing of OpenGL, so tests and the input path use it directly.
//
// Canvas objects are the objects carrying a ui::Rect, Text, Image or Button, and every object
// below one. A Rect places its object relative to the parent's rectangle (anchor, offset, size;
// stretch fills it); an object without a Rect takes its parent's rectangle, and a root's parent
// is the whole canvas. Draw order is hierarchy order: parents before children, siblings in order.
//
// The canvas may be smaller than the screen (inside a notch's inset, above a banner): full-screen
// panels (stretched images from the root down) still reach the screen's edges, while everything
// they hold is laid out on the canvas.
#include <glm/glm.hpp>

#include <unordered_map>
#include <vector>

#include "platform/engine/scene.hpp"
#include "platform/ui/widgets.hpp"

namespace bm::render {

struct CanvasRect {
  glm::vec2 min{0.0f};  // reference pixels, origin bottom left, y up
  glm::vec2 max{0.0f};
  glm::vec2 size() const { return max - min; }
  glm::vec2 centre() const { return 0.5f * (min + max); }
  bool Contains(glm::vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
};

struct CanvasItem {
  engine::ObjectId id;
  CanvasRect rect;
  ui::Text* text = nullptr;
  ui::Image* image = nullptr;
  ui::Button* button = nullptr;
  int parent = -1;       // index of the parent's item, -1 for a root
  int buttonOwner = -1;  // index of the nearest item (itself included) that carries a button
  int depth = 0;
  bool bleeds = false;  // a full-screen panel drawn out to the screen's edges, past the canvas
};

class CanvasLayout {
 public:
  static constexpr int kClassifyBudget = 256;

  explicit CanvasLayout(engine::Scene& scene) : scene_(scene) {}

  // The canvas's size (reference pixels) and the whole screen in its coordinates. Until set, the
  // canvas is the screen's shape (ui::CanvasSizeFor of engine::Screen) and fills it.
  void SetArea(glm::vec2 canvasSize, const CanvasRect& screen);
  // Lays out every canvas object that is active in the hierarchy, in draw order.
  void Update();
  const std::vector<CanvasItem>& items() const { return items_; }
  engine::Scene& scene() const { return scene_; }

  // The button a press at p (reference pixels) is for, or null. The topmost shown button, image
  // or button label under p decides: an image outside any button (a panel) swallows the press, a
  // button that is not interactable takes it without doing anything (null as well).
  ui::Button* ButtonAt(glm::vec2 p) const;

  static CanvasRect Place(const CanvasRect& parent, const ui::Rect* rect);

 private:
  void RefreshRoots();
  bool HasCanvasPart(engine::GameObject& root) const;
  void Walk(engine::GameObject& object, const CanvasRect& parentRect, int parent, int buttonOwner, int depth,
            bool fullScreen);

  engine::Scene& scene_;
  std::vector<CanvasItem> items_;
  std::vector<engine::ObjectRef> roots_;  // roots that hold canvas objects, in scene order
  bool areaSet_ = false;
  glm::vec2 canvasSize_{ui::kReferenceWidth, ui::kReferenceHeight};
  CanvasRect screen_{{0.0f, 0.0f}, {ui::kReferenceWidth, ui::kReferenceHeight}};
  size_t lastCount_ = static_cast<size_t>(-1);
  int lastLoad_ = -1;
};

}  // namespace bm::render
