#include "tools/bot/autoplay.hpp"

#if defined(__SANITIZE_ADDRESS__)
#define BM_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BM_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef BM_ADDRESS_SANITIZER
#define BM_ADDRESS_SANITIZER 0
#endif
#if BM_ADDRESS_SANITIZER
// From the sanitizer runtime: bytes the program holds allocated, not counting the quarantine.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <random>
#include <vector>

#include "app/state_dump.hpp"
#include "platform/engine/log.hpp"
#include "platform/net/reachability.hpp"
#include "platform/sdk/ad_network.hpp"
#include "progression/economy.hpp"
#include "progression/upgrade_prices.hpp"
#include "save/nrbf_save_stream.hpp"
#include "save/save_system.hpp"

namespace bm::app {
namespace {

using nlohmann::json;

// Why the last save failed, for an invariant message; empty when it did not.
std::string SaveFailure() {
  const std::string& reason = SaveSystem::LastFailure();
  return reason.empty() ? std::string() : " (the last save failed: " + reason + ")";
}

#if BM_ADDRESS_SANITIZER
constexpr const char* kMemoryWatched = "memory held by the game";
#else
constexpr const char* kMemoryWatched = "resident memory";
#endif

// The car's cruising speed: 0.644 units per physics step of 0.02 s, approached from below.
constexpr double kCruiseSpeed = 32.0;
// Time lost to a start from rest against cruising all the way, with room to spare.
constexpr double kStartAllowance = 1.0;
// A crash: the 2-second countdown to the offer, up to 2 seconds until the decline control, the
// bot's own reaction frames.
constexpr double kCrashAllowance = 2.1 + 2.1 + 0.3;
// Each test video the bot asks for: the reward comes a frame or two after it is watched.
constexpr double kVideoAllowance = 0.2;
// Props one frame's physics steps can smash at most, for a run banked in its last frame.
constexpr int64_t kSmashesPerFrame = 8;
// Frame granularity and the step at which the end is noticed.
constexpr double kSlack = 0.2;

// The soak's disturbances, per frame of 1/60 s.
constexpr double kNetLossPerSecond = 1.0 / 45.0;
constexpr double kFillChangePerSecond = 1.0 / 25.0;
// A loss that covers a watch check (one a second) must reload the scene by the frame after it.
constexpr double kLossThatReloads = 1.1;
// Back online, the start-up check (one a second) must reveal the menu by then.
constexpr double kMenuBackWithin = 2.5;

// The parts of the scenario runner's dump that tell why a run is not moving.
std::string GameState(engine::Scene& scene) {
  StateDump dump;
  AddGameSections(dump);
  const json all = dump.Build(scene);
  json some = json::object();
  for (const char* key : {"car", "timer", "network", "ads", "run"}) {
    if (all.contains(key)) some[key] = all[key];
  }
  return some.dump();
}

}  // namespace

// ---- the record -------------------------------------------------------------------------------

SaveSnapshot SnapshotOf(const SaveData& record) {
  const SaveData* d = &record;
  SaveSnapshot snap{d->totalPoints, d->highestScore,  d->rvWatched,
                    d->boostLevel,  d->distanceLevel, d->myCars,
                    d->boostCost,   d->distanceCost,  -1};
  const int next = d->myCars + 1;
  const std::optional<int32_t> fuel = upgrade_prices::CarTierMinimum(next);
  if (fuel && d->distanceLevel >= *fuel && CarInTables(*d, next)) snap.nextCarCost = CarCost(*d, next);
  return snap;
}

std::optional<SaveSnapshot> FileSaveView::Read() {
  const std::optional<SaveData> d = SaveSystem::Peek();
  if (!d) return std::nullopt;
  return SnapshotOf(*d);
}

// ---- the auditor --------------------------------------------------------------------------------

SaveSnapshot EconomyAuditor::Read(const std::string& when) {
  // A full disk: the game plays on with the record it keeps in memory, which its next save that
  // succeeds writes whole. The books follow that record meanwhile, as the player's screen does.
  if (std::optional<SaveData> kept = SaveSystem::KeptRecord()) return SnapshotOf(*kept);
  std::optional<SaveSnapshot> s = view_.Read();
  if (!s) throw InvariantBroken(when + ": the save file holds no readable record" + SaveFailure());
  return *s;
}

void EconomyAuditor::Begin() {
  failedAtStart_ = SaveSystem::FailedSaves();
  const SaveSnapshot s = Read("at the start");
  gold_ = s.gold;
  best_ = s.bestScore;
  rvWatched_ = s.rvWatched;
}

int64_t EconomyAuditor::Capped(int64_t v) { return std::min<int64_t>(v, 2147483647); }

void EconomyAuditor::Banked(int64_t points) {
  gold_ = Capped(gold_ + points);
  best_ = std::max(best_, Capped(points));
}

void EconomyAuditor::Tripled(int64_t points) {
  gold_ = Capped(gold_ + Capped(2 * points));
  best_ = std::max(best_, Capped(3 * points));
}

int64_t EconomyAuditor::FailedSaves() const { return SaveSystem::FailedSaves() - failedAtStart_; }

int64_t EconomyAuditor::GoldNotBooked() { return Read("after a lost run").gold - gold_; }

int64_t EconomyAuditor::VideosNotBooked() { return Read("after a lost run").rvWatched - rvWatched_; }

// Each granted video counts twice: once in the revive or triple reward, once for every reward.
void EconomyAuditor::VideoGranted() { rvWatched_ += 2; }

void EconomyAuditor::Purchase(int64_t price) { gold_ -= price; }

SaveSnapshot EconomyAuditor::Check(const std::string& when) {
  const SaveSnapshot s = Read(when);
  if (s.gold != gold_) {
    throw InvariantBroken(when + ": Gold is " + std::to_string(s.gold) + " in the save, expected " +
                          std::to_string(gold_) + " from banked points, tripled points and purchases (off by " +
                          std::to_string(s.gold - gold_) + ")" + SaveFailure());
  }
  if (s.bestScore != best_) {
    throw InvariantBroken(when + ": the best score is " + std::to_string(s.bestScore) +
                          " in the save, but the highest banked run is " + std::to_string(best_));
  }
  if (s.rvWatched != rvWatched_) {
    throw InvariantBroken(when + ": rvWatched is " + std::to_string(s.rvWatched) + " in the save, expected " +
                          std::to_string(rvWatched_) + " (two for every granted video)");
  }
  return s;
}

double EconomyAuditor::RoadEndZ(int64_t distanceLevel) {
  // 5 start tiles, (D + 150) / 5 middle tiles and 15 end tiles of 10 units from Z = -10; the run
  // ends 140 units before the road does.
  const int64_t tiles = 5 + (distanceLevel + 150) / 5 + 15;
  return -10.0 + 10.0 * static_cast<double>(tiles) - 140.0;
}

double EconomyAuditor::RunSecondsBound(int64_t distanceLevel, double startZ, int crashes, int videoTries) {
  const double road = std::max(0.0, RoadEndZ(distanceLevel) - startZ);
  return road / kCruiseSpeed + kStartAllowance + crashes * (kCrashAllowance + kStartAllowance) +
         videoTries * kVideoAllowance + kSlack;
}

int64_t MemoryInUseKiB() {
#if BM_ADDRESS_SANITIZER
  return static_cast<int64_t>(__sanitizer_get_current_allocated_bytes() / 1024);
#else
  return ResidentKiB();
#endif
}

int64_t ResidentKiB() {
  std::ifstream in("/proc/self/statm");
  int64_t size = 0;
  int64_t resident = 0;
  if (!(in >> size >> resident)) return 0;
  return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

// ---- the session --------------------------------------------------------------------------------

namespace {

// The soak's disturbances: network losses, ad fill changes and failing videos at random moments,
// drawn from their own generator so the bot's own choices stay those of its seed. It also
// watches the resident memory after every run.
class Soak {
 public:
  Soak(GameApp& app, const AutoplayOptions& options)
      : app_(app), options_(options), chaos_(options.seed ^ 0x5eedc0ffeeULL) {}

  VideoOutcome NextVideo() {
    const double r = unit_(chaos_);
    if (r < 0.15) return VideoOutcome::Close;
    if (r < 0.30) return VideoOutcome::FailDisplay;
    return VideoOutcome::Watch;
  }

  // Before a frame: takes the network away or gives it back, changes the fill, and checks that
  // the game noticed both in time.
  void Step(double now, const Bot& bot) {
    if (!offline_ && Chance(kNetLossPerSecond)) {
      LoseNetwork(now);
    } else if (offline_ && now >= offlineUntil_) {
      RestoreNetwork(now, bot);
    }
    if (Chance(kFillChangePerSecond)) sdk::LocalAdNetwork::Instance().SetFill(unit_(chaos_) < 0.7);
    if (onlineSince_ >= 0.0) CheckMenuBack(now);
  }

  // After run `runsDone`: memory may grow only so far over its size just after the warm-up.
  void CheckMemory(int runsDone, const std::string& when) {
    const int64_t rss = MemoryInUseKiB();
    rssMax_ = std::max(rssMax_, rss);
    if (runsDone <= options_.warmupRuns) {
      rssWarm_ = std::max(rssWarm_, rss);
    } else if (rssWarm_ > 0 && rss > rssWarm_ + options_.memoryAllowanceKiB) {
      throw InvariantBroken(when + ": " + kMemoryWatched + " grew to " + std::to_string(rss / 1024) + " MiB, from " +
                            std::to_string(rssWarm_ / 1024) + " MiB after the warm-up (allowed: " +
                            std::to_string(options_.memoryAllowanceKiB / 1024) + " MiB more)");
    }
  }

  json Summary() const {
    return {{"networkLosses", netLosses_},
            {"residentWarmKiB", rssWarm_},
            {"residentMaxKiB", rssMax_},
            {"residentEndKiB", ResidentKiB()}};
  }

 private:
  bool Chance(double perSecond) { return unit_(chaos_) < perSecond / 60.0; }

  bool ConnectionScreenShown() {
    engine::GameObject* screen = app_.scene().FindByName("ConnectionScreen", true);
    return screen && screen->activeInHierarchy();
  }

  void LoseNetwork(double now) {
    offline_ = true;
    ++netLosses_;
    offlineSince_ = now;
    offlineUntil_ = now + 0.2 + 2.8 * unit_(chaos_);
    engine::GameObject* screen = app_.scene().FindByName("ConnectionScreen", true);
    lossWhileWatching_ = screen && !screen->activeInHierarchy();
    loadsAtLoss_ = app_.scene().loadCount();
    onlineSince_ = -1.0;
    net::Reachability::Override(false);
  }

  void RestoreNetwork(double now, const Bot& bot) {
    offline_ = false;
    if (lossWhileWatching_ && now - offlineSince_ >= kLossThatReloads && app_.scene().loadCount() == loadsAtLoss_ &&
        bot.restarts() == 0) {
      throw InvariantBroken("the network was off for " + std::to_string(now - offlineSince_) +
                            " s during play, but the scene was not reloaded");
    }
    onlineSince_ = now;
    net::Reachability::Override(true);
  }

  void CheckMenuBack(double now) {
    if (!ConnectionScreenShown()) {
      onlineSince_ = -1.0;
    } else if (now - onlineSince_ > kMenuBackWithin) {
      throw InvariantBroken("back online for " + std::to_string(now - onlineSince_) +
                            " s, the connection screen is still up");
    }
  }

  GameApp& app_;
  const AutoplayOptions& options_;
  std::mt19937_64 chaos_;
  std::uniform_real_distribution<double> unit_{0.0, 1.0};
  bool offline_ = false;
  double offlineUntil_ = 0.0;
  double offlineSince_ = 0.0;
  bool lossWhileWatching_ = false;
  int loadsAtLoss_ = 0;
  double onlineSince_ = -1.0;  // back online at, while the connection screen is up
  int netLosses_ = 0;
  int64_t rssWarm_ = 0;
  int64_t rssMax_ = 0;
};

// What the session's runs added up to.
struct Totals {
  int64_t points = 0, runPoints = 0, banked = 0, smashed = 0;
  int crashes = 0, revives = 0, triples = 0, boosts = 0, lost = 0;
  int boughtBoost = 0, boughtDistance = 0, boughtCar = 0;

  void Add(const RunSeen& r) {
    points += r.banked ? r.points * (r.tripled ? 3 : 1) : 0;
    banked += r.banked ? 1 : 0;
    runPoints += r.banked ? r.points : 0;
    smashed += r.smashed;
    crashes += r.crashes;
    revives += r.revives;
    triples += r.tripled ? 1 : 0;
    boosts += r.boostsUsed;
    lost += r.lost ? 1 : 0;
  }

  void Bought(PurchaseSeen::Kind kind) {
    (kind == PurchaseSeen::Kind::Boost      ? boughtBoost
     : kind == PurchaseSeen::Kind::Distance ? boughtDistance
                                            : boughtCar)++;
  }

  json Summary(int runsDone) const {
    return {{"pointsBanked", points},
            {"meanRunPoints", runsDone ? std::round(10.0 * static_cast<double>(runPoints) / runsDone) / 10.0 : 0.0},
            {"smashed", smashed},
            {"crashes", crashes},
            {"revives", revives},
            {"triples", triples},
            {"boostsUsed", boosts},
            {"lostRuns", lost}};
  }
};

// What was bought between two runs.
struct Spending {
  int boosts = 0, fuel = 0, cars = 0;
  int64_t onBoosts = 0, onFuel = 0, onCars = 0;

  void Add(const PurchaseSeen& p) {
    if (p.kind == PurchaseSeen::Kind::Boost) {
      ++boosts;
      onBoosts += p.price;
    } else if (p.kind == PurchaseSeen::Kind::Distance) {
      ++fuel;
      onFuel += p.price;
    } else {
      ++cars;
      onCars += p.price;
    }
  }

  std::string Text() const {
    std::string t;
    auto part = [&t](int n, const char* one, const char* many) {
      if (n) t += (t.empty() ? "" : ", ") + std::to_string(n) + " " + (n == 1 ? one : many);
    };
    part(boosts, "boost", "boosts");
    part(fuel, "FUEL", "FUEL");
    part(cars, "car", "cars");
    return t.empty() ? "-" : t;
  }
};

// 1234567 -> "1,234,567".
std::string Grouped(int64_t v) {
  std::string digits = std::to_string(v < 0 ? -v : v);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return v < 0 ? "-" + out : out;
}

const char* VideoName(const VideoChoice& v) {
  return v.revive && v.triple ? "all" : v.revive ? "revive" : v.triple ? "triple" : "none";
}

const char* PurchaseName(PurchaseSeen::Kind kind) {
  return kind == PurchaseSeen::Kind::Boost      ? "a boost level"
         : kind == PurchaseSeen::Kind::Distance ? "a FUEL level"
                                                : "a car";
}

}  // namespace

// One session: the bot, the auditor that follows it, the totals and the soak.
class Autoplay::Session {
 public:
  Session(GameApp& app, const AutoplayOptions& options, SaveView& save, std::ostream& out)
      : app_(app),
        options_(options),
        save_(save),
        out_(out),
        auditor_(save),
        soak_(app, options),
        bot_(app, BotOptions(), BotEvents()) {}

  // Plays until every run is done or a rule breaks; the broken rule's message, or nothing.
  std::string Play() {
    try {
      StartQuietly();
      auditor_.Begin();
      atStart_ = auditor_.Check("at the start");
      // A safety net on top of the per-run bound: no run, lost or not, may keep the bot forever.
      const int64_t frameLimit = static_cast<int64_t>(options_.runs + 1) * 60 * 60 * 30;
      for (int64_t frame = 0; runsDone_ < options_.runs; ++frame) {
        if (frame > frameLimit) throw InvariantBroken("the bot made no progress for too long");
        const double now = app_.scene().time().time;
        CheckRunNotEndless(now);
        if (options_.soak) soak_.Step(now, bot_);
        bot_.Tick();
        app_.Frame();
        log::ClearCaptured();
      }
    } catch (const InvariantBroken& e) {
      EndQuiet();
      return e.what();
    }
    EndQuiet();
    return {};
  }

  // The start-up's warnings are about the services' keys and settings, which a simulation never
  // uses: until the first run starts they go to log.txt only, not between the bot's lines.
  void StartQuietly() {
    consoleLevel_ = log::ConsoleLevel();
    log::SetConsoleLevel(log::Level::kError);
    app_.Start();
  }

  void EndQuiet() {
    if (consoleLevel_) log::SetConsoleLevel(*consoleLevel_);
    consoleLevel_.reset();
  }

  void PrintHeader() {
    if (options_.jsonRuns) return;
    char lapses[32];
    std::snprintf(lapses, sizeof lapses, "%g", options_.lapsesPerMinute);
    out_ << "autoplay: " << options_.runs << " runs, seed " << options_.seed << ", policy " << ToString(options_.policy)
         << ", videos " << VideoName(options_.videos) << ", lapses " << lapses << "/min"
         << (options_.soak ? ", soak" : "") << '\n'
         << " run   FUEL  boost  cars   points  tripled  smashed  crashes  revives  boosts  bought before the run  "
            "Gold after the run\n"
         << std::flush;
  }

  void PrintSummary(bool ok) {
    const std::optional<SaveSnapshot> end = save_.Read();
    json summary{{"summary", true},
                 {"runs", runsDone_},
                 {"seed", options_.seed},
                 {"policy", ToString(options_.policy)},
                 {"gold", end ? json(end->gold) : json()},
                 {"distanceLevel", end ? json(end->distanceLevel) : json()},
                 {"boostLevel", end ? json(end->boostLevel) : json()},
                 {"cars", end ? json(end->cars) : json()},
                 {"bestScore", end ? json(end->bestScore) : json()},
                 {"rvWatched", end ? json(end->rvWatched) : json()}};
    summary.update(totals_.Summary(runsDone_));
    summary["restarts"] = bot_.restarts();
    summary["failedSaves"] = auditor_.FailedSaves();
    summary["bought"] = {
        {"boost", totals_.boughtBoost}, {"distance", totals_.boughtDistance}, {"car", totals_.boughtCar}};
    summary["gameSeconds"] = std::round(app_.scene().time().time * 10.0) / 10.0;
    summary["ok"] = ok;
    if (options_.soak) summary["soak"] = soak_.Summary();
    if (!options_.jsonRuns) PrintTable(summary);
    if (options_.jsonRuns || options_.jsonSummary) out_ << summary.dump() << '\n';
    out_ << std::flush;
  }

  void PrintTable(const json& j) {
    auto row = [this](const char* what, const std::string& value) {
      char text[200];
      std::snprintf(text, sizeof text, "  %-26s%s", what, value.c_str());
      out_ << text << '\n';
    };
    auto num = [&j](const char* key) { return j[key].is_number() ? Grouped(j[key].get<int64_t>()) : std::string("-"); };
    char mean[32];
    std::snprintf(mean, sizeof mean, "%.1f", j["meanRunPoints"].get<double>());
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.1f", j["gameSeconds"].get<double>());
    out_ << "summary after " << runsDone_ << " runs\n";
    row("Gold at the end", num("gold"));
    row("FUEL, boost level, cars", num("distanceLevel") + ", " + num("boostLevel") + ", " + num("cars"));
    row("best score", num("bestScore"));
    row("points banked", num("pointsBanked") + " (" + mean + " a run before tripling)");
    row("tripled runs", num("triples") + " of " + std::to_string(runsDone_));
    row("crashes, revives", num("crashes") + ", " + num("revives"));
    row("boosts fired", num("boostsUsed"));
    row("bought", std::to_string(totals_.boughtBoost) + " boosts, " + std::to_string(totals_.boughtDistance) +
                      " FUEL, " + std::to_string(totals_.boughtCar) + " cars");
    row("lost runs, restarts", num("lostRuns") + ", " + num("restarts"));
    if (j["failedSaves"].get<int64_t>() > 0) row("failed saves", num("failedSaves") + " (the game played on)");
    row("game time", std::string(seconds) + " s");
    if (options_.soak) {
      const json& soak = j["soak"];
      row("soak: network losses", Grouped(soak["networkLosses"].get<int64_t>()));
      row("soak: resident memory", Grouped(soak["residentWarmKiB"].get<int64_t>() / 1024) + " MiB after the warm-up, " +
                                       Grouped(soak["residentMaxKiB"].get<int64_t>() / 1024) + " MiB at most");
    }
    row("rules", j["ok"].get<bool>() ? "every rule held" : "a rule was broken (see the message below)");
  }

 private:
  Bot::Options BotOptions() {
    Bot::Options o;
    o.policy = options_.policy;
    o.videos = options_.videos;
    o.lapsesPerMinute = options_.lapsesPerMinute;
    o.seed = options_.seed;
    o.videoOutcome = [this] { return NextVideo(); };
    return o;
  }

  Bot::Events BotEvents() {
    Bot::Events e;
    e.runStarting = [this] { RunStarting(); };
    e.purchased = [this](const PurchaseSeen& p) { Purchased(p); };
    e.videoGranted = [this](bool) { auditor_.VideoGranted(); };
    e.runEnded = [this](const RunSeen& r) { RunEnded(r); };
    return e;
  }

  VideoOutcome NextVideo() {
    ++videoTries_;
    return options_.soak ? soak_.NextVideo() : VideoOutcome::Watch;
  }

  void RunStarting() {
    EndQuiet();
    atStart_ = auditor_.Check("before run " + std::to_string(runsDone_ + 1));
    videoTries_ = 0;
    runStartedAt_ = app_.scene().time().time;
  }

  void Purchased(const PurchaseSeen& p) {
    auditor_.Purchase(p.price);
    totals_.Bought(p.kind);
    bought_.Add(p);
    auditor_.Check(std::string("after buying ") + PurchaseName(p.kind) + " for " + std::to_string(p.price));
  }

  void RunEnded(const RunSeen& seen) {
    const int number = runsDone_ + 1;
    const std::string when = "after run " + std::to_string(number);
    RunSeen r = seen;
    if (r.videoUnseen) BookVideoUnseen(r);
    if (r.lost) BookBankedUnseen(r, when);
    if (r.banked) CheckBankedRun(r, when);
    const SaveSnapshot s = auditor_.Check(when);
    ++runsDone_;
    totals_.Add(r);
    PrintRun(number, r, s);
    bought_ = {};
    if (options_.soak) soak_.CheckMemory(runsDone_, when);
  }

  // The video's reward came in the frame that reloaded the scene: the save counted it.
  void BookVideoUnseen(RunSeen& r) {
    if (auditor_.VideosNotBooked() != 2) return;
    auditor_.VideoGranted();
    ++r.videosGranted;
    if (r.videoUnseenTriple) {
      r.tripled = true;
    } else {
      ++r.revives;
    }
  }

  // The run ended in the frame that reloaded the scene (the car reached the road's end, or a
  // crash without a revive on offer): the game banked it, the bot never saw the end screen. The
  // save tells what was banked; it must be what the display showed plus at most what one
  // frame's smashes can add.
  void BookBankedUnseen(RunSeen& r, const std::string& when) {
    const int64_t banked = auditor_.GoldNotBooked();
    if (banked == 0) return;
    const int64_t shown = std::max<int64_t>(r.lastDisplay, 0);
    int64_t topProp = 0;
    for (const auto& row : economy::Current().propValues) {
      for (int32_t v : row) topProp = std::max<int64_t>(topProp, v);
    }
    if (banked < shown || banked > shown + kSmashesPerFrame * topProp) {
      throw InvariantBroken(when + ": the run was left without its end screen, yet Gold grew by " +
                            std::to_string(banked) + " while the run's display last showed " + std::to_string(shown) +
                            SaveFailure());
    }
    r.banked = true;
    r.lost = false;
    r.points = banked;
    r.lastDisplay = -1;  // what the end screen would have shown is not known
  }

  void CheckBankedRun(const RunSeen& r, const std::string& when) {
    auditor_.Banked(r.points);
    if (r.tripled) auditor_.Tripled(r.points);
    if (r.lastDisplay >= 0 && r.lastDisplay != r.points) {
      throw InvariantBroken(when + ": the end screen shows " + std::to_string(r.points) +
                            " points, the run's display last showed " + std::to_string(r.lastDisplay));
    }
    const double bound = EconomyAuditor::RunSecondsBound(atStart_.distanceLevel, r.startZ, r.crashes, videoTries_);
    if (r.seconds > bound) {
      char text[160];
      std::snprintf(text, sizeof text,
                    ": the run lasted %.2f s, longer than its road allows (%.2f s at distance level %lld)", r.seconds,
                    bound, static_cast<long long>(atStart_.distanceLevel));
      throw InvariantBroken(when + text);
    }
  }

  // No run may go on far beyond what its road allows, even one that never reaches its end.
  void CheckRunNotEndless(double now) {
    if (!bot_.inRun() ||
        now - runStartedAt_ <= EconomyAuditor::RunSecondsBound(atStart_.distanceLevel, 0.0, 10, videoTries_) + 60.0) {
      return;
    }
    throw InvariantBroken("run " + std::to_string(runsDone_ + 1) + " has lasted " +
                          std::to_string(static_cast<int>(now - runStartedAt_)) +
                          " s and has not ended: longer than its road allows (" + bot_.Describe() + "; state " +
                          GameState(app_.scene()) + ")");
  }

  void PrintRun(int number, const RunSeen& r, const SaveSnapshot& s) {
    if (options_.jsonRuns) {
      json line{{"run", number},
                {"distanceLevel", atStart_.distanceLevel},
                {"boostLevel", atStart_.boostLevel},
                {"cars", atStart_.cars},
                {"points", r.points},
                {"tripled", r.tripled},
                {"lost", r.lost},
                {"smashed", r.smashed},
                {"crashes", r.crashes},
                {"revives", r.revives},
                {"boosts", r.boostsUsed},
                {"gold", s.gold},
                {"best", s.bestScore},
                {"carsAfter", s.cars},
                {"distanceAfter", s.distanceLevel},
                {"boostAfter", s.boostLevel},
                {"seconds", std::round(r.seconds * 100.0) / 100.0},
                // Bought between the previous run and this one.
                {"spentBoost", bought_.onBoosts},
                {"spentDistance", bought_.onFuel},
                {"spentCar", bought_.onCars},
                {"cheapestAfter", CheapestOffer(s)}};
      out_ << line.dump() << '\n';
    } else {
      char text[240];
      std::snprintf(text, sizeof text, "%4d  %5lld  %5lld  %4lld  %7lld  %-7s  %7lld  %7d  %7d  %6d  %-21s  %18s%s",
                    number, static_cast<long long>(atStart_.distanceLevel), static_cast<long long>(atStart_.boostLevel),
                    static_cast<long long>(atStart_.cars), static_cast<long long>(r.points), r.tripled ? "yes" : "-",
                    static_cast<long long>(r.smashed), r.crashes, r.revives, r.boostsUsed, bought_.Text().c_str(),
                    Grouped(s.gold).c_str(), r.lost ? "  lost: no end screen" : "");
      out_ << text << '\n';
    }
    out_ << std::flush;
  }

  // The cheapest purchase the record offers; -1 when there is nothing left to buy.
  static int64_t CheapestOffer(const SaveSnapshot& s) {
    int64_t cheapest = std::min(s.boostCost, s.distanceCost);
    if (s.nextCarCost >= 0) cheapest = std::min(cheapest, s.nextCarCost);
    return cheapest;
  }

  GameApp& app_;
  const AutoplayOptions& options_;
  SaveView& save_;
  std::ostream& out_;
  EconomyAuditor auditor_;
  Totals totals_;
  Soak soak_;
  int runsDone_ = 0;
  int videoTries_ = 0;
  SaveSnapshot atStart_;
  double runStartedAt_ = 0.0;
  Spending bought_;                         // since the last run ended
  std::optional<log::Level> consoleLevel_;  // the console's level while the start-up is quiet
  Bot bot_;                                 // last: its options call back into the members above
};

ResultFile::ResultFile(std::string path) : path_(std::move(path)) {
  if (path_.empty()) return;
  file_ = std::make_unique<std::ofstream>(path_ + ".part", std::ios::binary | std::ios::trunc);
  if (!*file_) throw std::runtime_error("cannot write " + path_ + ".part");
}

std::ostream& ResultFile::stream(std::ostream& otherwise) { return file_ ? *file_ : otherwise; }

void ResultFile::Close() {
  if (!file_) return;
  file_->close();
  if (!*file_) throw std::runtime_error("cannot write " + path_ + ".part");
  file_.reset();
  std::error_code ec;
  std::filesystem::rename(path_ + ".part", path_, ec);
  if (ec) throw std::runtime_error("cannot rename " + path_ + ".part: " + ec.message());
}

Autoplay::Autoplay(GameApp& app, AutoplayOptions options, SaveView& save, std::ostream& out, std::ostream& err)
    : app_(app), options_(std::move(options)), save_(save), out_(out), err_(err) {}

int Autoplay::Run() {
  // The device is online; the soak takes it off now and then.
  net::Reachability::Override(true);
  Session session(app_, options_, save_, out_);
  session.PrintHeader();
  const std::string failure = session.Play();
  net::Reachability::Override(true);
  if (options_.soak) sdk::LocalAdNetwork::Instance().SetFill(true);
  session.PrintSummary(failure.empty());
  if (!failure.empty()) {
    err_ << "autoplay: invariant broken: " << failure;
    if (!options_.replayPath.empty()) err_ << " (replay: " << options_.replayPath << ")";
    err_ << '\n';
    return 1;
  }
  return 0;
}

}  // namespace bm::app
