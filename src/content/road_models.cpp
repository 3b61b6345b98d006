/*
 * Builds the meshes of the road scene from boxes, cylinders, cones, spheres and extruded outlines,
 * coloured from the shared palette. Each public function at the end holds a static cache, fills a
 * slot through a Build function on the first request and then hands out that same mesh. Props,
 * obstacles, blockers and scenery are drawn into a MeshBuilder by a BuildXInto function chosen by
 * variant, then shifted by Grounded to stand on y = 0; tiles, shards and effects keep their own
 * origin. Tiles start at x = 0 and z = 0, while the other models are laid out around x = 0. The
 * side that faces the approaching car is -z.
 */
#include "content/road_models.hpp"

#include "content/palette.hpp"
#include "platform/engine/mesh_builder.hpp"

#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace bm::content {
namespace {

using engine::Axis;
using engine::MeshBuilder;
using engine::MeshPtr;
using glm::vec2;
using glm::vec3;
using glm::vec4;
namespace pal = palette;

// Brings any index into 0..count-1. C++ remainders take the sign of the dividend, so -1 % 3 is -1
// and needs count added to give 2. The count must be above zero.
int Wrap(int value, int count) {
  const int m = value % count;
  return m < 0 ? m + count : m;
}

// Builds slot `index` of a cache the first time it is asked for.
template <std::size_t N>
MeshPtr Cached(std::array<MeshPtr, N>& slots, int index, const std::function<MeshPtr(int)>& build) {
  // The index is wrapped before the lookup, so callers may pass any integer, such as a running
  // counter or a random number. The reference lets the next line fill the slot in place.
  MeshPtr& slot = slots[static_cast<std::size_t>(Wrap(index, static_cast<int>(N)))];
  // A null slot means "not built yet". The builder receives the wrapped index, so it can use it
  // directly as an array index or switch value. Nothing locks the slot, so two threads must not
  // ask for the same unbuilt model at once.
  if (!slot) slot = build(Wrap(index, static_cast<int>(N)));
  return slot;
}

// The finished mesh moved up or down so that its lowest point rests on y = 0.
MeshPtr Grounded(const MeshBuilder& b) {
  // Works on a copy of the built mesh, because the vertices and bounds are edited below.
  auto mesh = std::make_shared<engine::Mesh>(*b.Build());
  // Positive when the model reaches below zero and negative when it floats: a lowest point of
  // -0.007 gives a lift of 0.007, one of 0.025 gives -0.025. It has to be read before the bounds
  // are changed.
  const float lift = -mesh->boundsMin.y;
  for (engine::MeshVertex& v : mesh->vertices) v.position.y += lift;
  // The bounds move with the vertices; otherwise anything that reads them would still see the old
  // height.
  mesh->boundsMin.y += lift;
  mesh->boundsMax.y += lift;
  return mesh;
}

// The matrix product applies right to left: a point is scaled first, then turned about the y axis,
// then moved. The scale therefore follows the model's own axes, and neither scale nor yaw shifts
// the position `at`.
glm::mat4 Place(vec3 at, float yawDegrees = 0.0f, vec3 scale = vec3(1.0f)) {
  return glm::scale(glm::rotate(glm::translate(glm::mat4(1.0f), at), glm::radians(yawDegrees), {0, 1, 0}), scale);
}

// A face lying flat at height y, seen from above; `outline` is in (x, z).
void FlatPolygon(MeshBuilder& b, std::vector<vec2> outline, float y, vec4 color) {
  // Shoelace sum, twice the signed area of the outline. The corners (0,0), (1,0), (1,1), (0,1)
  // give 0 + 1 + 1 + 0 = 2; the same corners listed the other way round give -2.
  float area = 0.0f;
  for (std::size_t i = 0; i < outline.size(); ++i) {
    const vec2 p = outline[i], q = outline[(i + 1) % outline.size()];
    area += p.x * q.y - q.x * p.y;
  }
  // Gives all outlines the same winding, so callers may list corners in either direction and the
  // faces still point the same way. The outline is taken by value, which keeps this reversal away
  // from the caller.
  if (area < 0.0f) std::reverse(outline.begin(), outline.end());
  std::vector<vec3> corners;
  corners.reserve(outline.size());
  for (const vec2 p : outline) corners.push_back({p.x, y, p.y});
  b.AddConvexPolygon(corners, color);
}

// Corner order does not matter here, since FlatPolygon settles the winding.
void FlatRect(MeshBuilder& b, float x0, float z0, float x1, float z1, float y, vec4 color) {
  FlatPolygon(b, {{x0, z0}, {x1, z0}, {x1, z1}, {x0, z1}}, y, color);
}

// A flat outline in the x-y plane, extruded along z.
void Emblem(MeshBuilder& b, const std::vector<vec2>& outline, const glm::mat4& place, float depth, vec4 color) {
  b.PushTransform(place);
  b.AddPrism(outline, 0.0f, depth, color);
  b.PopTransform();
}

// Alternates outer and inner corners, two for each point, starting straight up at 90 degrees. Five
// points give 10 corners 36 degrees apart. The outline is concave whenever the inner radius is
// small, so it goes to AddPrism and not to FlatPolygon, which takes convex shapes.
std::vector<vec2> StarOutline(int points, float outer, float inner) {
  std::vector<vec2> star;
  for (int i = 0; i < points * 2; ++i) {
    const float a = glm::radians(90.0f) + glm::pi<float>() * static_cast<float>(i) / static_cast<float>(points);
    const float r = (i % 2 == 0) ? outer : inner;
    star.push_back({r * std::cos(a), r * std::sin(a)});
  }
  return star;
}

// A zigzag of six corners around the origin, s tall and half as wide: with s = 0.9 it runs from y
// = -0.45 to 0.45.
std::vector<vec2> BoltOutline(float s) {
  return {{0.1f * s, 0.5f * s},    {-0.25f * s, -0.05f * s}, {-0.02f * s, -0.05f * s},
          {-0.12f * s, -0.5f * s}, {0.25f * s, 0.08f * s},   {0.02f * s, 0.08f * s}};
}

// A four-pointed glint of shine, facing the car behind it.
void Glint(MeshBuilder& b, vec3 at, float size, vec4 color) {
  Emblem(b, StarOutline(4, size, size * 0.22f), Place(at), size * 0.2f, color);
}

// ---------------------------------------------------------------------------------------------
// Road tiles

struct Landscape {
  // Wide ground on both sides of the road.
  vec4 ground;
  // Darker strip between the ground and the kerb.
  vec4 groundEdge;
  // The two kerb colours alternate along the tile, kerbA first. Blocker and end tiles pass their
  // own pair to RoadBase and ignore these.
  vec4 kerbA;
  vec4 kerbB;
};

// Variant 0 and any number without a case get the green landscape, so a new tile variant shows up
// as grass until it has a case here.
Landscape LandscapeFor(int variant) {
  switch (variant) {
    case 1: return {pal::kGrassAutumn, pal::Darker(pal::kGrassAutumn, 0.15f), pal::kKerbRed, pal::kKerbWhite};
    case 2: return {pal::kSand, pal::Darker(pal::kSand, 0.12f), pal::kSirenAmber, pal::kKerbWhite};
    case 3: return {pal::kSnow, pal::Darker(pal::kSnow, 0.1f), pal::kSirenBlue, pal::kKerbWhite};
    default: break;
  }
  return {pal::kGrass, pal::Darker(pal::kGrass, 0.15f), pal::kKerbRed, pal::kKerbWhite};
}

// RoadBase puts the top of the asphalt at y = 0 (centre -0.15, height 0.3). Paint lies just above
// it, because two faces at the same height would flicker.
constexpr float kDecal = 0.01f;  // paint height above the asphalt

// Lays the parts common to all tiles. The fixed numbers fit a road from x = 0 to 10 and a tile
// from z = 0 to 10, so a change to kRoadWidth or kTileLength means changing the centres, kerbs and
// lines here as well.
void RoadBase(MeshBuilder& b, const Landscape& land, vec4 kerbA, vec4 kerbB) {
  b.AddBox({5.0f, -0.15f, 5.0f}, {kRoadWidth, 0.3f, kTileLength}, pal::kRoad);
  // Ground either side, a little below the road; a darker verge next to the kerbs.
  b.AddBox({-16.0f, -0.2f, 5.0f}, {30.0f, 0.3f, kTileLength}, land.ground);
  // The ground boxes end at x = -1 and x = 11 with their tops at -0.05, while the kerbs end at
  // -0.5 and 10.5.
  b.AddBox({26.0f, -0.2f, 5.0f}, {30.0f, 0.3f, kTileLength}, land.ground);
  // The verge bridges the half unit between ground box and kerb and overlaps the ground beyond it.
  // At -0.045 it lies 0.005 above the ground, enough to stay visible there.
  FlatRect(b, -2.0f, 0.0f, -0.5f, kTileLength, -0.045f, land.groundEdge);
  FlatRect(b, 10.5f, 0.0f, 12.0f, kTileLength, -0.045f, land.groundEdge);
  // Ten pieces of one unit each. The even count ends the tile on kerbB, so the next tile starts on
  // kerbA and the stripes run on without a double.
  for (int i = 0; i < 10; ++i) {
    const float z = static_cast<float>(i) + 0.5f;
    const vec4 c = (i % 2 == 0) ? kerbA : kerbB;
    b.AddBox({-0.25f, -0.06f, z}, {0.5f, 0.2f, 1.0f}, c);
    b.AddBox({10.25f, -0.06f, z}, {0.5f, 0.2f, 1.0f}, c);
  }
  // Edge lines.
  FlatRect(b, 0.2f, 0.0f, 0.32f, kTileLength, kDecal, pal::kLanePaint);
  FlatRect(b, 9.68f, 0.0f, 9.8f, kTileLength, kDecal, pal::kLanePaint);
}

// Two lines at the thirds of the road make three lanes. Dashes cover z = 1 to 4 and 6 to 9, so the
// gap is 2 units both inside a tile and across the joint to the next one.
void LaneDashes(MeshBuilder& b) {
  for (const float x : {10.0f / 3.0f, 20.0f / 3.0f}) {
    for (const float z : {1.0f, 6.0f}) FlatRect(b, x - 0.07f, z, x + 0.07f, z + 3.0f, kDecal, pal::kLanePaint);
  }
}

// The pole stands from y = 0 to 3 above `base` and the cloth reaches one unit towards +z. With
// `chequered` set, `cloth` is ignored and the flag is made of 3 by 4 squares of 0.25.
void Flag(MeshBuilder& b, vec3 base, vec4 cloth, bool chequered) {
  b.AddCylinder(base + vec3(0, 1.5f, 0), 0.06f, 3.0f, 6, pal::kMetal);
  if (!chequered) {
    b.AddBox(base + vec3(0, 2.6f, 0.5f), {0.04f, 0.7f, 1.0f}, cloth);
    return;
  }
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 4; ++col) {
      const vec4 c = ((row + col) % 2 == 0) ? pal::kCheckerDark : pal::kCheckerLight;
      b.AddBox(base + vec3(0, 2.35f + 0.25f * static_cast<float>(row), 0.125f + 0.25f * static_cast<float>(col)),
               {0.04f, 0.25f, 0.25f}, c);
    }
  }
}

// The line spans 0.32 to 9.68, exactly between the inner sides of the edge lines, so paint of
// equal height does not overlap.
void StartMarkings(MeshBuilder& b) {
  FlatRect(b, 0.32f, 0.0f, 9.68f, 0.5f, kDecal, pal::kLanePaint);
  // Grid boxes: an open bracket for each of two starting slots.
  for (const float x : {2.5f, 7.5f}) {
    FlatRect(b, x - 1.0f, 3.0f, x + 1.0f, 3.15f, kDecal, pal::kLanePaint);
    // The side strokes begin at 3.15, where the cross stroke ends, for the same reason. The
    // bracket stays open at z = 5.
    FlatRect(b, x - 1.0f, 3.15f, x - 0.85f, 5.0f, kDecal, pal::kLanePaint);
    FlatRect(b, x + 0.85f, 3.15f, x + 1.0f, 5.0f, kDecal, pal::kLanePaint);
  }
  Flag(b, {-1.2f, 0, 5.0f}, pal::kGrass, false);
  Flag(b, {11.2f, 0, 5.0f}, pal::kGrass, false);
}

// The cell size comes from the road width and is used in both directions, so the cells stay
// square: a width of 10 gives 0.5, and three rows make a band 1.5 deep.
void FinishMarkings(MeshBuilder& b) {
  constexpr int kColumns = 20;
  const float cell = kRoadWidth / static_cast<float>(kColumns);
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < kColumns; ++col) {
      const vec4 c = ((row + col) % 2 == 0) ? pal::kCheckerDark : pal::kCheckerLight;
      const float x = cell * static_cast<float>(col);
      const float z = cell * static_cast<float>(row);
      FlatRect(b, x, z, x + cell, z + cell, kDecal, c);
    }
  }
  Flag(b, {-1.2f, 0, 5.0f}, pal::kCheckerLight, true);
  Flag(b, {11.2f, 0, 5.0f}, pal::kCheckerLight, true);
}

void HazardMarkings(MeshBuilder& b) {
  // Yellow chevrons across the road ahead of the blocker, on a black band.
  FlatRect(b, 0.32f, 0.5f, 9.68f, 2.5f, kDecal, pal::kHazardBlack);
  // Nine slanted stripes start at x = 0.6 to 8.6 and the last ends at 9.5, inside the black band.
  // They lie at twice the paint height because the band already occupies kDecal.
  for (int i = 0; i < 9; ++i) {
    const float x = 0.6f + 1.0f * static_cast<float>(i);
    FlatPolygon(b, {{x, 0.7f}, {x + 0.45f, 0.7f}, {x + 0.9f, 2.3f}, {x + 0.45f, 2.3f}}, 2.0f * kDecal,
                pal::kHazardYellow);
  }
}

// Expects a role from 0 to 3 and a variant that is already wrapped; RoadTileModel sees to both.
MeshPtr BuildTile(TileRole role, int variant) {
  // Indexed by the numeric value of the role, so the order must match the enum.
  static constexpr std::array<const char*, 4> kRoleNames{"start", "prop", "blocker", "end"};
  const Landscape land = LandscapeFor(variant);
  MeshBuilder b(std::string("tile ") + kRoleNames[static_cast<std::size_t>(role)] + " " + std::to_string(variant));
  switch (role) {
    case TileRole::Start:
      RoadBase(b, land, land.kerbA, land.kerbB);
      StartMarkings(b);
      break;
    case TileRole::Prop:
      RoadBase(b, land, land.kerbA, land.kerbB);
      LaneDashes(b);
      break;
    case TileRole::Blocker:
      RoadBase(b, land, pal::kHazardYellow, pal::kHazardBlack);
      HazardMarkings(b);
      break;
    case TileRole::End:
      RoadBase(b, land, pal::kCheckerDark, pal::kCheckerLight);
      FinishMarkings(b);
      break;
  }
  // Returned without Grounded on purpose: the ground boxes reach down to -0.35, and resting them
  // on y = 0 would raise the asphalt by 0.35.
  return b.Build();
}

// ---------------------------------------------------------------------------------------------
// Props

void Crate(MeshBuilder& b, vec3 base, float size, vec4 wood, vec4 edge) {
  b.AddBox(base + vec3(0, size * 0.5f, 0), vec3(size), wood);
  // Edge posts are 1.2 e thick but centred half an e inside the corner, so they stand out by 0.1
  // e. A crate of 0.8 has e = 0.064 and posts that project 0.0064, which keeps their faces clear
  // of the planks.
  const float e = size * 0.08f;
  for (const float x : {-1.0f, 1.0f}) {
    for (const float z : {-1.0f, 1.0f}) {
      b.AddBox(base + vec3(x * (size - e) * 0.5f, size * 0.5f, z * (size - e) * 0.5f), {e * 1.2f, size, e * 1.2f},
               edge);
    }
  }
  // Diagonal brace on the faces toward and away from the car.
  for (const float z : {-1.0f, 1.0f}) {
    // The transform moves the origin to the centre of the face, then tilts the brace by 45 degrees
    // in the plane of that face.
    b.PushTransform(Place(base + vec3(0, size * 0.5f, z * size * 0.5f)) *
                    glm::rotate(glm::mat4(1.0f), glm::radians(45.0f), {0, 0, 1}));
    b.AddBox({0, 0, 0}, {size * 1.2f, e, e * 0.6f}, edge);
    b.PopTransform();
  }
}

// The bands are 4% wider than the body so that they show. The lid is centred on the top edge,
// which leaves half of its 0.02 thickness visible.
void Barrel(MeshBuilder& b, vec3 base, float radius, float height, vec4 body, vec4 band) {
  b.AddCylinder(base + vec3(0, height * 0.5f, 0), radius, height, 10, body);
  for (const float t : {0.2f, 0.8f})
    b.AddCylinder(base + vec3(0, height * t, 0), radius * 1.04f, height * 0.07f, 10, band);
  b.AddCylinder(base + vec3(0, height, 0), radius * 0.85f, 0.02f, 10, pal::Darker(body, 0.3f));
}

void GiftBox(MeshBuilder& b, vec3 base, float size, vec4 paper, vec4 ribbon) {
  b.AddBox(base + vec3(0, size * 0.45f, 0), {size, size * 0.9f, size}, paper);
  b.AddBox(base + vec3(0, size * 0.93f, 0), {size * 1.06f, size * 0.14f, size * 1.06f}, paper);
  b.AddBox(base + vec3(0, size * 0.5f, 0), {size * 1.08f, size * 1.02f, size * 0.16f}, ribbon);
  b.AddBox(base + vec3(0, size * 0.5f, 0), {size * 0.16f, size * 1.02f, size * 1.08f}, ribbon);
  for (const float yaw : {45.0f, -45.0f}) {
    b.PushTransform(Place(base + vec3(0, size * 1.08f, 0), yaw));
    b.AddRing({0, 0.0f, 0}, size * 0.08f, size * 0.2f, size * 0.08f, 8, ribbon, Axis::X);
    b.PopTransform();
  }
}

void Gem(MeshBuilder& b, vec3 base, float radius, float height, vec4 color) {
  // A cut gem: crown frustum on a pointed pavilion.
  b.AddFrustum(base + vec3(0, height * 0.45f, 0), radius, radius * 0.6f, height * 0.25f, 8, color);
  // Half a turn about x points the cone downwards, so its tip lands exactly on `base`. Crown and
  // cone meet at 0.45 of the height, and the whole gem is 0.7 of `height` tall.
  b.PushTransform(Place(base + vec3(0, height * 0.45f, 0)) * glm::rotate(glm::mat4(1.0f), glm::pi<float>(), {1, 0, 0}));
  b.AddCone({0, 0, 0}, radius, height * 0.45f, 8, pal::Darker(color, 0.2f));
  b.PopTransform();
}

// The tilt pivots about the foot. A positive angle leans the crystal towards -x and a negative one
// towards +x, so clusters give the crystal on the right a negative tilt to spread outwards.
// Tilting pushes one edge of the foot below the base, which Grounded evens out.
void Crystal(MeshBuilder& b, vec3 base, float radius, float height, float tiltDegrees, vec4 color) {
  b.PushTransform(Place(base) * glm::rotate(glm::mat4(1.0f), glm::radians(tiltDegrees), {0, 0, 1}));
  b.AddCylinder({0, height * 0.4f, 0}, radius, height * 0.8f, 6, color);
  b.AddCone({0, height * 0.8f, 0}, radius, height * 0.2f, 6, pal::Lighter(color, 0.3f));
  b.PopTransform();
}

// Parts are stacked by height: plinth up to 0.16, stem up to 0.36, cup up to 0.76, then a thin
// disc that closes the cup.
void Trophy(MeshBuilder& b, vec3 base, vec4 gold, vec4 shine) {
  b.AddBox(base + vec3(0, 0.08f, 0), {0.44f, 0.16f, 0.44f}, pal::kWoodDark);
  b.AddFrustum(base + vec3(0, 0.16f, 0), 0.14f, 0.05f, 0.2f, 8, gold);
  b.AddFrustum(base + vec3(0, 0.36f, 0), 0.08f, 0.28f, 0.4f, 10, gold);
  b.AddCylinder(base + vec3(0, 0.77f, 0), 0.29f, 0.03f, 10, shine);
  for (const float x : {0.3f, -0.3f}) b.AddRing(base + vec3(x, 0.58f, 0), 0.05f, 0.11f, 0.04f, 8, gold, Axis::Z);
}

void GoldBars(MeshBuilder& b, vec3 base, vec4 gold, vec4 shine) {
  const vec2 bottom{0.22f, 0.44f}, top{0.16f, 0.38f};
  // Three, two and one bars. Each bar is 0.16 tall, the step between the rows, and each row is
  // shifted by half the 0.25 spacing.
  const std::array<vec3, 6> spots{
      {{-0.25f, 0, 0}, {0, 0, 0}, {0.25f, 0, 0}, {-0.125f, 0.16f, 0}, {0.125f, 0.16f, 0}, {0, 0.32f, 0}}};
  for (const vec3 s : spots) b.AddTaperedBox(base + s, bottom, top, 0.16f, vec2(0.0f), gold);
  // Lies directly on the top bar, whose upper face is at 0.32 + 0.16 = 0.48.
  b.AddBox(base + vec3(0, 0.485f, 0), {0.12f, 0.01f, 0.3f}, shine);
}

void CoinStack(MeshBuilder& b, vec3 base, vec4 gold, vec4 shine) {
  const std::array<vec2, 3> stacks{{{-0.2f, 0.0f}, {0.18f, 0.1f}, {0.0f, -0.2f}}};
  // Paired by index with `stacks`, so both arrays must keep the same length.
  const std::array<int, 3> heights{7, 5, 3};
  for (std::size_t s = 0; s < stacks.size(); ++s) {
    for (int i = 0; i < heights[s]; ++i) {
      const vec4 c = (i % 2 == 0) ? gold : pal::Darker(gold, 0.1f);
      // Coins are 0.07 thick at steps of 0.08; the small gap and the alternating shade keep them
      // apart to the eye.
      b.AddCylinder(base + vec3(stacks[s].x, 0.04f + 0.08f * static_cast<float>(i), stacks[s].y), 0.16f, 0.07f, 10, c);
    }
  }
  b.AddCylinder(base + vec3(-0.2f, 0.58f, 0.0f), 0.1f, 0.01f, 8, shine);
}

void Crown(MeshBuilder& b, vec3 base, vec4 color, vec4 gem) {
  // The spikes below stand at radius 0.3, the middle of the band between 0.26 and 0.34, and start
  // at its upper edge.
  b.AddRing(base + vec3(0, 0.15f, 0), 0.26f, 0.34f, 0.3f, 10, color);
  for (int i = 0; i < 5; ++i) {
    const float a = glm::two_pi<float>() * static_cast<float>(i) / 5.0f;
    const vec3 p = base + vec3(0.3f * std::cos(a), 0.3f, 0.3f * std::sin(a));
    b.AddCone(p, 0.07f, 0.22f, 5, color);
    b.AddSphere(p + vec3(0, 0.24f, 0), 0.04f, 0, gem);
  }
  b.AddSphere(base + vec3(0, 0.2f, 0), 0.22f, 1, pal::Darker(gem, 0.3f));  // velvet cap
}

void Orb(MeshBuilder& b, vec3 base, vec4 color, vec4 shine) {
  b.AddFrustum(base, 0.25f, 0.12f, 0.25f, 8, pal::kUiGoldDark);
  b.AddSphere(base + vec3(0, 0.55f, 0), 0.3f, 2, color);
  b.PushTransform(Place(base + vec3(0, 0.55f, 0)) * glm::rotate(glm::mat4(1.0f), glm::radians(25.0f), {1, 0, 1}));
  // The inner radius of 0.38 clears the sphere of 0.3, so the tilted ring circles it without
  // touching.
  b.AddRing({0, 0, 0}, 0.38f, 0.44f, 0.03f, 16, shine);
  b.PopTransform();
}

void Heart(MeshBuilder& b, vec3 base, vec4 color) {
  std::vector<vec2> heart;
  // Samples the well-known heart curve at 16 angles and scales it by 0.025. At i = 4, x is 16 *
  // 0.025 = 0.4; at i = 8 the tip is at y = -17 * 0.025 = -0.425. Placed at 0.45, the tip ends at
  // 0.025, and Grounded lowers it to the ground.
  for (int i = 0; i < 16; ++i) {
    const float t = glm::two_pi<float>() * static_cast<float>(i) / 16.0f;
    const float st = std::sin(t);
    const float x = 16.0f * st * st * st;
    const float y = 13.0f * std::cos(t) - 5.0f * std::cos(2 * t) - 2.0f * std::cos(3 * t) - std::cos(4 * t);
    heart.push_back({x * 0.025f, y * 0.025f});
  }
  Emblem(b, heart, Place(base + vec3(0, 0.45f, 0)), 0.2f, color);
}

void BuildPropInto(MeshBuilder& b, int kind, int variant) {
  const vec4 color = pal::RarityColor(kind);
  const vec4 shine = pal::RarityShine(kind);
  const vec3 o{0.0f};
  // One number for kind and variant together. The labels below count three variants to a kind, so
  // kind 1, variant 2 is case 5; another kPropVariants would shift every label. The last purple
  // prop is the default.
  switch (kind * kPropVariants + variant) {
    // Common: crates, barrels, boxes.
    case 0: Crate(b, o, 0.8f, pal::kWood, pal::kWoodDark); break;
    case 1: Barrel(b, o, 0.32f, 0.9f, {0.45f, 0.50f, 0.55f, 1.0f}, pal::kStoneDark); break;
    case 2:
      b.AddBox({0, 0.3f, 0}, {0.8f, 0.6f, 0.7f}, {0.72f, 0.58f, 0.40f, 1.0f});
      b.AddBox({0.05f, 0.8f, 0}, {0.5f, 0.4f, 0.5f}, {0.66f, 0.52f, 0.36f, 1.0f});
      b.AddBox({0, 0.605f, 0}, {0.82f, 0.01f, 0.12f}, pal::kWallCream);
      break;
    // Green: supply chest, drum, gift.
    case 3:
      Crate(b, o, 0.75f, color, pal::Darker(color, 0.35f));
      b.AddBox({0, 0.8f, 0}, {0.3f, 0.06f, 0.08f}, pal::kTrimBlack);
      break;
    case 4: Barrel(b, o, 0.3f, 0.85f, color, pal::kKerbWhite); break;
    case 5: GiftBox(b, o, 0.7f, color, pal::kKerbWhite); break;
    // Blue: gift, vase, crystal.
    case 6: GiftBox(b, o, 0.7f, color, pal::kUiGold); break;
    case 7:
      b.AddFrustum(o, 0.18f, 0.32f, 0.45f, 10, color);
      b.AddFrustum({0, 0.45f, 0}, 0.32f, 0.12f, 0.3f, 10, color);
      b.AddFrustum({0, 0.75f, 0}, 0.12f, 0.2f, 0.15f, 10, shine);
      break;
    case 8:
      Crystal(b, o, 0.18f, 0.9f, 0.0f, color);
      Crystal(b, {0.18f, 0, 0.05f}, 0.11f, 0.55f, -20.0f, shine);
      break;
    // Ruby: chest, gems, heart.
    case 9:
      b.AddBox({0, 0.25f, 0}, {0.8f, 0.5f, 0.55f}, pal::kWoodDark);
      // The cylinder lies along x with a radius of half the chest's depth. Its lower half is
      // hidden in the box, leaving a rounded lid.
      b.AddCylinder({0, 0.5f, 0}, 0.275f, 0.8f, 8, color, Axis::X);
      b.AddBox({0, 0.4f, -0.29f}, {0.12f, 0.16f, 0.04f}, pal::kUiGold);
      for (const float x : {-0.36f, 0.36f}) b.AddBox({x, 0.4f, 0}, {0.06f, 0.8f, 0.58f}, pal::kUiGold);
      break;
    case 10:
      Gem(b, o, 0.3f, 0.8f, color);
      Gem(b, {0.28f, 0, 0.1f}, 0.14f, 0.36f, shine);
      break;
    case 11: Heart(b, o, color); break;
    // Gold: trophy, bars, coins, with glints.
    case 12:
      Trophy(b, o, color, shine);
      Glint(b, {0.3f, 0.9f, -0.35f}, 0.16f, pal::kSparkle);
      break;
    case 13:
      GoldBars(b, o, color, shine);
      Glint(b, {-0.3f, 0.6f, -0.35f}, 0.16f, pal::kSparkle);
      break;
    case 14:
      CoinStack(b, o, color, shine);
      Glint(b, {0.25f, 0.75f, -0.35f}, 0.16f, pal::kSparkle);
      break;
    // Purple: amethyst cluster, crown, orb, with glints.
    case 15:
      Crystal(b, o, 0.16f, 1.0f, 0.0f, color);
      Crystal(b, {0.2f, 0, 0}, 0.12f, 0.7f, -25.0f, shine);
      Crystal(b, {-0.2f, 0, 0.05f}, 0.12f, 0.6f, 25.0f, color);
      Glint(b, {-0.25f, 0.9f, -0.35f}, 0.16f, pal::kSparkle);
      break;
    case 16:
      // The crown itself is gold; the rarity colour appears only on its jewels and, darkened, on
      // the cap.
      Crown(b, o, pal::kUiGold, color);
      Glint(b, {0.3f, 0.75f, -0.35f}, 0.16f, pal::kSparkle);
      break;
    default:
      Orb(b, o, color, shine);
      Glint(b, {0.3f, 1.0f, -0.35f}, 0.16f, pal::kSparkle);
      break;
  }
}

// ---------------------------------------------------------------------------------------------
// Obstacles and blockers

void TrafficCone(MeshBuilder& b, vec3 base) {
  b.AddBox(base + vec3(0, 0.02f, 0), {0.5f, 0.04f, 0.5f}, pal::kBoostFlame);
  b.AddFrustum(base + vec3(0, 0.04f, 0), 0.2f, 0.04f, 0.75f, 10, pal::kBoostFlame);
  // The white band is a frustum too, so that it follows the taper of the cone.
  b.AddFrustum(base + vec3(0, 0.36f, 0), 0.135f, 0.1f, 0.14f, 10, pal::kKerbWhite);
}

// The variant arrives wrapped from ObstacleModel. Heights need not start at zero here, because
// Grounded sets the finished model down.
void BuildObstacleInto(MeshBuilder& b, int variant) {
  switch (variant) {
    case 0:
      TrafficCone(b, {0, 0, 0});
      TrafficCone(b, {-0.55f, 0, 0.2f});
      TrafficCone(b, {0.55f, 0, 0.2f});
      break;
    case 1:
      // Sawhorse barrier with red and white boards.
      for (const float x : {-0.7f, 0.7f}) {
        b.AddBox({x, 0.45f, 0}, {0.08f, 0.9f, 0.08f}, pal::kMetal);
        b.AddBox({x, 0.03f, 0}, {0.1f, 0.06f, 0.5f}, pal::kMetal);
      }
      for (const float y : {0.5f, 0.8f}) {
        for (int i = 0; i < 6; ++i) {
          const vec4 c = (i % 2 == 0) ? pal::kKerbRed : pal::kKerbWhite;
          // Six boards of 0.25 with centres from -0.625 to 0.625 cover -0.75 to 0.75, just past
          // the posts.
          b.AddBox({-0.75f + 0.25f * static_cast<float>(i) + 0.125f, y, -0.06f}, {0.25f, 0.2f, 0.04f}, c);
        }
      }
      b.AddSphere({-0.7f, 0.98f, -0.06f}, 0.06f, 0, pal::kSirenAmber);
      b.AddSphere({0.7f, 0.98f, -0.06f}, 0.06f, 0, pal::kSirenAmber);
      break;
    case 2:
      // A boulder with a smaller stone beside it.
      b.PushTransform(Place({0, 0.42f, 0}, 20.0f, {0.7f, 0.5f, 0.6f}));
      b.AddSphere({0, 0, 0}, 1.0f, 1, pal::kStone);
      b.PopTransform();
      b.PushTransform(Place({0.6f, 0.18f, -0.3f}, 50.0f, {0.3f, 0.22f, 0.28f}));
      b.AddSphere({0, 0, 0}, 1.0f, 0, pal::kStoneDark);
      b.PopTransform();
      break;
    default:
      // Hazard drums.
      for (const float x : {-0.35f, 0.35f}) {
        Barrel(b, {x, 0, 0}, 0.3f, 0.9f, pal::kKerbRed, pal::kHazardYellow);
      }
      // The warning triangle sits at z = -0.31, just in front of the drum's radius of 0.3.
      Emblem(b, {{0.0f, 0.18f}, {0.16f, -0.1f}, {-0.16f, -0.1f}}, Place({0.35f, 0.5f, -0.31f}), 0.02f,
             pal::kHazardYellow);
      Emblem(b, {{0.0f, 0.18f}, {0.16f, -0.1f}, {-0.16f, -0.1f}}, Place({-0.35f, 0.5f, -0.31f}), 0.02f,
             pal::kHazardYellow);
      break;
  }
}

// Both spans are used only to spread the boost bolts. The walls, crates and posts below have their
// own fixed numbers, so a change of width has to be made in both places.
constexpr float kFullSpan = 5.0f;    // half width of a blocker across the whole road
constexpr float kMiddleSpan = 3.0f;  // half width of one that leaves the edge lanes free

// Boost bolts on the face toward the car.
void BoostBolts(MeshBuilder& b, float y, float faceZ, float halfWidth, int count, vec4 color) {
  for (int i = 0; i < count; ++i) {
    const float x = halfWidth * (-1.0f + 2.0f * (static_cast<float>(i) + 0.5f) / static_cast<float>(count));
    Emblem(b, BoltOutline(0.9f), Place({x, y, faceZ - 0.03f}), 0.06f, color);
  }
}

void BuildBlockerInto(MeshBuilder& b, int variant) {
  switch (variant) {
    case 0: {
      // A low brick wall in staggered courses under a hazard cap.
      const std::array<vec4, 2> bricks{vec4{0.80f, 0.40f, 0.22f, 1.0f}, vec4{0.72f, 0.33f, 0.18f, 1.0f}};
      for (int row = 0; row < 5; ++row) {
        // Joints one unit apart, every other course shifted by half a brick.
        std::vector<float> joints{-5.0f};
        // Even courses have joints at -4 to 4 and so ten whole bricks; odd ones at -4.5 to 4.5,
        // which leaves a half brick at each end. The limit of 4.99 keeps the loop from adding 5,
        // which is pushed afterwards; a second 5 would make a brick of negative width.
        for (float x = (row % 2 == 0) ? -4.0f : -4.5f; x < 4.99f; x += 1.0f) joints.push_back(x);
        joints.push_back(5.0f);
        for (std::size_t i = 0; i + 1 < joints.size(); ++i) {
          const float x0 = joints[i], x1 = joints[i + 1];
          // Bricks are 0.04 shorter and 0.03 lower than their cell, which leaves the mortar gaps.
          b.AddBox({0.5f * (x0 + x1), 0.15f + 0.3f * static_cast<float>(row), 0}, {x1 - x0 - 0.04f, 0.27f, 0.5f},
                   bricks[(i + static_cast<std::size_t>(row)) % 2]);
        }
      }
      for (int i = 0; i < 10; ++i) {
        const vec4 c = (i % 2 == 0) ? pal::kHazardYellow : pal::kHazardBlack;
        b.AddBox({-4.5f + static_cast<float>(i), 1.58f, 0}, {1.0f, 0.16f, 0.56f}, c);
      }
      BoostBolts(b, 0.8f, -0.25f, kFullSpan, 4, pal::kSirenBlue);
      break;
    }
    case 1: {
      // A stack of crates behind striped boards, over the middle lanes only.
      for (int i = 0; i < 6; ++i) {
        Crate(b, {-2.5f + static_cast<float>(i), 0, 0.1f}, 0.9f, pal::kWood, pal::kWoodDark);
        // Every second crate carries a smaller one, standing on the 0.9 height of the lower crate.
        if (i % 2 == 1) Crate(b, {-2.5f + static_cast<float>(i), 0.9f, 0.1f}, 0.7f, pal::kWood, pal::kWoodDark);
      }
      for (int i = 0; i < 12; ++i) {
        const vec4 c = (i % 2 == 0) ? pal::kHazardYellow : pal::kHazardBlack;
        // Twelve boards of 0.5 reach from -3 to 3, slightly beyond the crates at 2.95.
        b.AddBox({-2.75f + 0.5f * static_cast<float>(i), 0.35f, -0.45f}, {0.5f, 0.3f, 0.05f}, c);
      }
      BoostBolts(b, 1.2f, -0.4f, kMiddleSpan, 3, pal::kSirenBlue);
      break;
    }
    default: {
      // Glass panes between hazard posts, over the middle lanes only.
      for (int i = 0; i <= 3; ++i) {
        // Gives -2.9, -1, 1 and 2.9. Pulling in the outer posts by half their width keeps them
        // inside the middle span.
        const float x = std::clamp(-3.0f + 2.0f * static_cast<float>(i), -2.9f, 2.9f);
        b.AddBox({x, 0.9f, 0}, {0.2f, 1.8f, 0.4f}, pal::kHazardBlack);
        for (int s = 0; s < 4; ++s) {
          b.AddBox({x, 0.25f + 0.45f * static_cast<float>(s), 0}, {0.22f, 0.2f, 0.42f}, pal::kHazardYellow);
        }
      }
      for (int i = 0; i < 3; ++i) {
        const float x = -2.0f + 2.0f * static_cast<float>(i);
        // Panes of 1.8 fill the space between posts 2 units apart. The colour is opaque, so the
        // pane needs no blending.
        b.AddBox({x, 0.9f, 0}, {1.8f, 1.5f, 0.06f}, {0.55f, 0.85f, 0.95f, 1.0f});
        b.AddBox({x, 0.12f, 0}, {1.8f, 0.24f, 0.3f}, pal::kMetal);
      }
      BoostBolts(b, 0.95f, -0.03f, kMiddleSpan, 3, pal::kBoostFlame);
      break;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Scenery

void RoundTree(MeshBuilder& b, vec4 leaf) {
  // The main crown is joined by a darker, lower ball and a lighter, higher one, which suggests
  // light from above.
  b.AddFrustum({0, 0, 0}, 0.25f, 0.18f, 1.6f, 7, pal::kTrunk);
  b.AddSphere({0, 2.4f, 0}, 1.2f, 1, leaf);
  b.AddSphere({0.6f, 2.0f, 0.3f}, 0.7f, 1, pal::Darker(leaf, 0.15f));
  b.AddSphere({-0.5f, 2.9f, -0.2f}, 0.6f, 1, pal::Lighter(leaf, 0.15f));
}

void BuildSceneryInto(MeshBuilder& b, int variant) {
  switch (variant) {
    case 0: RoundTree(b, pal::kLeaf); break;
    case 1:
      b.AddCylinder({0, 0.4f, 0}, 0.2f, 0.8f, 6, pal::kTrunk);
      for (int i = 0; i < 3; ++i) {
        // Cones 1.6 tall start 1.1 apart and so overlap by 0.5. Their radii shrink from 1.3 to
        // 0.95 to 0.6.
        const float y = 0.7f + 1.1f * static_cast<float>(i);
        const float r = 1.3f - 0.35f * static_cast<float>(i);
        b.AddCone({0, y, 0}, r, 1.6f, 8, (i % 2 == 0) ? pal::kLeafDark : pal::Lighter(pal::kLeafDark, 0.1f));
      }
      break;
    case 2:
      b.AddSphere({0, 0.45f, 0}, 0.6f, 1, pal::kLeaf);
      b.AddSphere({0.6f, 0.35f, 0.2f}, 0.45f, 1, pal::kLeafDark);
      b.AddSphere({-0.5f, 0.3f, -0.2f}, 0.4f, 1, pal::Lighter(pal::kLeaf, 0.1f));
      for (const vec3 p : {vec3{0.2f, 0.95f, -0.3f}, vec3{-0.3f, 0.7f, 0.35f}, vec3{0.7f, 0.7f, -0.1f}}) {
        b.AddSphere(p, 0.08f, 0, pal::kRoofRed);  // berries
      }
      break;
    case 3:
      b.PushTransform(Place({0, 0.5f, 0}, 15.0f, {1.1f, 0.7f, 0.9f}));
      b.AddSphere({0, 0, 0}, 1.0f, 1, pal::kStone);
      b.PopTransform();
      b.PushTransform(Place({1.1f, 0.3f, 0.5f}, 70.0f, {0.5f, 0.4f, 0.45f}));
      b.AddSphere({0, 0, 0}, 1.0f, 0, pal::kStoneDark);
      b.PopTransform();
      break;
    case 4:
      // A cottage, its door and windows toward the road (+x).
      b.AddBox({0, 1.2f, 0}, {3.0f, 2.4f, 3.6f}, pal::kWallCream);
      // The gable is drawn in x-y and extruded along z. The quarter turn lays the ridge along x,
      // so the profile's width of 3.6 matches the depth of the walls, and the length of 4.0 leaves
      // an overhang over their 3.0.
      b.PushTransform(Place({0, 2.4f, 0}, 90.0f));
      b.AddPrism(std::vector<vec2>{{-1.8f, 0.0f}, {1.8f, 0.0f}, {0.0f, 1.4f}}, 0.0f, 4.0f, pal::kRoofRed);
      b.PopTransform();
      // Door and windows are centred just outside the wall at x = 1.5, so they show without a hole
      // being cut.
      b.AddBox({1.52f, 0.8f, 0}, {0.06f, 1.6f, 0.8f}, pal::kWoodDark);
      for (const float z : {-1.1f, 1.1f}) {
        b.AddBox({1.52f, 1.5f, z}, {0.06f, 0.7f, 0.7f}, pal::kGlass);
        b.AddBox({1.54f, 1.5f, z}, {0.04f, 0.08f, 0.74f}, pal::kKerbWhite);
      }
      b.AddBox({-0.7f, 3.3f, 1.0f}, {0.4f, 1.0f, 0.4f}, pal::kStoneDark);  // chimney
      break;
    case 5:
      // Lamp post with its arm reaching over the road side (+x).
      b.AddBox({0, 0.1f, 0}, {0.4f, 0.2f, 0.4f}, pal::kStoneDark);
      b.AddCylinder({0, 2.2f, 0}, 0.08f, 4.2f, 8, pal::kMetal);
      b.AddBox({0.6f, 4.25f, 0}, {1.3f, 0.1f, 0.1f}, pal::kMetal);
      b.AddBox({1.15f, 4.15f, 0}, {0.4f, 0.14f, 0.28f}, pal::kTrimBlack);
      // The lit panel hangs directly under the lamp head, whose lower face is at 4.08.
      b.AddBox({1.15f, 4.06f, 0}, {0.34f, 0.04f, 0.22f}, pal::kHeadlight);
      break;
    case 6:
      // A two-sided billboard on two legs, readable from both directions of travel.
      for (const float x : {-1.5f, 1.5f}) b.AddBox({x, 1.5f, 0}, {0.15f, 3.0f, 0.15f}, pal::kMetal);
      b.AddBox({0, 3.6f, 0}, {4.4f, 1.8f, 0.2f}, pal::kKerbWhite);
      // Both faces are built alike, just outside the board's half thickness of 0.1.
      for (const float z : {-0.11f, 0.11f}) {
        b.AddBox({0, 3.6f, z}, {4.0f, 1.5f, 0.02f}, pal::kSirenBlue);
        b.PushTransform(Place({-1.0f, 3.6f, z}));
        b.AddCylinder({0, 0, 0}, 0.5f, 0.04f, 12, pal::kUiGold, Axis::Z);
        b.PopTransform();
        b.AddBox({0.8f, 3.8f, z}, {1.8f, 0.3f, 0.04f}, pal::kKerbWhite);
        b.AddBox({0.8f, 3.3f, z}, {1.4f, 0.2f, 0.04f}, pal::kKerbWhite);
      }
      break;
    default:
      // A tall autumn poplar.
      b.AddFrustum({0, 0, 0}, 0.2f, 0.12f, 1.2f, 6, pal::kTrunk);
      // Stretches a unit sphere to 1.8 upwards and 0.8 sideways for the narrow crown.
      b.PushTransform(Place({0, 2.6f, 0}, 0.0f, {0.8f, 1.8f, 0.8f}));
      b.AddSphere({0, 0, 0}, 1.0f, 1, pal::kLeafAutumn);
      b.PopTransform();
      b.AddSphere({0.4f, 1.6f, 0.2f}, 0.5f, 0, pal::Darker(pal::kLeafAutumn, 0.2f));
      break;
  }
}

// ---------------------------------------------------------------------------------------------
// Effects

MeshPtr BuildShard(int variant) {
  // One colour for each variant; a change of kShardVariants needs a change here.
  constexpr std::array<vec4, kShardVariants> kColours{pal::kWood,
                                                      pal::kKerbWhite,
                                                      pal::kUiGold,
                                                      vec4{0.25f, 0.55f, 0.95f, 1.0f},
                                                      vec4{0.35f, 0.70f, 0.30f, 1.0f},
                                                      vec4{0.95f, 0.30f, 0.45f, 1.0f}};
  MeshBuilder b("shard " + std::to_string(variant));
  const vec4 c = kColours[static_cast<std::size_t>(variant)];
  // Shapes repeat every three variants while the colours go on: variants 0 and 3 are both wedges,
  // one in wood and one in blue. Shards stay around the origin instead of being grounded.
  switch (variant % 3) {
    case 0: b.AddWedge({0, 0, 0}, {0.2f, 0.12f, 0.3f}, c); break;
    case 1: b.AddCone({0, -0.08f, 0}, 0.14f, 0.22f, 3, c); break;
    default: b.AddPrism(std::vector<vec2>{{-0.15f, -0.08f}, {0.16f, -0.05f}, {0.02f, 0.14f}}, 0.0f, 0.05f, c); break;
  }
  return b.Build();
}

MeshPtr BuildStarBurst() {
  MeshBuilder b("star burst");
  b.AddPrism(StarOutline(8, 0.9f, 0.4f), 0.0f, 0.12f, pal::kUiGold);
  // The smaller star sits further towards -z, the car's side, so it shows in front of the large
  // one.
  b.AddPrism(StarOutline(5, 0.45f, 0.2f), -0.08f, 0.06f, pal::kSparkle);
  for (int i = 0; i < 8; ++i) {
    // The half step turns the sparks by 22.5 degrees, which puts them between the eight tips of
    // the large star, at 1.25 and so outside its radius of 0.9.
    const float a = glm::two_pi<float>() * (static_cast<float>(i) + 0.5f) / 8.0f;
    const vec3 p{1.25f * std::cos(a), 1.25f * std::sin(a), 0.0f};
    b.AddSphere(p, 0.09f, 0, (i % 2 == 0) ? pal::kSparkle : pal::RarityColor(5));
  }
  return b.Build();
}

// Index 0 marks gold props (kind 4) and any other index purple ones (kind 5), which also get more
// beams, small cones and a second halo.
MeshPtr BuildRarityMarker(int index) {
  MeshBuilder b(index == 0 ? "rarity marker gold" : "rarity marker purple");
  const int kind = index == 0 ? 4 : 5;
  const vec4 color = pal::RarityColor(kind);
  const vec4 shine = pal::RarityShine(kind);
  // Everything stays outside a radius of 0.55 or above the prop, so the prop it marks stays in
  // full view: a ring on the ground, thin beams of light around it and a halo overhead.
  b.AddRing({0, 0.03f, 0}, 0.58f, 0.72f, 0.06f, 20, color);
  b.AddRing({0, 0.035f, 0}, 0.74f, 0.8f, 0.04f, 20, shine);
  const int beams = index == 0 ? 6 : 8;
  for (int i = 0; i < beams; ++i) {
    const float a = glm::two_pi<float>() * static_cast<float>(i) / static_cast<float>(beams);
    // Radius 0.65 is the middle of the ground ring, between 0.58 and 0.72, so the beams rise out
    // of it.
    const vec3 p{0.65f * std::cos(a), 0.0f, 0.65f * std::sin(a)};
    // An alpha of 0.7 makes the beams translucent, so the marker has to be drawn with blending to
    // look right.
    b.AddBox(p + vec3(0, 0.7f, 0), {0.04f, 1.2f, 0.04f}, {shine.r, shine.g, shine.b, 0.7f});
    if (index != 0) b.AddCone(p + vec3(0, 0.06f, 0), 0.08f, 0.3f, 5, color);
  }
  b.AddRing({0, 1.5f, 0}, 0.42f, 0.55f, 0.05f, 20, color);
  if (index != 0) b.AddRing({0, 1.62f, 0}, 0.3f, 0.38f, 0.04f, 16, shine);
  for (int i = 0; i < 3; ++i) {
    // The extra 0.4 radians turns the glints away from the first beam, while their height climbs
    // from 0.6 to 1.3.
    const float a = glm::two_pi<float>() * static_cast<float>(i) / 3.0f + 0.4f;
    Glint(b, {0.75f * std::cos(a), 0.6f + 0.35f * static_cast<float>(i), 0.75f * std::sin(a)}, 0.15f, pal::kSparkle);
  }
  return b.Build();
}

// The coin stands upright with its faces towards -z and +z and its centre at the origin, so it can
// spin about its middle. The rim is 0.12 thick against 0.1 for the disc and therefore stands out
// on both sides.
MeshPtr BuildCoin() {
  MeshBuilder b("coin");
  b.AddCylinder({0, 0, 0}, 0.5f, 0.1f, 20, pal::kUiGold, Axis::Z);
  b.AddRing({0, 0, 0}, 0.4f, 0.5f, 0.12f, 20, pal::kUiGoldDark, Axis::Z);
  for (const float z : {-0.06f, 0.06f}) b.AddPrism(StarOutline(5, 0.28f, 0.12f), z, 0.02f, pal::kUiGoldDark);
  return b.Build();
}

}  // namespace

MeshPtr RoadTileModel(TileRole role, int variant) {
  static std::array<std::array<MeshPtr, kTileVariants>, 4> cache;
  const auto index = static_cast<std::size_t>(role);
  // A role outside the table falls back to the prop tile before the cache is touched. A negative
  // value becomes a huge one in the unsigned cast and is caught by the same test.
  if (index >= cache.size()) return RoadTileModel(TileRole::Prop, variant);
  return Cached(cache[index], variant, [role](int v) { return BuildTile(role, v); });
}

MeshPtr PropModel(int kind, int variant) {
  static std::array<MeshPtr, kPropKinds * kPropVariants> cache;
  // An unknown kind becomes the common one rather than being wrapped, in line with RarityColor;
  // wrapping could turn a bad number into a rare prop. The variant does wrap.
  const int k = (kind >= 0 && kind < kPropKinds) ? kind : 0;
  const int v = Wrap(variant, kPropVariants);
  // Kind and variant share one flat cache. The builder ignores the slot number it is given, as k
  // and v are already captured.
  return Cached(cache, k * kPropVariants + v, [k, v](int) {
    MeshBuilder b("prop " + std::to_string(k) + " " + std::to_string(v));
    BuildPropInto(b, k, v);
    return Grounded(b);
  });
}

// Any variant number is accepted; Cached wraps it before BuildObstacleInto sees it.
MeshPtr ObstacleModel(int variant) {
  static std::array<MeshPtr, kObstacleVariants> cache;
  return Cached(cache, variant, [](int v) {
    MeshBuilder b("obstacle " + std::to_string(v));
    BuildObstacleInto(b, v);
    return Grounded(b);
  });
}

// The mesh is centred on x = 0, so whoever places it on a tile has to move it to the middle of the
// road.
MeshPtr BlockerModel(int variant) {
  static std::array<MeshPtr, kBlockerVariants> cache;
  return Cached(cache, variant, [](int v) {
    MeshBuilder b("blocker " + std::to_string(v));
    BuildBlockerInto(b, v);
    return Grounded(b);
  });
}

MeshPtr SceneryModel(int variant) {
  static std::array<MeshPtr, kSceneryVariants> cache;
  return Cached(cache, variant, [](int v) {
    MeshBuilder b("scenery " + std::to_string(v));
    BuildSceneryInto(b, v);
    return Grounded(b);
  });
}

MeshPtr ShardModel(int variant) {
  static std::array<MeshPtr, kShardVariants> cache;
  // BuildShard indexes its colour table without a check and relies on Cached for a number in
  // range.
  return Cached(cache, variant, BuildShard);
}

MeshPtr StarBurstModel() {
  // Built on the first call and kept until the program ends; the language guarantees that this
  // initialisation runs once, even with several threads.
  static const MeshPtr mesh = BuildStarBurst();
  return mesh;
}

MeshPtr RarityMarkerModel(int index) {
  static std::array<MeshPtr, kRarityMarkers> cache;
  // Clamped first, so the wrap in Cached has no effect: -3 gives the gold marker, and a number
  // that is too large gives the last one instead of starting again at gold.
  return Cached(cache, std::clamp(index, 0, kRarityMarkers - 1), BuildRarityMarker);
}

MeshPtr CoinModel() {
  static const MeshPtr mesh = BuildCoin();
  return mesh;
}

}  // namespace bm::content
