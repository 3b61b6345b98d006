#pragma once
// Canvas objects: a rectangle on the portrait reference canvas (540 x 960), texts with inline sprite
// tags, images and buttons. Layout is relative to the parent's rectangle.
#include <glm/glm.hpp>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/component.hpp"

namespace bm::ui {

inline constexpr float kReferenceWidth = 540.0f;
inline constexpr float kReferenceHeight = 960.0f;

// The canvas of a screen of this shape, in reference pixels: 540 x 960 grown along whichever side
// the screen has more of (the width in landscape), so anchored controls reach the screen's edges
// at the scale a 540 x 960 screen shows them.
inline glm::vec2 CanvasSizeFor(glm::vec2 screen) {
  const glm::vec2 reference(kReferenceWidth, kReferenceHeight);
  if (screen.x <= 0.0f || screen.y <= 0.0f) return reference;
  const float scale = std::min(screen.x / kReferenceWidth, screen.y / kReferenceHeight);
  return glm::max(reference, screen / scale);
}

// Where a canvas object sits: the anchor is a point of the parent's rectangle (0..1, y up), the
// offset moves the object's centre from it in reference pixels.
class Rect : public engine::Component {
  BM_COMPONENT(Rect)
 public:
  glm::vec2 anchor{0.5f, 0.5f};
  glm::vec2 offset{0.0f};
  glm::vec2 size{100.0f, 40.0f};
  bool stretch = false;  // fill the parent's rectangle (a full-screen panel)
};

enum class Align { Left, Center, Right };

class Text final : public engine::Component {
  BM_COMPONENT(Text)
 public:
  std::string text;
  float fontSize = 32.0f;
  glm::vec4 color{1.0f};
  Align align = Align::Center;
  bool bold = false;
  bool countUp = false;  // a number drawn counting up (or down) to a new value, with a pop when it grows
  bool outline = false;  // a dark rim, for a text over the moving road (texts off panels get one anyway)
};

class Image : public engine::Component {
  BM_COMPONENT(Image)
 public:
  std::string sprite;  // a named sprite of the UI set, or empty for a plain panel
  glm::vec4 color{1.0f};
  float cornerRadius = 12.0f;
};

class Button final : public engine::Component {
  BM_COMPONENT(Button)
 public:
  bool interactable = true;
  glm::vec4 color{0.2f, 0.6f, 1.0f, 1.0f};

  void AddListener(std::function<void()> listener) { onClick_.push_back(std::move(listener)); }
  // Presses the button as a player would: only when it is shown and interactable.
  // Returns whether the press was taken.
  bool Click();

 private:
  std::vector<std::function<void()>> onClick_;
};

// One run of plain text or one inline sprite of a rich text ("<sprite name=\"Icon_Gold\">").
struct RichSegment {
  bool isSprite = false;
  std::string text;  // the text, or the sprite's name
};
std::vector<RichSegment> ParseRichText(const std::string& text);

}  // namespace bm::ui
