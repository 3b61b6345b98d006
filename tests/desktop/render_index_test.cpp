// The Z-bucket index of renderables: it finds what the camera sees, keeps up with objects that
// are created, moved, hidden or destroyed, and its work does not grow with the road's length.
#include "platform/render/render_index.hpp"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <functional>
#include <memory>

#include "platform/engine/game_object.hpp"
#include "platform/engine/mesh_builder.hpp"
#include "platform/engine/renderers.hpp"

namespace bm::render {
namespace {

// The mesh is built at the first call and shared by every box in these tests. It is 1 unit across
// and centred on the object, so a box at z 20 spans 19.5 to 20.5, and a scale is also its full
// length.
engine::MeshPtr UnitBox() {
  static const engine::MeshPtr box = [] {
    engine::MeshBuilder b("box");
    b.AddBox(glm::vec3(0.0f), glm::vec3(1.0f), glm::vec4(1.0f));
    return b.Build();
  }();
  return box;
}

// A camera at (5, 3, z) looking down +Z, 200 units deep.
Frustum ViewFrom(float z, float farClip = 200.0f) {
  // The view is narrow: its half width is tan 30° x 9/16, about 0.32 per unit of distance, or 6.5
  // units either side of x 5 at 20 ahead. Boxes must stay near x 5 to be seen.
  const glm::vec3 eye(5.0f, 3.0f, z);
  const glm::mat4 view = glm::lookAtLH(eye, eye + glm::vec3(0.0f, 0.0f, 1.0f), glm::vec3(0.0f, 1.0f, 0.0f));
  const glm::mat4 proj = glm::perspectiveLH_NO(glm::radians(60.0f), 9.0f / 16.0f, 0.3f, farClip);
  return Frustum(proj * view);
}

// The position is a world position even under a parent. The scene owns the object, so the returned
// reference is good only until the object is destroyed and flushed.
engine::GameObject& AddBox(engine::Scene& scene, glm::vec3 at, const std::string& name = "box",
                           engine::GameObject* parent = nullptr) {
  auto& o = scene.CreateObject(name, parent);
  o.transform().SetPosition(at);
  o.AddComponent<engine::MeshRenderer>().mesh = UnitBox();
  return o;
}

// Sorting frees the tests from the order in which the index hands items out. Duplicates are kept,
// so an object collected twice fails the comparison. The items' objects must still be alive here.
std::vector<std::string> Names(const std::vector<VisibleItem>& items) {
  std::vector<std::string> out;
  for (const auto& i : items) out.push_back(i.component->gameObject().name());
  std::sort(out.begin(), out.end());
  return out;
}

// One call stands for one drawn frame: the index may update itself in Collect, so the number of
// calls matters to the tests that count scans or wait for the sweep. The eye must match the one in
// ViewFrom.
std::vector<VisibleItem> See(RenderIndex& index, float z) {
  std::vector<VisibleItem> out;
  index.Collect(ViewFrom(z), glm::vec3(5.0f, 3.0f, z), out);
  return out;
}

TEST(RenderIndex, SeesWhatIsAheadOfTheCameraOnly) {
  engine::Scene scene;
  AddBox(scene, {5, 0, 20}, "ahead");
  AddBox(scene, {5, 0, -30}, "behind");
  AddBox(scene, {5, 0, 400}, "beyondFar");
  AddBox(scene, {200, 0, 20}, "farLeftOfView");
  // The index is made after the boxes, so its first Collect has to pick up objects that were there
  // already. Declared after the scene, it is also destroyed before it.
  RenderIndex index(scene);
  EXPECT_EQ(Names(See(index, 0.0f)), std::vector<std::string>{"ahead"});
}

TEST(RenderIndex, HiddenAndDisabledRenderersAreNotDrawn) {
  engine::Scene scene;
  auto& parent = scene.CreateObject("group");
  AddBox(scene, {5, 0, 20}, "child", &parent);
  auto& off = AddBox(scene, {5, 0, 25}, "disabled");
  // Three ways of not being drawn are covered: the renderer switched off, a renderer without a
  // mesh, and, further down, an inactive parent whose child is itself still active.
  off.GetComponent<engine::MeshRenderer>()->SetEnabled(false);
  auto& empty = scene.CreateObject("noMesh");
  empty.transform().SetPosition({5, 0, 30});
  empty.AddComponent<engine::MeshRenderer>();
  RenderIndex index(scene);
  EXPECT_EQ(Names(See(index, 0.0f)), std::vector<std::string>{"child"});
  parent.SetActive(false);
  EXPECT_TRUE(See(index, 0.0f).empty());
  parent.SetActive(true);
  EXPECT_EQ(Names(See(index, 0.0f)), std::vector<std::string>{"child"});
}

TEST(RenderIndex, WorkFollowsWhatIsNearNotTheRoadLength) {
  engine::Scene scene;
  // A road of 20 000 units with a box every 2 units.
  for (int i = 0; i < 10000; ++i) AddBox(scene, {5.0f, 0.0f, 2.0f * static_cast<float>(i)});
  RenderIndex index(scene);
  // The camera stands in the middle of the road, so boxes lie both behind it and beyond its far
  // plane.
  const auto seen = See(index, 10000.0f);
  // About 100 boxes lie in the 200 units ahead; those plus the buckets' edges are examined.
  EXPECT_GE(seen.size(), 90u);
  // From z 10000 to 10200 there are 101 boxes, less the nearest few, which pass beneath the view:
  // the camera is 3 units up, and 2 units ahead it sees only about 1.15 down.
  EXPECT_LE(seen.size(), 110u);
  EXPECT_LT(index.lastExamined(), 200u);
  for (const auto& item : seen) {
    const float z = item.world[3].z;
    // The limits leave a margin of one unit around the 200 units in view, wider than the half unit
    // by which a box reaches past its centre.
    EXPECT_GE(z, 9999.0f);
    EXPECT_LE(z, 10201.0f);
  }
  // A second frame without changes examines the same few, not the whole road.
  See(index, 10000.0f);
  EXPECT_LT(index.lastExamined(), 200u);
}

TEST(RenderIndex, FindsObjectsCreatedLater) {
  engine::Scene scene;
  AddBox(scene, {5, 0, 20}, "first");
  RenderIndex index(scene);
  EXPECT_EQ(See(index, 0.0f).size(), 1u);
  AddBox(scene, {5, 0, 30}, "second");
  EXPECT_EQ(Names(See(index, 0.0f)), (std::vector<std::string>{"first", "second"}));
}

// The garage's swap: what changes between two frames is seen in the next one, with the object
// count unchanged and without another whole-scene scan.
TEST(RenderIndex, EveryChangeIsSeenInTheNextFrameWithoutARescan) {
  // Each case starts from one indexed box named "old", changes the scene between two frames, and
  // states what the second frame must show.
  struct Case {
    const char* what;
    std::function<void(engine::Scene&, engine::GameObject&)> change;
    std::vector<std::string> seen;
    size_t items;  // held by the index afterwards (a switched-off one stays held)
  };
  const std::vector<Case> cases = {
      {"one destroyed and one made in the same frame",
       [](engine::Scene& s, engine::GameObject& old) {
         // Destroying first and flushing last puts the removal and the addition in one batch. The
         // number of objects ends as it began, so a count alone would not reveal the swap.
         s.Destroy(old);
         AddBox(s, {5, 0, 25}, "new");
         s.Flush();
       },
       {"new"},
       1},
      {"a new object in the slot of a destroyed one",
       [](engine::Scene& s, engine::GameObject& old) {
         s.Destroy(old);
         // Flushing before the new box is made frees the slot for it. An index that knew objects
         // by slot alone would take the new box for the old one. The reference to the old box must
         // not be used from here on.
         s.Flush();
         AddBox(s, {5, 0, 25}, "new");
       },
       {"new"},
       1},
      {"a renderer added to an object already there",
       [](engine::Scene& s, engine::GameObject& old) {
         auto& bare = s.CreateObject("bare");
         bare.transform().SetPosition({5, 0, 30});
         // The old box is hidden but still held, which is why this case expects two items and only
         // one name.
         old.SetActive(false);
         bare.AddComponent<engine::MeshRenderer>().mesh = UnitBox();
       },
       {"bare"},
       2},
      {"switched off and on again",
       [](engine::Scene&, engine::GameObject& old) {
         // The two changes cancel out within one frame. The item count of 1 catches an index that
         // adds the box again when it comes back on.
         old.SetActive(false);
         old.SetActive(true);
       },
       {"old"},
       1},
  };
  for (const Case& c : cases) {
    engine::Scene scene;
    auto& old = AddBox(scene, {5, 0, 20}, "old");
    RenderIndex index(scene);
    ASSERT_EQ(Names(See(index, 0.0f)), std::vector<std::string>{"old"}) << c.what;
    c.change(scene, old);
    EXPECT_EQ(Names(See(index, 0.0f)), c.seen) << c.what;
    // The single scan is the one behind the first frame; the change itself must reach the index
    // without another.
    EXPECT_EQ(index.scans(), 1u) << c.what;
    EXPECT_EQ(index.itemCount(), c.items) << c.what;
  }
}

TEST(RenderIndex, AnObjectThatMovesIsFoundWhereItWent) {
  engine::Scene scene;
  auto& car = AddBox(scene, {5, 0, 20}, "car");
  RenderIndex index(scene);
  EXPECT_EQ(See(index, 0.0f).size(), 1u);
  // The car drives on by 3 000 units; the camera follows.
  for (int step = 1; step <= 30; ++step) {
    // Car and camera both advance 100 units a step, so the car stays 20 ahead. It has to be found
    // in the very frame after each move, with no frames of grace.
    car.transform().SetPosition({5.0f, 0.0f, 20.0f + 100.0f * static_cast<float>(step)});
    const auto seen = See(index, 100.0f * static_cast<float>(step));
    ASSERT_EQ(Names(seen), std::vector<std::string>{"car"}) << "step " << step;
  }
  // And it is no longer drawn back at the start.
  EXPECT_TRUE(See(index, 0.0f).empty());
}

TEST(RenderIndex, AnObjectMovedIntoViewFromFarAwayIsFound) {
  engine::Scene scene;
  auto& box = AddBox(scene, {5, 0, 5000}, "far");
  RenderIndex index(scene);
  EXPECT_TRUE(See(index, 0.0f).empty());
  box.transform().SetPosition({5, 0, 20});
  // Nobody looked at its old bucket; the sweep finds it within a few frames.
  bool found = false;
  // Each pass is one Collect, which lets the sweep advance; up to ten are allowed, and the loop
  // ends at the first sighting.
  for (int frame = 0; frame < 10 && !found; ++frame) found = !See(index, 0.0f).empty();
  EXPECT_TRUE(found);
}

TEST(RenderIndex, ChildrenMoveWithTheirParent) {
  engine::Scene scene;
  auto& car = scene.CreateObject("carRoot");
  AddBox(scene, {5, 0, 20}, "body", &car);
  RenderIndex index(scene);
  EXPECT_EQ(See(index, 0.0f).size(), 1u);
  // Only the parent is moved. The child was placed at z 20 under a parent at the origin, so it
  // must end at 1000 + 20 = 1020, and its x stays 5.
  car.transform().SetPosition({0, 0, 1000});
  std::vector<VisibleItem> seen;
  for (int frame = 0; frame < 10 && seen.empty(); ++frame) seen = See(index, 1000.0f);
  // This has to stop the test when nothing was found, since the next line reads the first item.
  ASSERT_EQ(Names(seen), std::vector<std::string>{"body"});
  EXPECT_FLOAT_EQ(seen[0].world[3].z, 1020.0f);
}

// Moves the object 4 units along Z in every physics step.
class StepMover final : public engine::Component {
  BM_COMPONENT(StepMover)
 public:
  void FixedUpdate() override { transform().Translate({0.0f, 0.0f, 4.0f}, engine::Space::World); }
};

// Between two physics steps the index hands out where the object is drawn, half way from 20 to
// 24 after 1.5 steps of time, not where the latest step left it.
TEST(RenderIndex, AMovingObjectIsDrawnBetweenItsLastTwoSteps) {
  // The second round builds the index only after the step, so the in-between position cannot
  // depend on the index having watched the object move.
  for (const bool indexedBefore : {true, false}) {
    SCOPED_TRACE(indexedBefore ? "indexed before it moved" : "indexed after it moved");
    engine::Scene scene;
    auto& box = AddBox(scene, {5, 0, 20}, "box");
    box.AddComponent<StepMover>();
    std::unique_ptr<RenderIndex> index;
    if (indexedBefore) {
      index = std::make_unique<RenderIndex>(scene);
      ASSERT_EQ(See(*index, 0.0f).size(), 1u);
    }
    // A time of 0.03 s is one and a half steps of 0.02 s: one step runs, taking the box from 20 to
    // 24, and the half left over places the drawn box at 20 + 0.5 x 4 = 22.
    scene.RunFrame(0.03f);
    // The transform itself reports the stepped position, 24; only the matrix handed out for
    // drawing lies in between.
    ASSERT_EQ(box.transform().position().z, 24.0f);
    if (!indexedBefore) index = std::make_unique<RenderIndex>(scene);
    const auto seen = See(*index, 0.0f);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_NEAR(seen[0].world[3].z, 22.0f, 1e-3f);
  }
}

TEST(RenderIndex, DestroyedObjectsAreDropped) {
  engine::Scene scene;
  auto& a = AddBox(scene, {5, 0, 20}, "a");
  AddBox(scene, {5, 0, 22}, "b");
  RenderIndex index(scene);
  EXPECT_EQ(See(index, 0.0f).size(), 2u);
  scene.Destroy(a);
  scene.Flush();
  EXPECT_EQ(Names(See(index, 0.0f)), std::vector<std::string>{"b"});
  // A destroyed object must leave the index altogether, unlike a switched-off one, which is hidden
  // but stays held.
  EXPECT_EQ(index.itemCount(), 1u);
}

TEST(RenderIndex, ASceneReloadStartsAfresh) {
  engine::Scene scene;
  int loads = 0;
  scene.SetBuilder([&loads](engine::Scene& s) {
    ++loads;
    // Both loads put the box in the same place, so only the name shows which load it came from.
    // The second load happens in Flush, while the index lives on.
    AddBox(s, {5, 0, 20}, loads == 1 ? "old" : "new");
  });
  scene.Load();
  RenderIndex index(scene);
  EXPECT_EQ(Names(See(index, 0.0f)), std::vector<std::string>{"old"});
  scene.RequestReload();
  scene.Flush();
  EXPECT_EQ(Names(See(index, 0.0f)), std::vector<std::string>{"new"});
}

TEST(RenderIndex, AVeryLongObjectIsSeenFromAnywhereAlongIt) {
  engine::Scene scene;
  auto& strip = AddBox(scene, {5, -1, 5000}, "strip");
  // Scaled to 10000 units and centred at 5000, the strip runs from z 0 to 10000. Its centre is out
  // of sight from both 0 and 9000, so filing it by its centre alone would lose it; from 12000 it
  // lies wholly behind.
  strip.transform().SetLocalScale({10.0f, 0.1f, 10000.0f});
  RenderIndex index(scene);
  EXPECT_EQ(See(index, 0.0f).size(), 1u);
  EXPECT_EQ(See(index, 9000.0f).size(), 1u);
  EXPECT_TRUE(See(index, 12000.0f).empty());
}

TEST(RenderIndex, ParticlesAndLabelsAreIndexedToo) {
  engine::Scene scene;
  auto& burst = scene.CreateObject("burst");
  burst.transform().SetPosition({5, 0, 30});
  // No particles are added, yet the renderer must be collected, whereas a mesh renderer without a
  // mesh is left out.
  burst.AddComponent<engine::ParticleRenderer>();
  auto& label = scene.CreateObject("label");
  label.transform().SetPosition({5, 1, 30});
  label.AddComponent<engine::TextMesh>().text = "+10";
  RenderIndex index(scene);
  const auto seen = See(index, 0.0f);
  ASSERT_EQ(Names(seen), (std::vector<std::string>{"burst", "label"}));
  for (const auto& item : seen) EXPECT_NE(item.kind, RenderKind::Mesh);
}

TEST(Frustum, BoxesOnEachSideOfTheVolume) {
  const Frustum f = ViewFrom(0.0f, 100.0f);
  EXPECT_TRUE(f.Intersects({{4, 2, 10}, {6, 4, 12}}));
  EXPECT_FALSE(f.Intersects({{4, 2, -12}, {6, 4, -10}}));                  // behind
  EXPECT_FALSE(f.Intersects({{4, 2, 150}, {6, 4, 160}}));                  // past the far plane
  EXPECT_FALSE(f.Intersects({{-90, 2, 10}, {-80, 4, 12}}));                // off to the left
  // No corner of this box lies inside the view, so a test of corners alone would wrongly reject
  // it.
  EXPECT_TRUE(f.Intersects({{-1000, -1000, -1000}, {1000, 1000, 1000}}));  // around it all
  EXPECT_LT(f.bounds().min.z, 1.0f);
  EXPECT_NEAR(f.bounds().max.z, 100.0f, 0.5f);
}

TEST(Frustum, TransformedBoxCoversTheRotatedCorners) {
  const Aabb unit{{-1, -1, -1}, {1, 1, 1}};
  // The rotation applies before the translation, so the box turns about its own centre and then
  // moves to x 10. Its corners swing out to 1.414 either side, giving x from 8.586 to 11.414,
  // while y is untouched by a turn about the Y axis.
  const glm::mat4 m = glm::rotate(glm::translate(glm::mat4(1.0f), {10, 0, 0}), glm::radians(45.0f), {0, 1, 0});
  const Aabb box = Aabb::Transformed(unit, m);
  EXPECT_NEAR(box.min.x, 10.0f - std::sqrt(2.0f), 1e-4f);
  EXPECT_NEAR(box.max.x, 10.0f + std::sqrt(2.0f), 1e-4f);
  EXPECT_NEAR(box.max.y, 1.0f, 1e-4f);
}

}  // namespace
}  // namespace bm::render
