#include "platform/render/canvas_layout.hpp"

#include "platform/engine/game_object.hpp"
#include "platform/engine/renderers.hpp"

namespace bm::render {
namespace {

bool IsCanvasObject(const engine::GameObject& o) {
  return o.GetComponent<ui::Rect>() || o.GetComponent<ui::Text>() || o.GetComponent<ui::Image>() ||
         o.GetComponent<ui::Button>();
}

}  // namespace

// The offset runs from the anchor to the rectangle's centre, not to a corner. In a parent from (0,
// 0) to (540, 960), anchor (0.5, 0), offset (0, 50) and size (200, 80) give (170, 10) to (370,
// 90). A negative size counts as zero, so min never passes max.
CanvasRect CanvasLayout::Place(const CanvasRect& parent, const ui::Rect* rect) {
  if (!rect || rect->stretch) return parent;
  const glm::vec2 anchor = parent.min + rect->anchor * parent.size();
  const glm::vec2 centre = anchor + rect->offset;
  const glm::vec2 half = 0.5f * glm::max(rect->size, glm::vec2(0.0f));
  return {centre - half, centre + half};
}

bool CanvasLayout::HasCanvasPart(engine::GameObject& root) const {
  // A bounded search: roads and props hang thousands of objects below a root and hold no UI.
  std::vector<engine::GameObject*> stack{&root};
  int budget = kClassifyBudget;
  while (!stack.empty() && budget-- > 0) {
    engine::GameObject* o = stack.back();
    stack.pop_back();
    if (IsCanvasObject(*o)) return true;
    // Pushed last to first, so the first child is popped first and the search follows child order.
    for (auto it = o->children().rbegin(); it != o->children().rend(); ++it) stack.push_back(*it);
  }
  return false;
}

void CanvasLayout::RefreshRoots() {
  // The load count catches a new scene that happens to hold as many objects as the old one.
  if (scene_.objectCount() == lastCount_ && scene_.loadCount() == lastLoad_) return;
  lastCount_ = scene_.objectCount();
  lastLoad_ = scene_.loadCount();
  roots_.clear();
  scene_.ForEachObject([this](engine::GameObject& o) {
    if (!o.parent() && HasCanvasPart(o)) roots_.emplace_back(&o);
  });
}

void CanvasLayout::SetArea(glm::vec2 canvasSize, const CanvasRect& screen) {
  areaSet_ = true;
  canvasSize_ = canvasSize;
  screen_ = screen;
}

void CanvasLayout::Update() {
  RefreshRoots();
  items_.clear();
  if (!areaSet_) {
    // The canvas takes the screen's shape: in landscape it is wider than the reference.
    const glm::vec2 screen(static_cast<float>(engine::Screen::width), static_cast<float>(engine::Screen::height));
    canvasSize_ = ui::CanvasSizeFor(screen);
    screen_ = {{0.0f, 0.0f}, canvasSize_};
  }
  const CanvasRect canvas{{0.0f, 0.0f}, canvasSize_};
  for (const engine::ObjectRef& ref : roots_) {
    if (engine::GameObject* root = ref.get()) Walk(*root, canvas, -1, -1, 0, true);
  }
}

void CanvasLayout::Walk(engine::GameObject& object, const CanvasRect& parentRect, int parent, int buttonOwner,
                        int depth, bool fullScreen) {
  if (!object.activeInHierarchy() || object.destroyPending()) return;
  CanvasItem item;
  item.id = object.id();
  const ui::Rect* place = object.GetComponent<ui::Rect>();
  item.rect = Place(parentRect, place);
  item.text = object.GetComponent<ui::Text>();
  item.image = object.GetComponent<ui::Image>();
  item.button = object.GetComponent<ui::Button>();
  item.parent = parent;
  item.depth = depth;
  // Filling the whole canvas from the root down: a screen's backdrop, out to the screen's edges.
  fullScreen = fullScreen && (!place || place->stretch);
  item.bleeds = fullScreen && item.image && !item.text && !item.button;
  const CanvasRect rect = item.rect;
  if (item.bleeds) item.rect = screen_;
  const int index = static_cast<int>(items_.size());
  item.buttonOwner = item.button ? index : buttonOwner;
  items_.push_back(item);
  const int owner = items_.back().buttonOwner;
  // No hook runs during the walk, so the children list cannot change under it; by index anyway,
  // without a copy a frame would pay for.
  const std::vector<engine::GameObject*>& children = object.children();
  for (size_t i = 0; i < children.size(); ++i) Walk(*children[i], rect, index, owner, depth + 1, fullScreen);
}

ui::Button* CanvasLayout::ButtonAt(glm::vec2 p) const {
  // Backwards, so children come before their parents and later siblings before earlier ones.
  for (auto it = items_.rbegin(); it != items_.rend(); ++it) {
    const CanvasItem& item = *it;
    if (!item.rect.Contains(p)) continue;
    // This has to come before the component pointers below are followed, as they belong to the
    // object.
    if (!scene_.Get(item.id)) continue;  // destroyed since the layout was made
    const bool underButton = item.buttonOwner >= 0;
    const bool visibleImage = item.image && item.image->enabled() && item.image->color.a > 0.01f;
    // Text takes a press only as part of a button; loose text and images with almost no opacity
    // let it through to what lies below.
    const bool target = item.button || (underButton && (visibleImage || item.text)) || visibleImage;
    if (!target) continue;
    if (!underButton) return nullptr;  // a panel above every button here
    const CanvasItem& owner = items_[static_cast<size_t>(item.buttonOwner)];
    engine::GameObject* object = scene_.Get(owner.id);
    ui::Button* button = object ? object->GetComponent<ui::Button>() : nullptr;
    // A disabled button still blocks the press: the search ends here and does not go on to a
    // button beneath.
    if (!button || !button->enabled() || !button->interactable) return nullptr;
    return button;
  }
  return nullptr;
}

}  // namespace bm::render
