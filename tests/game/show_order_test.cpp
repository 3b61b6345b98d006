// The order in which the manager's steps show and hide its objects. A probe child placed under a
// hidden object wakes inside the SetActive(true) that shows it, and records there what else is
// on screen and how far the other steps of the operation have got.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/run_world.hpp"

namespace bm {
namespace {

using test::RunWorld;

// What the probe saw at the moment its parent was shown.
struct Seen {
  // Counts from 1 in the order of showing; 0 means that no snapshot was taken.
  int order = 0;
  std::map<std::string, bool> shown;  // manager references by field name
  glm::vec3 camera{0.0f};
  int32_t driveSpeed = 0;
  bool canDrive = false;
  std::string reason;
  // The total in the save file, not the points of the current run, so it changes only once the run
  // has been banked.
  int32_t bankedGold = 0;
  int drivingSoundPlays = 0;
  bool showcaseCar = false;
};

// Awake runs once in a component's life, so a probe reports the first showing of its parent and
// stays quiet when the parent is hidden and shown again.
class ShowProbe : public engine::Component {
  BM_COMPONENT(ShowProbe)
 public:
  explicit ShowProbe(std::function<void()> onShown) : onShown_(std::move(onShown)) {}
  void Awake() override { onShown_(); }

 private:
  std::function<void()> onShown_;
};

// Places the probes and keeps one snapshot per field. The callbacks hold this object's address, so
// it must stay alive and in place while the world can still show a watched object.
class Probes {
 public:
  explicit Probes(RunWorld& world) : world_(world) {}

  // Watches the first showing of a hidden manager reference from now on.
  void Watch(const std::string& field) {
    engine::GameObject& target = world_.Obj(RunWorld::Target(field));
    // Under a visible parent the probe would wake at once and record the wrong moment. A failure
    // here leaves Watch but not the test, and at() then throws for that field.
    ASSERT_FALSE(target.activeInHierarchy()) << field << " must be hidden to be watched";
    engine::GameObject& probe = world_.scene.CreateObject("ShowProbe", &target);
    // The field name is captured by value, because the callback runs long after the caller's
    // string, often a temporary made from a literal, is gone.
    probe.AddComponent<ShowProbe>([this, field] { seen_[field] = Snapshot(); });
  }

  bool Saw(const std::string& field) const { return seen_.count(field) != 0; }
  // Throws std::out_of_range for a field that was not shown, so tests check Saw or Order first.
  const Seen& at(const std::string& field) const { return seen_.at(field); }
  // The fields in the order they were shown.
  std::vector<std::string> Order() const {
    // The map is sorted by field name, so the pairs put the order number first and are sorted
    // again by time.
    std::vector<std::pair<int, std::string>> byOrder;
    for (const auto& [field, s] : seen_) byOrder.emplace_back(s.order, field);
    std::sort(byOrder.begin(), byOrder.end());
    std::vector<std::string> out;
    for (const auto& [order, field] : byOrder) out.push_back(field);
    return out;
  }

 private:
  Seen Snapshot() {
    Seen s;
    s.order = ++count_;
    // Reads the state of all manager fields in the middle of the operation, which is what lets a
    // test tell what was done before this showing from what comes after it.
    for (const auto& field : test::ManagerFields()) s.shown[field] = world_.Shown(RunWorld::Target(field));
    s.camera = world_.Obj("cam").transform().position();
    engine::GameObject& car = world_.Obj("Car");
    s.driveSpeed = car.GetComponent<CarController>()->driveSpeed;
    s.canDrive = car.GetComponent<CarController>()->canDrive;
    s.reason = world_.timer().reason;
    // Loaded afresh from the save at this moment, so a run that has been counted but not yet saved
    // still gives the old total.
    s.bankedGold = SaveSystem::LoadOrRecover().totalPoints;
    s.drivingSoundPlays = world_.sounds().drivingSound->plays();
    s.showcaseCar = world_.Obj("garage").GetComponent<GarageScript>()->showcaseCar() != 0;
    return s;
  }

  RunWorld& world_;
  std::map<std::string, Seen> seen_;
  int count_ = 0;
};

TEST(ShowOrder, PlayShowsThePointsThenTheRoadThenTheControls) {
  RunWorld world;
  // Play can only be seen to remove a showcase car if there is one, so it is created before the
  // probes are set.
  world.Obj("garage").GetComponent<GarageScript>()->InstantiatGarageCar(1);
  Probes probes(world);
  // The order of watching has no influence on the result: Order() goes by the time of showing.
  for (const char* f : {"duringPlayPointsDisplay", "level", "carControlCanvas", "backButton"}) probes.Watch(f);
  world.gm().Play();
  EXPECT_EQ(probes.Order(),
            (std::vector<std::string>{"duringPlayPointsDisplay", "level", "carControlCanvas", "backButton"}));

  const Seen& points = probes.at("duringPlayPointsDisplay");
  EXPECT_EQ(points.drivingSoundPlays, 1) << "the run's points are started first";
  EXPECT_TRUE(points.shown.at("garage"));
  EXPECT_TRUE(points.shown.at("mainMenu"));
  EXPECT_TRUE(points.showcaseCar);

  const Seen& level = probes.at("level");
  EXPECT_FALSE(level.showcaseCar) << "the showcase car goes before the garage";
  EXPECT_FALSE(level.shown.at("garage"));
  EXPECT_FALSE(level.shown.at("mainMenu"));
  // Together with the zero position seen by the controls' probe, this places the camera move
  // between the showing of the road and that of the controls.
  EXPECT_NE(level.camera, glm::vec3(0.0f)) << "the camera moves after the road is switched on";

  const Seen& controls = probes.at("carControlCanvas");
  EXPECT_EQ(controls.camera, glm::vec3(0.0f));
  EXPECT_FALSE(controls.shown.at("backButton"));
}

TEST(ShowOrder, AskReviveSetsTheButtonsAndStopsTheCarBeforeTheOfferThenStartsTheDeclineCountdown) {
  RunWorld world;
  world.LoadReviveAd();
  world.StartRun();
  world.Steps(20);
  world.car().CrashedIntoBlock();
  Probes probes(world);
  probes.Watch("reviveScreen");
  // Enough steps for the crash countdown to run out. The probe is set after the crash and before
  // these steps, while the offer is still hidden.
  world.Steps(101);
  ASSERT_TRUE(probes.Saw("reviveScreen"));
  const Seen& offer = probes.at("reviveScreen");
  EXPECT_TRUE(offer.shown.at("button_Revive"));
  EXPECT_FALSE(offer.shown.at("button_DontRevive"));
  EXPECT_FALSE(offer.shown.at("carControlCanvas"));
  EXPECT_EQ(offer.driveSpeed, 0);
  EXPECT_FALSE(offer.canDrive);
  // The timer holds one reason at a time: the crash reason is still there when the offer appears
  // and has been replaced by the time the steps are over.
  EXPECT_EQ(offer.reason, GeneralTimer::kCarCrashed) << "the decline countdown starts after the offer is up";
  EXPECT_EQ(world.timer().reason, GeneralTimer::kNoThanksButton);
}

TEST(ShowOrder, GMReviveHidesTheOfferBeforeTheControlsReturn) {
  RunWorld world;
  world.LoadReviveAd();
  world.StartRun();
  world.car().CrashedIntoBlock();
  // Twice the 101 steps of the test above: the first half brings up the offer, the second runs out
  // the decline countdown that shows noThanksButton.
  world.Steps(202);
  ASSERT_TRUE(world.Shown("noThanksButton"));
  Probes probes(world);
  // Can be watched because the controls were hidden when the offer came up; GMRevive is what shows
  // them again.
  probes.Watch("carControlCanvas");
  world.gm().GMRevive();
  ASSERT_TRUE(probes.Saw("carControlCanvas"));
  EXPECT_FALSE(probes.at("carControlCanvas").shown.at("noThanksButton"));
  EXPECT_FALSE(probes.at("carControlCanvas").shown.at("reviveScreen"));
}

TEST(ShowOrder, EndPlayClearsTheRunScreensShowsTheEndScreenThenStopsBanksAndOffersTheTriple) {
  RunWorld world({.totalPoints = 40});
  world.LoadReviveAd();  // loads the triple ad too
  world.StartRun();
  world.Steps(10);
  world.upgrades().IncreasePointsByPropValue(1, 3);
  Probes probes(world);
  probes.Watch("endPlayScreen");
  world.gm().EndPlay();
  ASSERT_TRUE(probes.Saw("endPlayScreen"));
  const Seen& end = probes.at("endPlayScreen");
  for (const char* hidden :
       {"reviveScreen", "duringPlayPointsDisplay", "button_Triple", "backToMainMenuButton", "backButton"}) {
    EXPECT_FALSE(end.shown.at(hidden)) << hidden;
  }
  EXPECT_TRUE(end.shown.at("level")) << "the road goes after the end screen is up";
  EXPECT_TRUE(end.shown.at("carControlCanvas"));
  // The car still has its speed when the end screen appears, so stopping it belongs to a later
  // step of EndPlay.
  EXPECT_EQ(end.driveSpeed, 10);
  EXPECT_TRUE(end.canDrive);
  EXPECT_NE(end.reason, GeneralTimer::kEnableBackToMainMenuButton);
  // The save still holds the starting 40 here; the run's 10 points are added later in EndPlay,
  // giving the 50 checked below.
  EXPECT_EQ(end.bankedGold, 40);
  EXPECT_TRUE(world.Shown("button_Triple"));
  EXPECT_EQ(SaveSystem::LoadOrRecover().totalPoints, 50);
}

TEST(ShowOrder, TheTripleButtonComesBackOnlyAfterTheRunIsBanked) {
  RunWorld world({.totalPoints = 40});
  world.LoadReviveAd();
  world.StartRun();
  world.upgrades().IncreasePointsByPropValue(1, 3);
  // Hidden inside a hidden end screen: the probe wakes when both are shown, at the last step.
  Probes probes(world);
  probes.Watch("button_Triple");
  world.gm().EndPlay();
  ASSERT_TRUE(probes.Saw("button_Triple"));
  // 40 + 10 = 50 is already saved when the button appears, so a tripled reward would build on a
  // finished total.
  EXPECT_EQ(probes.at("button_Triple").bankedGold, 50);
  EXPECT_EQ(probes.at("button_Triple").reason, GeneralTimer::kEnableBackToMainMenuButton);
}

TEST(ShowOrder, ShowAllButtonsStartsWithTheTripleAndEndsWithTheBackToMenuControl) {
  RunWorld world;
  world.StartRun();
  // The triple button sits inside the end screen, so that screen has to be up for its probe to
  // wake.
  world.gm().EndPlay();
  // Hides the buttons again, as Watch accepts only hidden objects.
  world.gm().HideAllButtonsDuringAd();
  Probes probes(world);
  probes.Watch("button_Triple");
  probes.Watch("button_BackToMainMenu");
  world.gm().ShowAllButtons();
  EXPECT_EQ(probes.Order(), (std::vector<std::string>{"button_Triple", "button_BackToMainMenu"}));
  const Seen& first = probes.at("button_Triple");
  // The two revive buttons are hidden at the first snapshot and shown at the last, which places
  // them between the two watched ones.
  EXPECT_FALSE(first.shown.at("button_Revive"));
  EXPECT_FALSE(first.shown.at("button_DontRevive"));
  const Seen& last = probes.at("button_BackToMainMenu");
  EXPECT_TRUE(last.shown.at("button_Revive"));
  EXPECT_TRUE(last.shown.at("button_DontRevive"));
}

TEST(ShowOrder, GameIsConnectedShowsTheMenuThenTheGarageBeforeTheConnectionScreenGoes) {
  // Starting offline keeps the menu and the garage hidden, so both can be watched until the test
  // itself calls GameIsConnected.
  RunWorld world({.online = false});
  Probes probes(world);
  probes.Watch("mainMenu");
  probes.Watch("garage");
  world.gm().GameIsConnected();
  EXPECT_EQ(probes.Order(), (std::vector<std::string>{"mainMenu", "garage"}));
  EXPECT_FALSE(probes.at("mainMenu").shown.at("garage"));
  // The connection screen is still up at the second showing and gone on return, so it covers the
  // change until the menu and garage are in place.
  EXPECT_TRUE(probes.at("garage").shown.at("connectionScreen"));
  EXPECT_FALSE(world.Shown("connectionScreen"));
}

}  // namespace
}  // namespace bm
