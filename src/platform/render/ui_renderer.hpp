#pragma once
// Draws the canvas over the 3D view: rounded panels, procedural sprites (the gold coin for
// "Icon_Gold"), texts with inline sprites, and buttons with their pressed and not-interactable
// looks. The 540 x 960 reference canvas is scaled uniformly into the window and centred.
//
// An object with an Image draws the image in its colour; a Button without an Image draws itself
// as a raised panel in the button's colour. Everything inside a button that is not interactable is
// dimmed; a button held down under the pointer sinks a little.
#include <glm/glm.hpp>

#include <cstdint>
#include <unordered_map>
#include <utility>

#include <array>
#include <string>
#include <vector>

#include "platform/render/canvas_layout.hpp"
#include "platform/render/gl_program.hpp"
#include "platform/render/text_renderer.hpp"

namespace bm::render {

// The canvas inside a window (or framebuffer) of the given size: uniform scale, centred.
struct CanvasMapping {
  float scale = 1.0f;
  glm::vec2 origin{0.0f};                                     // where the canvas's bottom-left corner lands, y up
  glm::vec2 size{ui::kReferenceWidth, ui::kReferenceHeight};  // the canvas, in reference pixels

  // The 540 x 960 reference canvas, centred (the SDK stand-ins' screens).
  static CanvasMapping For(glm::vec2 target);
  // The game's canvas, grown to the target's shape (ui::CanvasSizeFor) so it fills the target.
  static CanvasMapping Fill(glm::vec2 target);
  glm::vec2 ToTarget(glm::vec2 canvas) const { return origin + canvas * scale; }
  glm::vec2 ToCanvas(glm::vec2 target) const { return (target - origin) / scale; }
};

// The buttons the mouse and fingers hold down, for the pressed look.
struct PressState {
  struct Held {
    engine::ObjectId button;
    bool over = false;  // the pointer is over the held button now
  };
  static constexpr int kMax = 10;  // more held buttons than fingers on a hand are not drawn sunk
  std::array<Held, kMax> held{};
  int count = 0;

  void Add(engine::ObjectId button, bool over) {
    if (count < kMax) held[static_cast<size_t>(count++)] = {button, over};
  }
  bool Holds(engine::ObjectId button) const {
    for (int i = 0; i < count; ++i) {
      if (held[static_cast<size_t>(i)].button == button) return true;
    }
    return false;
  }
  // Held down with the pointer still over it: it sinks.
  bool Sunk(engine::ObjectId button) const {
    for (int i = 0; i < count; ++i) {
      if (held[static_cast<size_t>(i)].button == button && held[static_cast<size_t>(i)].over) return true;
    }
    return false;
  }
};

class UiRenderer {
 public:
  explicit UiRenderer(TextRenderer& text);
  ~UiRenderer();
  // After the GL context was lost and restored: the programs and the vertex array are made anew
  // as at the start (the same code). Throws std::runtime_error when a program cannot be made.
  void RebuildGlObjects();
  UiRenderer(const UiRenderer&) = delete;
  UiRenderer& operator=(const UiRenderer&) = delete;

  // Draws the laid-out canvas into the bound framebuffer (width x height pixels), the canvas
  // where `map` puts it (framebuffer pixels).
  void Draw(const CanvasLayout& layout, const PressState& press, const CanvasMapping& map, int width, int height);

  // Drawing primitives, in framebuffer pixels (y up), for overlays of the front end.
  void Begin(int width, int height);
  // `hidden` (min, max): a part an opaque panel drawn next covers, left undrawn; empty: none.
  void Panel(glm::vec2 min, glm::vec2 max, glm::vec4 top, glm::vec4 bottom, float radius,
             glm::vec4 hidden = glm::vec4(0.0f));
  void Shadow(glm::vec2 min, glm::vec2 max, float radius, float softness, glm::vec4 color,
              glm::vec4 hidden = glm::vec4(0.0f));
  // The part of a rounded panel its pixels cover fully (empty when there is none).
  static glm::vec4 Covered(glm::vec2 min, glm::vec2 max, float radius);
  void Sprite(const std::string& name, glm::vec2 min, glm::vec2 max, glm::vec4 color);
  // A button face on a darker lip with a soft shadow; pressed, the face sits on the lip.
  // `unit` is the size of one reference pixel.
  void RaisedPanel(glm::vec2 min, glm::vec2 max, glm::vec4 base, float radius, bool pressed, float unit);
  // Text inside a box, centred vertically, aligned as asked; a halo keeps it readable on the 3D view.
  void Label(const std::string& text, glm::vec2 min, glm::vec2 max, float pixelSize, bool bold, glm::vec4 color,
             ui::Align align, bool halo);
  void End();

  static bool KnownSprite(const std::string& name);

 private:
  // A counting number: what it shows at `now` and how much it pops (1: not at all).
  struct Count {
    int64_t from = 0, to = 0;
    double start = -1.0;
  };
  std::pair<std::string, float> Counted(engine::ObjectId id, const std::string& text, double now);
  std::unordered_map<uint64_t, Count> counts_;
  std::vector<char> onPanel_;  // per canvas item of the frame: drawn over a panel
  enum class Kind { Panel, Shadow, Text, Coin, Icon, Fill };
  void CreateGlObjects();
  GlProgram& Use(Kind kind);
  void Quad(GlProgram& program, glm::vec2 min, glm::vec2 max);
  // The quad from lo to hi without the `hidden` part (when there is one), for the ring programs.
  void Ring(GlProgram& program, glm::vec2 lo, glm::vec2 hi, glm::vec4 hidden);

  TextRenderer& text_;
  std::array<GlProgram, 6> programs_;  // by Kind
  GLuint vao_ = 0;
  glm::vec2 viewport_{1.0f};
};

}  // namespace bm::render
