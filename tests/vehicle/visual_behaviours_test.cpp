// The points label, the rarity markers, the pulse and the particle material.
#include <gtest/gtest.h>

#include "platform/engine/game_object.hpp"
#include "platform/engine/random.hpp"
#include "platform/engine/renderers.hpp"
#include "support/scene_steps.hpp"
#include "vehicle/heart_pulse_script.hpp"
#include "vehicle/on_earned_anim_script.hpp"
#include "vehicle/particle_mat_change.hpp"
#include "vehicle/rarity_effects_spawner.hpp"

namespace bm {
namespace {

// Checks four small visual scripts by putting each on an object in a fresh scene, advancing time
// and reading back the visible state. Movement and scaling are advanced with test::RunSteps, so
// expected values are step counts times a per-step amount; work done on first enabling needs just
// one scene.RunFrame. Fields set between AddComponent and that first frame are what the script
// sees when it starts. Label builds the prefab for both label tests, holding nothing but the
// script, so each Instantiate gives a new label with its own side.
engine::PrefabRef Label() {
  return engine::MakePrefab("Label", "", [](engine::GameObject& o) { o.AddComponent<OnEarnedAnimScript>(); });
}

TEST(PointsLabel, DriftsTwoSecondsAndSwitchesOffAtThe101stStep) {
  engine::Scene scene;
  const glm::vec3 start(4.0f, 0.5f, 30.0f);
  engine::GameObject& label = scene.Instantiate(*Label(), start);
  auto& anim = *label.GetComponent<OnEarnedAnimScript>();
  EXPECT_FLOAT_EQ(anim.animDuration, 2.0f);
  // The side is drawn at random, so the expected sign is read from the label: 1 drifts towards
  // negative x, 0 towards positive x.
  const float side = anim.leftRight == 1 ? -1.0f : 1.0f;

  test::RunSteps(scene, 100);
  EXPECT_TRUE(label.activeSelf()) << "still on after 100 steps";
  test::RunSteps(scene, 1);
  EXPECT_FALSE(label.activeSelf()) << "off at the 101st step";
  const glm::vec3 moved = label.transform().position() - start;
  // The switching-off step still moves it: 101 moves in all.
  EXPECT_NEAR(moved.x, side * 0.05f * 101, 1e-3f);
  // With 101 moves the label rises 15.15 and goes 20.2 along z, whichever side it drew.
  EXPECT_NEAR(moved.y, 0.15f * 101, 1e-3f);
  EXPECT_NEAR(moved.z, 0.2f * 101, 1e-3f);

  test::RunSteps(scene, 5);
  EXPECT_EQ(label.transform().position() - start, moved) << "an inactive label stays where it stopped";
  EXPECT_FALSE(label.destroyPending()) << "switched off, not destroyed";
}

TEST(PointsLabel, EachLabelDrawsItsOwnSide) {
  // A fixed seed makes the count below repeatable from run to run.
  engine::Random::Shared().Seed(7);
  engine::Scene scene;
  int toLeft = 0;
  constexpr int kLabels = 200;
  for (int i = 0; i < kLabels; ++i) {
    const int side = scene.Instantiate(*Label(), glm::vec3(0.0f)).GetComponent<OnEarnedAnimScript>()->leftRight;
    ASSERT_TRUE(side == 0 || side == 1);
    toLeft += side;
  }
  // An even draw gives about 100 of 200 with a standard deviation near 7, so these wide limits
  // catch a stuck or heavily skewed side without demanding an exact split.
  EXPECT_GT(toLeft, 60);
  EXPECT_LT(toLeft, 140);
}

TEST(RarityMarkers, HandsOutTheTwoMarkersAndNothingElse) {
  engine::Scene scene;
  auto& vfx = scene.CreateObject("VFX").AddComponent<RarityEffectsSpawner>();
  auto gold = engine::MakePrefab("Gold", "", {});
  auto purple = engine::MakePrefab("Purple", "", {});
  // Both start inactive so that the checks after the frame prove the spawner switched them on.
  gold->active = purple->active = false;
  vfx.rarityEffect = {gold, purple};
  EXPECT_EQ(vfx.sendEffect(0), gold);
  EXPECT_EQ(vfx.sendEffect(1), purple);
  for (int index : {2, -1, 10}) EXPECT_EQ(vfx.sendEffect(index), nullptr) << index;

  scene.RunFrame(1.0f / 60.0f);
  EXPECT_TRUE(gold->active) << "switched on when the spawner is first enabled";
  EXPECT_TRUE(purple->active);
  EXPECT_TRUE(scene.Instantiate(*gold, glm::vec3(0.0f)).activeSelf());
}

TEST(RarityMarkers, AShortListGivesNothingRatherThanReadingPastIt) {
  engine::Scene scene;
  auto& vfx = scene.CreateObject("VFX").AddComponent<RarityEffectsSpawner>();
  auto gold = engine::MakePrefab("Gold", "", {});
  vfx.rarityEffect = {gold};
  // Index 1 is valid for a full list, so the lookup must check the actual list size too.
  EXPECT_EQ(vfx.sendEffect(1), nullptr);
  scene.RunFrame(1.0f / 60.0f);
  EXPECT_TRUE(gold->active);
}

TEST(HeartPulse, GrowsThenTurnsAtTheBounds) {
  engine::Scene scene;
  engine::GameObject& heart = scene.CreateObject("Heart");
  auto& pulse = heart.AddComponent<HeartPulseScript>();
  test::RunSteps(scene, 1);
  EXPECT_NEAR(heart.transform().localScale().x, 1.02f, 1e-6f);
  EXPECT_FALSE(pulse.increasing);
  test::RunSteps(scene, 1);
  EXPECT_NEAR(heart.transform().localScale().x, 1.0f, 1e-6f);

  // Down to the lower bound (about 25 steps) and back up.
  float lowest = 10.0f;
  // From 1.0, 25 steps of 0.02 reach 0.5, leaving about five to climb, so increasing is true at
  // the end.
  for (int i = 0; i < 30; ++i) {
    test::RunSteps(scene, 1);
    lowest = std::min(lowest, heart.transform().localScale().x);
  }
  // The tolerance is just over one step, since rounding may let the scale pass the bound once
  // before turning.
  EXPECT_NEAR(lowest, 0.5f, 0.021f);
  EXPECT_TRUE(pulse.increasing);
}

TEST(HeartPulse, KeepsTheDifferencesBetweenScaleComponents) {
  engine::Scene scene;
  engine::GameObject& heart = scene.CreateObject("Heart");
  heart.transform().SetLocalScale({0.7f, 2.0f, 3.0f});
  heart.AddComponent<HeartPulseScript>();
  test::RunSteps(scene, 5);
  const glm::vec3 s = heart.transform().localScale();
  // Five steps add 0.1 to each component: 0.7, 2.0, 3.0 become 0.8, 2.1, 3.1, so the gaps stay 1.3
  // and 2.3.
  EXPECT_NEAR(s.x, 0.8f, 1e-5f);
  EXPECT_NEAR(s.y - s.x, 1.3f, 1e-5f);
  EXPECT_NEAR(s.z - s.x, 2.3f, 1e-5f);
}

TEST(ParticleMaterial, TakesTheChosenMaterialWhenFirstEnabled) {
  engine::Scene scene;
  engine::GameObject& effect = scene.CreateObject("Effect");
  auto& particles = effect.AddComponent<engine::ParticleRenderer>();
  auto& change = effect.AddComponent<ParticleMatChange>();
  change.thisPropsMat.name = "gold";
  change.thisPropsMat.color = {1.0f, 0.8f, 0.2f, 1.0f};
  // Rules out a default that already matches, so the later equality shows a real change.
  EXPECT_NE(particles.material.name, "gold");
  scene.RunFrame(1.0f / 60.0f);
  EXPECT_EQ(particles.material.name, "gold");
  EXPECT_EQ(particles.material.color, change.thisPropsMat.color);
}

}  // namespace
}  // namespace bm
