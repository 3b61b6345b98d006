#pragma once
// A canvas filling a 540 x 960 view, for the press tests: buttons placed on it count their clicks.
#include <glm/glm.hpp>

#include <string>

#include "platform/engine/game_object.hpp"
#include "platform/engine/scene.hpp"
#include "platform/ui/widgets.hpp"

namespace bm::overlay::test {

inline engine::GameObject& MakeCanvas(engine::Scene& scene) {
  auto& canvas = scene.CreateObject("Canvas");
  canvas.AddComponent<ui::Rect>().stretch = true;
  return canvas;
}

// A button at `anchor` + `offset` on the canvas (reference pixels) that adds one to *clicks.
inline engine::ObjectId MakeButton(engine::GameObject& canvas, const std::string& name, glm::vec2 anchor,
                                   glm::vec2 offset, glm::vec2 size, int* clicks) {
  auto& button = canvas.scene().CreateObject(name, &canvas);
  auto& rect = button.AddComponent<ui::Rect>();
  rect.anchor = anchor;
  rect.offset = offset;
  rect.size = size;
  button.AddComponent<ui::Image>();
  button.AddComponent<ui::Button>().AddListener([clicks] { ++*clicks; });
  return button.id();
}

}  // namespace bm::overlay::test
