#pragma once
// The local consent tool's screen, drawn in the game's style over everything while it is on
// show: its title, its text and its two buttons, which press the tool's Accept and Reject.
#include <glm/glm.hpp>

#include "platform/render/ui_renderer.hpp"

namespace bm::render {

class ConsentOverlay {
 public:
  static bool Showing();
  void Draw(UiRenderer& ui, const CanvasMapping& map, glm::vec2 target);

  // Presses in reference-canvas coordinates; true while the screen is on show (it takes them all).
  bool PressDown(glm::vec2 canvas);
  bool PressMove(glm::vec2 canvas);
  bool PressUp(glm::vec2 canvas);

  // The buttons' rectangles on the reference canvas.
  static constexpr glm::vec2 kRejectMin{50.0f, 250.0f}, kRejectMax{260.0f, 330.0f};
  static constexpr glm::vec2 kAcceptMin{280.0f, 250.0f}, kAcceptMax{490.0f, 330.0f};

 private:
  enum class Held { None, Accept, Reject };
  static Held Under(glm::vec2 canvas);

  Held held_ = Held::None;
  bool over_ = false;
};

}  // namespace bm::render
