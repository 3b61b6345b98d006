#include "content/car_models.hpp"

#include "support/car_roster.hpp"
#include "support/mesh_checks.hpp"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>
#include <string_view>

namespace bm::content {
namespace {

using test::ExpectValidMesh;
using test::Size;

using test::kCarRoster;

// Car numbers start at 1 and roster indices at 0, so index 1, RED SPEEDSTER, is car 2, and index
// 56, BUS, is car 57. The literal pairs in the tests below follow the same numbering.
int Number(std::size_t index) { return static_cast<int>(index) + 1; }

engine::MeshPtr Car(std::size_t index) { return CarModel(Number(index), kCarRoster[index]); }

// The weights add up to 1, so channels within 0..1 give a result within 0..1: white is 1, pure
// green 0.59, pure blue 0.11. Alpha is left out.
float Luminance(glm::vec4 c) { return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b; }

TEST(CarModels, EveryCarIsAValidMeshWithinItsSizeLimit) {
  for (std::size_t i = 0; i < kCarRoster.size(); ++i) {
    SCOPED_TRACE(std::string(kCarRoster[i]));
    const engine::MeshPtr mesh = Car(i);
    ExpectValidMesh(mesh);
    const glm::vec3 size = Size(*mesh);
    const glm::vec3 limit = CarSizeLimit(CarBodyFor(Number(i), kCarRoster[i]));
    EXPECT_LE(size.x, limit.x + 1e-4f);
    EXPECT_LE(size.y, limit.y + 1e-4f);
    EXPECT_LE(size.z, limit.z + 1e-4f);
    // Big enough to read as a vehicle, not a speck.
    EXPECT_GT(size.x, 0.9f);
    EXPECT_GT(size.y, 0.6f);
    EXPECT_GT(size.z, 2.2f);
  }
}

// The car stands on y = 0 at its centre, on something under each side and each end (four
// wheels, or skis and a track, or two crawler tracks), never on a single point or in the air.
TEST(CarModels, EveryCarStandsOnTheGroundAroundItsCentre) {
  for (std::size_t i = 0; i < kCarRoster.size(); ++i) {
    SCOPED_TRACE(std::string(kCarRoster[i]));
    const engine::Mesh& m = *Car(i);
    EXPECT_NEAR(m.boundsMin.y, 0.0f, 1e-4f);
    EXPECT_NEAR(m.boundsMin.x + m.boundsMax.x, 0.0f, 1e-4f);
    EXPECT_NEAR(m.boundsMin.z + m.boundsMax.z, 0.0f, 1e-4f);
    bool left = false, right = false, front = false, back = false;
    for (const engine::MeshVertex& v : m.vertices) {
      if (v.position.y > 0.005f) continue;
      left |= v.position.x < -0.2f;
      right |= v.position.x > 0.2f;
      front |= v.position.z > 0.2f;
      back |= v.position.z < -0.2f;
    }
    EXPECT_TRUE(left && right && front && back) << left << right << front << back;
  }
}

TEST(CarModels, NamesPickTheBodyStyle) {
  struct Case {
    std::string_view name;
    CarBody body;
  };
  const Case cases[] = {
      {"ROAD SERVICE", CarBody::ServiceTruck},
      {"RED SPEEDSTER", CarBody::Speedster},
      {"SNOWMOBILE", CarBody::Snowmobile},
      {"TAXI DRIVER", CarBody::Taxi},
      {"RED CHILI MUSCLE", CarBody::Muscle},
      {"ICECREAM VAN", CarBody::IceCreamVan},
      {"LIME FORK", CarBody::Forklift},
      {"SHADOWROCK SAMURAI", CarBody::Samurai},
      {"LIMOUSINCE", CarBody::Limousine},
      {"CASH SECURE", CarBody::ArmouredVan},
      {"PIZZA KING", CarBody::Compact},
      {"SNOW MARSHAL", CarBody::Suv},
      {"MOLTEN TITAN", CarBody::Titan},
      {"STRAWBERRY JEEP", CarBody::Jeep},
      {"PATROL", CarBody::Patrol},
      {"bus", CarBody::Bus},
  };
  // The number is 1 for every case, so the name alone has to decide the style. The lower-case
  // "bus" also requires matching without regard to case.
  for (const Case& c : cases) EXPECT_EQ(CarBodyFor(1, c.name), c.body) << c.name;
}

TEST(CarModels, OnlyBusesVansTrucksAndMachinesAreLarge) {
  const std::set<std::string_view> large{"ICECREAM VAN", "AMBULANCE", "CASH SECURE", "GARBAGE TRUCK", "FIRETRUCK",
                                         "DUMPER",       "BUS",       "LIMOUSINCE",  "TRACTOR",       "EXCAVATOR",
                                         "ROLLER",       "PAVER",     "HARVESTER",   "LIME FORK"};
  for (std::size_t i = 0; i < kCarRoster.size(); ++i) {
    EXPECT_EQ(IsLargeBody(CarBodyFor(Number(i), kCarRoster[i])), large.count(kCarRoster[i]) == 1) << kCarRoster[i];
  }
}

TEST(CarModels, TheBusAndTheLimousineAreLongerThanASpeedster) {
  const float speedster = Size(*CarModel(2, "RED SPEEDSTER")).z;
  EXPECT_GT(Size(*CarModel(57, "BUS")).z, speedster + 1.5f);
  EXPECT_GT(Size(*CarModel(69, "LIMOUSINCE")).z, speedster + 1.5f);
  EXPECT_GT(Size(*CarModel(57, "BUS")).y, Size(*CarModel(2, "RED SPEEDSTER")).y + 0.4f);
}

TEST(CarModels, ColourWordsDecideThePaint) {
  const glm::vec4 red = CarPaint(2, "RED SPEEDSTER");
  EXPECT_GT(red.r, 0.6f);
  // The ratio asks for a clearly dominant channel, not just a bright one: with r at 0.8, both g
  // and b must stay below 0.4.
  EXPECT_GT(red.r, 2.0f * red.g);
  EXPECT_GT(red.r, 2.0f * red.b);
  const glm::vec4 blue = CarPaint(5, "BLUE MUSCLE");
  EXPECT_GT(blue.b, blue.r + 0.3f);
  EXPECT_GT(blue.b, blue.g + 0.3f);
  const glm::vec4 lime = CarPaint(17, "LIME FORK");
  // Only the gap between green and blue is checked. Red stays free, because lime lies between
  // green and yellow.
  EXPECT_GT(lime.g, lime.b + 0.4f);
  const glm::vec4 orange = CarPaint(16, "ORANGE BRAWLER");
  EXPECT_TRUE(orange.r > orange.g && orange.g > orange.b + 0.2f);
  EXPECT_LT(Luminance(CarPaint(68, "BLACK STAR")), 0.12f);
  EXPECT_LT(Luminance(CarPaint(18, "MIDNIGHT SAMURAI")), 0.2f);
  EXPECT_GT(Luminance(CarPaint(20, "WHITE FALCON")), 0.85f);
  EXPECT_GT(Luminance(CarPaint(12, "SNOW MARSHAL")), 0.85f);
  // The first colour word counts: a red chili muscle car is red.
  EXPECT_EQ(CarPaint(36, "RED CHILI MUSCLE"), CarPaint(2, "RED SPEEDSTER"));
  // A compound word is its own colour.
  EXPECT_NE(CarPaint(60, "SHADOWROCK SAMURAI"), CarPaint(53, "SHADOW JUMPER"));
}

// The paint the UI shows is the paint the model wears over a real share of its surface.
TEST(CarModels, TheModelWearsItsPaint) {
  for (std::size_t i = 0; i < kCarRoster.size(); ++i) {
    const double share = test::AreaShare(*Car(i), CarPaint(Number(i), kCarRoster[i]));
    EXPECT_GE(share, 0.2) << kCarRoster[i];
  }
}

// Neighbours in the garage never look alike: each differs from the next in outline (size or
// face count) and in paint, unless the outline differs a lot.
TEST(CarModels, NeighboursDifferAtAGlance) {
  for (std::size_t i = 0; i + 1 < kCarRoster.size(); ++i) {
    const engine::Mesh& a = *Car(i);
    const engine::Mesh& b = *Car(i + 1);
    const float outline = glm::length(Size(a) - Size(b));
    const bool shape = outline > 0.05f || a.indices.size() != b.indices.size();
    const float paint = glm::length(CarPaint(Number(i), kCarRoster[i]) - CarPaint(Number(i + 1), kCarRoster[i + 1]));
    EXPECT_TRUE(shape) << kCarRoster[i] << " / " << kCarRoster[i + 1];
    EXPECT_TRUE(paint > 0.2f || outline > 0.3f) << kCarRoster[i] << " / " << kCarRoster[i + 1] << " paint " << paint;
  }
}

// Cars of one body style still differ from each other in accents, not only in paint.
TEST(CarModels, CarsOfOneStyleDifferInMoreThanPaint) {
  const std::array<std::pair<int, std::string_view>, 3> muscles{
      {{5, "BLUE MUSCLE"}, {31, "VANILLA MUSCLE"}, {36, "RED CHILI MUSCLE"}}};
  std::set<std::size_t> faceCounts;
  // The set drops repeated counts, so it reaches three entries only if no two of the muscle cars
  // have the same number of indices.
  for (const auto& [number, name] : muscles) faceCounts.insert(CarModel(number, name)->indices.size());
  EXPECT_EQ(faceCounts.size(), muscles.size());
}

TEST(CarModels, ModelsAreBuiltOnceAndShared) {
  EXPECT_EQ(CarModel(2, "RED SPEEDSTER"), CarModel(2, "RED SPEEDSTER"));
  // The name counts, not only the number: a renamed roster entry gets its own model.
  EXPECT_NE(CarModel(2, "RED SPEEDSTER"), CarModel(2, "BUS"));
  // Number 2 with the name BUS must come out bus-sized, so the new model takes its shape from the
  // name and is not just a second copy of the speedster.
  EXPECT_GT(Size(*CarModel(2, "BUS")).z, 4.0f);
}

TEST(CarModels, UnknownNamesAndNumbersStillGiveACar) {
  struct Case {
    int number;
    std::string_view name;
  };
  // The numbers lie below, just past and far past the range 1..70, and the names are empty,
  // unknown, a bare colour word or only spaces. Each has to give a usable mesh, not a null
  // pointer.
  for (const Case c : {Case{0, ""}, Case{-7, "MYSTERY MACHINE"}, Case{71, "GOLD"}, Case{1000000, "   "}}) {
    SCOPED_TRACE(std::string(c.name));
    const engine::MeshPtr mesh = CarModel(c.number, c.name);
    ExpectValidMesh(mesh);
    EXPECT_NEAR(mesh->boundsMin.y, 0.0f, 1e-4f);
    const glm::vec3 limit = CarSizeLimit(CarBodyFor(c.number, c.name));
    EXPECT_LE(Size(*mesh).z, limit.z + 1e-4f);
    const glm::vec4 paint = CarPaint(c.number, c.name);
    // Alpha is checked along with the colour channels. A NaN fails too, since both comparisons are
    // false for it.
    for (int k = 0; k < 4; ++k) EXPECT_TRUE(paint[k] >= 0.0f && paint[k] <= 1.0f);
  }
}

}  // namespace
}  // namespace bm::content
