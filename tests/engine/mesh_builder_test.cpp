/*
 * Checks the geometry that MeshBuilder and TriangulatePolygon produce by measuring it rather than
 * comparing stored vertex lists. A table of solids runs through one parameterised test, which
 * builds each shape, validates the mesh and compares its signed volume with a value worked out by
 * formula. Separate tests then cover what a volume cannot show: the winding on screen, the
 * placement along an axis, the transform stack, skipped degenerate faces, vertex colours and
 * appended meshes. The last tests triangulate flat outlines and add up the areas of the resulting
 * triangles.
 */
#include "platform/engine/mesh_builder.hpp"

#include "support/mesh_checks.hpp"

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace bm::engine {
namespace {

using test::ExpectValidMesh;
using test::SignedVolume;

constexpr glm::vec4 kRed{1, 0, 0, 1};
constexpr double kPi = 3.14159265358979;

// Area of a regular polygon whose corners lie on the circle: one triangle of 0.5 * r * r * sin(2
// pi / sides) per side. Eight sides at radius 1 give 4 * 0.7071 = 2.83, below the circle's 3.14,
// so the expected volumes match the faceted solids and not ideal round ones.
double PolygonArea(int sides, double radius) { return 0.5 * sides * radius * radius * std::sin(2.0 * kPi / sides); }

struct SolidCase {
  std::string name;
  std::function<void(MeshBuilder&)> add;
  double volume;
};

class Solids : public ::testing::TestWithParam<SolidCase> {};

// Every closed solid is valid, faces outward (positive enclosed volume) and has the volume of
// its shape; a face flipped or missing would change the sum.
TEST_P(Solids, AreClosedOutwardAndOfTheRightVolume) {
  MeshBuilder b(GetParam().name);
  GetParam().add(b);
  const MeshPtr mesh = b.Build();
  ExpectValidMesh(mesh);
  // The tolerance is one part in a thousand for volumes above 1 and a flat 0.001 below that, so
  // small solids are not held to a margin finer than float vertices allow.
  EXPECT_NEAR(SignedVolume(*mesh), GetParam().volume, 1e-3 * std::max(1.0, GetParam().volume));
}

const std::vector<glm::vec2> kEll{{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 3}, {0, 3}};  // concave, area 4

// Ten corners at 36 degree steps, counter-clockwise from the top, alternating between radius 1 and
// 0.4. Every second corner is a notch, which makes the outline concave in five places.
std::vector<glm::vec2> Star() {
  std::vector<glm::vec2> s;
  for (int i = 0; i < 10; ++i) {
    const double a = kPi / 2 + kPi * i / 5;
    const double r = i % 2 == 0 ? 1.0 : 0.4;
    s.push_back({static_cast<float>(r * std::cos(a)), static_cast<float>(r * std::sin(a))});
  }
  return s;
}

double StarArea() { return 10 * 0.5 * 1.0 * 0.4 * std::sin(kPi / 5); }

// Expected volumes come from geometry. The frustums use height / 3 * (A + B + sqrt(A * B)), which
// for the box is 3 / 3 * (4 + 1 + 2) = 7. The wedge is half of its 2 * 3 * 4 box. Shifting the top
// of the tapered box sideways leaves its volume at 2 * 2 * 1 = 4. A cylinder asked for one segment
// is expected to come out with three.
INSTANTIATE_TEST_SUITE_P(
    MeshBuilder, Solids,
    ::testing::Values(
        SolidCase{"box", [](MeshBuilder& b) { b.AddBox({1, 2, 3}, {2, 3, 4}, kRed); }, 24.0},
        SolidCase{"tapered", [](MeshBuilder& b) { b.AddTaperedBox({0, 0, 0}, {2, 2}, {2, 2}, 1, {0.5f, 0.3f}, kRed); }, 4.0},
        SolidCase{"frustum box",
                  [](MeshBuilder& b) { b.AddTaperedBox({0, 0, 0}, {2, 2}, {1, 1}, 3, {0, 0}, kRed); },
                  3.0 / 3.0 * (4.0 + 1.0 + 2.0)},
        SolidCase{"wedge", [](MeshBuilder& b) { b.AddWedge({0, 0, 0}, {2, 3, 4}, kRed); }, 12.0},
        SolidCase{"cylinder y", [](MeshBuilder& b) { b.AddCylinder({0, 0, 0}, 1, 2, 8, kRed); }, PolygonArea(8, 1) * 2},
        SolidCase{"cylinder x", [](MeshBuilder& b) { b.AddCylinder({0, 1, 0}, 1, 2, 8, kRed, Axis::X); },
                  PolygonArea(8, 1) * 2},
        SolidCase{"cylinder z", [](MeshBuilder& b) { b.AddCylinder({0, 0, 5}, 0.5f, 3, 6, kRed, Axis::Z); },
                  PolygonArea(6, 0.5) * 3},
        SolidCase{"too few segments", [](MeshBuilder& b) { b.AddCylinder({0, 0, 0}, 1, 1, 1, kRed); }, PolygonArea(3, 1)},
        SolidCase{"cone", [](MeshBuilder& b) { b.AddCone({0, 0, 0}, 1, 3, 10, kRed); }, PolygonArea(10, 1) * 3 / 3},
        SolidCase{"cone on x", [](MeshBuilder& b) { b.AddCone({0, 0, 0}, 1, 3, 10, kRed, Axis::X); }, PolygonArea(10, 1)},
        SolidCase{"frustum", [](MeshBuilder& b) { b.AddFrustum({0, 0, 0}, 2, 1, 3, 12, kRed); },
                  3.0 / 3.0 * (PolygonArea(12, 2) + PolygonArea(12, 1) + std::sqrt(PolygonArea(12, 2) * PolygonArea(12, 1)))},
        SolidCase{"ring", [](MeshBuilder& b) { b.AddRing({0, 0, 0}, 1, 2, 0.5f, 16, kRed, Axis::Z); },
                  (PolygonArea(16, 2) - PolygonArea(16, 1)) * 0.5},
        SolidCase{"icosahedron", [](MeshBuilder& b) { b.AddSphere({0, 0, 0}, 1, 0, kRed); }, 2.53615},
        SolidCase{"concave prism", [](MeshBuilder& b) { b.AddPrism(kEll, 0, 2, kRed); }, 8.0},
        SolidCase{"clockwise prism",
                  [](MeshBuilder& b) {
                    std::vector<glm::vec2> reversed(kEll.rbegin(), kEll.rend());
                    // The last number is a height and not an upper level: from 1 with height 2 the
                    // volume is 4 * 2 = 8, where an end at 2 would give 4.
                    b.AddPrism(reversed, 1, 2, kRed);
                  },
                  8.0},
        SolidCase{"star prism", [](MeshBuilder& b) { b.AddPrism(Star(), 0, 0.5f, kRed); }, StarArea() * 0.5},
        SolidCase{"mirrored box",
                  [](MeshBuilder& b) {
                    // A negative scale on one axis mirrors the box and would turn its faces inside
                    // out. The expected volume stays at +6, so the builder has to reverse the
                    // winding for such transforms.
                    b.PushTransform(glm::scale(glm::mat4(1.0f), {-1, 1, 1}));
                    b.AddBox({1, 0, 0}, {1, 2, 3}, kRed);
                  },
                  6.0},
        SolidCase{"scaled and turned cylinder",
                  [](MeshBuilder& b) {
                    // The rotation leaves the volume alone and the scale multiplies it by 2 * 2 *
                    // 2 = 8, the factor in the expected value.
                    b.PushTransform(glm::rotate(glm::mat4(1.0f), 0.7f, {1, 1, 0}) * glm::scale(glm::mat4(1.0f), {2, 2, 2}));
                    b.AddCylinder({0, 0, 0}, 1, 1, 8, kRed);
                  },
                  PolygonArea(8, 1) * 8}),
    [](const ::testing::TestParamInfo<SolidCase>& info) {
      std::string n = info.param.name;
      for (char& c : n) {
        // GoogleTest does not accept spaces in parameter names, so "cylinder y" is registered as
        // "cylinder_y". The results must also stay unique within the suite.
        if (c == ' ') c = '_';
      }
      return n;
    });

// On a convex solid every face also points away from the centre.
TEST(MeshBuilder, ConvexFacesPointAwayFromTheCentre) {
  MeshBuilder b;
  b.AddSphere({1, 2, 3}, 2, 2, kRed);
  const MeshPtr mesh = b.Build();
  // An icosahedron has 20 faces and each subdivision splits a triangle into four: 20 * 4 * 4 = 320
  // for two levels.
  EXPECT_EQ(mesh->indices.size() / 3, 320u);
  for (std::size_t t = 0; t < mesh->indices.size() / 3; ++t) {
    const glm::vec3 centroid =
        (mesh->vertices[mesh->indices[t * 3]].position + mesh->vertices[mesh->indices[t * 3 + 1]].position +
         mesh->vertices[mesh->indices[t * 3 + 2]].position) /
        3.0f;
    EXPECT_GT(glm::dot(mesh->vertices[mesh->indices[t * 3]].normal, centroid - glm::vec3(1, 2, 3)), 0.0f);
  }
}

// The winding the header promises, in the game's frame: the face of a box toward -z (the
// viewer's side when x is right and y up) runs counter-clockwise on screen.
TEST(MeshBuilder, FrontFacesRunCounterClockwiseSeenFromOutside) {
  MeshBuilder b;
  b.AddBox({0, 0, 0}, {2, 2, 2}, kRed);
  const MeshPtr mesh = b.Build();
  int facing = 0;
  for (std::size_t t = 0; t < mesh->indices.size() / 3; ++t) {
    const glm::vec3 n = mesh->vertices[mesh->indices[t * 3]].normal;
    if (n.z > -0.99f) continue;
    ++facing;
    const glm::vec2 a = glm::vec2(mesh->vertices[mesh->indices[t * 3]].position);
    const glm::vec2 c1 = glm::vec2(mesh->vertices[mesh->indices[t * 3 + 1]].position);
    const glm::vec2 c2 = glm::vec2(mesh->vertices[mesh->indices[t * 3 + 2]].position);
    // Twice the signed area of the projected triangle; with x right and y up it is positive when
    // the corners run counter-clockwise.
    const float screenArea = (c1.x - a.x) * (c2.y - a.y) - (c1.y - a.y) * (c2.x - a.x);
    EXPECT_GT(screenArea, 0.0f);
  }
  // One square side is two triangles. Without this count the test would pass even if the filter
  // above had skipped every face.
  EXPECT_EQ(facing, 2);
}

TEST(MeshBuilder, WedgeIsTallAtTheBackAndFlatAtTheFront) {
  MeshBuilder b;
  // Centred at y = 1 with size 2 * 2 * 4, the wedge spans y 0..2 and z -2..2. Vertices at the top
  // must therefore lie at z = -2, and vertices at z = 2 must lie on the ground.
  b.AddWedge({0, 1, 0}, {2, 2, 4}, kRed);
  const MeshPtr mesh = b.Build();
  for (const MeshVertex& v : mesh->vertices) {
    if (v.position.y > 1.99f) {
      EXPECT_NEAR(v.position.z, -2.0f, 1e-5f);
    }
    if (v.position.z > 1.99f) {
      EXPECT_NEAR(v.position.y, 0.0f, 1e-5f);
    }
  }
}

TEST(MeshBuilder, RoundSolidsRunAlongTheirAxis) {
  struct Case {
    Axis axis;
    int along;
  };
  for (const Case c : {Case{Axis::X, 0}, Case{Axis::Y, 1}, Case{Axis::Z, 2}}) {
    MeshBuilder cyl;
    cyl.AddCylinder({0, 0, 0}, 0.5f, 3.0f, 8, kRed, c.axis);
    EXPECT_NEAR(test::Size(*cyl.Build())[c.along], 3.0f, 1e-5f);
    MeshBuilder cone;
    cone.AddCone({0, 0, 0}, 0.5f, 3.0f, 8, kRed, c.axis);
    const MeshPtr m = cone.Build();
    // A cone starts at the given point and rises along its axis, so its bounds run from 0 to 3 and
    // are not centred on the point.
    EXPECT_NEAR(m->boundsMax[c.along], 3.0f, 1e-5f);
    EXPECT_NEAR(m->boundsMin[c.along], 0.0f, 1e-5f);
  }
}

TEST(MeshBuilder, TransformsNestAndPopBackToTheParent) {
  MeshBuilder b;
  b.PushTransform(glm::translate(glm::mat4(1.0f), {10, 0, 0}));
  b.PushTransform(glm::scale(glm::mat4(1.0f), {2, 2, 2}));
  b.AddBox({0, 0, 0}, {1, 1, 1}, kRed);  // spans 9..11 in x
  b.PopTransform();
  b.AddBox({0, 5, 0}, {1, 1, 1}, kRed);  // translated only
  b.PopTransform();
  b.PopTransform();  // one too many: stays at the identity
  b.AddBox({-3, 0, 0}, {1, 1, 1}, kRed);
  const MeshPtr mesh = b.Build();
  EXPECT_FLOAT_EQ(mesh->boundsMin.x, -3.5f);
  EXPECT_FLOAT_EQ(mesh->boundsMax.x, 11.0f);
  // The top of the second box shows that the scale was popped: 5 + 0.5 = 5.5, where a scale still
  // in force would give 11. The lower bound of -1 comes from the first box, which is scaled to a
  // half size of 1.
  EXPECT_FLOAT_EQ(mesh->boundsMax.y, 5.5f);
  EXPECT_FLOAT_EQ(mesh->boundsMin.y, -1.0f);
}

TEST(MeshBuilder, DegenerateFacesAreSkipped) {
  MeshBuilder b;
  b.AddTriangle({0, 0, 0}, {1, 1, 1}, {2, 2, 2}, kRed);
  // The corners coincide in pairs, so the quad shrinks to a line and neither of its triangles has
  // an area.
  b.AddQuad({0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {1, 0, 0}, kRed);
  b.AddBox({0, 0, 0}, {0, 1, 1}, kRed);  // flat box: only its two side faces have area
  const MeshPtr mesh = b.Build();
  // Two faces of two triangles with three indices each make 12; the triangle and the quad above
  // add nothing.
  EXPECT_EQ(mesh->indices.size(), 12u);
  if (!mesh->vertices.empty()) ExpectValidMesh(mesh);
}

TEST(MeshBuilder, EmptyBuilderGivesAnEmptyMeshWithZeroBounds) {
  const MeshPtr mesh = MeshBuilder("nothing").Build();
  EXPECT_EQ(mesh->name, "nothing");
  EXPECT_TRUE(mesh->vertices.empty());
  EXPECT_EQ(mesh->boundsMin, glm::vec3(0.0f));
  EXPECT_EQ(mesh->boundsMax, glm::vec3(0.0f));
}

TEST(MeshBuilder, FacesKeepTheirOwnColourAndNormal) {
  MeshBuilder b;
  b.AddBox({0, 0, 0}, {1, 1, 1}, kRed);
  b.AddBox({3, 0, 0}, {1, 1, 1}, {0, 0, 1, 1});
  const MeshPtr mesh = b.Build();
  EXPECT_EQ(mesh->vertices.size(), 48u);  // 4 corners for each of 12 faces: hard edges
  EXPECT_EQ(test::TrianglesColoured(*mesh, kRed), 12u);
  EXPECT_EQ(test::TrianglesColoured(*mesh, {0, 0, 1, 1}), 12u);
}

TEST(MeshBuilder, AppendCopiesThroughTheCurrentTransform) {
  MeshBuilder part;
  part.AddCone({0, 0, 0}, 1, 2, 6, kRed);
  const MeshPtr cone = part.Build();
  MeshBuilder whole;
  // The matrices apply from right to left: the cone is mirrored in x first, then moved by 5 in z.
  // The mirroring makes the volume check below meaningful, because copied indices with unchanged
  // order would give a negative volume.
  whole.PushTransform(glm::translate(glm::mat4(1.0f), {0, 0, 5}) * glm::scale(glm::mat4(1.0f), {-1, 1, 1}));
  whole.Append(*cone);
  const MeshPtr copy = whole.Build();
  ExpectValidMesh(copy);
  EXPECT_NEAR(SignedVolume(*copy), SignedVolume(*cone), 1e-4);
  EXPECT_NEAR(copy->boundsMin.z, cone->boundsMin.z + 5.0f, 1e-5f);
}

// Ear clipping covers the polygon exactly: the triangles' areas add up to the polygon's and
// every one keeps the counter-clockwise turn, whatever the input orientation.
TEST(TriangulatePolygon, CoversConcavePolygonsInBothOrientations) {
  const std::vector<glm::vec2> comb{{0, 0}, {5, 0}, {5, 3}, {4, 3}, {4, 1}, {3, 1},
                                    {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}};  // area 5 + 3*2 = 11
  for (const bool reverse : {false, true}) {
    std::vector<glm::vec2> outline = comb;
    if (reverse) outline.assign(comb.rbegin(), comb.rend());
    const std::vector<uint32_t> tris = TriangulatePolygon(outline);
    // A simple polygon with n corners splits into n - 2 triangles: 12 corners give 10 triangles,
    // or 30 indices.
    ASSERT_EQ(tris.size(), (outline.size() - 2) * 3);
    double area = 0.0;
    for (std::size_t i = 0; i < tris.size(); i += 3) {
      // The indices refer to the outline as it was passed in, so for the reversed input the
      // triangles still have to turn counter-clockwise when read through the reversed list.
      const glm::vec2 a = outline[tris[i]], b = outline[tris[i + 1]], c = outline[tris[i + 2]];
      const double twice = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
      EXPECT_GT(twice, 0.0);
      area += 0.5 * twice;
    }
    EXPECT_NEAR(area, 11.0, 1e-5);
  }
}

TEST(TriangulatePolygon, TooFewCornersGiveNothing) {
  const std::vector<glm::vec2> two{{0, 0}, {1, 0}};
  EXPECT_TRUE(TriangulatePolygon(two).empty());
}

}  // namespace
}  // namespace bm::engine
