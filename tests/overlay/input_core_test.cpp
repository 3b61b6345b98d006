// The input path both front ends share: presses and keys go to a screen over the game first,
// and a screen that opens over the game makes it let go of what it held.
#include "platform/overlay/input_core.hpp"

#include <gtest/gtest.h>

#include "overlay/button_scene.hpp"

namespace bm::overlay {
namespace {

// A full-screen notice that covers the game while `shown`, counting the presses it gets.
class Notice final : public OverlayLayer {
 public:
  bool shown = false;
  int downs = 0;
  bool Shown() const override { return shown; }
  bool Modal() const override { return true; }
  void PressDown(glm::vec2, const ScreenFrame&) override { ++downs; }
  void PressMove(glm::vec2, const ScreenFrame&) override {}
  void PressUp(glm::vec2, const ScreenFrame&) override {}
  bool Key(const std::string&) override { return false; }
  void Draw(render::UiRenderer&, const ScreenFrame&) override {}
  std::optional<ViewBox> Locate(const std::string&, const ScreenFrame&) const override { return std::nullopt; }
};

// A 540 x 960 view with a button at its centre: (270, 480) is on it, (270, 100) is open road.
class InputCoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::MakeButton(test::MakeCanvas(scene), "PlayButton", {0.5f, 0.5f}, {0.0f, 0.0f}, {200.0f, 100.0f}, &clicks);
    notice = &static_cast<Notice&>(stack.Add(std::make_unique<Notice>(), OverlayStack::kNotice));
    input.SetFrame(ScreenFrame{});
  }
  void Open() {
    notice->shown = true;
    input.FollowModal();
  }
  bool Steering() { return scene.input().GetMouseButton(); }

  static constexpr glm::vec2 kOnButton{270.0f, 480.0f};
  static constexpr glm::vec2 kOffButton{270.0f, 100.0f};
  engine::Scene scene;
  OverlayStack stack;
  InputCore input{scene, stack, PressRouter::Hover::Ignored};
  Notice* notice = nullptr;
  int clicks = 0;
};

TEST_F(InputCoreTest, AScreenOpeningOverTheGameLetsGoOfWhatTheGameHeld) {
  input.FingerDown(1, kOffButton);
  input.FingerDown(2, kOnButton);
  input.Stick(0.5f);
  ASSERT_TRUE(Steering());
  Open();
  EXPECT_FALSE(Steering());
  EXPECT_EQ(scene.input().touchCount(), 0);
  EXPECT_EQ(input.presses().press().count, 0);
  EXPECT_EQ(scene.input().stick(), 0.0f);
  // The finger that held the button lifts under the screen: no click.
  input.FingerUp(2, kOnButton);
  EXPECT_EQ(clicks, 0);
}

TEST_F(InputCoreTest, UnderACoveringScreenNoPressOrKeyPressReachesTheGame) {
  Open();
  input.FingerDown(3, kOnButton);
  input.MouseDown(kOffButton);
  EXPECT_EQ(notice->downs, 1);  // it holds the finger and swallows the mouse
  EXPECT_FALSE(Steering());
  input.FingerUp(3, kOnButton);
  EXPECT_EQ(clicks, 0);
  input.Stick(0.7f);
  EXPECT_EQ(scene.input().stick(), 0.0f);
  input.KeyDown("space");
  EXPECT_FALSE(scene.input().GetKey("space"));
}

TEST_F(InputCoreTest, AKeyHeldBeforeAScreenOpensIsReleasedUnderIt) {
  input.KeyDown("space");
  ASSERT_TRUE(scene.input().GetKey("space"));
  Open();
  input.KeyUp("space");
  EXPECT_FALSE(scene.input().GetKey("space"));
}

TEST_F(InputCoreTest, WithNothingOverTheGameEveryNewFingerOnAButtonPressesIt) {
  input.FingerDown(1, kOffButton);
  input.FingerDown(2, kOnButton);
  input.FingerUp(2, kOnButton);
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(Steering());
  EXPECT_EQ(notice->downs, 0);
}

}  // namespace
}  // namespace bm::overlay
