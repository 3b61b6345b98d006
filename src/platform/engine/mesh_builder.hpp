#pragma once
// Builds flat-shaded, vertex-coloured low-poly meshes out of simple solids.
//
// Frame: x right, y up, z forward (a car's nose points to +z). This frame is left-handed.
//
// Winding: seen from outside the solid, in that frame (x right, y up, z pointing away from the
// viewer), the three corners of every triangle run counter-clockwise. With the plain cross
// product this means the outward normal is normalize(cross(c - a, b - a)), the reverse of the
// right-handed habit. A renderer whose view matrix turns the frame into a right-handed eye space
// (flipping z) sees the same picture on screen, so glFrontFace(GL_CCW) culls the back faces.
//
// Every face carries its own vertices and its own normal, so edges stay hard.
#include "platform/engine/mesh.hpp"

#include <glm/glm.hpp>

#include <span>
#include <string>
#include <vector>

namespace bm::engine {

enum class Axis { X, Y, Z };

class MeshBuilder {
 public:
  explicit MeshBuilder(std::string name = {});

  // Placement: every shape added after a push is transformed by the product of all pushed
  // matrices (the last push applies first). Mirroring matrices keep faces pointing outward.
  void PushTransform(const glm::mat4& transform);
  // Drops the last push; popping more than was pushed leaves the identity in place.
  void PopTransform();

  // One face. Corners counter-clockwise seen from the side the face shows (see the header
  // comment). A quad or polygon must be flat and convex; degenerate faces are skipped.
  void AddTriangle(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec4 color);
  void AddQuad(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, glm::vec4 color);
  void AddConvexPolygon(std::span<const glm::vec3> corners, glm::vec4 color);

  // Axis-aligned box around its centre.
  void AddBox(glm::vec3 center, glm::vec3 size, glm::vec4 color);
  // A box whose top rectangle may be smaller and shifted: cabins, hoods, roofs, tapered bodies.
  // `baseSize` and `topSize` are (x, z) extents; `topShift` moves the top's centre in (x, z).
  void AddTaperedBox(glm::vec3 baseCenter, glm::vec2 baseSize, glm::vec2 topSize, float height, glm::vec2 topShift,
                     glm::vec4 color);
  // Ramp over a box footprint: full height at the back (-z), sloping to nothing at the front.
  void AddWedge(glm::vec3 center, glm::vec3 size, glm::vec4 color);

  // Round solids with `segments` sides (3 to 256) around `axis`.
  // The cylinder is centred on `center`; the frustum and cone stand on `baseCenter` and rise
  // along +axis.
  void AddCylinder(glm::vec3 center, float radius, float height, int segments, glm::vec4 color, Axis axis = Axis::Y);
  void AddFrustum(glm::vec3 baseCenter, float baseRadius, float topRadius, float height, int segments, glm::vec4 color,
                  Axis axis = Axis::Y);
  void AddCone(glm::vec3 baseCenter, float radius, float height, int segments, glm::vec4 color, Axis axis = Axis::Y);
  // A flat washer (annulus with thickness) centred on `center`: halos, rims, tyre walls.
  void AddRing(glm::vec3 center, float innerRadius, float outerRadius, float thickness, int segments, glm::vec4 color,
               Axis axis = Axis::Y);
  // Icosphere: 0 subdivisions gives the 20-face icosahedron, each step quadruples (max 3).
  void AddSphere(glm::vec3 center, float radius, int subdivisions, glm::vec4 color);

  // A simple polygon in the x-y plane (either orientation, concave allowed, no self
  // intersection), extruded along z from zCenter - depth/2 to zCenter + depth/2.
  void AddPrism(std::span<const glm::vec2> outline, float zCenter, float depth, glm::vec4 color);

  // Copies another mesh in, through the current transform.
  void Append(const Mesh& mesh);

  std::size_t VertexCount() const { return vertices_.size(); }
  std::size_t TriangleCount() const { return indices_.size() / 3; }

  // The mesh so far, bounds filled. The builder stays usable.
  MeshPtr Build() const;

 private:
  // Adds a face already in local coordinates; applies the transform and the mirror fix.
  void EmitFace(std::span<const glm::vec3> corners, glm::vec4 color);

  std::string name_;
  std::vector<MeshVertex> vertices_;
  std::vector<uint32_t> indices_;
  std::vector<glm::mat4> stack_;  // stack_.back() is the current transform
};

// Triangulates a simple polygon by ear clipping. Returns index triples into `outline`, each
// counter-clockwise in the x-y plane as the usual maths picture shows it (y up, x right).
std::vector<uint32_t> TriangulatePolygon(std::span<const glm::vec2> outline);

}  // namespace bm::engine
