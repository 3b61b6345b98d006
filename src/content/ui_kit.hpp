#pragma once
// Small helpers that lay out canvas objects on the 540 x 960 portrait reference canvas: panels,
// labels and buttons. Positions are an anchor in the parent's rectangle (0..1, y up) and an offset
// of the object's centre from it in reference pixels.
#include <glm/glm.hpp>

#include <functional>
#include <string>
#include <vector>

#include "platform/engine/game_object.hpp"
#include "platform/ui/widgets.hpp"

namespace bm::content::ui_kit {

// Common anchors.
inline constexpr glm::vec2 kCenter{0.5f, 0.5f};
inline constexpr glm::vec2 kTop{0.5f, 1.0f};
inline constexpr glm::vec2 kBottom{0.5f, 0.0f};
inline constexpr glm::vec2 kTopLeft{0.0f, 1.0f};
inline constexpr glm::vec2 kTopRight{1.0f, 1.0f};
inline constexpr glm::vec2 kBottomLeft{0.0f, 0.0f};
inline constexpr glm::vec2 kBottomRight{1.0f, 0.0f};

struct Place {
  glm::vec2 anchor = kCenter;
  glm::vec2 offset{0.0f};
  glm::vec2 size{100.0f, 40.0f};
};

// The UI root: a rectangle that fills the screen.
engine::GameObject& MakeCanvas(engine::Scene& scene, std::string name);

// A rectangle with a plain coloured image (alpha 0 for an invisible group).
engine::GameObject& MakePanel(engine::GameObject& parent, std::string name, const Place& place, glm::vec4 color);

// A panel that fills its parent: a whole screen.
engine::GameObject& MakeScreen(engine::GameObject& parent, std::string name, glm::vec4 color);

// A label. Texts may carry inline sprite tags.
engine::GameObject& MakeText(engine::GameObject& parent, std::string name, std::string text, const Place& place,
                             float fontSize = 32.0f, glm::vec4 color = glm::vec4(1.0f), bool bold = false);

// A button with a centred label as its child "<name>Label". The object's name is what the
// scenario runner's `click` uses, so it must be unique in the scene.
engine::GameObject& MakeButton(engine::GameObject& parent, std::string name, std::string label, const Place& place,
                               glm::vec4 color, std::function<void()> onClick, float fontSize = 36.0f);

// The label text of a button made by MakeButton.
ui::Text& ButtonLabel(engine::GameObject& button);

}  // namespace bm::content::ui_kit
