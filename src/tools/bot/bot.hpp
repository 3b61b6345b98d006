#pragma once
// The autoplay bot: a player in front of the headless game. It looks only at what is on the
// screen (which screens and buttons are shown, their texts, the car and the objects on the road
// ahead of it), and acts only as a player can: it presses buttons, drags a finger across the
// screen, and answers the consent screen and the test videos of the test ad network.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "app/game_app.hpp"
#include "platform/engine/object_ref.hpp"
#include "tools/bot/collider_bounds.hpp"

namespace bm {
class LevelGenerator;
}

namespace bm::app {

// How the bot spends its Gold between runs.
enum class SpendPolicy {
  Cheapest,  // the cheapest upgrade or car it can afford, again and again
  Car,       // saves for the next car; buys FUEL only while the next car is out of reach
  Distance,  // FUEL first; what is left goes to the cheapest other purchase
};
std::optional<SpendPolicy> ParseSpendPolicy(const std::string& name);
const char* ToString(SpendPolicy policy);

// Which offered test videos the bot watches.
struct VideoChoice {
  bool revive = true;
  bool triple = true;
};
std::optional<VideoChoice> ParseVideoChoice(const std::string& name);  // all | revive | triple | none

// What the player does with a test video on screen.
enum class VideoOutcome { Watch, Close, FailDisplay };

// What the bot has seen of one run, from pressing PLAY to leaving the run.
struct RunSeen {
  bool banked = false;       // the end screen was reached and its points added
  bool lost = false;         // the run ended without the end screen (a reload or a restart)
  int64_t points = 0;        // the end screen's points, before any tripling
  int64_t lastDisplay = -1;  // the last points display seen while driving
  int64_t smashed = 0;       // the end screen's count of smashed objects
  int crashes = 0;
  int revives = 0;  // revive videos granted
  int boostsUsed = 0;
  bool tripled = false;   // a triple video granted
  int videosGranted = 0;  // revive and triple videos watched to the end
  // A watched video whose reward had not shown when the run was taken off the screen.
  bool videoUnseen = false;
  bool videoUnseenTriple = false;
  double seconds = 0.0;  // game time from PLAY to the end screen (or to the loss)
  float startZ = 0.0f;   // where the car stood when it appeared
  float lastZ = 0.0f;
};

// One purchase as the player saw it: what it cost on the button.
struct PurchaseSeen {
  enum class Kind { Boost, Distance, Car } kind;
  int64_t price = 0;
};

// The shop as the player sees it on the main menu.
struct ShopPrices {
  int64_t gold = 0;
  std::optional<int64_t> boost;     // the boost upgrade's price, when its button is shown
  std::optional<int64_t> distance;  // FUEL's price, when its button is shown
  std::optional<int64_t> car;       // the next car's price, when it is for sale
  bool nextCarExists = false;       // there is a next car, for sale or not
};
// What a player of this policy buys next, if anything: the cheapest of what the policy
// considers that the Gold covers.
std::optional<PurchaseSeen> ChoosePurchase(SpendPolicy policy, const ShopPrices& prices);

class Bot {
 public:
  struct Options {
    SpendPolicy policy = SpendPolicy::Cheapest;
    VideoChoice videos;
    // Chooses the fate of a test video on screen; empty: always watched to the end.
    std::function<VideoOutcome()> videoOutcome;
    // Game seconds without any control to press before the player gives up and kills the app.
    double stuckSeconds = 12.0;
    // Moments of inattention per minute of driving: for 0.8 s the player neither looks ahead nor
    // boosts, and keeps steering where it was heading. 0: a player who never looks away.
    double lapsesPerMinute = 0.0;
    uint64_t seed = 1;  // of the lapses
  };

  // What the bot tells its caller; each hook may be empty.
  struct Events {
    std::function<void()> runStarting;                   // just before PLAY is pressed
    std::function<void(const PurchaseSeen&)> purchased;  // after a buy button took Gold
    std::function<void(const RunSeen&)> runEnded;        // the run's end screen is done, or the run was lost
    std::function<void()> beforePurchase;                // just before a buy button is pressed
    std::function<void(bool tripled)> videoGranted;      // a watched video's reward has been delivered
  };

  Bot(GameApp& app, Options options, Events events);

  // Looks at the screen and acts; call once before every frame.
  void Tick();
  // True once the bot has pressed PLAY and the run has not ended yet.
  bool inRun() const { return inRun_; }
  // The app was restarted by the bot since the last call (a player killing a stuck app).
  int restarts() const { return restarts_; }
  // What is on the screen now, in a few words (for messages).
  std::string Describe();
  // The scene was reloaded (connection lost or back to the menu) while the bot was in a run.
  int runsLost() const { return runsLost_; }

  // An object on the road as the bot sees it: its extent across and along the road.
  struct Seen {
    float minX, maxX, minZ, maxZ;
  };

 private:
  // The screens, buttons and texts the bot looks at (found by these names).
  enum class On {
    ConnectionScreen,
    MainMenu,
    Settings,
    SettingsCloseButton,
    Tutorial,
    TutorialCloseButton,
    PlayButton,
    EndPlayScreen,
    ReviveScreen,
    button_Revive,
    noThanksButton,
    button_Triple,
    backToMainMenuButton,
    CarControlCanvas,
    boostButton,
    boostLeftDuring,
    DuringPlayPointsText,
    totalGoldText,
    objectsSmashedText,
    alertPP,
    alertPPText,
    totalPointsText,
    buyBoostButton,
    buyBoostButtonLabel,
    buyDistanceButton,
    buyDistanceButtonLabel,
    nextCarButton,
    previousCarButton,
    buyCarButton,
    carCostText,
    kCount
  };

  void Refresh();
  bool Shown(On name);
  bool Press(On name);
  const std::string& TextOf(On name);
  std::optional<int64_t> NumberIn(On name);

  void Menu();
  void Shop();
  bool BuyOnce();
  void Drive();
  void Steer(float carX, float targetX);
  void ReleaseFinger();
  // Where to steer, and whether to boost now.
  struct LanePlan {
    float lane;
    bool boost;
  };
  LanePlan PlanLane(float carX, float carZ, int boostsLeft);
  // Fills props_, obstacles_ and blockers_ with what lies in sight ahead of the car.
  void LookAhead(float carZ);
  // Whether a road object's switched-on collider lies in sight, and what of it.
  bool OnRoadInSight(const engine::GameObject& o, float carZ, Seen& seen);
  void ReviveOffer();
  void EndScreen();
  void WatchVideo(bool triple);
  void LeaveVideoToTheSave();
  void EndRun(bool banked);
  void Stuck();

  GameApp& app_;
  Options options_;
  Events events_;

  // Scene objects by name, found again after every load.
  int loadSeen_ = -1;
  std::array<engine::ObjectId, static_cast<size_t>(On::kCount)> named_{};

  bool inRun_ = false;
  bool shopped_ = false;
  bool carSeen_ = false;
  bool wrecked_ = false;
  bool tripleTried_ = false;
  int reviveTries_ = 0;
  int boostsAtStart_ = -1;
  int boostsLeft_ = 0;
  RunSeen run_;
  double runStart_ = 0.0;
  double lastAction_ = 0.0;
  // A video this bot asked for whose reward has not come in yet.
  struct PendingVideo {
    bool triple = false;
    int framesLeft = 0;
  };
  std::optional<PendingVideo> pendingVideo_;

  // The finger: down or up, where it is, and where the car's drag anchor must be by now.
  bool fingerDown_ = false;
  int fingerFrames_ = 0;
  float pointerX_ = 0.0f;
  float anchorX_ = 0.0f;
  int64_t stepsSeen_ = 0;
  float lane_ = 5.0f;
  float lastCarX_ = 5.0f;

  // The road being driven (found again after every load) and what the last look saw on it.
  engine::Ref<LevelGenerator> road_;
  std::vector<Seen> props_, obstacles_, blockers_;
  // An object as the lane planner weighs it (see PlanLane).
  struct Planned {
    Seen s;
    float reach0, reach1;  // how far sideways the car gets by its front's and its back's passing
    float value;           // what touching it is worth to the planner
    int first, last;       // the lanes (by number) in which the car touches it
  };
  // The car as the planner sees it: where it is and how far its collider reaches around that.
  struct CarSpan {
    float x, z;
    float half, front, back;
  };
  CarSpan MeasureCar(float carX, float carZ);
  static bool ReachesRight(const CarSpan& car, float lane, const Planned& p, float margin);
  static bool ReachesLeft(const CarSpan& car, float lane, const Planned& p, float margin);
  static bool Hits(const CarSpan& car, float lane, const Planned& p);
  // PlanLane's steps: each object's reach and lanes, each lane's score, the best lane, the boost.
  void PlanObjects(const CarSpan& car);
  void ScoreLanes(const CarSpan& car, int boostsLeft);
  float PickLane(float carX) const;
  bool BoostNow(const CarSpan& car, float lane, int boostsLeft) const;
  std::vector<Planned> plannedProps_, plannedObstacles_, plannedBlockers_;
  std::vector<float> scores_;  // by lane
  ColliderBounds bounds_;      // of the road's objects, until the next load

  std::mt19937_64 lapses_;
  double lapseUntil_ = -1.0;

  int restarts_ = 0;
  int runsLost_ = 0;
};

}  // namespace bm::app
