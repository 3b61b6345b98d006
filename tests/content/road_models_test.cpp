/*
 * Runs through the variants of the road tiles, props, obstacles, blockers, scenery and effect
 * meshes and checks their bounds, colours and placement. Parts such as a finish band, a door or a
 * lamp's light are found only by vertex colour, often together with height or normal, so the
 * palette ties models and tests together: a model that stops using a palette colour makes its part
 * invisible to these checks. Indices outside the valid range are tried too, and the families
 * differ in whether they wrap or stop at the nearest end.
 */
#include "content/road_models.hpp"

#include "content/palette.hpp"
#include "support/mesh_checks.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace bm::content {
namespace {

using test::ExpectValidMesh;
using test::Size;

constexpr TileRole kRoles[] = {TileRole::Start, TileRole::Prop, TileRole::Blocker, TileRole::End};

// Painted marks lie just above the asphalt.
bool IsDecal(const engine::MeshVertex& v) { return v.position.y > 0.0f && v.position.y < 0.03f && v.normal.y > 0.99f; }

// Stops at the first vertex that lies flat just above the road, has the colour and satisfies the
// position test. A false result therefore means that no such vertex exists, which is what the
// "only on this role" checks rely on.
bool HasDecalColoured(const engine::Mesh& m, glm::vec4 color, const std::function<bool(glm::vec3)>& where) {
  for (const engine::MeshVertex& v : m.vertices) {
    if (IsDecal(v) && test::SameColor(v.color, color) && where(v.position)) return true;
  }
  return false;
}

// The margin of 0.05 at each side keeps marks along the road's edges from counting. Only x is
// tested, so a mark may lie anywhere along the tile.
bool OnRoad(glm::vec3 p) { return p.x > 0.05f && p.x < kRoadWidth - 0.05f; }

TEST(RoadTiles, EveryTileCoversItsTenUnitsWithTheAsphaltTopAtZero) {
  for (const TileRole role : kRoles) {
    for (int v = 0; v < kTileVariants; ++v) {
      const engine::MeshPtr mesh = RoadTileModel(role, v);
      ExpectValidMesh(mesh);
      // A tile starts at z = 0 and ends at its full length, so tiles placed one length apart meet
      // without a gap or an overlap.
      EXPECT_NEAR(mesh->boundsMin.z, 0.0f, 1e-4f);
      EXPECT_NEAR(mesh->boundsMax.z, kTileLength, 1e-4f);
      // Ground far enough out for the roadside scenery on both sides.
      EXPECT_LE(mesh->boundsMin.x, -12.0f);
      EXPECT_GE(mesh->boundsMax.x, 22.0f);
      // The road surface: an upward face at y = 0 reaching both road edges and both tile ends.
      glm::vec2 lo(1e9f), hi(-1e9f);
      // lo and hi start inverted, so the first matching vertex sets both. If no vertex matches
      // they keep their huge values and the comparisons below fail.
      for (const engine::MeshVertex& vert : mesh->vertices) {
        // The tight height test leaves out the painted marks above the asphalt, and the colour
        // test leaves out ground at the same level.
        if (vert.normal.y > 0.99f && std::fabs(vert.position.y) < 1e-5f &&
            test::SameColor(vert.color, palette::kRoad)) {
          lo = glm::min(lo, glm::vec2(vert.position.x, vert.position.z));
          hi = glm::max(hi, glm::vec2(vert.position.x, vert.position.z));
        }
      }
      // The corners are compared without a tolerance, since even a hair's gap at a tile end would
      // show between neighbouring tiles.
      EXPECT_EQ(lo, glm::vec2(0.0f, 0.0f));
      EXPECT_EQ(hi, glm::vec2(kRoadWidth, kTileLength));
    }
  }
}

TEST(RoadTiles, EachRoleWearsItsOwnMarkings) {
  for (int v = 0; v < kTileVariants; ++v) {
    const engine::Mesh& start = *RoadTileModel(TileRole::Start, v);
    const engine::Mesh& prop = *RoadTileModel(TileRole::Prop, v);
    const engine::Mesh& blocker = *RoadTileModel(TileRole::Blocker, v);
    const engine::Mesh& end = *RoadTileModel(TileRole::End, v);
    // A start line across the road.
    EXPECT_TRUE(HasDecalColoured(start, palette::kLanePaint, [](glm::vec3 p) { return p.z <= 0.5f && p.x < 1.0f; }));
    // Together with the check at x < 1 this makes the line reach both sides of the road; a line
    // that stops halfway passes only one of them.
    EXPECT_TRUE(HasDecalColoured(start, palette::kLanePaint, [](glm::vec3 p) { return p.z <= 0.5f && p.x > 9.0f; }));
    // A chequered finish band on end tiles only.
    for (const glm::vec4 c : {palette::kCheckerDark, palette::kCheckerLight}) {
      EXPECT_TRUE(HasDecalColoured(end, c, OnRoad));
      EXPECT_FALSE(HasDecalColoured(prop, c, OnRoad));
      EXPECT_FALSE(HasDecalColoured(start, c, OnRoad));
    }
    // Hazard stripes on blocker tiles only.
    EXPECT_TRUE(HasDecalColoured(blocker, palette::kHazardYellow, OnRoad));
    // The three other roles are listed by hand, so a new role has to be added here to be held to
    // the same rule.
    for (const engine::Mesh* m : {&start, &prop, &end})
      EXPECT_FALSE(HasDecalColoured(*m, palette::kHazardYellow, OnRoad));
  }
}

TEST(RoadTiles, VariantsAreDifferentLandscapes) {
  for (int a = 0; a < kTileVariants; ++a) {
    // Starting at a + 1 compares each pair once and never a variant with itself.
    for (int b = a + 1; b < kTileVariants; ++b) {
      // Only the sets of colours are compared, so two landscapes that differ in shape alone would
      // fail.
      EXPECT_NE(test::ColourSet(*RoadTileModel(TileRole::Prop, a)), test::ColourSet(*RoadTileModel(TileRole::Prop, b)));
    }
  }
}

TEST(RoadTiles, VariantsWrapAndAreShared) {
  EXPECT_EQ(RoadTileModel(TileRole::Prop, 1), RoadTileModel(TileRole::Prop, 1 + kTileVariants));
  // A plain C++ remainder would leave -1 negative. The wrap has to bring it round to the last
  // variant.
  EXPECT_EQ(RoadTileModel(TileRole::End, -1), RoadTileModel(TileRole::End, kTileVariants - 1));
  EXPECT_NE(RoadTileModel(TileRole::Start, 0), RoadTileModel(TileRole::End, 0));
}

TEST(Props, EveryPropStandsOnItsBaseWithinALane) {
  for (int kind = 0; kind < kPropKinds; ++kind) {
    for (int v = 0; v < kPropVariants; ++v) {
      SCOPED_TRACE("kind " + std::to_string(kind) + " variant " + std::to_string(v));
      const engine::MeshPtr mesh = PropModel(kind, v);
      ExpectValidMesh(mesh);
      EXPECT_NEAR(mesh->boundsMin.y, 0.0f, 1e-4f);
      EXPECT_LE(Size(*mesh).x, 1.2f);
      EXPECT_LE(Size(*mesh).z, 1.2f);
      EXPECT_GT(Size(*mesh).y, 0.4f);
      EXPECT_LE(Size(*mesh).y, 1.3f);
    }
  }
}

// Rarity shows in colour: each kind above the commonest carries its rarity colour, kinds 4
// and 5 sparkle, and no two kinds share a look.
TEST(Props, KindsShowTheirRarity) {
  for (int kind = 0; kind < kPropKinds; ++kind) {
    for (int v = 0; v < kPropVariants; ++v) {
      const engine::Mesh& m = *PropModel(kind, v);
      // Kind 0 is left out because the commonest props carry no rarity colour.
      if (kind > 0) {
        EXPECT_GT(test::TrianglesColoured(m, palette::RarityColor(kind)), 0u) << kind << "/" << v;
      }
      // Comparing two booleans checks both sides: kinds 4 and 5 must sparkle, and a single sparkle
      // triangle on kinds 0 to 3 fails.
      EXPECT_EQ(test::TrianglesColoured(m, palette::kSparkle) > 0, kind >= 4) << kind << "/" << v;
      for (int other = 0; other < kPropKinds; ++other) {
        if (other == kind) continue;
        // Each variant is compared with every variant of the other kinds. Variants of the same
        // kind are not compared and may share their colours.
        for (int w = 0; w < kPropVariants; ++w) EXPECT_NE(test::ColourSet(m), test::ColourSet(*PropModel(other, w)));
      }
    }
  }
}

// The commonest props are dull: little colour saturation on any face.
TEST(Props, CommonPropsAreDull) {
  for (int v = 0; v < kPropVariants; ++v) {
    for (const engine::MeshVertex& vert : PropModel(0, v)->vertices) {
      const float hi = std::max({vert.color.r, vert.color.g, vert.color.b});
      const float lo = std::min({vert.color.r, vert.color.g, vert.color.b});
      // The spread between the strongest and weakest channel is 0 for grey. A brown of (0.6, 0.5,
      // 0.3) gives 0.3 and passes, while an orange of (0.9, 0.4, 0.1) gives 0.8 and fails.
      EXPECT_LT(hi - lo, 0.4f);
    }
  }
}

TEST(Props, OutOfRangeKindsAndVariantsAreSafe) {
  EXPECT_EQ(PropModel(6, 0), PropModel(0, 0));
  // Kinds and variants are handled differently. A kind out of range falls back to 0, where
  // wrapping would turn -1 into 5, while variant 4 wraps round to 1.
  EXPECT_EQ(PropModel(-1, 4), PropModel(0, 1));
  EXPECT_EQ(PropModel(5, -1), PropModel(5, kPropVariants - 1));
}

TEST(Obstacles, StandOnTheGroundAroundOneLane) {
  for (int v = 0; v < kObstacleVariants; ++v) {
    const engine::MeshPtr mesh = ObstacleModel(v);
    ExpectValidMesh(mesh);
    EXPECT_NEAR(mesh->boundsMin.y, 0.0f, 1e-4f) << v;
    EXPECT_LE(Size(*mesh).x, 2.0f) << v;
    EXPECT_GT(Size(*mesh).y, 0.5f) << v;
  }
  EXPECT_NE(ObstacleModel(0)->indices.size(), ObstacleModel(1)->indices.size());
}

TEST(Blockers, SpanTheRoadOrItsMiddleAndShowBoostBoltsToTheCar) {
  // The array is sized by kBlockerVariants, so a variant added without a width here gets 0 and
  // fails the two x checks below until its width is filled in.
  const float halfWidths[kBlockerVariants] = {5.0f, 3.0f, 3.0f};
  for (int v = 0; v < kBlockerVariants; ++v) {
    SCOPED_TRACE(v);
    const engine::MeshPtr mesh = BlockerModel(v);
    ExpectValidMesh(mesh);
    EXPECT_NEAR(mesh->boundsMin.y, 0.0f, 1e-4f);
    // The bounds lie evenly around x = 0, so a blocker is built about its own centre: the first is
    // 10 wide, the other two are 6.
    EXPECT_NEAR(mesh->boundsMin.x, -halfWidths[v], 0.05f);
    EXPECT_NEAR(mesh->boundsMax.x, halfWidths[v], 0.05f);
    EXPECT_GT(Size(*mesh).y, 1.0f);
    // Bolts on the face toward the oncoming car, and hazard colours.
    bool bolts = false;
    for (const engine::MeshVertex& vert : mesh->vertices) {
      const bool boltColour =
          test::SameColor(vert.color, palette::kSirenBlue) || test::SameColor(vert.color, palette::kBoostFlame);
      // The oncoming car is on the -z side. A bolt counts only if it faces that way and lies in
      // the nearer half of the depth: with z from -0.4 to 0.6 the middle is 0.1, and the vertex
      // must be in front of it.
      bolts |= boltColour && vert.normal.z < -0.99f && vert.position.z < 0.5f * (mesh->boundsMin.z + mesh->boundsMax.z);
    }
    EXPECT_TRUE(bolts);
    EXPECT_GT(test::TrianglesColoured(*mesh, palette::kHazardYellow), 0u);
  }
}

TEST(Scenery, EveryPieceStandsOnTheGround) {
  for (int v = 0; v < kSceneryVariants; ++v) {
    const engine::MeshPtr mesh = SceneryModel(v);
    ExpectValidMesh(mesh);
    EXPECT_NEAR(mesh->boundsMin.y, 0.0f, 1e-4f) << v;
    EXPECT_GT(Size(*mesh).y, 0.5f) << v;
    EXPECT_LT(Size(*mesh).y, 6.0f) << v;
  }
  for (int a = 0; a < kSceneryVariants; ++a) {
    // Vertex counts stand in for shape, so two pieces with equal counts fail even if they look
    // different.
    for (int b = a + 1; b < kSceneryVariants; ++b)
      EXPECT_NE(SceneryModel(a)->vertices.size(), SceneryModel(b)->vertices.size()) << a << " " << b;
  }
}

// Built for the left of the road: the house's door and the lamp's light face +x.
TEST(Scenery, FrontsFaceTheRoadFromTheLeft) {
  // Variants 4 and 5 are taken by fixed position, so reordering the scenery models means changing
  // these two numbers.
  const engine::Mesh& house = *SceneryModel(4);
  bool door = false;
  for (const engine::MeshVertex& v : house.vertices)
    door |= test::SameColor(v.color, palette::kWoodDark) && v.normal.x > 0.99f;
  EXPECT_TRUE(door);
  const engine::Mesh& lamp = *SceneryModel(5);
  // The low start value makes a lamp without any headlight-coloured vertex fail the check below.
  float lightX = -1e9f;
  for (const engine::MeshVertex& v : lamp.vertices) {
    if (test::SameColor(v.color, palette::kHeadlight)) lightX = std::max(lightX, v.position.x);
  }
  EXPECT_GT(lightX, 0.8f);
}

TEST(Effects, ShardsAreSmallAndVaried) {
  for (int v = 0; v < kShardVariants; ++v) {
    const engine::MeshPtr mesh = ShardModel(v);
    ExpectValidMesh(mesh);
    EXPECT_LT(glm::length(Size(*mesh)), 0.5f);
    // The signed volume of a closed mesh is positive when its triangles wind outward, so a shard
    // built inside out fails here.
    EXPECT_GT(test::SignedVolume(*mesh), 0.0);
    for (int w = v + 1; w < kShardVariants; ++w) EXPECT_NE(test::ColourSet(*mesh), test::ColourSet(*ShardModel(w)));
  }
}

TEST(Effects, StarBurstMarkersAndCoinAreValid) {
  ExpectValidMesh(StarBurstModel());
  EXPECT_EQ(StarBurstModel(), StarBurstModel());
  EXPECT_GT(test::TrianglesColoured(*StarBurstModel(), palette::kUiGold), 0u);
  for (int i = 0; i < kRarityMarkers; ++i) {
    const engine::MeshPtr marker = RarityMarkerModel(i);
    ExpectValidMesh(marker);
    EXPECT_NEAR(marker->boundsMin.y, 0.0f, 0.01f);
    // Marker 0 belongs to kind 4 and marker 1 to kind 5, the same two kinds whose props sparkle.
    EXPECT_GT(test::TrianglesColoured(*marker, palette::RarityColor(4 + i)), 0u);
  }
  EXPECT_NE(RarityMarkerModel(0), RarityMarkerModel(1));
  EXPECT_EQ(RarityMarkerModel(-3), RarityMarkerModel(0));
  // Marker indices stop at the nearest end and do not wrap like tile variants: 10 gives marker 1,
  // where a wrap over two markers would give 0.
  EXPECT_EQ(RarityMarkerModel(10), RarityMarkerModel(1));
  const engine::MeshPtr coin = CoinModel();
  ExpectValidMesh(coin);
  EXPECT_NEAR(coin->boundsMax.x, 0.5f, 1e-3f);
  // The tolerance is wider than for x, so a many-sided rim without a vertex exactly at the top
  // still passes.
  EXPECT_NEAR(coin->boundsMax.y, 0.5f, 0.01f);
  EXPECT_LT(Size(*coin).z, 0.2f);
}

}  // namespace
}  // namespace bm::content
