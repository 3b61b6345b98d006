// Rarity markers pulse only within sight of the main camera, so a long road costs no more per
// step than a short one.
#include <gtest/gtest.h>

#include <vector>

#include "content/road_templates.hpp"
#include "platform/engine/renderers.hpp"
#include "platform/engine/scene.hpp"
#include "road/marker_pulse_window.hpp"
#include "vehicle/heart_pulse_script.hpp"

namespace bm::content {
namespace {

class MarkerPulseWindowTest : public ::testing::Test {
 protected:
  MarkerPulseWindowTest() {
    camera_ = &scene.CreateObject("Main Camera");
    camera_->SetTag("MainCamera");
    camera_->AddComponent<engine::Camera>().farClip = 200.0f;
    camera_->transform().SetPosition({5.0f, 4.0f, -8.0f});
    auto& level = scene.CreateObject("Level");
    level.SetTag("Level");
    window = &level.AddComponent<MarkerPulseWindow>();
    // Copies of the real marker start switched on, as the effects spawner makes them.
    RarityMarkerTemplates()[0]->active = true;
  }
  ~MarkerPulseWindowTest() override { RarityMarkerTemplates()[0]->active = false; }

  HeartPulseScript& Marker(float z) {
    engine::GameObject& m = scene.Instantiate(*RarityMarkerTemplates()[0], {3.0f, 0.0f, z});
    return *m.GetComponent<HeartPulseScript>();
  }
  void Steps(int n) {
    for (int i = 0; i < n; ++i) scene.RunFrame(0.02f);
  }

  engine::Scene scene;
  engine::GameObject* camera_ = nullptr;
  MarkerPulseWindow* window = nullptr;
};

TEST_F(MarkerPulseWindowTest, OnlyMarkersWithinSightPulse) {
  // Created out of order on purpose: the window sorts them along the road.
  HeartPulseScript& far = Marker(1000.0f);
  HeartPulseScript& near = Marker(100.0f);
  HeartPulseScript& here = Marker(0.0f);
  HeartPulseScript& beyond = Marker(400.0f);
  EXPECT_EQ(window->enlisted(), 4u);
  Steps(3);
  EXPECT_TRUE(here.enabled());
  EXPECT_TRUE(near.enabled());
  EXPECT_FALSE(beyond.enabled());
  EXPECT_FALSE(far.enabled());
  EXPECT_NE(near.transform().localScale().x, 1.0f);
  EXPECT_EQ(beyond.transform().localScale().x, 1.0f);

  camera_->transform().SetPosition({5.0f, 4.0f, 900.0f});
  Steps(3);
  EXPECT_FALSE(here.enabled());
  EXPECT_FALSE(near.enabled());
  EXPECT_FALSE(beyond.enabled());
  EXPECT_TRUE(far.enabled());
  EXPECT_EQ(window->pulsing(), 1u);
  const float frozen = near.transform().localScale().x;
  Steps(5);
  EXPECT_EQ(near.transform().localScale().x, frozen);
  EXPECT_NE(far.transform().localScale().x, 1.0f);
}

TEST_F(MarkerPulseWindowTest, AMarkerAddedInsideTheWindowPulsesAtOnce) {
  Marker(0.0f);
  Steps(1);
  HeartPulseScript& late = Marker(50.0f);
  EXPECT_TRUE(late.enabled());
  EXPECT_EQ(window->pulsing(), 2u);
}

TEST_F(MarkerPulseWindowTest, TheWindowFollowsTheCameraWhicheverWayAndHowFarItMoves) {
  // Markers every 7 units, some sharing a z, so the window's edges land on runs of equal places.
  std::vector<HeartPulseScript*> markers;
  for (int i = 0; i < 150; ++i) {
    const float z = static_cast<float>(i / 3 * 7 + (i % 3 == 2 ? 3 : 0));
    markers.push_back(&Marker(z));
  }
  // Small steps both ways (the edges move by a marker or none), steps over several markers, jumps
  // far past the road and back, and edges exactly on a marker's place.
  const float cameraZ[] = {-8.0f, -7.5f,  -7.0f,   1.0f,    13.0f, 13.0f, 12.0f, 0.0f,  27.0f, 41.0f,
                           34.0f, 150.0f, 2000.0f, -500.0f, 20.0f, 69.0f, 70.0f, 91.0f, 80.0f, 12.0f};
  for (const float z : cameraZ) {
    camera_->transform().SetPosition({5.0f, 4.0f, z});
    Steps(1);
    size_t on = 0;
    for (HeartPulseScript* m : markers) {
      const float at = m->transform().position().z;
      const bool inSight = at >= z - MarkerPulseWindow::kMargin && at < z + 200.0f + MarkerPulseWindow::kMargin;
      EXPECT_EQ(m->enabled(), inSight) << "camera at " << z << ", marker at " << at;
      on += inSight ? 1 : 0;
    }
    EXPECT_EQ(window->pulsing(), on) << "camera at " << z;
  }
}

TEST(MarkerPulseWindowAlone, WithoutAWindowAMarkerPulsesAsEver) {
  engine::Scene scene;
  RarityMarkerTemplates()[1]->active = true;
  engine::GameObject& m = scene.Instantiate(*RarityMarkerTemplates()[1], {3.0f, 0.0f, 5000.0f});
  RarityMarkerTemplates()[1]->active = false;
  for (int i = 0; i < 3; ++i) scene.RunFrame(0.02f);
  EXPECT_TRUE(m.GetComponent<HeartPulseScript>()->enabled());
  EXPECT_NE(m.transform().localScale().x, 1.0f);
}

}  // namespace
}  // namespace bm::content
