#include "tools/bot/bot.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <limits>
#include <string_view>

#include "platform/engine/collider.hpp"
#include "platform/engine/game_object.hpp"
#include "platform/engine/log.hpp"
#include "platform/sdk/ad_network.hpp"
#include "platform/sdk/consent_tool.hpp"
#include "platform/ui/widgets.hpp"
#include "road/level_generator.hpp"

namespace bm::app {
namespace {

// The screen is the portrait reference canvas; the finger goes down in its middle.
constexpr float kScreenWidth = ui::kReferenceWidth;
constexpr float kFingerHome = kScreenWidth * 0.5f;
constexpr float kFingerMargin = 30.0f;
// 50 pixels of drag make one world unit of sideways offset; the anchor follows the finger by
// the physics step's dt each step.
constexpr float kPixelsPerUnit = 50.0f;
constexpr float kStepDt = 0.02f;
// The road the car keeps to, and the lanes the bot considers on it.
constexpr float kRoadMinX = 1.0f;
constexpr float kRoadMaxX = 9.0f;
constexpr float kLaneStep = 0.5f;
// How far ahead the bot looks, and how fast it can move sideways (world units per second)
// when it plans where the car will be.
constexpr float kHorizon = 55.0f;
constexpr float kCruise = 32.2f;
constexpr float kSideSpeed = 9.0f;
constexpr float kMaxOffset = 5.0f;
// Fire a boost when a blocker in the car's way is this close (world units ahead of the car),
// or, with a boost to spare, an obstacle this close.
constexpr float kBoostAt = 9.0f;
constexpr float kBoostThroughObstacleAt = 4.0f;
// How the planner weighs each kind of object: what touching it is worth (fading with its
// distance ahead over `fade` units) and the sideways margin kept from it. Obstacles cost far
// more than props bring; blockers are priced apart, by whether a boost is left to break them.
struct Weighing {
  float worth;
  float fade;
  float margin;
};
constexpr Weighing kPropWeighing{1.0f, 15.0f, -0.1f};
constexpr Weighing kObstacleWeighing{60.0f, 30.0f, 0.35f};
constexpr Weighing kBlockerWeighing{0.0f, 1.0f, 0.3f};
constexpr float kBlockerCostWithBoost = 25.0f;
constexpr float kBlockerCost = 400.0f;
// A lane costs this much per unit away from the car, and per unit away from the lane held.
constexpr float kSwerveCost = 0.05f;
constexpr float kLaneChangeCost = 0.02f;
// Presses of a video button per offer before the player gives up on it.
constexpr int kVideoTries = 3;

// The objects the bot looks at, by name, in the order of Bot::On.
constexpr const char* kNames[] = {"ConnectionScreen",
                                  "MainMenu",
                                  "Settings",
                                  "SettingsCloseButton",
                                  "Tutorial",
                                  "TutorialCloseButton",
                                  "PlayButton",
                                  "EndPlayScreen",
                                  "ReviveScreen",
                                  "button_Revive",
                                  "noThanksButton",
                                  "button_Triple",
                                  "backToMainMenuButton",
                                  "CarControlCanvas",
                                  "boostButton",
                                  "boostLeftDuring",
                                  "DuringPlayPointsText",
                                  "totalGoldText",
                                  "objectsSmashedText",
                                  "alertPP",
                                  "alertPPText",
                                  "totalPointsText",
                                  "buyBoostButton",
                                  "buyBoostButtonLabel",
                                  "buyDistanceButton",
                                  "buyDistanceButtonLabel",
                                  "nextCarButton",
                                  "previousCarButton",
                                  "buyCarButton",
                                  "carCostText"};

// The last run of digits in a text ("<sprite name=\"Icon_Gold\"> 300", "50m", "-12").
std::optional<int64_t> LastNumber(const std::string& text) {
  size_t end = text.size();
  while (end > 0 && !std::isdigit(static_cast<unsigned char>(text[end - 1]))) --end;
  if (end == 0) return std::nullopt;
  size_t begin = end;
  while (begin > 0 && std::isdigit(static_cast<unsigned char>(text[begin - 1]))) --begin;
  if (end - begin > 18) return std::nullopt;
  int64_t v = std::stoll(text.substr(begin, end - begin));
  if (begin > 0 && text[begin - 1] == '-') v = -v;
  return v;
}

// What the bot sees of a shown object whose switched-on collider has these bounds.
bool InSight(const engine::Aabb& b, float carZ, Bot::Seen& seen) {
  if (b.max.z < carZ - 2.0f || b.min.z > carZ + kHorizon) return false;
  seen = {b.min.x, b.max.x, b.min.z, b.max.z};
  return true;
}

bool InSight(const engine::GameObject& o, float carZ, Bot::Seen& seen) {
  auto* col = o.GetComponent<engine::Collider>();
  if (!col || !col->enabled()) return false;
  return InSight(col->WorldBounds(), carZ, seen);
}

// The lanes the planner weighs, left to right.
const std::vector<float>& Lanes() {
  static const std::vector<float> lanes = [] {
    std::vector<float> out;
    for (float lane = kRoadMinX; lane <= kRoadMaxX + 0.001f; lane += kLaneStep) out.push_back(lane);
    return out;
  }();
  return lanes;
}

}  // namespace

std::optional<SpendPolicy> ParseSpendPolicy(const std::string& name) {
  if (name == "cheapest") return SpendPolicy::Cheapest;
  if (name == "car") return SpendPolicy::Car;
  if (name == "distance") return SpendPolicy::Distance;
  return std::nullopt;
}

const char* ToString(SpendPolicy policy) {
  switch (policy) {
    case SpendPolicy::Car: return "car";
    case SpendPolicy::Distance: return "distance";
    case SpendPolicy::Cheapest: break;
  }
  return "cheapest";
}

std::optional<VideoChoice> ParseVideoChoice(const std::string& name) {
  if (name == "all") return VideoChoice{true, true};
  if (name == "revive") return VideoChoice{true, false};
  if (name == "triple") return VideoChoice{false, true};
  if (name == "none") return VideoChoice{false, false};
  return std::nullopt;
}

Bot::Bot(GameApp& app, Options options, Events events)
    : app_(app), options_(std::move(options)), events_(std::move(events)), lapses_(options_.seed ^ 0x1a95e5ULL) {}

// ---- eyes and hands -------------------------------------------------------------------------

void Bot::Refresh() {
  engine::Scene& scene = app_.scene();
  if (scene.loadCount() == loadSeen_) return;
  loadSeen_ = scene.loadCount();
  road_ = nullptr;
  bounds_.Clear();
  static_assert(std::size(kNames) == static_cast<size_t>(On::kCount));
  for (size_t i = 0; i < std::size(kNames); ++i) {
    engine::GameObject* o = scene.FindByName(kNames[i], true);
    named_[i] = o ? o->id() : engine::ObjectId{};
  }
}

bool Bot::Shown(On name) {
  engine::GameObject* o = app_.scene().Get(named_[static_cast<size_t>(name)]);
  return o && o->activeInHierarchy();
}

bool Bot::Press(On name) {
  engine::GameObject* o = app_.scene().Get(named_[static_cast<size_t>(name)]);
  auto* button = o ? o->GetComponent<ui::Button>() : nullptr;
  if (!button || !button->Click()) return false;
  lastAction_ = app_.scene().time().time;
  // A press may reload the scene: look the objects up again before the next look.
  Refresh();
  return true;
}

const std::string& Bot::TextOf(On name) {
  static const std::string kNone;
  engine::GameObject* o = app_.scene().Get(named_[static_cast<size_t>(name)]);
  auto* text = o ? o->GetComponent<ui::Text>() : nullptr;
  return text ? text->text : kNone;
}

std::optional<int64_t> Bot::NumberIn(On name) { return LastNumber(TextOf(name)); }

std::string Bot::Describe() {
  Refresh();
  std::string out = "shown:";
  for (size_t i = 0; i < std::size(kNames); ++i) {
    const std::string_view name = kNames[i];
    engine::GameObject* o = app_.scene().Get(named_[i]);
    if (o && o->activeInHierarchy() &&
        (name.find("Screen") != std::string::npos || name.find("utton") != std::string::npos || name == "MainMenu" ||
         name == "CarControlCanvas" || name == "alertPP")) {
      out += " ";
      out += name;
    }
  }
  if (engine::GameObject* car = app_.scene().FindWithTag("Car")) {
    const glm::vec3 p = car->transform().position();
    char text[96];
    std::snprintf(text, sizeof text, "; car at x %.2f z %.2f", p.x, p.z);
    out += text;
  }
  if (sdk::LocalAdNetwork::Instance().showing()) out += "; a video on screen";
  if (pendingVideo_) out += "; waiting for a video's reward";
  char text[64];
  std::snprintf(text, sizeof text, "; last press %.1f s ago", app_.scene().time().time - lastAction_);
  out += text;
  return out;
}

// ---- the loop ---------------------------------------------------------------------------------

void Bot::Tick() {
  engine::Scene& scene = app_.scene();
  const bool reloaded = scene.loadCount() != loadSeen_;
  Refresh();
  const double now = scene.time().time;

  // The steps of the last frame moved the drag anchor toward the finger.
  const int64_t steps = scene.time().stepCount;
  if (fingerDown_ && fingerFrames_ >= 1) {
    for (int64_t i = stepsSeen_; i < steps; ++i) anchorX_ += (pointerX_ - anchorX_) * kStepDt;
  }
  stepsSeen_ = steps;
  if (fingerDown_) ++fingerFrames_;

  if (reloaded && inRun_) {
    // The scene went back to the start under the run: its points are gone unless banked.
    ReleaseFinger();
    LeaveVideoToTheSave();
    if (!run_.banked) ++runsLost_;
    EndRun(run_.banked);
  }

  sdk::ConsentTool& consent = sdk::ConsentTool::Instance();
  if (consent.screen().kind != sdk::ConsentTool::ScreenKind::None) {
    consent.Accept();
    lastAction_ = now;
    return;
  }

  if (pendingVideo_) {
    // The reward shows on the screen: the car back on the road, or the bonus alert.
    bool granted = false;
    if (pendingVideo_->triple) {
      granted = Shown(On::alertPP) && TextOf(On::alertPPText).find("BONUS POINTS ADDED!") != std::string::npos;
    } else {
      granted = !Shown(On::ReviveScreen) && Shown(On::CarControlCanvas);
    }
    if (granted) {
      if (pendingVideo_->triple) {
        run_.tripled = true;
      } else {
        ++run_.revives;
        wrecked_ = false;
      }
      ++run_.videosGranted;
      if (events_.videoGranted) events_.videoGranted(pendingVideo_->triple);
      pendingVideo_.reset();
      lastAction_ = now;
    } else if (--pendingVideo_->framesLeft <= 0) {
      // Another alert may stand where the reward's would (a save that failed): the save tells.
      log::Warn("autoplay: a watched video brought no reward to the screen");
      LeaveVideoToTheSave();
    }
  }
  if (sdk::LocalAdNetwork::Instance().showing()) {
    // A video this bot did not ask for (or one it let run): let it play out.
    lastAction_ = std::max(lastAction_, now - 1.0);
    return;
  }

  if (Shown(On::ConnectionScreen)) {
    lastAction_ = now;  // waiting for the network is not being stuck
    return;
  }
  if (Shown(On::Tutorial)) {
    Press(On::TutorialCloseButton);
    return;
  }
  if (Shown(On::Settings)) {
    Press(On::SettingsCloseButton);
    return;
  }
  if (Shown(On::EndPlayScreen)) {
    EndScreen();
  } else if (Shown(On::ReviveScreen)) {
    ReleaseFinger();
    ReviveOffer();
  } else if (Shown(On::MainMenu)) {
    Menu();
  } else if (inRun_) {
    Drive();
  }
  if (now - lastAction_ > options_.stuckSeconds) Stuck();
}

void Bot::Stuck() {
  // Nothing to press for a long time: the player kills the app and starts it again.
  log::Warn("autoplay: nothing to press for {:.0f} s; restarting the app", options_.stuckSeconds);
  ReleaseFinger();
  LeaveVideoToTheSave();
  if (inRun_) {
    if (!run_.banked) ++runsLost_;
    EndRun(run_.banked);
  }
  ++restarts_;
  app_.Restart();
  loadSeen_ = -1;
  Refresh();
  stepsSeen_ = app_.scene().time().stepCount;
  lastAction_ = app_.scene().time().time;
}

std::optional<PurchaseSeen> ChoosePurchase(SpendPolicy policy, const ShopPrices& prices) {
  using Kind = PurchaseSeen::Kind;
  std::optional<PurchaseSeen> choice;
  // The cheapest of those considered that the Gold covers; the first considered wins a tie.
  auto consider = [&](Kind kind, const std::optional<int64_t>& price) {
    if (!price || *price > prices.gold) return;
    if (!choice || *price < choice->price) choice = PurchaseSeen{kind, *price};
  };
  switch (policy) {
    case SpendPolicy::Cheapest:
      consider(Kind::Boost, prices.boost);
      consider(Kind::Distance, prices.distance);
      consider(Kind::Car, prices.car);
      break;
    case SpendPolicy::Car:
      if (prices.car) {
        consider(Kind::Car, prices.car);  // or save up for it
      } else if (prices.nextCarExists) {
        consider(Kind::Distance, prices.distance);  // the next car needs more FUEL
      } else {
        consider(Kind::Boost, prices.boost);
        consider(Kind::Distance, prices.distance);
      }
      break;
    case SpendPolicy::Distance:
      consider(Kind::Distance, prices.distance);
      if (!choice) {
        consider(Kind::Boost, prices.boost);
        consider(Kind::Car, prices.car);
      }
      break;
  }
  return choice;
}

// ---- the menu ---------------------------------------------------------------------------------

void Bot::Menu() {
  if (inRun_) return;
  if (!shopped_) {
    Shop();
    shopped_ = true;
    return;
  }
  if (events_.runStarting) events_.runStarting();
  run_ = RunSeen{};
  boostsAtStart_ = -1;
  carSeen_ = false;
  wrecked_ = false;
  tripleTried_ = false;
  lane_ = 5.0f;
  if (Press(On::PlayButton)) {
    inRun_ = true;
    runStart_ = app_.scene().time().time;
  }
}

void Bot::Shop() {
  // A bounded number of purchases per visit, so a fault in the shop cannot hang the bot.
  for (int i = 0; i < 500 && Shown(On::MainMenu); ++i) {
    if (!BuyOnce()) break;
  }
}

bool Bot::BuyOnce() {
  ShopPrices prices;
  const std::optional<int64_t> gold = NumberIn(On::totalPointsText);
  if (Shown(On::buyBoostButton)) prices.boost = NumberIn(On::buyBoostButtonLabel);
  if (Shown(On::buyDistanceButton)) prices.distance = NumberIn(On::buyDistanceButtonLabel);
  if (!gold) return false;
  prices.gold = *gold;

  // A look at the next car: the garage shows a buy button when it is for sale.
  bool nextCarShown = false;
  if (Shown(On::nextCarButton) && Press(On::nextCarButton)) {
    nextCarShown = true;
    prices.nextCarExists = true;
    if (Shown(On::buyCarButton)) prices.car = NumberIn(On::carCostText);
  }
  auto back = [&] {
    if (nextCarShown) Press(On::previousCarButton);
    nextCarShown = false;
  };

  using Kind = PurchaseSeen::Kind;
  const std::optional<PurchaseSeen> choice = ChoosePurchase(options_.policy, prices);
  if (!choice) {
    back();
    return false;
  }
  if (choice->kind != Kind::Car) back();
  if (events_.beforePurchase) events_.beforePurchase();
  const On button = choice->kind == Kind::Boost      ? On::buyBoostButton
                    : choice->kind == Kind::Distance ? On::buyDistanceButton
                                                     : On::buyCarButton;
  if (!Press(button)) {
    back();
    return false;
  }
  if (events_.purchased) events_.purchased(*choice);
  return true;
}

// ---- the run ------------------------------------------------------------------------------------

void Bot::ReleaseFinger() {
  if (!fingerDown_) return;
  app_.scene().input().PointerUp();
  fingerDown_ = false;
}

void Bot::Drive() {
  engine::Scene& scene = app_.scene();
  engine::GameObject* car = scene.FindWithTag("Car");
  if (!car) return;
  const glm::vec3 p = car->transform().position();
  if (!carSeen_) {
    carSeen_ = true;
    run_.startZ = p.z;
    lastCarX_ = p.x;
  }
  run_.lastZ = p.z;
  if (auto shown = NumberIn(On::DuringPlayPointsText); shown && Shown(On::DuringPlayPointsText))
    run_.lastDisplay = *shown;

  if (!Shown(On::CarControlCanvas)) {
    // Wrecked: the control overlay went with the car.
    if (!wrecked_) {
      wrecked_ = true;
      reviveTries_ = 0;
      ++run_.crashes;
    }
    ReleaseFinger();
    lastAction_ = scene.time().time;
    return;
  }
  wrecked_ = false;
  lastAction_ = scene.time().time;

  const std::optional<int64_t> left = NumberIn(On::boostLeftDuring);
  boostsLeft_ = left ? static_cast<int>(*left) : 0;
  if (boostsAtStart_ < 0) boostsAtStart_ = boostsLeft_;
  run_.boostsUsed = std::max(run_.boostsUsed, boostsAtStart_ - boostsLeft_);

  const double now = scene.time().time;
  if (options_.lapsesPerMinute > 0.0 && now >= lapseUntil_ &&
      std::uniform_real_distribution<double>(0.0, 1.0)(lapses_) < options_.lapsesPerMinute / 3600.0) {
    lapseUntil_ = now + 0.8;
  }
  if (now >= lapseUntil_) {
    const LanePlan plan = PlanLane(p.x, p.z, boostsLeft_);
    lane_ = plan.lane;
    if (plan.boost && boostsLeft_ > 0) Press(On::boostButton);
  }
  Steer(p.x, lane_);
  lastCarX_ = p.x;
}

void Bot::LookAhead(float carZ) {
  engine::Scene& scene = app_.scene();
  props_.clear();
  obstacles_.clear();
  blockers_.clear();
  if (!road_) {
    engine::GameObject* level = scene.FindWithTag("Level");
    road_ = level ? level->GetComponent<LevelGenerator>() : nullptr;
  }
  Seen seen{};
  if (const LevelGenerator* generator = road_.get()) {
    // The road's index gives the few tiles in sight, each kind in the order it was laid.
    generator->road().ForEachNear(carZ - 2.0f, carZ + kHorizon, [&](const RoadIndex::Entry& e) {
      if (e.kind != RoadKind::Prop && e.kind != RoadKind::Obstacle && e.kind != RoadKind::Blocker) return;
      const engine::GameObject* o = scene.Get(e.id);
      if (!o || !o->activeInHierarchy() || o->destroyPending() || !OnRoadInSight(*o, carZ, seen)) return;
      (e.kind == RoadKind::Prop ? props_ : e.kind == RoadKind::Obstacle ? obstacles_ : blockers_).push_back(seen);
    });
    return;
  }
  // A scene without a road generator: every object of each tag.
  const std::pair<const char*, std::vector<Seen>*> kinds[] = {
      {"Prop", &props_}, {"Obstacle", &obstacles_}, {"Blocker", &blockers_}};
  for (const auto& [tag, list] : kinds) {
    for (engine::GameObject* o : scene.FindGameObjectsWithTag(tag)) {
      if (InSight(*o, carZ, seen)) list->push_back(seen);
    }
  }
}

bool Bot::OnRoadInSight(const engine::GameObject& o, float carZ, Seen& seen) {
  engine::Aabb bounds;
  const engine::Collider* col = bounds_.Of(o, bounds);
  return col && col->enabled() && InSight(bounds, carZ, seen);
}

Bot::LanePlan Bot::PlanLane(float carX, float carZ, int boostsLeft) {
  LookAhead(carZ);
  const CarSpan car = MeasureCar(carX, carZ);
  PlanObjects(car);
  ScoreLanes(car, boostsLeft);
  const float lane = PickLane(carX);
  return {lane, BoostNow(car, lane, boostsLeft)};
}

Bot::CarSpan Bot::MeasureCar(float carX, float carZ) {
  CarSpan car{carX, carZ, 0.7f, 1.4f, 1.4f};
  if (engine::GameObject* o = app_.scene().FindWithTag("Car")) {
    if (auto* col = o->GetComponent<engine::Collider>()) {
      const engine::Aabb b = col->WorldBounds();
      car.half = (b.max.x - b.min.x) * 0.5f;
      car.front = b.max.z - carZ;
      car.back = carZ - b.min.z;
    }
  }
  return car;
}

// Whether the car, on its way to lane x, sweeps through the object while they are side by
// side: from when its front reaches the object until its back has passed it. Both halves of
// the test only turn one way as the lane moves right (the car's path moves right with it), so
// the lanes that touch an object are a run of them, found by halving.
bool Bot::ReachesRight(const CarSpan& car, float lane, const Planned& p, float margin) {
  const float x0 = car.x + std::clamp(lane - car.x, -p.reach0, p.reach0);
  const float x1 = car.x + std::clamp(lane - car.x, -p.reach1, p.reach1);
  return std::max(x0, x1) + car.half + margin > p.s.minX;
}

bool Bot::ReachesLeft(const CarSpan& car, float lane, const Planned& p, float margin) {
  const float x0 = car.x + std::clamp(lane - car.x, -p.reach0, p.reach0);
  const float x1 = car.x + std::clamp(lane - car.x, -p.reach1, p.reach1);
  return std::min(x0, x1) - car.half - margin < p.s.maxX;
}

bool Bot::Hits(const CarSpan& car, float lane, const Planned& p) {
  return ReachesRight(car, lane, p, 0.0f) && ReachesLeft(car, lane, p, 0.0f);
}

void Bot::PlanObjects(const CarSpan& car) {
  const std::vector<float>& lanes = Lanes();
  const int laneCount = static_cast<int>(lanes.size());
  // How far sideways the car can get, on its way to a lane, by the time its front reaches an
  // object and by the time its back has passed it: the same for every lane, so worked out once.
  auto plan = [&](const std::vector<Seen>& seen, std::vector<Planned>& out, const Weighing& w) {
    out.clear();
    for (const Seen& s : seen) {
      const float reach0 = kSideSpeed * std::max(0.0f, (s.minZ - car.z - car.front) / kCruise);
      const float reach1 = kSideSpeed * std::max(0.0f, (s.maxZ - car.z + car.back) / kCruise);
      Planned p{s, reach0, reach1, w.worth / (1.0f + (s.minZ - car.z) / w.fade), 0, -1};
      int lo = 0, hi = laneCount;  // the first lane that reaches its right side
      while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (ReachesRight(car, lanes[mid], p, w.margin)) {
          hi = mid;
        } else {
          lo = mid + 1;
        }
      }
      p.first = lo;
      hi = laneCount;  // the first lane past the last that reaches its left side
      while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (ReachesLeft(car, lanes[mid], p, w.margin)) {
          lo = mid + 1;
        } else {
          hi = mid;
        }
      }
      p.last = lo - 1;
      out.push_back(p);
    }
  };
  plan(props_, plannedProps_, kPropWeighing);
  plan(obstacles_, plannedObstacles_, kObstacleWeighing);
  plan(blockers_, plannedBlockers_, kBlockerWeighing);
}

// Each lane's score: its distance terms, then what touching each object is worth, added in the
// objects' order (so every lane sums the same terms in the same order as lane by lane).
void Bot::ScoreLanes(const CarSpan& car, int boostsLeft) {
  const std::vector<float>& lanes = Lanes();
  const int laneCount = static_cast<int>(lanes.size());
  scores_.resize(lanes.size());
  for (int i = 0; i < laneCount; ++i) {
    scores_[i] = -kSwerveCost * std::fabs(lanes[i] - car.x) - kLaneChangeCost * std::fabs(lanes[i] - lane_);
  }
  for (const Planned& p : plannedProps_) {
    for (int i = p.first; i <= p.last; ++i) scores_[i] += p.value;
  }
  for (const Planned& p : plannedObstacles_) {
    for (int i = p.first; i <= p.last; ++i) scores_[i] -= p.value;
  }
  const float blocked = boostsLeft > 0 ? kBlockerCostWithBoost : kBlockerCost;
  for (const Planned& p : plannedBlockers_) {
    for (int i = p.first; i <= p.last; ++i) scores_[i] -= blocked;
  }
}

// The best-scored lane; the leftmost of equals.
float Bot::PickLane(float carX) const {
  const std::vector<float>& lanes = Lanes();
  float best = carX;
  float bestScore = -std::numeric_limits<float>::infinity();
  for (size_t i = 0; i < lanes.size(); ++i) {
    if (scores_[i] > bestScore) {
      bestScore = scores_[i];
      best = lanes[i];
    }
  }
  return best;
}

// Boost through what stands in the way and cannot be steered around any more.
bool Bot::BoostNow(const CarSpan& car, float lane, int boostsLeft) const {
  for (const Planned& p : plannedBlockers_) {
    const float gap = p.s.minZ - (car.z + car.front);
    if (gap > 0.0f && gap < kBoostAt && Hits(car, lane, p)) return true;
  }
  if (boostsLeft <= 1) return false;
  for (const Planned& p : plannedObstacles_) {
    const float gap = p.s.minZ - (car.z + car.front);
    if (gap > 0.0f && gap < kBoostThroughObstacleAt && Hits(car, lane, p)) return true;
  }
  return false;
}

void Bot::Steer(float carX, float targetX) {
  engine::Input& input = app_.scene().input();
  if (!fingerDown_) {
    // The finger goes down; the car takes this spot as its anchor at the next frame.
    pointerX_ = kFingerHome;
    anchorX_ = kFingerHome;
    input.PointerDown(pointerX_);
    fingerDown_ = true;
    fingerFrames_ = 0;
    return;
  }
  if (fingerFrames_ < 1) return;
  const float frameDt = 1.0f / 60.0f;
  const float vx = (carX - lastCarX_) / frameDt;
  const float offset = std::clamp(1.3f * (targetX - carX) - 0.12f * vx, -kMaxOffset, kMaxOffset);
  const float x = anchorX_ + offset * kPixelsPerUnit;
  if (x < kFingerMargin || x > kScreenWidth - kFingerMargin) {
    // The finger ran to the screen's edge: lift it and put it down in the middle again.
    ReleaseFinger();
    return;
  }
  pointerX_ = x;
  input.PointerMove(pointerX_);
}

void Bot::ReviveOffer() {
  if (pendingVideo_) return;
  // A video that will not show is tried a few times; then the player declines.
  if (options_.videos.revive && reviveTries_ < kVideoTries && Shown(On::button_Revive)) {
    if (Press(On::button_Revive)) {
      ++reviveTries_;
      WatchVideo(false);
    }
    return;
  }
  if (Shown(On::noThanksButton)) Press(On::noThanksButton);
}

void Bot::WatchVideo(bool triple) {
  sdk::LocalAdNetwork& net = sdk::LocalAdNetwork::Instance();
  if (!net.showing()) return;  // it failed to show; the buttons come back
  const VideoOutcome outcome = options_.videoOutcome ? options_.videoOutcome() : VideoOutcome::Watch;
  switch (outcome) {
    case VideoOutcome::Watch:
      if (net.WatchToEnd()) pendingVideo_ = PendingVideo{triple, 30};
      break;
    case VideoOutcome::Close: net.CloseEarly(); break;
    case VideoOutcome::FailDisplay: net.FailDisplay(); break;
  }
  lastAction_ = app_.scene().time().time;
}

void Bot::LeaveVideoToTheSave() {
  // Its reward may have come in the very frame that took the screen away, or shown no sign of
  // itself: only the save knows.
  if (pendingVideo_ && inRun_) {
    run_.videoUnseen = true;
    run_.videoUnseenTriple = pendingVideo_->triple;
  }
  pendingVideo_.reset();
}

void Bot::EndScreen() {
  ReleaseFinger();
  if (!inRun_) {
    // An end screen the bot did not drive to (a start on another one's save): leave it.
    if (Shown(On::backToMainMenuButton)) Press(On::backToMainMenuButton);
    return;
  }
  if (!run_.banked) {
    run_.banked = true;
    run_.seconds = app_.scene().time().time - runStart_;
    run_.points = NumberIn(On::totalGoldText).value_or(0);
    run_.smashed = NumberIn(On::objectsSmashedText).value_or(0);
  }
  if (pendingVideo_) return;
  if (options_.videos.triple && !tripleTried_ && Shown(On::button_Triple)) {
    tripleTried_ = true;
    if (Press(On::button_Triple)) WatchVideo(true);
    return;
  }
  if (Shown(On::backToMainMenuButton)) {
    EndRun(true);
    Press(On::backToMainMenuButton);
  }
}

void Bot::EndRun(bool banked) {
  if (!inRun_) return;
  inRun_ = false;
  shopped_ = false;
  run_.banked = banked;
  run_.lost = !banked;
  if (!banked) run_.seconds = app_.scene().time().time - runStart_;
  if (events_.runEnded) events_.runEnded(run_);
}

}  // namespace bm::app
