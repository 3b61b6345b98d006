// The road's index by tile: what a query by Z must return, including objects whose collider
// reaches past their own tile, and ids of removed objects reading as gone.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "platform/engine/collider.hpp"
#include "platform/engine/game_object.hpp"
#include "platform/engine/scene.hpp"
#include "road/road_index.hpp"

namespace bm {
namespace {

// The test's own record of the Z span an object covers, worked out apart from the index so that
// queries can be checked against it.
struct Laid {
  engine::ObjectId id;
  float minZ, maxZ;
};

// Tiles from z = -10, each holding three objects; tile 3's blocker is 26 units deep.
class IndexedRoad : public ::testing::Test {
 protected:
  // Each tile is begun before its object and contents are added, and laid grows in step with the
  // index: one tile, then its three things. The tests rely on this shared order, four entries to a
  // tile.
  void SetUp() override {
    index.Reset(-10.0f, 10.0f);
    for (int t = 0; t < 8; ++t) {
      const float z = -10.0f + 10.0f * static_cast<float>(t);
      index.BeginTile(t == 0 ? RoadIndex::kNone : 1, t % 3);
      engine::GameObject& tile = scene.CreateObject("Tile");
      tile.transform().SetPosition(glm::vec3(0.0f, 0.0f, z));
      index.SetTileObject(tile);
      laid.push_back({tile.id(), z, z});
      for (int k = 0; k < 3; ++k) {
        engine::GameObject& o = scene.CreateObject("Thing");
        const float at = z + 2.0f + 3.0f * static_cast<float>(k);
        o.transform().SetPosition(glm::vec3(5.0f, 0.0f, at));
        // The deep box is centred at z = 25 and spans 12 to 38, while its tile covers only 20 to
        // 30. Queries on both neighbouring tiles must therefore find it.
        const float depth = (t == 3 && k == 1) ? 26.0f : 1.0f;
        engine::Collider::AddBox(o, glm::vec3(1.0f, 1.0f, depth));
        index.Add(o, RoadKind::Prop, 1, k);
        laid.push_back({o.id(), std::min(at, at - depth / 2), std::max(at, at + depth / 2)});
      }
    }
  }

  // Collecting into a set makes the result independent of the order of visits.
  std::set<uint32_t> Near(float z0, float z1) {
    std::set<uint32_t> out;
    index.ForEachNear(z0, z1, [&](const RoadIndex::Entry& e) { out.insert(e.id.index); });
    return out;
  }

  engine::Scene scene;
  RoadIndex index;
  std::vector<Laid> laid;
};

TEST_F(IndexedRoad, AQueryReturnsEverythingThatReachesIntoTheRange) {
  ASSERT_EQ(index.tileCount(), 8u);
  ASSERT_EQ(index.entries().size(), laid.size());
  // The ranges include a single point on a tile's edge, stretches off both ends of the road and
  // one given backwards, {30, 10}, which must act as 10 to 30.
  const std::pair<float, float> ranges[] = {{-10, -10}, {0, 5},     {14, 16},  {49, 49.5f}, {55, 56},
                                            {69, 75},   {-50, -20}, {75, 200}, {30, 10}};
  for (const auto& [z0, z1] : ranges) {
    const std::set<uint32_t> got = Near(z0, z1);
    const float lo = std::min(z0, z1), hi = std::max(z0, z1);
    for (const Laid& l : laid) {
      // Touching counts as overlap. Only missing objects fail here; a query may return extra ones
      // from the tiles it visits.
      if (l.maxZ >= lo && l.minZ <= hi) {
        EXPECT_TRUE(got.count(l.id.index)) << z0 << ".." << z1 << " z " << l.minZ;
      }
    }
    // A few tiles at most, never the whole road for a short range.
    if (hi - lo < 10.0f) {
      EXPECT_LT(got.size(), laid.size()) << z0 << ".." << z1;
    }
  }
  EXPECT_TRUE(Near(-100, -60).empty());
  EXPECT_TRUE(Near(200, 300).empty());
}

// A box reaching out of its tile one way only: a query in the tile it reaches into finds it,
// whichever way it reaches.
TEST(RoadIndexReach, AnObjectIsFoundFromTheTileItsBoxReachesInto) {
  struct Case {
    const char* what;
    float z;       // the object's own place, in tile 4 (z 30 to 40)
    float offset;  // of its 14-unit-deep box along Z
    float queryZ;
  };
  const Case cases[] = {
      {"back into the tile before (24 to 38)", 31.0f, 0.0f, 25.0f},
      {"back two tiles (18 to 32)", 31.0f, -6.0f, 19.0f},
      {"on into the tile after (32 to 46)", 39.0f, 0.0f, 45.0f},
      {"on two tiles (38 to 52)", 39.0f, 6.0f, 51.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine::Scene scene;
    RoadIndex index;
    index.Reset(-10.0f, 10.0f);
    engine::ObjectId reaching;
    for (int t = 0; t < 8; ++t) {
      index.BeginTile(1, 0);
      engine::GameObject& tile = scene.CreateObject("Tile");
      tile.transform().SetPosition(glm::vec3(0.0f, 0.0f, -10.0f + 10.0f * static_cast<float>(t)));
      index.SetTileObject(tile);
      if (t != 4) continue;
      engine::GameObject& o = scene.CreateObject("Long");
      o.transform().SetPosition(glm::vec3(5.0f, 0.0f, c.z));
      engine::Collider::AddBox(o, glm::vec3(1.0f, 1.0f, 14.0f), glm::vec3(0.0f, 0.0f, c.offset));
      index.Add(o, RoadKind::Blocker);
      reaching = o.id();
    }
    std::vector<uint32_t> found;
    index.ForEachNear(c.queryZ, c.queryZ, [&](const RoadIndex::Entry& e) { found.push_back(e.id.index); });
    EXPECT_NE(std::find(found.begin(), found.end(), reaching.index), found.end());
  }
}

// Tiles meet at their edges: something standing on the edge at z 30 may belong to tile 3 (20 to
// 30) or to tile 4 (30 to 40), and a query there must look at both, and at neither further.
TEST(RoadIndexReach, AnObjectOnTheEdgeOfItsTileIsFoundFromTheEdge) {
  engine::Scene scene;
  RoadIndex index;
  index.Reset(-10.0f, 10.0f);
  engine::ObjectId endOf3, startOf4;
  for (int t = 0; t < 8; ++t) {
    index.BeginTile(1, 0);
    engine::GameObject& tile = scene.CreateObject("Tile");
    tile.transform().SetPosition(glm::vec3(0.0f, 0.0f, -10.0f + 10.0f * static_cast<float>(t)));
    index.SetTileObject(tile);
    if (t == 3 || t == 4) {
      engine::GameObject& o = scene.CreateObject("Edge");
      o.transform().SetPosition(glm::vec3(5.0f, 0.0f, 30.0f));
      index.Add(o, RoadKind::Prop);
      (t == 3 ? endOf3 : startOf4) = o.id();
    }
  }
  auto tilesNear = [&index](float z) {
    std::set<int32_t> tiles;
    index.ForEachNear(z, z, [&](const RoadIndex::Entry& e) { tiles.insert(e.tile); });
    return tiles;
  };
  EXPECT_EQ(tilesNear(30.0f), (std::set<int32_t>{3, 4}));
  EXPECT_EQ(tilesNear(29.5f), (std::set<int32_t>{3}));
  EXPECT_EQ(tilesNear(30.5f), (std::set<int32_t>{4}));
  EXPECT_EQ(tilesNear(40.0f), (std::set<int32_t>{4, 5}));
  EXPECT_EQ(tilesNear(-10.0f), (std::set<int32_t>{0}));
}

TEST_F(IndexedRoad, EntriesKeepTheirTileSetAndVariantInCreationOrder) {
  const auto& entries = index.entries();
  for (size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].id, laid[i].id) << i;
    EXPECT_EQ(entries[i].tile, static_cast<int32_t>(i / 4)) << i;
  }
  EXPECT_EQ(entries[0].kind, RoadKind::Tile);
  EXPECT_EQ(entries[0].set, RoadIndex::kNone);
  EXPECT_EQ(entries[4].set, 1);
  // Entry 7 is the third thing on tile 1, added with variant 2. The next line follows from eight
  // tiles of 10 units starting at -10.
  EXPECT_EQ(entries[7].variant, 2);
  EXPECT_EQ(index.nextTileZ(), 70.0f);
}

TEST_F(IndexedRoad, ARemovedObjectReadsAsGone) {
  engine::GameObject* first = scene.Get(index.entries()[1].id);
  ASSERT_NE(first, nullptr);
  scene.Destroy(*first);
  // The removal is carried through before the lookup. The index keeps its entry, so the stored id
  // can still be read and must resolve to null.
  scene.Flush();
  EXPECT_EQ(scene.Get(index.entries()[1].id), nullptr);
}

}  // namespace
}  // namespace bm
