// The pause while the app is away or has no picture: what stops the game's clock, when the
// notice shows, what answers it, and which pause hooks the scene's components get.
#include "platform/overlay/pause_layer.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/game_object.hpp"
#include "platform/overlay/overlay_stack.hpp"

namespace bm::overlay {
namespace {

// Keeps the pause hooks in the order they arrive, so a repeated or missing call is visible.
class PauseProbe : public engine::Component {
  BM_COMPONENT(PauseProbe)
 public:
  void OnApplicationPause(bool paused) override { events.push_back(paused ? "paused" : "resumed"); }
  std::vector<std::string> events;
};

class PauseLayerTest : public ::testing::Test {
 protected:
  // The raw pointer is taken before ownership moves to the stack, and stays valid as long as the
  // stack keeps the layer. The scene is declared ahead of the stack, so it outlives the layer
  // built on it.
  PauseLayerTest() {
    auto layer = std::make_unique<PauseLayer>(scene);
    pause = layer.get();
    stack.Add(std::move(layer), OverlayStack::kNotice);
    pause->OnRunningChanged([this](bool running) { sound.push_back(running ? "on" : "off"); });
    probe = &scene.CreateObject("probe").AddComponent<PauseProbe>();
  }
  // Sends a full down and up through the stack rather than to the layer, so a tap reaches the
  // notice only when the stack would route it there.
  void Tap() {
    stack.PointerDown(PointerId::Finger(1), {50, 50}, frame);
    stack.PointerUp(PointerId::Finger(1), {50, 50}, frame);
  }

  engine::Scene scene;
  OverlayStack stack;
  ScreenFrame frame;
  PauseLayer* pause = nullptr;
  PauseProbe* probe = nullptr;
  std::vector<std::string> sound;
};

TEST_F(PauseLayerTest, AwayStopsTheGameAndOnlyATapAfterTheReturnStartsItAgain) {
  ASSERT_TRUE(pause->Running());
  pause->Set(PauseLayer::kAway, true);
  EXPECT_FALSE(pause->Running());
  EXPECT_FALSE(pause->Shown()) << "nothing to tap while away";
  Tap();
  EXPECT_FALSE(pause->Running()) << "a tap while away goes on with nothing";
  pause->Set(PauseLayer::kAway, false);
  EXPECT_TRUE(pause->Shown());
  EXPECT_TRUE(stack.Modal());
  EXPECT_FALSE(pause->Running()) << "the run waits for the player";
  Tap();
  EXPECT_TRUE(pause->Running());
  EXPECT_FALSE(pause->Shown());
  // One entry per change: nothing for the initial running state, and nothing at the return, when
  // the game was still stopped.
  EXPECT_EQ(sound, (std::vector<std::string>{"off", "on"}));
}

TEST_F(PauseLayerTest, ThePauseHooksFollowTheAppNotTheNotice) {
  pause->Set(PauseLayer::kAway, true);
  pause->Set(PauseLayer::kAway, true);  // told twice, paused once
  pause->Set(PauseLayer::kAway, false);
  EXPECT_EQ(probe->events, (std::vector<std::string>{"paused", "resumed"})) << "resumed on return, before the tap";
  Tap();
  EXPECT_EQ(probe->events.size(), 2u);
}

TEST_F(PauseLayerTest, ALostPictureStopsTheGameWithoutPausingTheApp) {
  pause->Set(PauseLayer::kNoPicture, true);
  EXPECT_FALSE(pause->Running());
  pause->Set(PauseLayer::kNoPicture, false);
  EXPECT_TRUE(pause->Shown());
  // Losing the picture stops the clock just as being away does, but the components are not told of
  // a pause.
  EXPECT_TRUE(probe->events.empty());
  EXPECT_TRUE(stack.KeyDown("space"));
  EXPECT_TRUE(pause->Running()) << "a key answers the notice as a tap does";
}

TEST_F(PauseLayerTest, TheNoticeWaitsUntilEveryReasonIsOver) {
  pause->Set(PauseLayer::kAway, true);
  pause->Set(PauseLayer::kNoPicture, true);
  // One of two overlapping reasons ends here; the notice must stay hidden until the other has
  // ended too.
  pause->Set(PauseLayer::kAway, false);
  EXPECT_FALSE(pause->Shown()) << "shown over a picture that is not there";
  pause->Set(PauseLayer::kNoPicture, false);
  EXPECT_TRUE(pause->Shown());
}

TEST_F(PauseLayerTest, OnlyAPressThatBeganOnTheNoticeAnswersIt) {
  pause->Set(PauseLayer::kAway, true);
  // A finger down before the notice showed, lifted after.
  stack.PointerDown(PointerId::Finger(2), {10, 10}, frame);
  pause->Set(PauseLayer::kAway, false);
  // The notice was hidden when this finger went down, so it never owned the pointer and the lift
  // is no answer.
  stack.PointerUp(PointerId::Finger(2), {10, 10}, frame);
  EXPECT_TRUE(pause->Shown());
  Tap();
  EXPECT_FALSE(pause->Shown());
}

}  // namespace
}  // namespace bm::overlay
