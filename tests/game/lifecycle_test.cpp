// The run lifecycle as the player sees it: which screens and buttons each operation shows and
// hides, in which state, and what the edge cases leave on screen.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/run_world.hpp"

namespace bm {
namespace {

using test::RunWorld;
using Names = std::vector<std::string>;

// One row of the table: the operations to run in a fresh world and what is shown afterwards. The
// names are compared as an ordered list, so they must stand in the order RunWorld::Visible returns
// them. The case name also becomes part of the test name and has to stay unique once its
// punctuation is replaced.
struct LifecycleCase {
  const char* name;
  std::function<void(RunWorld&)> act;
  Names visible;  // every other manager reference is hidden
};

// Each case starts online in the menu.
const LifecycleCase kCases[] = {
    {"menu", [](RunWorld&) {}, {"mainMenu", "cam", "garage", "button_Revive", "button_Triple"}},
    {"play",
     [](RunWorld& w) { w.StartRun(); },
     {"level", "backButton", "duringPlayPointsDisplay", "cam", "carControlCanvas", "button_Revive", "button_Triple"}},
    {"settings",
     [](RunWorld& w) { w.gm().OpenSettings(); },
     {"cam", "garage", "settings", "button_Revive", "button_Triple"}},
    {"tutorial from settings",
     [](RunWorld& w) {
       w.gm().OpenSettings();
       // The tutorial takes the place of the settings screen and does not open on top of it.
       w.gm().ShowTutorialFromSettings();
     },
     {"cam", "garage", "tutorial", "button_Revive", "button_Triple"}},
    {"tutorial closed",
     [](RunWorld& w) {
       w.gm().ShowTutorial();
       w.gm().CloseTutorial();
     },
     {"mainMenu", "cam", "garage", "button_Revive", "button_Triple"}},
    {"crash",
     [](RunWorld& w) {
       w.StartRun();
       // The crash takes away the back button and the car controls at once, while the level and
       // the points stay up until its countdown ends.
       w.car().CrashedIntoBlock();
     },
     {"level", "duringPlayPointsDisplay", "cam", "button_Revive", "button_Triple"}},
    {"end of run",
     [](RunWorld& w) {
       w.StartRun();
       // No ad is loaded here, and button_Triple disappears with the end of the run. The case that
       // declines a revive has loaded one and keeps it.
       w.gm().EndPlay();
     },
     {"endPlayScreen", "cam", "button_Revive"}},
    {"end screen control after 2 s",
     [](RunWorld& w) {
       w.StartRun();
       w.gm().EndPlay();
       // A 2 s countdown takes 101 steps of 0.02 s, because 100 single-precision subtractions
       // leave a tiny positive rest.
       w.Steps(101);
     },
     {"endPlayScreen", "backToMainMenuButton", "cam", "button_Revive", "button_BackToMainMenu"}},
    {"revive offer",
     [](RunWorld& w) {
       // Without a loaded ad the offer would end the run at once and the revive screen would never
       // appear.
       w.LoadReviveAd();
       w.StartRun();
       w.car().CrashedIntoBlock();
       w.Steps(101);
     },
     {"level", "duringPlayPointsDisplay", "cam", "reviveScreen", "button_Revive", "button_Triple"}},
    {"decline control after 2 s",
     [](RunWorld& w) {
       w.LoadReviveAd();
       w.StartRun();
       w.car().CrashedIntoBlock();
       // Two countdowns in a row: 101 steps from the crash to the offer, then 101 more until the
       // decline control appears.
       w.Steps(202);
     },
     {"level", "duringPlayPointsDisplay", "cam", "noThanksButton", "reviveScreen", "button_Revive", "button_DontRevive",
      "button_Triple"}},
    {"declined with a triple ad loaded",
     [](RunWorld& w) {
       w.LoadReviveAd();
       w.StartRun();
       w.car().CrashedIntoBlock();
       w.Steps(202);
       // Ending the run closes the revive screen but leaves the decline control switched on, so it
       // remains in the list.
       w.gm().EndPlay();
     },
     {"endPlayScreen", "cam", "noThanksButton", "button_Revive", "button_DontRevive", "button_Triple"}},
    {"revive",
     [](RunWorld& w) {
       w.LoadReviveAd();
       w.StartRun();
       w.car().CrashedIntoBlock();
       // Stops when the offer is up and its decline countdown has only begun. Reviving from here
       // must lead to the same list as "play".
       w.Steps(101);
       // The reward handler restores the car, then the screens.
       w.car().ReviveCar();
       w.gm().GMRevive();
     },
     {"level", "backButton", "duringPlayPointsDisplay", "cam", "carControlCanvas", "button_Revive", "button_Triple"}},
    {"ad on screen at the end",
     [](RunWorld& w) {
       w.StartRun();
       w.gm().EndPlay();
       w.Steps(101);
       // Compared with the end screen two seconds in, every button is gone, and only the screen
       // and the camera are left.
       w.gm().HideAllButtonsDuringAd();
     },
     {"endPlayScreen", "cam"}},
    {"ad failed to display",
     [](RunWorld& w) {
       w.StartRun();
       w.gm().EndPlay();
       w.gm().HideAllButtonsDuringAd();
       // Switches on all the buttons, not just those that were showing before the ad. The way back
       // to the menu therefore appears ahead of its countdown, and the decline control appears
       // although no revive was offered.
       w.gm().ShowAllButtons();
     },
     {"endPlayScreen", "backToMainMenuButton", "cam", "noThanksButton", "button_Revive", "button_DontRevive",
      "button_Triple", "button_BackToMainMenu"}},
};

class Lifecycle : public ::testing::TestWithParam<LifecycleCase> {};

TEST_P(Lifecycle, ShowsExactlyTheStatesScreens) {
  RunWorld world;
  GetParam().act(world);
  // Full equality, so a screen wrongly left on fails the case just like a missing one.
  EXPECT_EQ(world.Visible(), GetParam().visible);
}

INSTANTIATE_TEST_SUITE_P(RunLifecycle, Lifecycle, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<LifecycleCase>& info) {
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names, so "end screen control after 2 s" becomes
                           // "end_screen_control_after_2_s".
                           std::string n = info.param.name;
                           for (char& c : n) {
                             // The cast is needed because isalnum is undefined for negative
                             // values, which a plain char can hold.
                             if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return n;
                         });

TEST(LifecycleEdges, OnlineAtCreationTheMenuIsUpBeforeTheFirstFrame) {
  RunWorld world;
  // No frame has run, so the menu must come from building the world itself.
  EXPECT_EQ(world.scene.time().frameCount, 0);
  EXPECT_TRUE(world.Shown("mainMenu"));
  EXPECT_TRUE(world.Shown("garage"));
  EXPECT_FALSE(world.Shown("connectionScreen"));
}

TEST(LifecycleEdges, OfflineAtCreationOnlyTheConnectionScreenShows) {
  RunWorld world({.online = false});
  EXPECT_EQ(world.Visible(), (Names{"cam", "connectionScreen", "button_Revive", "button_Triple"}));
}

TEST(LifecycleEdges, TutorialHoldsTheMenuWhicheverRunsFirst) {
  for (bool tutorialFirst : {true, false}) {
    // Starting offline keeps the connection from revealing the menu by itself, which leaves the
    // test free to choose the order of the two calls.
    RunWorld world({.online = false});
    if (tutorialFirst) {
      world.gm().ShowTutorial();
      world.gm().GameIsConnected();
    } else {
      world.gm().GameIsConnected();
      world.gm().ShowTutorial();
    }
    EXPECT_TRUE(world.Shown("tutorial")) << tutorialFirst;
    EXPECT_FALSE(world.Shown("mainMenu")) << tutorialFirst;
    // The reveal that was held back is not lost: closing the tutorial brings up the menu in either
    // order.
    world.gm().CloseTutorial();
    EXPECT_TRUE(world.Shown("mainMenu")) << tutorialFirst;
  }
}

TEST(LifecycleEdges, PlayLaysTheRoadThenShowsTheCarBeforeTheNextFrameEnds) {
  RunWorld world;
  world.gm().Play();
  EXPECT_TRUE(world.placed.empty());  // the generator runs at its start moment, not inside Play
  world.Frames(1);
  EXPECT_EQ(world.placed.size(), 60u);
  EXPECT_TRUE(world.Obj("Car").activeSelf());
  EXPECT_EQ(world.car().endGameZPos, 450);
}

TEST(LifecycleEdges, PlayPutsTheCameraAtTheOriginAndRemovesTheShowcaseCar) {
  RunWorld world;
  auto& garage = *world.Obj("garage").GetComponent<GarageScript>();
  // The garage needs a car on show first, or there would be nothing for Play to remove.
  garage.InstantiatGarageCar(1);
  const engine::ObjectRef shown = garage.selectedCar;
  world.gm().Play();
  EXPECT_EQ(world.Obj("cam").transform().position(), glm::vec3(0.0f));
  // Play only requests the removal; the car is gone once a frame has ended.
  world.Frames(1);
  EXPECT_FALSE(shown);
  EXPECT_EQ(world.sounds().buttonSound->plays(), 1);
}

TEST(LifecycleEdges, BackButtonReloadsTheSceneAtTheEndOfTheFrame) {
  RunWorld world;
  world.StartRun();
  // The first load is already counted, so the checks compare with this value instead of a fixed
  // number.
  const int loads = world.scene.loadCount();
  world.gm().BackToMain();
  EXPECT_EQ(world.scene.loadCount(), loads);
  world.Frames(1);
  EXPECT_EQ(world.scene.loadCount(), loads + 1);
  EXPECT_TRUE(world.Shown("mainMenu"));
  EXPECT_FALSE(world.Shown("level"));
}

TEST(LifecycleEdges, EndPlayReplacesAPendingDeclineCountdown) {
  RunWorld world;
  world.StartRun();
  world.timer().CountDownTimer(2.0f, GeneralTimer::kNoThanksButton);
  // Halfway through the decline countdown, which would run out 51 steps later if EndPlay did not
  // take over the timer's single slot.
  world.Steps(50);
  world.gm().EndPlay();
  EXPECT_EQ(world.timer().reason, GeneralTimer::kEnableBackToMainMenuButton);
  // Exactly the length of the new countdown, so this also shows that it started from its full 2 s
  // and did not inherit the remaining time.
  world.Steps(101);
  EXPECT_FALSE(world.Shown("noThanksButton"));
  EXPECT_TRUE(world.Shown("backToMainMenuButton"));
}

TEST(LifecycleEdges, EndPlayStopsTheCar) {
  RunWorld world;
  world.StartRun();
  world.Steps(10);
  world.gm().EndPlay();
  EXPECT_EQ(world.car().driveSpeed, 0);
  EXPECT_FALSE(world.car().canDrive);
}

TEST(LifecycleEdges, TwoCrashesEachRevivedLeaveTheRunDriving) {
  RunWorld world;
  world.LoadReviveAd();
  world.StartRun();
  // The second round catches state that the first crash or revive failed to reset. The ad is
  // loaded once before the loop, and the offer must still appear both times.
  for (int crash = 0; crash < 2; ++crash) {
    world.Steps(20);
    world.car().CrashedIntoBlock();
    world.Steps(101);
    ASSERT_TRUE(world.Shown("reviveScreen")) << crash;
    EXPECT_FALSE(world.car().canDrive);
    world.car().ReviveCar();
    world.gm().GMRevive();
  }
  EXPECT_TRUE(world.Shown("backButton"));
  EXPECT_TRUE(world.Shown("carControlCanvas"));
  EXPECT_FALSE(world.Shown("reviveScreen"));
  EXPECT_FALSE(world.Shown("noThanksButton"));
  const float z = world.Obj("Car").transform().position().z;
  world.Steps(10);
  // Flags alone could look right on a stationary car, so the distance covered in 10 steps confirms
  // that it drives.
  EXPECT_GT(world.Obj("Car").transform().position().z, z + 3.0f);
}

TEST(LifecycleEdges, LeavingByTheBackButtonAddsNoneOfTheRunsPoints) {
  for (bool endTheRun : {false, true}) {
    RunWorld world({.totalPoints = 100});
    world.StartRun();
    world.upgrades().IncreasePointsByPropValue(1, 0);
    const int32_t earned = world.upgrades().duringPlayPoints;
    // With nothing earned both outcomes would be 100 and the test could not tell them apart.
    ASSERT_GT(earned, 0);
    if (endTheRun) world.gm().EndPlay();
    world.gm().BackToMain();
    world.Frames(1);
    // Reads the save and not the running game. The run's points are added when the run ends, so
    // leaving straight from it keeps 100, while ending it first gives 100 plus what was earned.
    EXPECT_EQ(SaveSystem::LoadOrRecover().totalPoints, endTheRun ? 100 + earned : 100) << endTheRun;
  }
}

TEST(LifecycleEdges, FirstLaunchShowsTheTutorialInsteadOfTheMenu) {
  RunWorld world({.firstLaunch = true});
  EXPECT_TRUE(world.Shown("tutorial"));
  EXPECT_FALSE(world.Shown("mainMenu"));
  // The tutorial replaces only the menu; the garage behind it is revealed as usual.
  EXPECT_TRUE(world.Shown("garage"));
}

TEST(LifecycleEdges, PlayHidesAnOpenAlertAndItsCountdownChangesNothingLater) {
  RunWorld world;
  world.upgrades().ShowAlertPP("Not enough Gold to buy Upgrade!");
  world.Steps(50);
  world.StartRun();
  EXPECT_FALSE(world.Shown("alertPP"));
  // A snapshot of everything shown, so that any change made by the alert's countdown is noticed,
  // not just the alert coming back.
  const auto during = world.Visible();
  world.Steps(150);
  EXPECT_FALSE(world.timer().activateTimer);
  EXPECT_FALSE(world.Shown("alertPP"));
  EXPECT_EQ(world.Visible(), during);
}

TEST(LifecycleEdges, AnOperationThatDoesNotExistIsALoggedError) {
  RunWorld world;
  world.gm().Invoke("NoSuchOperation", 0.0f);
  world.Frames(1);
  bool logged = false;
  // Looks for the operation's name only, so the wording of the message may change freely.
  for (const auto& line : log::TakeCaptured()) logged = logged || line.find("NoSuchOperation") != std::string::npos;
  EXPECT_TRUE(logged);
  EXPECT_TRUE(world.Shown("mainMenu"));
}

// The inner block destroys the world before the last check. A pointer left behind would refer to a
// destroyed manager and mislead whatever uses Instance next.
TEST(LifecycleEdges, TheInstanceIsTheSceneManagerAndNeverOutlivesIt) {
  {
    RunWorld world;
    EXPECT_EQ(GameManager::Instance, &world.gm());
    EXPECT_EQ(world.scene.time().targetFrameRate, GameManager::kTargetFrameRate);
  }
  EXPECT_EQ(GameManager::Instance, nullptr);
}

}  // namespace
}  // namespace bm
