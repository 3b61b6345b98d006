/*
 * Turns simple solids into flat triangles: each shape method works out corners in local space and
 * hands its faces, directly or through another method, to EmitFace, the one place that writes
 * vertices and indices. EmitFace applies the top of the transform stack, so a push affects only
 * shapes added before its pop. Boxes, wedges and round solids order their corners by a direction
 * pointing out of the solid, while prisms rely on fixed corner orders and on TriangulatePolygon
 * for concave outlines. Build copies what has been gathered and measures its bounds.
 */
#include "platform/engine/mesh_builder.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <utility>

namespace bm::engine {
namespace {

constexpr float kTau = 6.28318530718f;
constexpr int kMaxSegments = 256;  // far past low-poly; keeps a wild argument from exhausting memory

// Twice the area vector of a polygon, right-handed (Newell's method).
glm::vec3 NewellNormal(std::span<const glm::vec3> corners) {
  // Summing over every edge keeps the result right when the first corners are in line or two
  // coincide. The square (0,0,0), (1,0,0), (1,0,1), (0,0,1) gives (0,-2,0), which OutwardOf turns
  // to +y.
  glm::vec3 n{0.0f};
  for (std::size_t i = 0; i < corners.size(); ++i) {
    const glm::vec3& p = corners[i];
    const glm::vec3& q = corners[(i + 1) % corners.size()];
    n.x += (p.y - q.y) * (p.z + q.z);
    n.y += (p.z - q.z) * (p.x + q.x);
    n.z += (p.x - q.x) * (p.y + q.y);
  }
  return n;
}

// Outward normal in this file's winding (see the header).
glm::vec3 OutwardOf(std::span<const glm::vec3> corners) { return -NewellNormal(corners); }

// The mean of the corners, not the area centroid; enough for the facing hints below.
glm::vec3 Centroid(std::span<const glm::vec3> corners) {
  glm::vec3 sum{0.0f};
  for (const glm::vec3& c : corners) sum += c;
  return corners.empty() ? sum : sum / static_cast<float>(corners.size());
}

// Basis for round solids: `up` along the axis, `u` and `v` spanning the cross-section.
struct AxisBasis {
  glm::vec3 up, u, v;
};

// Turning from u to v is right-handed about up for X and Z but left-handed for Y, so a ring of
// rising angles winds differently by axis and callers must test its facing.
AxisBasis BasisFor(Axis axis) {
  switch (axis) {
    case Axis::X: return {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    case Axis::Z: return {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}};
    case Axis::Y: break;
  }
  return {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}};
}

glm::vec3 CirclePoint(const AxisBasis& b, glm::vec3 center, float radius, float angle) {
  return center + radius * (std::cos(angle) * b.u + std::sin(angle) * b.v);
}

float Cross2(glm::vec2 a, glm::vec2 b) { return a.x * b.y - a.y * b.x; }

// Shoelace sum: positive for a counter-clockwise outline, negative for a clockwise one. The unit
// square (0,0), (1,0), (1,1), (0,1) adds 0 + 1 + 1 + 0 and returns 1.
float SignedArea(std::span<const glm::vec2> outline) {
  float area = 0.0f;
  for (std::size_t i = 0; i < outline.size(); ++i) {
    area += Cross2(outline[i], outline[(i + 1) % outline.size()]);
  }
  return 0.5f * area;
}

// Needs a, b, c counter-clockwise, so that inside means left of all three edges. A point exactly
// on an edge counts as inside.
bool PointInTriangle(glm::vec2 p, glm::vec2 a, glm::vec2 b, glm::vec2 c) {
  const float d1 = Cross2(b - a, p - a);
  const float d2 = Cross2(c - b, p - b);
  const float d3 = Cross2(a - c, p - c);
  return d1 >= 0.0f && d2 >= 0.0f && d3 >= 0.0f;
}

}  // namespace

MeshBuilder::MeshBuilder(std::string name) : name_(std::move(name)), stack_{glm::mat4(1.0f)} {}

// Each entry holds the whole product of the pushes up to it, so a pop restores the former
// placement without an inverse.
void MeshBuilder::PushTransform(const glm::mat4& transform) { stack_.push_back(stack_.back() * transform); }

void MeshBuilder::PopTransform() {
  if (stack_.size() > 1) stack_.pop_back();
}

void MeshBuilder::EmitFace(std::span<const glm::vec3> corners, glm::vec4 color) {
  const glm::mat4& m = stack_.back();
  std::vector<glm::vec3> world;
  world.reserve(corners.size());
  for (const glm::vec3& c : corners) {
    const glm::vec3 p = glm::vec3(m * glm::vec4(c, 1.0f));
    // Coinciding neighbours are merged so that a collapsed quad becomes a triangle: the side of a
    // cone has two corners at the tip and keeps three in all.
    if (world.empty() || glm::distance(world.back(), p) > 1e-6f) world.push_back(p);
  }
  while (world.size() > 1 && glm::distance(world.front(), world.back()) <= 1e-6f) world.pop_back();
  if (world.size() < 3) return;
  // A mirroring transform turns the winding inside out; flip it back.
  if (glm::determinant(glm::mat3(m)) < 0.0f) std::reverse(world.begin(), world.end());

  // Taken from the transformed corners, so uneven scaling needs no separate normal matrix. It must
  // follow the mirror reversal, or the normal would point into the solid.
  const glm::vec3 outward = OutwardOf(world);
  const float length = glm::length(outward);
  // Negated so that a NaN length is rejected along with corners that lie in one line. Nothing has
  // been stored yet, so the mesh stays unchanged.
  if (!(length > 1e-9f)) return;
  const glm::vec3 normal = outward / length;

  const auto base = static_cast<uint32_t>(vertices_.size());
  for (const glm::vec3& p : world) vertices_.push_back({p, normal, color});
  // A fan around the first corner, which is why a face has to be convex: five corners give
  // (0,1,2), (0,2,3) and (0,3,4), each offset by base.
  for (uint32_t i = 1; i + 1 < world.size(); ++i) {
    indices_.insert(indices_.end(), {base, base + i, base + i + 1});
  }
}

void MeshBuilder::AddTriangle(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec4 color) {
  const std::array<glm::vec3, 3> corners{a, b, c};
  EmitFace(corners, color);
}

void MeshBuilder::AddQuad(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, glm::vec4 color) {
  const std::array<glm::vec3, 4> corners{a, b, c, d};
  EmitFace(corners, color);
}

void MeshBuilder::AddConvexPolygon(std::span<const glm::vec3> corners, glm::vec4 color) { EmitFace(corners, color); }

namespace {

// Puts the corners of a face of a solid in outward order, judged against a direction that
// points out of the solid at that face.
template <std::size_t N>
std::array<glm::vec3, N> Facing(std::array<glm::vec3, N> corners, glm::vec3 outwardHint) {
  // Only the sign counts, so the hint need not be a unit vector or perpendicular to the face. It
  // is judged in local space; EmitFace deals with mirroring later.
  if (glm::dot(OutwardOf(corners), outwardHint) < 0.0f) std::reverse(corners.begin(), corners.end());
  return corners;
}

}  // namespace

void MeshBuilder::AddTaperedBox(glm::vec3 baseCenter, glm::vec2 baseSize, glm::vec2 topSize, float height,
                                glm::vec2 topShift, glm::vec4 color) {
  const glm::vec2 hb = baseSize * 0.5f;
  // A top size of zero in one direction makes a ridge, in both a point; EmitFace then trims or
  // drops the faces that collapse.
  const glm::vec2 ht = topSize * 0.5f;
  const glm::vec3 topCenter = baseCenter + glm::vec3(topShift.x, height, topShift.y);
  // Corners in the order (-x,-z), (+x,-z), (+x,+z), (-x,+z).
  const std::array<glm::vec2, 4> signs{{{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}};
  std::array<glm::vec3, 4> bottom{};
  std::array<glm::vec3, 4> top{};
  for (std::size_t i = 0; i < 4; ++i) {
    bottom[i] = baseCenter + glm::vec3(signs[i].x * hb.x, 0.0f, signs[i].y * hb.y);
    top[i] = topCenter + glm::vec3(signs[i].x * ht.x, 0.0f, signs[i].y * ht.y);
  }
  // The solid is convex, so from a point within it the centroid of each side lies outward, even
  // when the top is shifted.
  const glm::vec3 inside = 0.5f * (Centroid(bottom) + Centroid(top));
  EmitFace(Facing(bottom, {0, -1, 0}), color);
  EmitFace(Facing(top, {0, 1, 0}), color);
  for (std::size_t i = 0; i < 4; ++i) {
    const std::size_t j = (i + 1) % 4;
    const std::array<glm::vec3, 4> side{bottom[i], bottom[j], top[j], top[i]};
    EmitFace(Facing(side, Centroid(side) - inside), color);
  }
}

void MeshBuilder::AddBox(glm::vec3 center, glm::vec3 size, glm::vec4 color) {
  const glm::vec2 footprint{size.x, size.z};
  AddTaperedBox(center - glm::vec3(0.0f, size.y * 0.5f, 0.0f), footprint, footprint, size.y, glm::vec2(0.0f), color);
}

void MeshBuilder::AddWedge(glm::vec3 center, glm::vec3 size, glm::vec4 color) {
  const glm::vec3 h = size * 0.5f;
  const glm::vec3 lbb = center + glm::vec3(-h.x, -h.y, -h.z);  // left, bottom, back
  const glm::vec3 rbb = center + glm::vec3(h.x, -h.y, -h.z);
  const glm::vec3 lbf = center + glm::vec3(-h.x, -h.y, h.z);
  const glm::vec3 rbf = center + glm::vec3(h.x, -h.y, h.z);
  const glm::vec3 ltb = center + glm::vec3(-h.x, h.y, -h.z);  // left, top, back
  const glm::vec3 rtb = center + glm::vec3(h.x, h.y, -h.z);
  // Mean of the triangular cross-section's corners: in y, (-h - h + h) / 3 = -h / 3, and likewise
  // in z. The box centre would not do, because it is also the slope's centroid and would give that
  // face a zero hint.
  const glm::vec3 inside = center + glm::vec3(0.0f, -h.y / 3.0f, -h.z / 3.0f);
  const std::array<glm::vec3, 4> bottom{lbb, rbb, rbf, lbf};
  const std::array<glm::vec3, 4> back{lbb, rbb, rtb, ltb};
  const std::array<glm::vec3, 4> slope{ltb, rtb, rbf, lbf};
  const std::array<glm::vec3, 3> left{lbb, lbf, ltb};
  const std::array<glm::vec3, 3> right{rbb, rbf, rtb};
  EmitFace(Facing(bottom, Centroid(bottom) - inside), color);
  EmitFace(Facing(back, Centroid(back) - inside), color);
  EmitFace(Facing(slope, Centroid(slope) - inside), color);
  EmitFace(Facing(left, Centroid(left) - inside), color);
  EmitFace(Facing(right, Centroid(right) - inside), color);
}

void MeshBuilder::AddFrustum(glm::vec3 baseCenter, float baseRadius, float topRadius, float height, int segments,
                             glm::vec4 color, Axis axis) {
  // Counts out of range are adjusted, not refused: 2 becomes 3 and 1000 becomes 256.
  const int n = std::clamp(segments, 3, kMaxSegments);
  const AxisBasis b = BasisFor(axis);
  const glm::vec3 topCenter = baseCenter + height * b.up;
  // Midpoint of the axis. A side's centroid lies at the same height, so its hint points straight
  // out from the axis.
  const glm::vec3 inside = 0.5f * (baseCenter + topCenter);
  std::vector<glm::vec3> bottomRing(static_cast<std::size_t>(n));
  std::vector<glm::vec3> topRing(static_cast<std::size_t>(n));
  // The angle of a full turn is left out; the last side wraps round to corner 0 instead, so the
  // seam closes exactly.
  for (int i = 0; i < n; ++i) {
    const float angle = kTau * static_cast<float>(i) / static_cast<float>(n);
    bottomRing[static_cast<std::size_t>(i)] = CirclePoint(b, baseCenter, baseRadius, angle);
    topRing[static_cast<std::size_t>(i)] = CirclePoint(b, topCenter, topRadius, angle);
  }
  for (std::size_t i = 0; i < bottomRing.size(); ++i) {
    const std::size_t j = (i + 1) % bottomRing.size();
    const std::array<glm::vec3, 4> side{bottomRing[i], bottomRing[j], topRing[j], topRing[i]};
    EmitFace(Facing(side, Centroid(side) - inside), color);
  }
  // Takes the ring by value because it may reverse it. The radius test leaves out the cap at a
  // cone's tip, where the ring is a single point.
  auto cap = [&](std::vector<glm::vec3> ring, glm::vec3 outward, float radius) {
    if (radius <= 0.0f) return;
    if (glm::dot(OutwardOf(ring), outward) < 0.0f) std::reverse(ring.begin(), ring.end());
    EmitFace(ring, color);
  };
  cap(bottomRing, -b.up, baseRadius);
  cap(topRing, b.up, topRadius);
}

void MeshBuilder::AddCylinder(glm::vec3 center, float radius, float height, int segments, glm::vec4 color, Axis axis) {
  const glm::vec3 base = center - 0.5f * height * BasisFor(axis).up;
  AddFrustum(base, radius, radius, height, segments, color, axis);
}

void MeshBuilder::AddCone(glm::vec3 baseCenter, float radius, float height, int segments, glm::vec4 color, Axis axis) {
  AddFrustum(baseCenter, radius, 0.0f, height, segments, color, axis);
}

// Built segment by segment with a hint for each wall, because the hole means that no single inside
// point could tell outward for both the inner and the outer wall.
void MeshBuilder::AddRing(glm::vec3 center, float innerRadius, float outerRadius, float thickness, int segments,
                          glm::vec4 color, Axis axis) {
  const int n = std::clamp(segments, 3, kMaxSegments);
  const AxisBasis b = BasisFor(axis);
  const glm::vec3 lo = center - 0.5f * thickness * b.up;
  const glm::vec3 hi = center + 0.5f * thickness * b.up;
  for (int i = 0; i < n; ++i) {
    const float a0 = kTau * static_cast<float>(i) / static_cast<float>(n);
    const float a1 = kTau * static_cast<float>(i + 1) / static_cast<float>(n);
    const glm::vec3 radial = std::cos(0.5f * (a0 + a1)) * b.u + std::sin(0.5f * (a0 + a1)) * b.v;
    const glm::vec3 ol0 = CirclePoint(b, lo, outerRadius, a0), ol1 = CirclePoint(b, lo, outerRadius, a1);
    const glm::vec3 oh0 = CirclePoint(b, hi, outerRadius, a0), oh1 = CirclePoint(b, hi, outerRadius, a1);
    const glm::vec3 il0 = CirclePoint(b, lo, innerRadius, a0), il1 = CirclePoint(b, lo, innerRadius, a1);
    const glm::vec3 ih0 = CirclePoint(b, hi, innerRadius, a0), ih1 = CirclePoint(b, hi, innerRadius, a1);
    EmitFace(Facing(std::array{oh0, oh1, ih1, ih0}, b.up), color);
    EmitFace(Facing(std::array{ol0, ol1, il1, il0}, -b.up), color);
    EmitFace(Facing(std::array{ol0, ol1, oh1, oh0}, radial), color);
    // With no hole the inner corners meet on the axis: there is no wall to draw, and the top and
    // bottom quads shrink to triangles.
    if (innerRadius > 0.0f) EmitFace(Facing(std::array{il0, il1, ih1, ih0}, -radial), color);
  }
}

void MeshBuilder::AddSphere(glm::vec3 center, float radius, int subdivisions, glm::vec4 color) {
  // The golden ratio, about 1.618, which makes the twelve points below the corners of a regular
  // icosahedron before they are scaled to unit length.
  const float t = (1.0f + std::sqrt(5.0f)) * 0.5f;
  std::vector<glm::vec3> points{{-1, t, 0},  {1, t, 0},  {-1, -t, 0}, {1, -t, 0}, {0, -1, t},  {0, 1, t},
                                {0, -1, -t}, {0, 1, -t}, {t, 0, -1},  {t, 0, 1},  {-t, 0, -1}, {-t, 0, 1}};
  for (glm::vec3& p : points) p = glm::normalize(p);
  std::vector<std::array<uint32_t, 3>> faces{{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11},
                                             {1, 5, 9},  {5, 11, 4}, {11, 10, 2}, {10, 7, 6}, {7, 1, 8},
                                             {3, 9, 4},  {3, 4, 2},  {3, 2, 6},   {3, 6, 8},  {3, 8, 9},
                                             {4, 9, 5},  {2, 4, 11}, {6, 2, 10},  {8, 6, 7},  {9, 8, 1}};
  // Three steps already give 20 * 64 = 1280 faces, each with its own three vertices.
  const int steps = std::clamp(subdivisions, 0, 3);
  for (int s = 0; s < steps; ++s) {
    std::map<std::pair<uint32_t, uint32_t>, uint32_t> midpoints;
    auto midpoint = [&](uint32_t a, uint32_t b) {
      // Two faces share each edge and may name its ends in either order, so the key puts the
      // smaller index first and both find the same midpoint. The first step thus adds 30 points,
      // not 60.
      const auto key = std::minmax(a, b);
      const auto found = midpoints.find(key);
      if (found != midpoints.end()) return found->second;
      // Normalising pushes the midpoint out to the unit sphere; left on the edge, the finer faces
      // would lie in the plane of the old one.
      points.push_back(glm::normalize(points[a] + points[b]));
      const auto index = static_cast<uint32_t>(points.size() - 1);
      midpoints.emplace(key, index);
      return index;
    };
    std::vector<std::array<uint32_t, 3>> finer;
    finer.reserve(faces.size() * 4);
    for (const auto& f : faces) {
      const uint32_t ab = midpoint(f[0], f[1]), bc = midpoint(f[1], f[2]), ca = midpoint(f[2], f[0]);
      finer.push_back({f[0], ab, ca});
      finer.push_back({f[1], bc, ab});
      finer.push_back({f[2], ca, bc});
      finer.push_back({ab, bc, ca});
    }
    faces = std::move(finer);
  }
  for (const auto& f : faces) {
    const std::array<glm::vec3, 3> tri{center + radius * points[f[0]], center + radius * points[f[1]],
                                       center + radius * points[f[2]]};
    EmitFace(Facing(tri, Centroid(tri) - center), color);
  }
}

void MeshBuilder::AddPrism(std::span<const glm::vec2> outline, float zCenter, float depth, glm::vec4 color) {
  if (outline.size() < 3) return;
  // Made counter-clockwise first because the caps and walls use fixed corner orders with no facing
  // test. For the same reason depth has to be positive, which keeps z0 below z1.
  std::vector<glm::vec2> ccw(outline.begin(), outline.end());
  if (SignedArea(ccw) < 0.0f) std::reverse(ccw.begin(), ccw.end());
  const float z0 = zCenter - 0.5f * depth;
  const float z1 = zCenter + 0.5f * depth;
  // These indices refer to ccw, not to the caller's outline. Each triangle serves both caps.
  const std::vector<uint32_t> tris = TriangulatePolygon(ccw);
  for (std::size_t i = 0; i + 2 < tris.size(); i += 3) {
    const glm::vec2 a = ccw[tris[i]], b = ccw[tris[i + 1]], c = ccw[tris[i + 2]];
    // A counter-clockwise triangle in the x-y picture faces -z in this winding.
    AddTriangle({a, z0}, {b, z0}, {c, z0}, color);
    AddTriangle({a, z1}, {c, z1}, {b, z1}, color);
  }
  for (std::size_t i = 0; i < ccw.size(); ++i) {
    const glm::vec2 p = ccw[i];
    const glm::vec2 q = ccw[(i + 1) % ccw.size()];
    // For the edge (0,0) to (1,0) of a counter-clockwise outline this order gives a normal along
    // -y, away from the polygon.
    AddQuad({p, z0}, {p, z1}, {q, z1}, {q, z0}, color);
  }
}

// Faces are rebuilt, not copied: normals come from the transformed positions, and each triangle
// takes the colour of its first corner throughout.
void MeshBuilder::Append(const Mesh& mesh) {
  for (std::size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
    const uint32_t ia = mesh.indices[i], ib = mesh.indices[i + 1], ic = mesh.indices[i + 2];
    if (ia >= mesh.vertices.size() || ib >= mesh.vertices.size() || ic >= mesh.vertices.size()) continue;
    AddTriangle(mesh.vertices[ia].position, mesh.vertices[ib].position, mesh.vertices[ic].position,
                mesh.vertices[ia].color);
  }
}

MeshPtr MeshBuilder::Build() const {
  auto mesh = std::make_shared<Mesh>();
  mesh->name = name_;
  mesh->vertices = vertices_;
  mesh->indices = indices_;
  if (!vertices_.empty()) {
    // Starts from a real vertex, since the zero default would stretch the bounds to the origin for
    // a mesh lying away from it. An empty mesh keeps zero bounds.
    mesh->boundsMin = mesh->boundsMax = vertices_.front().position;
    for (const MeshVertex& v : vertices_) {
      mesh->boundsMin = glm::min(mesh->boundsMin, v.position);
      mesh->boundsMax = glm::max(mesh->boundsMax, v.position);
    }
  }
  return mesh;
}

// Cuts off one corner at a time, so n corners give n - 2 triangles. For (0,0), (2,0), (2,2),
// (1,1), (0,2), corners 0 and 1 are blocked by (1,1) on their far edge, corner 2 is clipped as
// (1,2,3), then (0,1,3) and (0,3,4) follow.
std::vector<uint32_t> TriangulatePolygon(std::span<const glm::vec2> outline) {
  std::vector<uint32_t> result;
  if (outline.size() < 3) return result;
  std::vector<uint32_t> remaining(outline.size());
  for (std::size_t i = 0; i < remaining.size(); ++i) remaining[i] = static_cast<uint32_t>(i);
  // Only the index list is turned round, so the triples still refer to the caller's order.
  if (SignedArea(outline) < 0.0f) std::reverse(remaining.begin(), remaining.end());

  auto isEar = [&](std::size_t k) {
    const std::size_t count = remaining.size();
    const glm::vec2 a = outline[remaining[(k + count - 1) % count]];
    const glm::vec2 b = outline[remaining[k]];
    const glm::vec2 c = outline[remaining[(k + 1) % count]];
    if (Cross2(b - a, c - b) <= 0.0f) return false;  // reflex or flat corner
    for (std::size_t m = 0; m < count; ++m) {
      if (m == k || m == (k + 1) % count || m == (k + count - 1) % count) continue;
      const glm::vec2 p = outline[remaining[m]];
      // Another corner at the same spot as one of the triangle's own would count as inside, since
      // edges are included, and could block ears of an outline that touches itself.
      if (p == a || p == b || p == c) continue;
      if (PointInTriangle(p, a, b, c)) return false;
    }
    return true;
  };

  while (remaining.size() > 3) {
    const std::size_t count = remaining.size();
    std::size_t ear = count;
    for (std::size_t k = 0; k < count; ++k) {
      if (isEar(k)) {
        ear = k;
        break;
      }
    }
    // No ear means bad input (self-intersecting or only flat corners left): clip anything so
    // the loop always ends.
    if (ear == count) ear = 0;
    result.insert(result.end(), {remaining[(ear + count - 1) % count], remaining[ear], remaining[(ear + 1) % count]});
    // The clipped corner's neighbours now adjoin, which can make either an ear, so the next pass
    // searches from the front again.
    remaining.erase(remaining.begin() + static_cast<std::ptrdiff_t>(ear));
  }
  result.insert(result.end(), {remaining[0], remaining[1], remaining[2]});
  return result;
}

}  // namespace bm::engine
