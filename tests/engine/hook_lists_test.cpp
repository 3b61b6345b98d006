// The Update and FixedUpdate lists hold only switched-on components; switching them off and on
// (also inside a phase) must call exactly what a walk over every component in creation order would.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/engine/game_object.hpp"
#include "platform/engine/scene.hpp"

namespace bm::engine {
namespace {

std::vector<std::string> calls;

class Stepper : public Component {
  BM_COMPONENT(Stepper)
 public:
  explicit Stepper(std::string label) : label_(std::move(label)) {}
  void FixedUpdate() override {
    calls.push_back(label_);
    if (onStep) onStep();
  }
  void Update() override { calls.push_back(label_ + ".frame"); }
  std::function<void()> onStep;

 private:
  std::string label_;
};

class HookLists : public ::testing::Test {
 protected:
  void SetUp() override { calls.clear(); }
  Stepper& Add(const std::string& label, GameObject* parent = nullptr) {
    return scene.CreateObject(label, parent).AddComponent<Stepper>(label);
  }
  // One physics step (and its frame); only the step's calls are kept.
  std::vector<std::string> Step() {
    calls.clear();
    scene.RunFrame(0.02f);
    std::vector<std::string> steps;
    for (const auto& c : calls) {
      if (c.find(".frame") == std::string::npos) steps.push_back(c);
    }
    return steps;
  }
  Scene scene;
};

using Calls = std::vector<std::string>;

TEST_F(HookLists, SwitchedOffAndOnAgainKeepsItsPlaceInTheOrder) {
  Add("a");
  Stepper& b = Add("b");
  Stepper& c = Add("c");
  EXPECT_EQ(Step(), (Calls{"a", "b", "c"}));
  b.SetEnabled(false);
  c.gameObject().SetActive(false);
  EXPECT_EQ(Step(), (Calls{"a"}));
  c.gameObject().SetActive(true);
  b.SetEnabled(true);
  EXPECT_EQ(Step(), (Calls{"a", "b", "c"}));
}

TEST_F(HookLists, SwitchedOnInsideAStepRunsInItOnlyWhenItsTurnIsStillToCome) {
  Stepper& early = Add("early");
  Stepper& a = Add("a");
  Stepper& late = Add("late");
  Step();  // everything started
  early.SetEnabled(false);
  late.SetEnabled(false);
  a.onStep = [&] {
    early.SetEnabled(true);
    late.SetEnabled(true);
  };
  EXPECT_EQ(Step(), (Calls{"a", "late"}));
  a.onStep = nullptr;
  EXPECT_EQ(Step(), (Calls{"early", "a", "late"}));
}

TEST_F(HookLists, SwitchedOffInsideAStepIsSkippedFromThen) {
  Stepper& a = Add("a");
  Stepper& b = Add("b");
  Add("c");
  Step();
  a.onStep = [&] {
    b.gameObject().SetActive(false);
    b.gameObject().SetActive(true);  // off and on again before its turn: it still runs
  };
  EXPECT_EQ(Step(), (Calls{"a", "b", "c"}));
  a.onStep = [&] { b.SetEnabled(false); };
  EXPECT_EQ(Step(), (Calls{"a", "c"}));
}

TEST_F(HookLists, ChildrenOfAHiddenParentJoinWhenItIsShown) {
  GameObject& parent = scene.CreateObject("parent");
  parent.SetActive(false);
  Add("child", &parent);
  GameObject& hidden = scene.CreateObject("hidden", &parent);
  hidden.SetActive(false);
  hidden.AddComponent<Stepper>("grandchild");
  EXPECT_EQ(Step(), Calls{});
  parent.SetActive(true);
  Step();  // the child starts
  EXPECT_EQ(Step(), (Calls{"child"}));
  hidden.SetActive(true);
  Step();
  EXPECT_EQ(Step(), (Calls{"child", "grandchild"}));
}

TEST_F(HookLists, ADestroyedComponentsSlotServesTheNextOneInItsOwnPlace) {
  Stepper& a = Add("a");
  Add("b");
  Step();
  scene.Destroy(a.gameObject());
  EXPECT_EQ(Step(), (Calls{"b"}));  // marked for the end of the frame: no more hooks
  Add("c");                         // takes the freed slot
  Step();
  EXPECT_EQ(Step(), (Calls{"b", "c"}));
}

TEST_F(HookLists, AReloadLeavesTheTagListsInCreationOrder) {
  scene.SetBuilder([](Scene& s) {
    for (int i = 0; i < 5; ++i) s.CreateObject("t" + std::to_string(i)).SetTag("T");
  });
  scene.Load();
  GameObject& survivor = scene.CreateObject("survivor");
  survivor.SetTag("T");
  scene.DontDestroyOnLoad(survivor);
  scene.RequestReload();
  scene.Flush();
  std::vector<std::string> names;
  for (GameObject* o : scene.FindGameObjectsWithTag("T")) names.push_back(o->name());
  EXPECT_EQ(names, (std::vector<std::string>{"survivor", "t0", "t1", "t2", "t3", "t4"}));
}

}  // namespace
}  // namespace bm::engine
