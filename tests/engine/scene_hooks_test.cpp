// The order and conditions in which the scene calls component hooks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/game_object.hpp"
#include "platform/engine/scene.hpp"

namespace bm::engine {
namespace {

// File-wide so that recorders made inside prefab and builder lambdas can append without being
// handed a log. One vector serves all the tests here, so entries stay until something clears them.
std::vector<std::string> calls;

// Writes one entry per hook call, prefixed with its label, so a test can compare the order across
// several components in a single list. Awake writes two entries, which makes nesting visible:
// whatever wakes during the hook lands between "x.Awake" and "x.Awake.end".
class Recorder : public Component {
  BM_COMPONENT(Recorder)
 public:
  explicit Recorder(std::string label) : label_(std::move(label)) {}
  void Awake() override {
    calls.push_back(label_ + ".Awake");
    if (onAwake) onAwake();
    calls.push_back(label_ + ".Awake.end");
  }
  void Start() override { calls.push_back(label_ + ".Start"); }
  void FixedUpdate() override { calls.push_back(label_ + ".FixedUpdate"); }
  void Update() override { calls.push_back(label_ + ".Update"); }
  void OnDestroy() override { calls.push_back(label_ + ".OnDestroy"); }
  // Has to be assigned before Awake runs. That works inside a prefab or scene builder, where
  // waking waits for the builder to return; on a live scene AddComponent wakes the component
  // before the caller could set this.
  std::function<void()> onAwake;

 private:
  std::string label_;
};

class SceneHooks : public ::testing::Test {
 protected:
  // Runs after the fixture's scene is constructed, so each test starts with an empty list whatever
  // the previous one left.
  void SetUp() override { calls.clear(); }
  Scene scene;
};

TEST_F(SceneHooks, CreationNestedInsideCreationRunsSynchronously) {
  auto inner = MakePrefab("inner", "", [](GameObject& root) { root.AddComponent<Recorder>("inner"); });
  auto outer = MakePrefab("outer", "", [&](GameObject& root) {
    auto& r = root.AddComponent<Recorder>("outer");
    // The hook is set after AddComponent has returned and still runs, because a prefab's
    // components wake only once its builder is done.
    r.onAwake = [&] { scene.Instantiate(*inner, {0, 0, 0}); };
  });
  scene.Instantiate(*outer, {0, 0, 0});
  // Marks the moment Instantiate hands back control. As the last entry it proves that both wakes,
  // the nested one included, finished inside the call and were not put off to a frame.
  calls.push_back("returned");
  EXPECT_EQ(calls,
            (std::vector<std::string>{"outer.Awake", "inner.Awake", "inner.Awake.end", "outer.Awake.end", "returned"}));
}

TEST_F(SceneHooks, CreationInsideOneHookOfACopyLeavesTheCopysOtherComponentsToWakeOnceInOrder) {
  auto inner = MakePrefab("inner", "", [](GameObject& root) {
    root.AddComponent<Recorder>("inner1");
    root.AddComponent<Recorder>("inner2");
  });
  auto outer = MakePrefab("outer", "", [&](GameObject& root) {
    auto& first = root.AddComponent<Recorder>("outer1");
    root.AddComponent<Recorder>("outer2");
    // While this hook runs, outer2 is still waiting to wake. Both creations below must finish
    // their own wakes without waking outer2 early, twice or not at all.
    first.onAwake = [&] {
      scene.Instantiate(*inner, {0, 0, 0});
      // On a live scene AddComponent wakes the component at once, so "late" falls inside outer1's
      // hook and ahead of outer2.
      scene.CreateObject("late").AddComponent<Recorder>("late");
    };
  });
  scene.Instantiate(*outer, {0, 0, 0});
  EXPECT_EQ(calls, (std::vector<std::string>{"outer1.Awake", "inner1.Awake", "inner1.Awake.end", "inner2.Awake",
                                             "inner2.Awake.end", "late.Awake", "late.Awake.end", "outer1.Awake.end",
                                             "outer2.Awake", "outer2.Awake.end"}));
  // The second copy starts from an empty list, so an outer2 or other leftover waking again would
  // show up as an extra entry.
  calls.clear();
  scene.Instantiate(*inner, {0, 0, 0});
  EXPECT_EQ(calls, (std::vector<std::string>{"inner1.Awake", "inner1.Awake.end", "inner2.Awake", "inner2.Awake.end"}))
      << "nothing of the first copy is left queued to wake again";
}

TEST_F(SceneHooks, ReferencesSetByTheBuilderAreInPlaceAtCreation) {
  scene.SetBuilder([](Scene& s) {
    auto& a = s.CreateObject("a");
    auto& r = a.AddComponent<Recorder>("a");
    auto& b = s.CreateObject("b");
    b.AddComponent<Recorder>("b");
    // Object b is created after a's recorder, yet a's Awake can use it: the scene wakes nothing
    // until the whole builder has returned, then wakes in creation order.
    r.onAwake = [&b] { calls.push_back(b.name() + " seen"); };
  });
  scene.Load();
  EXPECT_EQ(calls, (std::vector<std::string>{"a.Awake", "b seen", "a.Awake.end", "b.Awake", "b.Awake.end"}));
}

TEST_F(SceneHooks, StartRunsOnceBeforeFirstStepThenStepsBeforeFrameHooks) {
  auto& o = scene.CreateObject("o");
  o.AddComponent<Recorder>("r");
  // Drops the Awake entries that AddComponent has just caused, leaving only what the frames add.
  calls.clear();
  scene.RunFrame(1.0f / 60.0f);  // 1/60 s: no physics step yet
  scene.RunFrame(1.0f / 60.0f);  // one step
  // A step is 0.02 s. The first frame brings 0.0167 s, too little for a step, so Start is followed
  // by Update alone. The second brings the total to 0.0333 s, enough for one step, which runs
  // before that frame's Update. Start does not come again.
  EXPECT_EQ(calls, (std::vector<std::string>{"r.Start", "r.Update", "r.FixedUpdate", "r.Update"}));
}

TEST_F(SceneHooks, FiveStepsPerSixFramesAtSixtyFramesPerSecond) {
  // 600 frames of 1/60 s are 10 s, and 10 / 0.02 gives 500 steps. The exact comparison also
  // catches a step lost or gained to rounding in the accumulated time.
  for (int i = 0; i < 600; ++i) scene.RunFrame(1.0f / 60.0f);
  EXPECT_EQ(scene.time().stepCount, 500);
  EXPECT_EQ(scene.time().frameCount, 600);
}

TEST_F(SceneHooks, InactiveObjectsGetNoHooksUntilShown) {
  auto& parent = scene.CreateObject("parent");
  // Hidden before the child exists, so the child is inactive through its parent although its own
  // flag was never touched. That alone must hold back Awake.
  parent.SetActive(false);
  auto& child = scene.CreateObject("child", &parent);
  child.AddComponent<Recorder>("child");
  for (int i = 0; i < 6; ++i) scene.RunFrame(1.0f / 60.0f);
  EXPECT_TRUE(calls.empty());
  parent.SetActive(true);  // first shown: creation happens inside this call
  EXPECT_EQ(calls, (std::vector<std::string>{"child.Awake", "child.Awake.end"}));
  scene.RunFrame(1.0f / 60.0f);
  // Index 2 is the first entry after the two from waking. What follows depends on whether a step
  // falls into this frame, so only Start's place is checked, and at() throws instead of reading
  // past the end if no entry came.
  EXPECT_EQ(calls.at(2), "child.Start");
}

TEST_F(SceneHooks, DisabledComponentSkipsHooksAndStartsWhenEnabled) {
  auto& o = scene.CreateObject("o");
  auto& r = o.AddComponent<Recorder>("r");
  r.SetEnabled(false);
  // AddComponent already ran Awake, since the component was enabled then. Only Start and the later
  // hooks are still to come.
  calls.clear();
  for (int i = 0; i < 6; ++i) scene.RunFrame(1.0f / 60.0f);
  EXPECT_TRUE(calls.empty());
  r.SetEnabled(true);
  scene.RunFrame(1.0f / 60.0f);
  // Stops the test here when nothing was recorded, because front() on an empty vector is
  // undefined.
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.front(), "r.Start");
}

TEST_F(SceneHooks, DestroyTakesEffectAtTheEndOfTheFrame) {
  auto& o = scene.CreateObject("o");
  o.AddComponent<Recorder>("r");
  // Taken while the object exists. After the frame the plain reference o dangles, while an
  // ObjectRef can still be asked whether its object is there.
  const ObjectRef ref = o.ref();
  scene.Destroy(o);
  EXPECT_TRUE(ref);
  scene.RunFrame(1.0f / 60.0f);
  EXPECT_FALSE(ref);
  // Being last, OnDestroy comes after any other hook the object received in its final frame.
  EXPECT_EQ(calls.back(), "r.OnDestroy");
}

TEST_F(SceneHooks, ReloadKeepsSurvivorsAndRebuildsTheRest) {
  int builds = 0;
  scene.SetBuilder([&](Scene& s) {
    ++builds;
    s.CreateObject("level").SetTag("Level");
    auto& music = s.CreateObject("music");
    music.SetTag("BGM");
    // Only the music of the first build is kept. The second build creates another one that is not
    // marked, which is how two objects tagged "BGM" come about below.
    if (builds == 1) s.DontDestroyOnLoad(music);
  });
  scene.Load();
  const ObjectRef firstLevel = scene.FindWithTag("Level");
  const ObjectRef firstMusic = scene.FindWithTag("BGM");
  scene.RequestReload();
  scene.RunFrame(1.0f / 60.0f);
  EXPECT_EQ(builds, 2);
  EXPECT_FALSE(firstLevel);
  EXPECT_TRUE(firstMusic);
  // One is the survivor and one comes from the second build: a reload runs the builder in full and
  // does not skip objects that already survive.
  EXPECT_EQ(scene.FindGameObjectsWithTag("BGM").size(), 2u);
  EXPECT_NE(scene.FindWithTag("Level"), nullptr);
}

// Gives the tests an operation that can be called by name and leaves a countable result.
class Operations : public Component {
  BM_COMPONENT(Operations)
 public:
  Operations() {
    // Without arguments a call counts as 1, otherwise its first argument is added as an integer.
    // Registering in the constructor makes the name callable as soon as AddComponent returns.
    RegisterOperation("Ping", [this](const OperationArgs& a) { pings += a.size() ? a.Int(0) : 1; });
  }
  int pings = 0;
};

TEST_F(SceneHooks, TimedInvocationRunsWhenDueAndCanBeCancelled) {
  auto& o = scene.CreateObject("o");
  auto& ops = o.AddComponent<Operations>();
  ops.Invoke("Ping", 0.5f);
  // 0.5 s is 30 frames of 1/60 s. After 29 frames 0.483 s have passed, so the call is not due yet;
  // the next frame makes it so.
  for (int i = 0; i < 29; ++i) scene.RunFrame(1.0f / 60.0f);
  EXPECT_EQ(ops.pings, 0);
  scene.RunFrame(1.0f / 60.0f);
  EXPECT_EQ(ops.pings, 1);
  ops.Invoke("Ping", 0.1f);
  ops.CancelInvoke("Ping");
  // The cancelled call would have been due after about 6 frames, so 30 leave ample room for it to
  // show up wrongly.
  for (int i = 0; i < 30; ++i) scene.RunFrame(1.0f / 60.0f);
  EXPECT_EQ(ops.pings, 1);
}

TEST_F(SceneHooks, InvocationOfADestroyedComponentNeverRuns) {
  int ran = 0;
  auto& o = scene.CreateObject("o");
  auto& ops = o.AddComponent<Operations>();
  // Counts in a local of the test instead of in pings, because the component is gone by the time
  // the result is read.
  ops.RegisterOperation("Count", [&](const OperationArgs&) { ++ran; });
  ops.Invoke("Count", 0.1f);
  // The object goes at the end of the first frame, well before the 0.1 s are over, so the
  // invocation is still pending when its component disappears.
  scene.Destroy(o);
  for (int i = 0; i < 30; ++i) scene.RunFrame(1.0f / 60.0f);
  EXPECT_EQ(ran, 0);
}

TEST_F(SceneHooks, UnknownOperationByNameIsAnErrorNotACrash) {
  auto& o = scene.CreateObject("o");
  auto& ops = o.AddComponent<Operations>();
  EXPECT_THROW(ops.CallOperation("Nope"), OperationError);
  ops.Invoke("Nope", 0.0f);  // logged, the frame goes on
  EXPECT_NO_THROW(scene.RunFrame(1.0f / 60.0f));
  // "Ping" exists, but it reads its first argument as an integer and "x" is none. A bad argument
  // gives the same error type as an unknown name.
  EXPECT_THROW(ops.CallOperation("Ping", OperationArgs({"x"})), OperationError);
}

// One frame: steps, frame hooks, background tasks, due invocations, then the reload.
TEST_F(SceneHooks, AFrameRunsItsPhasesInTheContractOrder) {
  int builds = 0;
  scene.SetBuilder([&](Scene& s) {
    // Silent for the first build, so the entry marks the moment the builder runs again within the
    // reload.
    if (++builds > 1) calls.push_back("reload");
    auto& o = s.CreateObject("o");
    o.AddComponent<Recorder>("r");
    o.AddComponent<Operations>().RegisterOperation("Due", [](const OperationArgs&) { calls.push_back("invoke"); });
  });
  scene.Load();
  scene.RunFrame(1.0f / 60.0f);  // no step yet
  calls.clear();
  // Queued before the task but expected after it: the order comes from the phases of the frame and
  // not from the order of the requests. The zero delay makes the call due in the coming frame.
  scene.FindByName("o")->GetComponent<Operations>()->Invoke("Due", 0.0f);
  scene.FindByName("o")->GetComponent<Operations>()->StartTask([] {
    calls.push_back("task");
    return true;
  });
  scene.RequestReload();
  scene.RunFrame(1.0f / 60.0f);  // one step
  // The old object is destroyed before the builder runs again. The new one wakes within the same
  // frame but gets no Start or Update until the next.
  EXPECT_EQ(calls, (std::vector<std::string>{"r.FixedUpdate", "r.Update", "task", "invoke", "r.OnDestroy", "reload",
                                             "r.Awake", "r.Awake.end"}));
}

TEST_F(SceneHooks, FindByTagSeesActiveObjectsOnly) {
  auto& a = scene.CreateObject("a");
  a.SetTag("Obstacle");
  auto& b = scene.CreateObject("b");
  b.SetTag("Obstacle");
  // The tag stays on the object; only its active state removes it from the search. With a hidden
  // as well, the single lookup below gives null.
  b.SetActive(false);
  EXPECT_EQ(scene.FindGameObjectsWithTag("Obstacle").size(), 1u);
  a.SetActive(false);
  EXPECT_EQ(scene.FindWithTag("Obstacle"), nullptr);
}

TEST_F(SceneHooks, BackgroundTaskResumesOncePerFrameAndEndsWithItsObject) {
  auto& o = scene.CreateObject("o");
  auto& ops = o.AddComponent<Operations>();
  int resumed = 0;
  // Returning false asks to be resumed in the next frame. 100 is never reached in the six frames
  // run here, so only the destroy can end the task.
  ops.StartTask([&] { return ++resumed == 100; });
  for (int i = 0; i < 3; ++i) scene.RunFrame(1.0f / 60.0f);
  EXPECT_EQ(resumed, 3);
  scene.Destroy(o);
  for (int i = 0; i < 3; ++i) scene.RunFrame(1.0f / 60.0f);
  EXPECT_EQ(resumed, 4);  // ran in the frame of the destroy, then dropped
}

}  // namespace
}  // namespace bm::engine
