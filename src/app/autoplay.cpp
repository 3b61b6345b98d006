/*
 * Lets a bot play the game for a set number of runs and compares the save file with a separate
 * account of what it should hold. The bot reports run starts, purchases, granted videos and run
 * ends through callbacks; these adjust the auditor's expected totals, and a check then reads the
 * file and throws InvariantBroken on a difference. The auditor needs its baseline from Begin
 * before the first check. A soak also disturbs the network and the ad supply from a seeded
 * generator and watches resident memory. The first broken rule ends the session, but the summary
 * is still written before the result 1 is returned.
 */
#include "app/autoplay.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <ostream>
#include <random>
#include <vector>

#include "app/state_dump.hpp"
#include "platform/engine/log.hpp"
#include "platform/net/reachability.hpp"
#include "platform/sdk/ad_network.hpp"
#include "progression/nrbf_save_stream.hpp"
#include "progression/save_system.hpp"

namespace bm::app {
namespace {

using nlohmann::json;

// As large as the save system itself will read.
constexpr off_t kMaxSaveFile = 16 * 1024 * 1024;

// The car's cruising speed: 0.644 units per physics step of 0.02 s, approached from below.
constexpr double kCruiseSpeed = 32.0;
// Time lost to a start from rest against cruising all the way, with room to spare.
constexpr double kStartAllowance = 1.0;
// A crash: the 2-second countdown to the offer, up to 2 seconds until the decline control, the
// bot's own reaction frames.
constexpr double kCrashAllowance = 2.1 + 2.1 + 0.3;
// Each test video the bot asks for: the reward comes a frame or two after it is watched.
constexpr double kVideoAllowance = 0.2;
// Frame granularity and the step at which the end is noticed.
constexpr double kSlack = 0.2;

// The soak's disturbances, per frame of 1/60 s.
constexpr double kNetLossPerSecond = 1.0 / 45.0;
// An average rate: each draw may also pick the fill state that already holds.
constexpr double kFillChangePerSecond = 1.0 / 25.0;
// A loss that covers a watch check (one a second) must reload the scene by the frame after it.
constexpr double kLossThatReloads = 1.1;
// Back online, the start-up check (one a second) must reveal the menu by then.
constexpr double kMenuBackWithin = 2.5;

// The parts of the scenario runner's dump that tell why a run is not moving.
std::string GameState(engine::Scene& scene) {
  // Sections the dump lacks are left out. The result is compact JSON, meant to be embedded in a
  // failure message.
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

std::optional<SaveSnapshot> FileSaveView::Read() {
  // Parses the bytes on disk instead of asking the save system for its record, so the check sees
  // what was really written. A missing, oversized, unopenable or unparsable file gives nullopt,
  // and the caller decides whether that is an error.
  const std::string path = SaveSystem::GetPath();
  struct stat info {};
  // Type and size are tested before reading, so that a huge file is not pulled into memory. A file
  // of exactly 16 MiB is still accepted.
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > kMaxSaveFile) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const std::optional<SaveData> d = ReadSaveStream(bytes);
  if (!d) return std::nullopt;
  return SaveSnapshot{d->totalPoints, d->highestScore, d->rvWatched, d->boostLevel, d->distanceLevel, d->myCars};
}

// ---- the auditor --------------------------------------------------------------------------------

SaveSnapshot EconomyAuditor::Read(const std::string& when) {
  // For the auditor an unreadable record is itself a broken rule; the text in when tells at which
  // point it happened.
  std::optional<SaveSnapshot> s = view_.Read();
  if (!s) throw InvariantBroken(when + ": the save file holds no readable record");
  return *s;
}

// Takes the existing record as the baseline, so a session may start from a save that already has
// progress. Later checks compare against these totals plus the reported events.
void EconomyAuditor::Begin() {
  const SaveSnapshot s = Read("at the start");
  gold_ = s.gold;
  best_ = s.bestScore;
  rvWatched_ = s.rvWatched;
}

// With gold 100 and best 50, a run of 70 points makes the expected values 170 and 70.
void EconomyAuditor::Banked(int64_t points) {
  gold_ += points;
  best_ = std::max(best_, points);
}

// Comes on top of Banked for the same run, so only the two missing shares are added. A run of 70
// points adds 70 there and 140 here, and may set a best score of 210.
void EconomyAuditor::Tripled(int64_t points) {
  gold_ += 2 * points;
  best_ = std::max(best_, 3 * points);
}

// Each granted video counts twice: once in the revive or triple reward, once for every reward.
void EconomyAuditor::VideoGranted() { rvWatched_ += 2; }

void EconomyAuditor::Purchase(int64_t price) { gold_ -= price; }

// Demands exact equality, so unexplained gains fail just as losses do. Levels and cars are not
// compared here; they are returned for the caller's reports and time bounds.
SaveSnapshot EconomyAuditor::Check(const std::string& when) {
  const SaveSnapshot s = Read(when);
  if (s.gold != gold_) {
    throw InvariantBroken(when + ": Gold is " + std::to_string(s.gold) + " in the save, expected " +
                          std::to_string(gold_) + " from banked points, tripled points and purchases (off by " +
                          std::to_string(s.gold - gold_) + ")");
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
  // At distance level 100 there are 5 + 250 / 5 + 15 = 70 tiles, so the run ends at -10 + 700 -
  // 140 = 550. The division drops remainders: levels 100 to 104 share that end.
  return -10.0 + 10.0 * static_cast<double>(tiles) - 140.0;
}

// The longest time a run may take. From Z = 0 at level 100 with one crash and one video: 550 / 32
// = 17.19, plus 1 for the start, 5.5 for the crash, 0.2 for the video and 0.2 of slack, about
// 24.09 s. A start beyond the road's end counts as no road instead of shortening the bound.
double EconomyAuditor::RunSecondsBound(int64_t distanceLevel, double startZ, int crashes, int videoTries) {
  const double road = std::max(0.0, RoadEndZ(distanceLevel) - startZ);
  return road / kCruiseSpeed + kStartAllowance + crashes * (kCrashAllowance + kStartAllowance) +
         videoTries * kVideoAllowance + kSlack;
}

// The second field of statm is the resident size in pages; with 4096-byte pages each counts as 4
// KiB. An unreadable file gives 0, which as a warm-up figure leaves the memory check off.
int64_t ResidentKiB() {
  std::ifstream in("/proc/self/statm");
  int64_t size = 0;
  int64_t resident = 0;
  if (!(in >> size >> resident)) return 0;
  return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

// ---- the session --------------------------------------------------------------------------------

Autoplay::Autoplay(GameApp& app, AutoplayOptions options, SaveView& save, std::ostream& out, std::ostream& err)
    : app_(app), options_(std::move(options)), save_(save), out_(out), err_(err) {}

int Autoplay::Run() {
  // The device is online; the soak takes it off now and then.
  net::Reachability::Override(true);
  sdk::LocalAdNetwork& ads = sdk::LocalAdNetwork::Instance();
  // Derived from the session seed, so the same seed repeats the same sequence of draws, kept apart
  // from the seed given to the bot.
  std::mt19937_64 chaos(options_.seed ^ 0x5eedc0ffeeULL);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  // Turns a rate per second into a draw per frame: 1/45 per second becomes 1/2700 per frame, one
  // hit in about 45 seconds of frames.
  auto chance = [&](double perSecond) { return unit(chaos) < perSecond / 60.0; };

  EconomyAuditor auditor(save_);
  int runsDone = 0;
  int videoTries = 0;
  // The record as the current run began. It lives outside the callbacks because the run-end report
  // and the time bounds need its distance level later.
  SaveSnapshot atStart;
  struct Totals {
    int64_t points = 0, runPoints = 0, banked = 0, smashed = 0;
    int crashes = 0, revives = 0, triples = 0, boosts = 0, lost = 0;
    int boughtBoost = 0, boughtDistance = 0, boughtCar = 0;
  } totals;
  // Soak bookkeeping.
  bool offline = false;
  double offlineUntil = 0.0;
  double offlineSince = 0.0;
  bool lossWhileWatching = false;
  int loadsAtLoss = 0;
  double onlineSince = -1.0;  // back online at, while the connection screen is up
  int netLosses = 0;
  int64_t rssWarm = 0;
  int64_t rssMax = 0;
  std::string failure;

  Bot::Options botOptions;
  botOptions.policy = options_.policy;
  botOptions.videos = options_.videos;
  botOptions.lapsesPerMinute = options_.lapsesPerMinute;
  botOptions.seed = options_.seed;
  if (options_.soak) {
    botOptions.videoOutcome = [&] {
      // Videos that are closed or fail to display count as well, since each attempt earns the run
      // some extra time in its bound.
      ++videoTries;
      // One draw decides among three outcomes: below 0.15 closes, from 0.15 up to 0.30 fails to
      // display, and the remaining 70% are watched.
      const double r = unit(chaos);
      if (r < 0.15) return VideoOutcome::Close;
      if (r < 0.30) return VideoOutcome::FailDisplay;
      return VideoOutcome::Watch;
    };
  } else {
    botOptions.videoOutcome = [&] {
      ++videoTries;
      return VideoOutcome::Watch;
    };
  }

  Bot::Events events;
  double runStartedAt = 0.0;
  events.runStarting = [&] {
    // Catches changes to the record made between runs, and refreshes the distance level that this
    // run's time bound rests on.
    atStart = auditor.Check("before run " + std::to_string(runsDone + 1));
    videoTries = 0;
    runStartedAt = app_.scene().time().time;
  };
  events.purchased = [&](const PurchaseSeen& p) {
    // The expected gold drops before the check, so the purchase must already be in the file when
    // this event arrives.
    auditor.Purchase(p.price);
    const char* what = p.kind == PurchaseSeen::Kind::Boost ? "a boost level"
                       : p.kind == PurchaseSeen::Kind::Distance ? "a FUEL level"
                                                                : "a car";
    (p.kind == PurchaseSeen::Kind::Boost ? totals.boughtBoost
     : p.kind == PurchaseSeen::Kind::Distance ? totals.boughtDistance
                                              : totals.boughtCar)++;
    auditor.Check(std::string("after buying ") + what + " for " + std::to_string(p.price));
  };
  // Revive and triple videos add the same count, so the argument is not needed. The comparison
  // waits for the next check, by which time the whole reward should be saved.
  events.videoGranted = [&](bool) { auditor.VideoGranted(); };
  events.runEnded = [&](const RunSeen& r) {
    const int number = runsDone + 1;
    const std::string when = "after run " + std::to_string(number);
    // A run that was not banked adds nothing to the expected totals, yet the check below still
    // runs and so proves that the save gained nothing from it.
    if (r.banked) {
      auditor.Banked(r.points);
      if (r.tripled) auditor.Tripled(r.points);
      // A negative lastDisplay skips the comparison.
      if (r.lastDisplay >= 0 && r.lastDisplay != r.points) {
        throw InvariantBroken(when + ": the end screen shows " + std::to_string(r.points) +
                              " points, the run's display last showed " + std::to_string(r.lastDisplay));
      }
      const double bound = EconomyAuditor::RunSecondsBound(atStart.distanceLevel, r.startZ, r.crashes, videoTries);
      if (r.seconds > bound) {
        char text[160];
        std::snprintf(text, sizeof text, ": the run lasted %.2f s, longer than its road allows (%.2f s at distance level %lld)",
                      r.seconds, bound, static_cast<long long>(atStart.distanceLevel));
        throw InvariantBroken(when + text);
      }
    }
    const SaveSnapshot s = auditor.Check(when);
    // Raised only after the checks have passed, so a run that breaks a rule is missing from the
    // summary's count.
    ++runsDone;
    // This total includes the tripling, while runPoints counts each banked run once: 70 points
    // tripled add 210 here and 70 there. The mean in the summary uses runPoints.
    totals.points += r.banked ? r.points * (r.tripled ? 3 : 1) : 0;
    totals.banked += r.banked ? 1 : 0;
    totals.runPoints += r.banked ? r.points : 0;
    totals.smashed += r.smashed;
    totals.crashes += r.crashes;
    totals.revives += r.revives;
    totals.triples += r.tripled ? 1 : 0;
    totals.boosts += r.boostsUsed;
    totals.lost += r.lost ? 1 : 0;
    if (options_.jsonRuns) {
      json line{{"run", number},          {"distanceLevel", atStart.distanceLevel},
                {"boostLevel", atStart.boostLevel}, {"cars", atStart.cars},
                {"points", r.points},       {"tripled", r.tripled},
                {"lost", r.lost},           {"smashed", r.smashed},
                {"crashes", r.crashes},     {"revives", r.revives},
                {"boosts", r.boostsUsed},   {"gold", s.gold},
                {"best", s.bestScore},      {"carsAfter", s.cars},
                {"distanceAfter", s.distanceLevel}, {"boostAfter", s.boostLevel},
                {"seconds", std::round(r.seconds * 100.0) / 100.0}};
      out_ << line.dump() << '\n';
    } else {
      char text[200];
      std::snprintf(text, sizeof text,
                    "run %4d  distance %5lld  points %7lld  smashed %4lld  crashes %d  revives %d  boosts %d  gold %9lld%s%s",
                    number, static_cast<long long>(atStart.distanceLevel), static_cast<long long>(r.points),
                    static_cast<long long>(r.smashed), r.crashes, r.revives, r.boostsUsed,
                    static_cast<long long>(s.gold), r.tripled ? "  tripled" : "", r.lost ? "  lost" : "");
      out_ << text << '\n';
    }
    // Flushed after each run, so that finished runs are on record even if the process dies in a
    // later one.
    out_ << std::flush;
    if (options_.soak) {
      const int64_t rss = ResidentKiB();
      rssMax = std::max(rssMax, rss);
      // The warm-up runs set a peak, and later runs may exceed it only by the allowance: a peak of
      // 200 MiB with 50 MiB allowed fails above 250. With no warm-up runs the peak stays 0 and
      // nothing is compared.
      if (runsDone <= options_.warmupRuns) {
        rssWarm = std::max(rssWarm, rss);
      } else if (rssWarm > 0 && rss > rssWarm + options_.memoryAllowanceKiB) {
        throw InvariantBroken(when + ": resident memory grew to " + std::to_string(rss / 1024) + " MiB, from " +
                              std::to_string(rssWarm / 1024) + " MiB after the warm-up (allowed: " +
                              std::to_string(options_.memoryAllowanceKiB / 1024) + " MiB more)");
      }
    }
  };

  Bot bot(app_, botOptions, events);
  try {
    app_.Start();
    // Needs a readable save file to be in place once the app has started; otherwise the session
    // fails here.
    auditor.Begin();
    atStart = auditor.Check("at the start");
    // A safety net on top of the per-run bound: no run, lost or not, may keep the bot forever.
    const int64_t frameLimit = static_cast<int64_t>(options_.runs + 1) * 60 * 60 * 30;
    for (int64_t frame = 0; runsDone < options_.runs; ++frame) {
      if (frame > frameLimit) throw InvariantBroken("the bot made no progress for too long");
      const double now = app_.scene().time().time;
      // No run may go on far beyond what its road allows, even one that never reaches its end.
      if (bot.inRun() &&
          now - runStartedAt > EconomyAuditor::RunSecondsBound(atStart.distanceLevel, 0.0, 10, videoTries) + 60.0) {
        // The run's crash count and start position are not taken from the bot before it ends, so
        // the bound assumes ten crashes from Z = 0 and adds a minute. At level 100 without videos
        // that is 17.19 + 1 + 55 + 0.2 + 60, about 133.4 s.
        throw InvariantBroken("run " + std::to_string(runsDone + 1) + " has lasted " +
                              std::to_string(static_cast<int>(now - runStartedAt)) +
                              " s and has not ended: longer than its road allows (" + bot.Describe() +
                              "; state " + GameState(app_.scene()) + ")");
      }
      if (options_.soak) {
        if (!offline && chance(kNetLossPerSecond)) {
          offline = true;
          ++netLosses;
          offlineSince = now;
          // Between 0.2 and 3 seconds, so that some losses are too short for the game to be sure
          // to notice.
          offlineUntil = now + 0.2 + 2.8 * unit(chaos);
          engine::GameObject* screen = app_.scene().FindByName("ConnectionScreen", true);
          // A reload is expected only if the connection screen exists and is hidden as the loss
          // begins; a loss with the screen already up proves nothing about play.
          lossWhileWatching = screen && !screen->activeInHierarchy();
          loadsAtLoss = app_.scene().loadCount();
          // A new loss stops the clock for the menu's return, so that time offline is not held
          // against it.
          onlineSince = -1.0;
          net::Reachability::Override(false);
        } else if (offline && now >= offlineUntil) {
          offline = false;
          // Judged when the loss ends, by whether the load count has moved since it began. A loss
          // of 0.5 s is passed over, because it can fall between two of the once-a-second checks.
          // The rule is also off once the bot has restarted the game.
          if (lossWhileWatching && now - offlineSince >= kLossThatReloads && app_.scene().loadCount() == loadsAtLoss &&
              bot.restarts() == 0) {
            throw InvariantBroken("the network was off for " + std::to_string(now - offlineSince) +
                                  " s during play, but the scene was not reloaded");
          }
          onlineSince = now;
          net::Reachability::Override(true);
        }
        // Each draw switches the ad supply on with a chance of 70% and off otherwise, so the bot
        // also meets times without a video to offer.
        if (chance(kFillChangePerSecond)) ads.SetFill(unit(chaos) < 0.7);
        if (onlineSince >= 0.0) {
          engine::GameObject* screen = app_.scene().FindByName("ConnectionScreen", true);
          if (!screen || !screen->activeInHierarchy()) {
            // The screen is gone, so the wait is over; -1 keeps this block idle until the next
            // return online.
            onlineSince = -1.0;
          } else if (now - onlineSince > kMenuBackWithin) {
            throw InvariantBroken("back online for " + std::to_string(now - onlineSince) +
                                  " s, the connection screen is still up");
          }
        }
      }
      // The bot acts first, so that the frame that follows can respond to its input. A rule broken
      // inside a callback leaves the loop as an exception, and the rest of that frame is skipped.
      bot.Tick();
      app_.Frame();
      // Dropped every frame, since captured lines piling up over a long session would show up as
      // memory growth in the soak.
      log::ClearCaptured();
    }
  } catch (const InvariantBroken& e) {
    failure = e.what();
  }
  // The session may stop in the middle of a loss or a dry spell, and both settings are
  // process-wide, so they are put back for whatever runs next.
  net::Reachability::Override(true);
  if (options_.soak) ads.SetFill(true);

  // Read through the view instead of the auditor, which would throw: a missing or unreadable save
  // then shows as null fields in the summary.
  const std::optional<SaveSnapshot> end = save_.Read();
  json summary{{"summary", true},
               {"runs", runsDone},
               {"seed", options_.seed},
               {"policy", ToString(options_.policy)},
               {"gold", end ? json(end->gold) : json()},
               {"distanceLevel", end ? json(end->distanceLevel) : json()},
               {"boostLevel", end ? json(end->boostLevel) : json()},
               {"cars", end ? json(end->cars) : json()},
               {"bestScore", end ? json(end->bestScore) : json()},
               {"rvWatched", end ? json(end->rvWatched) : json()},
               {"pointsBanked", totals.points},
               {"meanRunPoints", runsDone ? std::round(10.0 * static_cast<double>(totals.runPoints) / runsDone) / 10.0 : 0.0},
               {"smashed", totals.smashed},
               {"crashes", totals.crashes},
               {"revives", totals.revives},
               {"triples", totals.triples},
               {"boostsUsed", totals.boosts},
               {"lostRuns", totals.lost},
               {"restarts", bot.restarts()},
               {"bought", {{"boost", totals.boughtBoost}, {"distance", totals.boughtDistance}, {"car", totals.boughtCar}}},
               {"gameSeconds", std::round(app_.scene().time().time * 10.0) / 10.0},
               {"ok", failure.empty()}};
  if (options_.soak) {
    summary["soak"] = {{"networkLosses", netLosses},
                       {"residentWarmKiB", rssWarm},
                       {"residentMaxKiB", rssMax},
                       {"residentEndKiB", ResidentKiB()}};
  }
  out_ << summary.dump() << '\n' << std::flush;
  // The summary goes out first, so a failed session still reports its totals and seed; the reason
  // goes to the error stream.
  if (!failure.empty()) {
    err_ << "autoplay: invariant broken: " << failure << '\n';
    return 1;
  }
  return 0;
}

}  // namespace bm::app
