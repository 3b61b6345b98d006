// The four spawner points of a tile: what each creates, where, and the order of their draws.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/engine/game_object.hpp"
#include "platform/engine/math.hpp"
#include "platform/engine/random.hpp"
#include "road/blocker_spawner_script.hpp"
#include "road/left_bg_prop_spawner_script.hpp"
#include "road/prop_spawner_script.hpp"
#include "road/right_bg_prop_spawner_script.hpp"
#include "support/scene_steps.hpp"

namespace bm {
namespace {

// Creates tiles that hold a single spawner point and checks what the point made, where it landed
// and that the point switched itself off. TileWith puts the spawner on a child of the tile and
// lets a callback fill its list, while the templates from Piece share one tag by which Pieces
// finds the created objects. The spawners act during Instantiate, so the tests read the results
// without running a frame. Draws come from the shared random generator, which is seeded where the
// outcome or the spread of the results matters.
engine::PrefabRef Piece(std::string name, glm::quat rotation = engine::kIdentityRotation) {
  auto p = engine::MakePrefab(std::move(name), "Piece", {});
  p->rotation = rotation;
  return p;
}

// The order matters to the scenery test, which takes the last entry as the piece created most
// recently.
std::vector<engine::GameObject*> Pieces(engine::Scene& scene) { return scene.FindGameObjectsWithTag("Piece"); }

// A tile template with one spawner point of type S at a local position.
template <class S, class Fill>
engine::PrefabRef TileWith(glm::vec3 local, Fill fill) {
  // The position and the callback are copied into the template, but a callback that captures a
  // list by reference still needs that list to be alive at each Instantiate.
  return engine::MakePrefab("Tile", "", [local, fill](engine::GameObject& tile) {
    engine::GameObject& point = tile.scene().CreateObject("Point", &tile);
    point.transform().SetLocalPosition(local);
    // The list is filled after the component has been added, so this relies on the point not
    // spawning before the tile is completely built.
    fill(point.AddComponent<S>());
  });
}

TEST(PropSpawner, PlacesOnePropOnAWholeLaneAtItsHeightAndZ) {
  engine::Random::Shared().Seed(11);
  engine::Scene scene;
  const auto props = std::vector{Piece("A"), Piece("B"), Piece("C")};
  // The point's x of -7 lies off the lanes, so a prop on lanes 1 to 9 shows that x is drawn and
  // not taken from the point. Height and z do come from the point.
  auto tile = TileWith<PropSpawnerScript>({-7.0f, 0.25f, 3.0f}, [&](PropSpawnerScript& s) { s.props = props; });
  bool seen[11] = {};
  for (int i = 0; i < 300; ++i) {
    engine::GameObject& t = scene.Instantiate(*tile, glm::vec3(0.0f, 0.0f, 10.0f * static_cast<float>(i)));
    ASSERT_FALSE(t.children()[0]->activeSelf()) << "the point switches itself off";
  }
  const auto placed = Pieces(scene);
  ASSERT_EQ(placed.size(), 300u) << "exactly one prop per point";
  for (engine::GameObject* p : placed) {
    const glm::vec3 at = p->transform().position();
    ASSERT_EQ(at.x, std::floor(at.x));
    ASSERT_GE(at.x, 1.0f);
    ASSERT_LE(at.x, 9.0f);
    ASSERT_FLOAT_EQ(at.y, 0.25f);
    // Tile i stands at z = 10 * i and the point 3 further on, so taking off 3 must leave a
    // multiple of 10. These whole numbers are exact in a float.
    ASSERT_EQ(std::fmod(at.z - 3.0f, 10.0f), 0.0f);
    ASSERT_EQ(p->parent(), nullptr);
    seen[static_cast<int>(at.x)] = true;
  }
  // With 300 props on nine lanes, an even draw leaves a lane empty only with a negligible chance,
  // and the fixed seed makes the result repeatable.
  for (int lane = 1; lane <= 9; ++lane) EXPECT_TRUE(seen[lane]) << "lane " << lane;
}

TEST(PropSpawner, DrawsTheTemplateBeforeTheLane) {
  engine::Random::Shared().Seed(5);
  engine::Random expected(0);
  // Copying the seeded generator lets the test make the spawner's draws in advance without using
  // them up. The seed 0 given above has no effect after this.
  expected = engine::Random::Shared();
  // The upper bound is excluded, so this gives index 0 to 2 and the next line lane 1 to 9.
  // Swapping the two draws in the spawner would change the results for a given seed.
  const int index = expected.Range(0, 3);
  const int lane = expected.Range(1, 10);

  engine::Scene scene;
  const auto props = std::vector{Piece("A"), Piece("B"), Piece("C")};
  scene.Instantiate(*TileWith<PropSpawnerScript>({5.0f, 0.0f, 0.0f}, [&](PropSpawnerScript& s) { s.props = props; }),
                    glm::vec3(0.0f));
  const auto placed = Pieces(scene);
  ASSERT_EQ(placed.size(), 1u);
  EXPECT_EQ(placed[0]->name(), props[static_cast<size_t>(index)]->name);
  EXPECT_EQ(placed[0]->transform().position().x, static_cast<float>(lane));
}

TEST(BlockerSpawner, PlacesTheBlockerExactlyAtThePointWithNoRotation) {
  engine::Scene scene;
  // The template is turned by 45 degrees so that the check for no rotation means something: the
  // spawner has to ignore the template's own turn.
  const auto blockers = std::vector{Piece("Wall", engine::Euler(0.0f, 45.0f, 0.0f))};
  auto tile =
      TileWith<BlockerSpawnerScript>({5.0f, 0.0f, 5.0f}, [&](BlockerSpawnerScript& s) { s.blockers = blockers; });
  engine::GameObject& t = scene.Instantiate(*tile, glm::vec3(0.0f, 0.0f, 120.0f));
  const auto placed = Pieces(scene);
  ASSERT_EQ(placed.size(), 1u);
  EXPECT_EQ(placed[0]->transform().position(), glm::vec3(5.0f, 0.0f, 125.0f));
  EXPECT_EQ(placed[0]->transform().rotation(), engine::kIdentityRotation);
  EXPECT_FALSE(t.children()[0]->activeSelf());
}

TEST(ScenerySpawners, LandWithinTheirSideRangeAndTheRightOnesTurnAround) {
  engine::Random::Shared().Seed(3);
  const glm::quat own = engine::Euler(0.0f, 30.0f, 0.0f);
  const auto scenery = std::vector{Piece("Tree", own), Piece("House", own)};
  struct Case {
    bool right;
    float low, high;  // relative to the point's x
  };
  // The left point at x = -4 gives pieces from -12 to -3, and the right one at x = 14 gives pieces
  // from 13 to 22. Both ranges are 9 wide and reach 8 away from the road but only 1 towards it.
  for (const Case& c : {Case{false, -8.0f, 1.0f}, Case{true, -1.0f, 8.0f}}) {
    engine::Scene scene;
    const glm::vec3 local(c.right ? 14.0f : -4.0f, 0.0f, 5.0f);
    engine::PrefabRef tile =
        c.right ? TileWith<RightBGPropSpawnerScript>(local, [&](auto& s) { s.backgroundProps = scenery; })
                : TileWith<LeftBGPropSpawnerScript>(local, [&](auto& s) { s.backgroundProps = scenery; });
    float lowest = 1e9f;
    float highest = -1e9f;
    for (int i = 0; i < 200; ++i) {
      engine::GameObject& t = scene.Instantiate(*tile, glm::vec3(0.0f, 0.0f, 10.0f * static_cast<float>(i)));
      engine::GameObject& point = *t.children()[0];
      ASSERT_FALSE(point.activeSelf());
      ASSERT_EQ(point.transform().position().x, Pieces(scene).back()->transform().position().x)
          << "the piece stands where the point moved to";
    }
    for (engine::GameObject* p : Pieces(scene)) {
      const float dx = p->transform().position().x - local.x;
      lowest = std::min(lowest, dx);
      highest = std::max(highest, dx);
      ASSERT_GE(dx, c.low);
      ASSERT_LE(dx, c.high);
      // Both turns are about the y axis, so a piece on the right ends at 30 + 180 = 210 degrees
      // and one on the left keeps its 30.
      const glm::quat expected = c.right ? engine::AngleAxis(180.0f, {0, 1, 0}) * own : own;
      ASSERT_GT(std::fabs(glm::dot(p->transform().rotation(), expected)), 0.9999f) << "right: " << c.right;
    }
    // Coming within half a unit of both ends shows that the whole range is used and not merely
    // respected.
    EXPECT_LT(lowest, c.low + 0.5f);
    EXPECT_GT(highest, c.high - 0.5f);
  }
}

// With an empty list there is no template to pick, so a point has to skip the creation and still
// reach the step that switches it off.
TEST(Spawners, AnEmptyListCreatesNothingAndStillSwitchesOff) {
  engine::Scene scene;
  engine::GameObject& a = scene.Instantiate(*TileWith<PropSpawnerScript>({}, [](auto&) {}), glm::vec3(0.0f));
  engine::GameObject& b = scene.Instantiate(*TileWith<BlockerSpawnerScript>({}, [](auto&) {}), glm::vec3(0.0f));
  engine::GameObject& c = scene.Instantiate(*TileWith<LeftBGPropSpawnerScript>({}, [](auto&) {}), glm::vec3(0.0f));
  engine::GameObject& d = scene.Instantiate(*TileWith<RightBGPropSpawnerScript>({}, [](auto&) {}), glm::vec3(0.0f));
  for (engine::GameObject* t : {&a, &b, &c, &d}) EXPECT_FALSE(t->children()[0]->activeSelf());
  EXPECT_TRUE(Pieces(scene).empty());
}

}  // namespace
}  // namespace bm
