// Debris takes the main colours of what broke: by painted area, children and hidden parts too.
#include <gtest/gtest.h>

#include "platform/engine/game_object.hpp"
#include "platform/engine/mesh_builder.hpp"
#include "platform/engine/renderers.hpp"
#include "platform/engine/scene.hpp"

namespace bm::engine {
namespace {

MeshPtr Box(float size, glm::vec4 colour) {
  MeshBuilder b("box");
  b.AddBox(glm::vec3(0.0f), glm::vec3(size), colour);
  return b.Build();
}

TEST(MeshColours, TheLargestPaintedSurfaceComesFirstAndHiddenChildrenCount) {
  Scene scene;
  const glm::vec4 orange{1.0f, 0.5f, 0.1f, 1.0f}, blue{0.2f, 0.4f, 1.0f, 1.0f}, black{0.05f, 0.05f, 0.05f, 1.0f};
  GameObject& car = scene.CreateObject("car");
  car.AddComponent<MeshRenderer>().mesh = Box(2.0f, orange);
  GameObject& glass = scene.CreateObject("glass", &car);
  glass.AddComponent<MeshRenderer>().mesh = Box(1.0f, blue);
  GameObject& tyre = scene.CreateObject("tyre", &car);
  tyre.AddComponent<MeshRenderer>().mesh = Box(1.2f, black);
  car.SetActive(false);  // a wrecked car's body is hidden when its debris is made
  const std::vector<glm::vec4> colours = MeshColours(car);
  ASSERT_EQ(colours.size(), 3u);
  EXPECT_EQ(colours[0], orange);
  EXPECT_EQ(colours[1], blue);
  EXPECT_EQ(colours[2], black);
  EXPECT_EQ(MeshColours(car, 1), std::vector<glm::vec4>{orange});
  EXPECT_TRUE(MeshColours(scene.CreateObject("empty")).empty());
}

}  // namespace
}  // namespace bm::engine
