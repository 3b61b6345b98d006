#pragma once
// The local consent tool's screen, drawn in the game's style over everything while it is on
// show: its title, its text and its two buttons, which press the tool's Accept and Reject. It
// takes every press; Enter accepts and Escape rejects, as its buttons would.
#include <glm/glm.hpp>

#include "platform/overlay/overlay_layer.hpp"

namespace bm::overlay {

class ConsentLayer final : public OverlayLayer {
 public:
  static bool ScreenUp();

  bool Shown() const override { return ScreenUp(); }
  bool Modal() const override { return true; }
  void PressDown(glm::vec2 at, const ScreenFrame& frame) override;
  void PressMove(glm::vec2 at, const ScreenFrame& frame) override;
  void PressUp(glm::vec2 at, const ScreenFrame& frame) override;
  void Cancel() override;
  bool Key(const std::string& name) override;
  void Draw(render::UiRenderer& ui, const ScreenFrame& frame) override;
  // "consent.accept", "consent.reject".
  std::optional<ViewBox> Locate(const std::string& name, const ScreenFrame& frame) const override;

  // The buttons' rectangles on the reference canvas.
  static constexpr glm::vec2 kRejectMin{50.0f, 250.0f}, kRejectMax{260.0f, 330.0f};
  static constexpr glm::vec2 kAcceptMin{280.0f, 250.0f}, kAcceptMax{490.0f, 330.0f};

 private:
  enum class Held { None, Accept, Reject };
  static Held Under(glm::vec2 at, const ScreenFrame& frame);

  Held held_ = Held::None;
  bool over_ = false;
};

}  // namespace bm::overlay
