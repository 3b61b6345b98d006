// The road of one run: the layout at several distance levels, the blocker cadence, the tile
// variants, the prop sets the tiles' contents read, the kind draw and bad template lists.
#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

#include "support/run_world.hpp"

namespace bm {
namespace {

using test::PlacedTile;
using test::Role;
using test::RunWorld;

std::vector<PlacedTile> OfRole(const std::vector<PlacedTile>& tiles, Role role) {
  std::vector<PlacedTile> out;
  for (const auto& t : tiles) {
    if (t.role == role) out.push_back(t);
  }
  return out;
}

// Blocker tiles take a place in the middle stretch like prop tiles do, so both are kept, in road
// order. An index into the result plus one is therefore the middle tile's number along the road.
std::vector<PlacedTile> Middle(const std::vector<PlacedTile>& tiles) {
  std::vector<PlacedTile> out;
  for (const auto& t : tiles) {
    if (t.role == Role::Prop || t.role == Role::Blocker) out.push_back(t);
  }
  return out;
}

// One distance level and the road it must give. The middle tiles are (distanceLevel + 150) / 5
// rounded up: level 50 gives 200 / 5 = 40, and level 52 gives 202 / 5, so 41.
struct Layout {
  int32_t distanceLevel;
  size_t middleTiles;
  // Comes to 50 + 10 per middle tile, which is where the second end tile stands: 40 middle tiles
  // give 450.
  int32_t offsetZ;
  // Prop sets of the middle tiles from the first one: {count, set} runs.
  std::vector<std::pair<size_t, int>> setRuns;
};

class RoadLayout : public ::testing::TestWithParam<Layout> {};

TEST_P(RoadLayout, PlacesStartMiddleAndEndTilesInOneLine) {
  const Layout& want = GetParam();
  RunWorld world({.distanceLevel = want.distanceLevel});
  world.StartRun();
  const auto& tiles = world.placed;
  // Has to stop the test on a mismatch, since the loops below index from both ends and size() - 15
  // would wrap around on a shorter road.
  ASSERT_EQ(tiles.size(), 5 + want.middleTiles + 15);
  // Exact comparison holds because multiples of ten this small have no rounding in a float.
  for (size_t i = 0; i < tiles.size(); ++i) EXPECT_EQ(tiles[i].z, -10.0f + 10.0f * static_cast<float>(i)) << i;
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(tiles[i].role, Role::Start);
  for (size_t i = tiles.size() - 15; i < tiles.size(); ++i) EXPECT_EQ(tiles[i].role, Role::End);
  const auto middle = Middle(tiles);
  ASSERT_EQ(middle.size(), want.middleTiles);
  size_t at = 0;
  // The counts must add up to middleTiles, as this walk takes its index from them; blocker tiles
  // are held to the same set as the prop tiles around them.
  for (const auto& [count, set] : want.setRuns) {
    for (size_t k = 0; k < count; ++k, ++at) EXPECT_EQ(middle[at].propSet, set) << "middle tile " << at;
  }
  EXPECT_EQ(at, middle.size());
  EXPECT_EQ(world.generator().SendOffsetZ(), want.offsetZ);
  EXPECT_EQ(world.car().endGameZPos, want.offsetZ);
}

// The value c starts at level + 150 and drops by 5 a tile. At level 300 it starts at 450, so 20
// tiles (450 down to 355) read set 2 and the 70 from 350 down read set 1. Level -150 starts at 0
// and lays no middle tile at all.
INSTANTIATE_TEST_SUITE_P(
    Levels, RoadLayout,
    ::testing::Values(Layout{50, 40, 450, {{40, 1}}}, Layout{300, 90, 950, {{20, 2}, {70, 1}}},
                      // c = 2150 at the first tile: 40 tiles above 1950, then 120, 100, 60, 40, 70.
                      Layout{2000, 430, 4350, {{40, 6}, {120, 5}, {100, 4}, {60, 3}, {40, 2}, {70, 1}}},
                      Layout{-150, 0, 50, {}}, Layout{52, 41, 460, {{41, 1}}}));

// At level 300 the middle stretch opens with set 2, so start tiles reading 1 shows that they do
// not take the set of the tiles after them.
TEST(RoadLayout, StartTilesReadSetOneAndEndTilesTheLastMiddleSet) {
  RunWorld world({.distanceLevel = 300});
  world.StartRun();
  for (const auto& t : OfRole(world.placed, Role::Start)) EXPECT_EQ(t.propSet, 1);
  for (const auto& t : OfRole(world.placed, Role::End)) EXPECT_EQ(t.propSet, 1);
}

TEST(RoadLayout, BlockersComeEvery10To15MiddleTiles) {
  // Over many seeds every gap stays within 10..15 and each of them occurs, so a bound moved by
  // one either way shows (the first gap counts from the start of the middle stretch).
  std::set<int> gaps;
  for (uint64_t seed = 1; seed <= 40; ++seed) {
    RunWorld world({.distanceLevel = 600, .seed = seed});
    world.StartRun();
    const auto middle = Middle(world.placed);
    int previous = 0;
    int blockers = 0;
    for (size_t i = 0; i < middle.size(); ++i) {
      if (middle[i].role != Role::Blocker) continue;
      // Counted from one, so that with previous at 0 a first blocker on the tenth middle tile
      // gives a gap of 10.
      const int number = static_cast<int>(i) + 1;
      EXPECT_GE(number - previous, 10) << "seed " << seed;
      EXPECT_LE(number - previous, 15) << "seed " << seed;
      gaps.insert(number - previous);
      previous = number;
      ++blockers;
    }
    // The road may end before the next blocker is due, so the tail has an upper bound only.
    EXPECT_LE(static_cast<int>(middle.size()) - previous, 15) << "seed " << seed;
    EXPECT_EQ(world.generator().blockerTilesPlaced(), blockers);
  }
  EXPECT_EQ(gaps, (std::set<int>{10, 11, 12, 13, 14, 15}));
}

// The walk covers the whole road, so the variant must also hold from the start tiles into the
// middle and from the last blocker into the end tiles. A fresh draw may repeat the old variant, so
// a change is allowed there but not demanded.
TEST(RoadLayout, VariantChangesOnlyRightAfterABlockerTile) {
  for (uint64_t seed = 1; seed <= 20; ++seed) {
    RunWorld world({.distanceLevel = 400, .variants = 4, .seed = seed});
    world.StartRun();
    const auto& tiles = world.placed;
    int variant = tiles[0].variant;
    for (size_t i = 1; i < tiles.size(); ++i) {
      if (tiles[i - 1].role == Role::Blocker) {
        variant = tiles[i].variant;  // a fresh draw
      } else {
        EXPECT_EQ(tiles[i].variant, variant) << "seed " << seed << " tile " << i;
      }
    }
  }
}

TEST(RoadLayout, TheCarAndItsControlsComeUpAfterTheRoad) {
  RunWorld world;
  world.StartRun();
  EXPECT_TRUE(world.Obj("Car").activeSelf());
  EXPECT_TRUE(world.Shown("carControlCanvas"));
  // 5 start, 40 middle and 15 end tiles.
  EXPECT_EQ(world.generator().tilesPlaced(), 60);
}

TEST(KindDraw, BoundariesOfEverySet) {
  RunWorld world;
  auto& g = world.generator();
  // Draws run from 1 to 100, and both ends must land on the first and last kind in every set.
  for (const auto* set : {&g.set1, &g.set2, &g.set3, &g.set4, &g.set5, &g.set6}) {
    EXPECT_EQ(LevelGenerator::KindForDraw(*set, 1), 0);
    EXPECT_EQ(LevelGenerator::KindForDraw(*set, 100), 6);
  }
  // Set 1: running sums 25, 50, 70, 82, 88, 90, 100.
  const std::pair<int, int> set1[] = {{25, 0}, {26, 1}, {50, 1}, {51, 2}, {70, 2}, {71, 3},
                                      {82, 3}, {83, 4}, {88, 4}, {89, 5}, {90, 5}, {91, 6}};
  for (const auto& [r, kind] : set1) EXPECT_EQ(LevelGenerator::KindForDraw(g.set1, r), kind) << r;
  // Set 6 gives its rarest kind to one draw only.
  EXPECT_EQ(LevelGenerator::KindForDraw(g.set6, 75), 5);
  // Running sums 41, 57, 67, 72, 74, 75, 100: kind 5 has weight 1 and owns the draw 75 alone.
  EXPECT_EQ(LevelGenerator::KindForDraw(g.set6, 76), 6);
}

TEST(KindDraw, NoRunningSumReachingTheDrawGivesKindZero) {
  EXPECT_EQ(LevelGenerator::KindForDraw(std::vector<int32_t>{}, 50), 0);
  // The sums stop at 20, short of 50, so the result is the fallback and not a match on the first
  // weight.
  EXPECT_EQ(LevelGenerator::KindForDraw(std::vector<int32_t>{10, 10}, 50), 0);
  EXPECT_EQ(LevelGenerator::KindForDraw(std::vector<int32_t>{0, 0, 5}, 1), 2);  // weight 0 is never drawn
}

TEST(KindDraw, AnUnknownSetKeepsTheLastChosenOne) {
  RunWorld world;
  auto& g = world.generator();
  g.SendInstantiatedIndex(6);
  EXPECT_EQ(g.currentSet, g.set6);
  for (int bad : {0, 7, -1}) {
    // The kind is drawn at random from the kept set, so only its range can be checked.
    const int kind = g.SendInstantiatedIndex(bad);
    EXPECT_EQ(g.currentSet, g.set6);
    EXPECT_GE(kind, 0);
    EXPECT_LE(kind, 6);
  }
  EXPECT_EQ(g.set6, (std::vector<int32_t>{41, 16, 10, 5, 2, 1, 25}));  // the set itself never changes
}

TEST(KindDraw, BeforeAnySetAKindDrawGivesZero) {
  RunWorld world;
  // 9 names no set and no earlier call chose one, so there is no last set to fall back on.
  EXPECT_EQ(world.generator().SendInstantiatedIndex(9), 0);
}

TEST(TemplateLists, AnEmptyOrShortListIsAClearError) {
  RunWorld world;
  auto& g = world.generator();
  EXPECT_NO_THROW(g.CheckTemplates());
  // Putting this copy back leaves the null ending tile as the only cause of the second throw.
  const auto full = g.blockerTiles;
  g.blockerTiles.pop_back();
  EXPECT_THROW(g.CheckTemplates(), std::logic_error);
  g.blockerTiles = full;
  g.endingTiles[1] = nullptr;
  EXPECT_THROW(g.CheckTemplates(), std::logic_error);
  g.propTiles.clear();
  g.startingTiles.clear();
  EXPECT_THROW(g.CheckTemplates(), std::logic_error);
}

TEST(TemplateLists, AnEmptyListAtPlayPlacesNothingAndLogsTheFault) {
  RunWorld world;
  world.generator().propTiles.clear();
  // Drops what was logged while the world was built, so a match below comes from the run itself.
  log::ClearCaptured();
  // The fault must not escape as an exception here: the run lays no tile, leaves the car off and
  // names the list in the log.
  world.StartRun();
  EXPECT_TRUE(world.placed.empty());
  EXPECT_FALSE(world.Obj("Car").activeSelf());
  bool logged = false;
  for (const auto& line : log::TakeCaptured()) logged = logged || line.find("propTiles") != std::string::npos;
  EXPECT_TRUE(logged);
}

// The longest road is 100,000 middle tiles, reached at distance level 499,850 (a tile for every
// five levels of the level plus 150); a level past it lays no more and says so.
TEST(TemplateLists, AnAbsurdDistanceLevelIsCappedNotOverflowed) {
  struct Case {
    int32_t distanceLevel;
    bool warned;
  };
  // 499851 + 150 is one over 500,000 and rounds up to tile 100,001, the first past the cap. The
  // last level is the largest int32_t, where adding 150 would no longer fit the type.
  const Case cases[] = {{499850, false}, {499851, true}, {2147483647, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE("distance level " + std::to_string(c.distanceLevel));
    RunWorld world({.distanceLevel = c.distanceLevel});
    log::ClearCaptured();
    world.StartRun();
    EXPECT_EQ(world.generator().middleTilesPlaced(), 100000);
    // 50 + 10 * 100,000, the same rule as on short roads.
    EXPECT_EQ(world.generator().SendOffsetZ(), 1000050);
    bool warned = false;
    for (const auto& line : log::TakeCaptured())
      warned = warned || line.find("exceeds the longest road") != std::string::npos;
    EXPECT_EQ(warned, c.warned);
  }
}

}  // namespace
}  // namespace bm
