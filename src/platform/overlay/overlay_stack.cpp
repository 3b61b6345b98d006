/*
 * Keeps the layers sorted by order and records in held_ which layer took each pointer, so that
 * moves and ups follow the down without asking Takes again. A pointer that is not in held_ gets
 * false, which leaves it to the caller.
 */
#include "platform/overlay/overlay_stack.hpp"

#include <algorithm>

namespace bm::overlay {

OverlayLayer& OverlayStack::Add(std::unique_ptr<OverlayLayer> layer, int order) {
  // Strictly greater, so equal orders keep the order of adding: among 100, 200 and 300, a second
  // 200 lands just before the 300. The returned reference survives later insertions, which move
  // the owning pointers and not the layers.
  const auto at = std::find_if(layers_.begin(), layers_.end(), [order](const Entry& e) { return e.order > order; });
  return *layers_.insert(at, Entry{std::move(layer), order})->layer;
}

void OverlayStack::Update(const ScreenFrame& frame) {
  for (Entry& e : layers_) e.layer->Update(frame);
}

bool OverlayStack::Modal() const {
  return std::any_of(layers_.begin(), layers_.end(),
                     [](const Entry& e) { return e.layer->Shown() && e.layer->Modal(); });
}

bool OverlayStack::HoldsGame() const {
  return std::any_of(layers_.begin(), layers_.end(),
                     [](const Entry& e) { return e.layer->Shown() && e.layer->HoldsGame(); });
}

// The result points into held_, so it is good only until an entry is added or erased.
OverlayStack::Held* OverlayStack::Find(PointerId id) {
  const auto it = std::find_if(held_.begin(), held_.end(), [id](const Held& h) { return h.pointer == id; });
  return it == held_.end() ? nullptr : &*it;
}

bool OverlayStack::PointerDown(PointerId id, glm::vec2 at, const ScreenFrame& frame) {
  if (Find(id)) return true;  // a second down without an up: still the same layer's
  for (auto it = layers_.rbegin(); it != layers_.rend(); ++it) {
    OverlayLayer& layer = *it->layer;
    if (!layer.Shown() || !layer.Takes(at, frame)) continue;
    // One pointer at a time works a layer. A second finger is recorded with holds false and stays
    // so even after the first lifts; a finger that lands after that can hold the layer again.
    const bool busy =
        std::any_of(held_.begin(), held_.end(), [&layer](const Held& h) { return h.layer == &layer && h.holds; });
    held_.push_back({id, &layer, !busy});
    if (!busy) layer.PressDown(at, frame);
    return true;
  }
  return false;
}

bool OverlayStack::PointerMove(PointerId id, glm::vec2 at, const ScreenFrame& frame) {
  Held* h = Find(id);
  if (!h) return false;
  if (h->holds) h->layer->PressMove(at, frame);
  return true;
}

bool OverlayStack::PointerUp(PointerId id, glm::vec2 at, const ScreenFrame& frame) {
  Held* h = Find(id);
  if (!h) return false;
  // Copied because the erase invalidates h.
  const Held held = *h;
  held_.erase(held_.begin() + (h - held_.data()));
  if (held.holds) held.layer->PressUp(at, frame);
  return true;
}

bool OverlayStack::KeyDown(const std::string& name) {
  for (auto it = layers_.rbegin(); it != layers_.rend(); ++it) {
    OverlayLayer& layer = *it->layer;
    // A modal layer that does not use the key does not end the walk: shown layers below it are
    // asked too.
    if (layer.Shown() && layer.Key(name)) return true;
  }
  return Modal();
}

void OverlayStack::ReleaseAll() {
  for (const Held& h : held_) {
    if (h.holds) h.layer->Cancel();
  }
  // The up that may still follow finds no entry here and returns false.
  held_.clear();
}

void OverlayStack::Draw(render::UiRenderer& ui, const ScreenFrame& frame) {
  ForEachShown([&](OverlayLayer& layer) { layer.Draw(ui, frame); });
}

std::optional<ViewBox> OverlayStack::Locate(const std::string& name, const ScreenFrame& frame) const {
  for (auto it = layers_.rbegin(); it != layers_.rend(); ++it) {
    if (!it->layer->Shown()) continue;
    if (std::optional<ViewBox> box = it->layer->Locate(name, frame)) return box;
  }
  return std::nullopt;
}

}  // namespace bm::overlay
