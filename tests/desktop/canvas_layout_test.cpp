// Canvas layout and hit testing: where canvas objects land on the reference canvas, in which
// order they draw, and which button a press belongs to.
#include "platform/render/canvas_layout.hpp"

#include <gtest/gtest.h>

#include "platform/engine/game_object.hpp"
#include "platform/engine/renderers.hpp"
#include "platform/render/ui_renderer.hpp"

namespace bm::render {
namespace {

// Adds an object whose rectangle is placed by its centre: the anchor picks a point of the parent
// as a fraction of its size, with y up, and the offset moves the centre from there in canvas
// units. Sizes are absolute, not fractions. A null parent makes it a root. Later calls under the
// same parent draw later, so the order of calls in a test decides what lies on top.
engine::GameObject& Rect(engine::Scene& s, const std::string& name, engine::GameObject* parent, glm::vec2 anchor,
                         glm::vec2 offset, glm::vec2 size) {
  auto& o = s.CreateObject(name, parent);
  auto& r = o.AddComponent<ui::Rect>();
  r.anchor = anchor;
  r.offset = offset;
  r.size = size;
  return o;
}

// The root that the other helpers hang from. Stretch makes it cover the whole 540 by 960 reference
// canvas, and it has no image, so a press on bare canvas finds nothing.
engine::GameObject& Canvas(engine::Scene& s) {
  auto& c = s.CreateObject("Canvas");
  c.AddComponent<ui::Rect>().stretch = true;
  return c;
}

// Builds a 200 by 80 button offset from the parent's centre, with an image and a text child. The
// listener keeps the raw pointer, so the counter must stay alive for as long as the button can be
// clicked.
engine::GameObject& Button(engine::Scene& s, const std::string& name, engine::GameObject& parent, glm::vec2 offset,
                           int* clicks) {
  auto& b = Rect(s, name, &parent, {0.5f, 0.5f}, offset, {200, 80});
  b.AddComponent<ui::Image>();
  auto& button = b.AddComponent<ui::Button>();
  button.AddListener([clicks] { ++*clicks; });
  // Gets no Rect on purpose: it then takes the button's whole rectangle, which puts it over every
  // point of the button.
  auto& label = s.CreateObject(name + "Label", &b);
  label.AddComponent<ui::Text>().text = name;
  return b;
}

// Matches by object id and gives null when the object has no item. The result points into the
// layout's list, so look it up again after another Update.
const CanvasItem* ItemOf(const CanvasLayout& layout, const engine::GameObject& o) {
  for (const auto& item : layout.items()) {
    if (item.id == o.id()) return &item;
  }
  return nullptr;
}

TEST(CanvasLayout, AnchorsOffsetsAndSizesNestInTheParent) {
  engine::Scene s;
  auto& canvas = Canvas(s);
  auto& panel = Rect(s, "panel", &canvas, {0.5f, 1.0f}, {0, -100}, {400, 200});  // top centre
  auto& corner = Rect(s, "corner", &panel, {1.0f, 0.0f}, {-20, 20}, {40, 40});   // panel's bottom right
  auto& fill = s.CreateObject("fill", &panel);                                   // no Rect: the panel's
  fill.AddComponent<ui::Image>();
  CanvasLayout layout(s);
  layout.Update();
  const CanvasItem* p = ItemOf(layout, panel);
  ASSERT_TRUE(p);
  // The anchor is (270, 960) and the offset brings the centre to (270, 860); half of 400 by 200
  // either way gives these corners.
  EXPECT_EQ(p->rect.min, glm::vec2(70, 760));
  EXPECT_EQ(p->rect.max, glm::vec2(470, 960));
  const CanvasItem* c = ItemOf(layout, corner);
  ASSERT_TRUE(c);
  // Measured from the panel, not the canvas: its bottom right (470, 760) plus (-20, 20) centres
  // the square on (450, 780).
  EXPECT_EQ(c->rect.min, glm::vec2(430, 760));
  EXPECT_EQ(c->rect.max, glm::vec2(470, 800));
  const CanvasItem* f = ItemOf(layout, fill);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->rect.min, p->rect.min);
  EXPECT_EQ(f->rect.max, p->rect.max);
}

TEST(CanvasLayout, StretchFillsTheParentAndARootFillsTheCanvas) {
  engine::Scene s;
  auto& canvas = Canvas(s);
  auto& box = Rect(s, "box", &canvas, {0.25f, 0.25f}, {0, 0}, {100, 50});
  auto& inner = Rect(s, "inner", &box, {0, 0}, {0, 0}, {1, 1});
  inner.GetComponent<ui::Rect>()->stretch = true;
  CanvasLayout layout(s);
  layout.Update();
  EXPECT_EQ(ItemOf(layout, canvas)->rect.max, glm::vec2(540, 960));
  // The box is centred on (135, 240), so it spans 85 to 185 across and 215 to 265 up. The
  // stretched child matches it, and its own size of 1 by 1 plays no part.
  EXPECT_EQ(ItemOf(layout, inner)->rect.min, glm::vec2(85, 215));
  EXPECT_EQ(ItemOf(layout, inner)->rect.max, glm::vec2(185, 265));
}

TEST(CanvasLayout, DrawOrderIsHierarchyOrderAndSkipsHiddenBranches) {
  engine::Scene s;
  auto& canvas = Canvas(s);
  auto& a = Rect(s, "a", &canvas, {0.5f, 0.5f}, {}, {10, 10});
  auto& a1 = Rect(s, "a1", &a, {0.5f, 0.5f}, {}, {10, 10});
  auto& b = Rect(s, "b", &canvas, {0.5f, 0.5f}, {}, {10, 10});
  auto& hidden = Rect(s, "hidden", &canvas, {0.5f, 0.5f}, {}, {10, 10});
  Rect(s, "underHidden", &hidden, {0.5f, 0.5f}, {}, {10, 10});
  // Only the parent is switched off; its child stays active itself but must vanish from the list
  // too.
  hidden.SetActive(false);
  // Three-dimensional things stay out of the canvas.
  s.CreateObject("road").AddComponent<engine::MeshRenderer>();
  CanvasLayout layout(s);
  layout.Update();
  std::vector<std::string> order;
  for (const auto& item : layout.items()) order.push_back(s.Get(item.id)->name());
  EXPECT_EQ(order, (std::vector<std::string>{"Canvas", "a", "a1", "b"}));
  (void)a1;
  (void)b;
}

TEST(CanvasLayout, APressGoesToTheTopmostButtonUnderIt) {
  engine::Scene s;
  auto& canvas = Canvas(s);
  int under = 0, over = 0;
  Button(s, "under", canvas, {0, 0}, &under);
  auto& top = Button(s, "over", canvas, {50, 0}, &over);  // overlaps the right part of "under"
  CanvasLayout layout(s);
  layout.Update();
  // "under" spans x 170 to 370 and "over" 220 to 420, so x = 330 lies in both and x = 180 below
  // only in the first.
  ui::Button* hit = layout.ButtonAt({270 + 60, 480});  // in both
  ASSERT_TRUE(hit);
  EXPECT_EQ(&hit->gameObject(), &top);
  hit = layout.ButtonAt({270 - 90, 480});  // only in "under"
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->gameObject().name(), "under");
  EXPECT_EQ(layout.ButtonAt({20, 20}), nullptr);
}

TEST(CanvasLayout, ThePressOnAButtonLabelIsTheButtons) {
  engine::Scene s;
  auto& canvas = Canvas(s);
  int clicks = 0;
  auto& b = Button(s, "play", canvas, {0, 0}, &clicks);
  CanvasLayout layout(s);
  layout.Update();
  // The label fills the button and draws over it.
  ui::Button* hit = layout.ButtonAt({270, 480});
  ASSERT_TRUE(hit);
  EXPECT_EQ(&hit->gameObject(), &b);
}

TEST(CanvasLayout, APanelAboveAButtonSwallowsThePress) {
  engine::Scene s;
  auto& canvas = Canvas(s);
  int clicks = 0;
  Button(s, "behind", canvas, {0, 0}, &clicks);
  auto& popup = Rect(s, "popup", &canvas, {0.5f, 0.5f}, {}, {300, 300});
  popup.AddComponent<ui::Image>();
  // An invisible full-screen group does not swallow anything.
  auto& clear = Rect(s, "clearGroup", &canvas, {0.5f, 0.5f}, {}, {540, 960});
  clear.AddComponent<ui::Image>().color = glm::vec4(0.0f);
  CanvasLayout layout(s);
  layout.Update();
  EXPECT_EQ(layout.ButtonAt({270, 480}), nullptr);
  popup.SetActive(false);
  layout.Update();
  EXPECT_NE(layout.ButtonAt({270, 480}), nullptr);
}

TEST(CanvasLayout, AButtonThatIsNotInteractableTakesNoPress) {
  engine::Scene s;
  auto& canvas = Canvas(s);
  int back = 0, front = 0;
  Button(s, "back", canvas, {0, 0}, &back);
  // Same place as "back" but created later, so it is on top.
  auto& dead = Button(s, "front", canvas, {0, 0}, &front);
  dead.GetComponent<ui::Button>()->interactable = false;
  CanvasLayout layout(s);
  layout.Update();
  // It still covers the button behind it.
  EXPECT_EQ(layout.ButtonAt({270, 480}), nullptr);
}

TEST(CanvasMapping, KeepsTheCanvasAspectInsideAnyWindow) {
  const CanvasMapping tall = CanvasMapping::For({540, 960});
  EXPECT_FLOAT_EQ(tall.scale, 1.0f);
  EXPECT_EQ(tall.origin, glm::vec2(0, 0));
  // A landscape window: the canvas is as tall as the window, centred across it.
  const CanvasMapping wide = CanvasMapping::For({1920, 1080});
  EXPECT_FLOAT_EQ(wide.scale, 1.125f);
  // Height limits the scale: 1080 / 960 = 1.125, less than 1920 / 540. The canvas is then 607.5
  // wide, leaving 656.25 on each side.
  EXPECT_FLOAT_EQ(wide.origin.x, (1920.0f - 540.0f * 1.125f) / 2.0f);
  EXPECT_FLOAT_EQ(wide.origin.y, 0.0f);
  // The canvas centre must land on the window centre: 656.25 + 270 * 1.125 = 960.
  const glm::vec2 p = wide.ToTarget({270, 480});
  EXPECT_FLOAT_EQ(p.x, 960.0f);
  EXPECT_FLOAT_EQ(p.y, 540.0f);
  EXPECT_NEAR(wide.ToCanvas(p).x, 270.0f, 1e-3f);
}

}  // namespace
}  // namespace bm::render
