// Transforms are drawn between their last two physics states, so motion stays smooth when frames
// and physics steps do not line up (60 frames and 50 steps a second).
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/engine/game_object.hpp"
#include "platform/engine/scene.hpp"

namespace bm::engine {
namespace {

// Checks drawnPosition against position while frames of 1/60 s run over physics steps of 1/50 s.
// Each test puts its own hooks into a Mover, runs frames and compares the two: motion made in
// steps is drawn between the last two states, while objects that are still, placed by a frame hook
// or newly made are drawn exactly where they are. World bundles the scene, the moving object and
// its Mover.
constexpr float kFrame = 1.0f / 60.0f;

class Mover : public Component {
  BM_COMPONENT(Mover)
 public:
  void FixedUpdate() override {
    // A test may leave either hook empty, and calling an empty std::function throws.
    if (onStep) onStep(*this);
  }
  void Update() override {
    if (onFrame) onFrame(*this);
  }
  std::function<void(Mover&)> onStep, onFrame;
};

struct World {
  World() {
    object = &scene.CreateObject("mover");
    mover = &object->AddComponent<Mover>();
  }
  Scene scene;
  // Both pointers refer to things the scene owns, so they are valid as long as this struct is.
  GameObject* object;
  Mover* mover;
};

TEST(DrawnMotion, AnObjectMovedEveryStepIsDrawnFurtherOnInEveryFrame) {
  World w;
  w.mover->onStep = [](Mover& m) { m.transform().Translate({0.0f, 0.0f, 1.0f}, Space::World); };
  // It starts below zero so that a first frame drawn at z = 0 still counts as further on.
  float lastDrawn = -1.0f;
  int framesWithoutAStep = 0;
  for (int frame = 0; frame < 120; ++frame) {
    const float before = w.object->transform().position().z;
    w.scene.RunFrame(kFrame);
    const float now = w.object->transform().position().z;
    const float drawn = w.object->transform().drawnPosition().z;
    EXPECT_GT(drawn, lastDrawn) << "frame " << frame;
    // Never ahead of the latest state, never more than one step behind it.
    EXPECT_LE(drawn, now) << "frame " << frame;
    // The object moves one unit a step, so a step behind is now - 1.
    EXPECT_GE(drawn, now - 1.0f) << "frame " << frame;
    if (now == before) ++framesWithoutAStep;  // drawn further on all the same: no stutter
    lastDrawn = drawn;
  }
  // 120 frames last 2 s, which holds 100 steps. A frame is shorter than a step and so runs at most
  // one, which leaves 120 - 100 = 20 frames without any.
  EXPECT_EQ(framesWithoutAStep, 20);
  // 2 s of game time at 50 steps a second, drawn one step behind at most.
  EXPECT_NEAR(w.object->transform().position().z, 100.0f, 0.5f);
}

// However often a step moves an object, it is drawn from where the step found it: 1.5 steps of
// time run one step and leave the clock half way to the next.
TEST(DrawnMotion, MovesWithinOneStepBlendFromWhereTheStepBegan) {
  const struct {
    const char* what;
    int moves;  // of 1 unit each, in the one step
    float drawnZ;
  } cases[] = {{"one move", 1, 0.5f}, {"two moves", 2, 1.0f}, {"three moves", 3, 1.5f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    World w;
    const int moves = c.moves;
    w.mover->onStep = [moves](Mover& m) {
      for (int i = 0; i < moves; ++i) m.transform().Translate({0.0f, 0.0f, 1.0f}, Space::World);
    };
    w.scene.RunFrame(0.03f);
    ASSERT_EQ(w.scene.time().stepCount, 1);
    EXPECT_NEAR(w.scene.drawAlpha(), 0.5f, 1e-4f);
    EXPECT_EQ(w.object->transform().position().z, static_cast<float>(c.moves));
    EXPECT_NEAR(w.object->transform().drawnPosition().z, c.drawnZ, 1e-4f);
  }
}

TEST(DrawnMotion, StillAndTeleportedObjectsAreDrawnWhereTheyAre) {
  const struct {
    const char* what;
    std::function<void(World&)> setUp;
  } cases[] = {
      {"moved once, then still",
       [](World& w) {
         w.mover->onStep = [](Mover& m) {
           // The object moves during one step and then rests, so its last two states become equal
           // and nothing is left to blend.
           if (m.scene().time().stepCount == 0) m.transform().SetPosition({0.0f, 0.0f, 5.0f});
         };
       }},
      {"moved in a frame hook",
       [](World& w) {
         w.mover->onStep = [](Mover& m) { m.transform().Translate({0.0f, 0.0f, 1.0f}, Space::World); };
         // The step's own move must not pull the drawn place away from what the frame hook set.
         w.mover->onFrame = [](Mover& m) { m.transform().SetPosition({3.0f, 0.0f, 7.0f}); };
       }},
  };
  for (const auto& c : cases) {
    World w;
    c.setUp(w);
    // Ten frames last 167 ms, about eight steps, enough for the single move to lie well in the
    // past.
    for (int frame = 0; frame < 10; ++frame) w.scene.RunFrame(kFrame);
    EXPECT_EQ(w.object->transform().drawnPosition(), w.object->transform().position()) << c.what;
  }
}

// The state kept from before the step is local to the old parent: after a move to another
// parent in the step, the object is drawn where it is, not blended from a place that is not.
TEST(DrawnMotion, AnObjectGivenAnotherParentInAStepIsDrawnWhereItIs) {
  World w;
  GameObject& carrier = w.scene.CreateObject("carrier");
  carrier.transform().SetPosition({0.0f, 0.0f, 100.0f});
  w.mover->onStep = [&carrier](Mover& m) {
    if (m.scene().time().stepCount != 0) return;
    m.transform().Translate({0.0f, 0.0f, 1.0f}, Space::World);
    m.gameObject().SetParent(&carrier);
  };
  w.scene.RunFrame(0.03f);
  ASSERT_EQ(w.object->parent(), &carrier);
  EXPECT_NEAR(w.object->transform().position().z, 1.0f, 1e-4f);
  EXPECT_NEAR(w.object->transform().drawnPosition().z, 1.0f, 1e-4f);
}

TEST(DrawnMotion, AnObjectMadeDuringAStepIsDrawnWhereItWasMade) {
  World w;
  auto piece = MakePrefab("piece", "", [](GameObject& root) {
    GameObject& child = root.scene().CreateObject("child", &root);
    child.transform().SetLocalPosition({0.0f, 2.0f, 0.0f});
  });
  GameObject* made = nullptr;
  w.mover->onStep = [&](Mover& m) {
    // The check keeps later steps from making more copies.
    if (!made) made = &m.scene().Instantiate(*piece, {4.0f, 0.0f, 9.0f});
  };
  w.scene.RunFrame(kFrame);
  // Two frames last 33 ms, longer than a 20 ms step, so the hook has run by now.
  w.scene.RunFrame(kFrame);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->transform().drawnPosition(), glm::vec3(4.0f, 0.0f, 9.0f));
  // A new object has no earlier state, so it must not be drawn gliding in from the origin. The
  // child stands at the root's (4, 0, 9) plus its own (0, 2, 0).
  EXPECT_EQ(made->children().front()->transform().drawnPosition(), glm::vec3(4.0f, 2.0f, 9.0f));
}

TEST(DrawnMotion, AChildIsDrawnWithItsMovingParent) {
  World w;
  GameObject& child = w.scene.CreateObject("child", w.object);
  child.transform().SetLocalPosition({1.0f, 0.0f, 0.0f});
  w.mover->onStep = [](Mover& m) { m.transform().Translate({0.0f, 0.0f, 2.0f}, Space::World); };
  for (int frame = 0; frame < 7; ++frame) {
    w.scene.RunFrame(kFrame);
    const glm::vec3 parent = w.object->transform().drawnPosition();
    EXPECT_EQ(child.transform().drawnPosition(), parent + glm::vec3(1.0f, 0.0f, 0.0f)) << "frame " << frame;
  }
  // This proves that the parent was being drawn between states. Seven frames are 117 ms, five
  // steps and 17 ms over; without blending, the comparison in the loop would say nothing about it.
  EXPECT_NE(w.object->transform().drawnPosition(), w.object->transform().position());
}

}  // namespace
}  // namespace bm::engine
