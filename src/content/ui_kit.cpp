/*
 * Builds canvas objects in layers: a private helper creates an object with a placed rectangle, a
 * panel adds an image to that, and screens and buttons start from a panel. Each builder returns
 * the new object, so the caller can go on adjusting it. A button finds its label through the
 * object tree, with no stored link between them.
 */
#include "content/ui_kit.hpp"

#include <stdexcept>

#include "platform/engine/game_object.hpp"
#include "platform/engine/scene.hpp"

namespace bm::content::ui_kit {
namespace {

engine::GameObject& MakeRect(engine::Scene& scene, engine::GameObject* parent, std::string name, const Place& place) {
  engine::GameObject& o = scene.CreateObject(std::move(name), parent);
  auto& rect = o.AddComponent<ui::Rect>();
  rect.anchor = place.anchor;
  rect.offset = place.offset;
  rect.size = place.size;
  return o;
}

}  // namespace

engine::GameObject& MakeCanvas(engine::Scene& scene, std::string name) {
  engine::GameObject& o = MakeRect(scene, nullptr, std::move(name),
                                   Place{kCenter, {0.0f, 0.0f}, {ui::kReferenceWidth, ui::kReferenceHeight}});
  o.GetComponent<ui::Rect>()->stretch = true;
  return o;
}

engine::GameObject& MakePanel(engine::GameObject& parent, std::string name, const Place& place, glm::vec4 color) {
  engine::GameObject& o = MakeRect(parent.scene(), &parent, std::move(name), place);
  o.AddComponent<ui::Image>().color = color;
  return o;
}

engine::GameObject& MakeScreen(engine::GameObject& parent, std::string name, glm::vec4 color) {
  // The zero size is only a filler, since stretch makes the rectangle follow its parent.
  engine::GameObject& o = MakePanel(parent, std::move(name), Place{kCenter, {0.0f, 0.0f}, {0.0f, 0.0f}}, color);
  o.GetComponent<ui::Rect>()->stretch = true;
  // Square corners, so the parent does not show through at the edges of a full screen.
  o.GetComponent<ui::Image>()->cornerRadius = 0.0f;
  return o;
}

engine::GameObject& MakeText(engine::GameObject& parent, std::string name, std::string text, const Place& place,
                             float fontSize, glm::vec4 color, bool bold) {
  engine::GameObject& o = MakeRect(parent.scene(), &parent, std::move(name), place);
  auto& t = o.AddComponent<ui::Text>();
  t.text = std::move(text);
  t.fontSize = fontSize;
  t.color = color;
  t.bold = bold;
  return o;
}

engine::GameObject& MakeButton(engine::GameObject& parent, std::string name, std::string label, const Place& place,
                               glm::vec4 color, std::function<void()> onClick, float fontSize) {
  // Taken before name is moved into the panel below; "Buy" gives "BuyLabel".
  const std::string labelName = name + "Label";
  engine::GameObject& o = MakePanel(parent, std::move(name), place, color);
  auto& button = o.AddComponent<ui::Button>();
  button.color = color;
  // An empty function is not registered, because calling one would throw std::bad_function_call.
  if (onClick) button.AddListener(std::move(onClick));
  MakeText(o, labelName, std::move(label), Place{kCenter, {0.0f, 0.0f}, place.size}, fontSize, glm::vec4(1.0f), true);
  return o;
}

// Searches direct children only and returns the first Text found, so a text nested deeper does not
// count. Throws when there is none.
ui::Text& ButtonLabel(engine::GameObject& button) {
  for (engine::GameObject* child : button.children()) {
    if (auto* t = child->GetComponent<ui::Text>()) return *t;
  }
  throw std::logic_error("button " + button.name() + " has no label");
}

}  // namespace bm::content::ui_kit
