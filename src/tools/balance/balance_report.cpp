/*
 * Turns a finished simulation into a balance report: an HTML page, one CSV per chart and a JSON
 * document with the same results. Building starts by working out what the sections share, namely
 * the players with runs, the goals, their times and projections, and the Gold flows, and then
 * calls one writer a section in page order. The writers append to one stream and one JSON object
 * and look results up by economy index, so the shared tables must be filled before the first
 * writer runs. A chart goes out as drawing, caption link, CSV and JSON entry in one step. The
 * price helpers near the top serve the projections, the flags and the price curves alike.
 */
#include "tools/balance/balance.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <sstream>

#include <game_version.hpp>

#include "progression/upgrade_prices.hpp"
#include "tools/balance/balance_charts.hpp"
#include "tools/balance/balance_stats.hpp"

namespace bm::app {
namespace {

using economy::Economy;
using nlohmann::json;
using namespace balance;

// Economies take these by index through ColorOf; WritePriceCurves also indexes the array directly
// with a literal 8, so a change in its length has to be made there too.
const char* const kPalette[] = {"#4c7bd9", "#d9a21c", "#2f8f5b", "#c2413b", "#7b4cd9", "#1fa3a3", "#8a5a2b", "#d94c9e"};

// Wraps around when there are more economies than colours: with eight entries, economy index 8
// gets the colour of index 0 again.
const char* ColorOf(size_t variant) { return kPalette[variant % (sizeof kPalette / sizeof kPalette[0])]; }

// Keeps only players with at least one run. Last reads runs.back() and Project divides by a
// player's number of runs, so both rely on lists that came through here. The players are copied,
// and the variant keeps its full list for the error notes and the JSON.
std::vector<PlayerRuns> Played(const Variant& v) {
  std::vector<PlayerRuns> played;
  for (const PlayerRuns& p : v.players) {
    if (!p.runs.empty()) played.push_back(p);
  }
  return played;
}

// Returns 0 for no players; WriteMilestones raises that to 1 before using it as an axis end.
size_t LongestRun(const std::vector<PlayerRuns>& players) {
  size_t longest = 0;
  for (const PlayerRuns& p : players) longest = std::max(longest, p.runs.size());
  return longest;
}

// One value per player, read from that player's own final run, whichever run number that is. Every
// player must have a run, because back() on an empty list is undefined.
std::vector<double> Last(const std::vector<PlayerRuns>& played, const char* key) {
  std::vector<double> v;
  for (const PlayerRuns& p : played) v.push_back(static_cast<double>(Get(p.runs.back(), key)));
  return v;
}

// Pools the single runs of all players and takes one median, so it is not a median of player
// medians. Lost runs give no value but still use up a place in the window. With 12 runs and n = 10
// the first window is runs 1 to 10 and the last is 3 to 12, so the two can overlap.
double MedianPoints(const std::vector<PlayerRuns>& played, size_t n, bool fromEnd) {
  std::vector<double> v;
  for (const PlayerRuns& p : played) {
    const size_t count = std::min(n, p.runs.size());
    for (size_t i = 0; i < count; ++i) {
      const json& r = fromEnd ? p.runs[p.runs.size() - 1 - i] : p.runs[i];
      if (!r.value("lost", false)) v.push_back(static_cast<double>(Get(r, "points")));
    }
  }
  return Quantile(v, 0.5);
}

// ---- prices ------------------------------------------------------------------------------------

// What the next FUEL level costs at distance level d, as the record holds it.
int64_t FuelPriceAt(const Economy& e, int32_t d) {
  // The two recorded prices come before the formula, and the start price wins if both levels are
  // the same. The match is exact, so callers have to walk the levels in steps that land on them.
  if (d == e.startDistanceLevel) return e.startDistancePrice;
  if (d == e.fixedDistanceLevel) return e.fixedPrice;
  return upgrade_prices::DistancePrice(e, d);
}

// What the next boost level costs once boost level b was bought at distance level d.
int64_t BoostPriceAt(const Economy& e, int32_t b, int32_t d) {
  // At the start level and at the fixed level the price is a recorded one and d has no effect; at
  // the other levels it depends on both b and d. The fixed price is the same field FuelPriceAt
  // uses.
  if (b == e.startBoostLevel) return e.startBoostPrice;
  if (b == e.fixedBoostLevel) return e.fixedPrice;
  return upgrade_prices::BoostPrice(e, b, d);
}

// Car numbers start at 1 while the list starts at 0, so car 2 reads entry 1. A number outside the
// list costs 0, which CliffsOf does not treat as the base of a cliff.
int64_t CarPrice(const Economy& e, int car) {
  return car >= 1 && static_cast<size_t>(car) <= e.carPrices.size() ? e.carPrices[static_cast<size_t>(car - 1)] : 0;
}

// FUEL levels from the start up to `upTo`, five apart as the shop sells them.
std::vector<int32_t> FuelLevels(const Economy& e, int64_t upTo) {
  // A start of 50 and an upTo of 66 give 50, 55, 60 and 65. The cap of 2000 entries bounds the
  // list, and with it the narrowing to 32 bits, however high the reach is. An upTo below the start
  // gives an empty list.
  std::vector<int32_t> levels;
  for (int64_t d = e.startDistanceLevel; d <= upTo && levels.size() < 2000; d += 5)
    levels.push_back(static_cast<int32_t>(d));
  return levels;
}

// A goal, in the record's terms: `key` at least `threshold`.
struct Goal {
  std::string label;
  // A plain pointer, so it must outlive the goal; Goals passes string literals. Compare it by
  // content, as GoldStillNeeded does by way of std::string.
  const char* key;
  int64_t threshold;
  std::string shortLabel;  // for a bar
};

// The order is a contract with WriteMilestones, which cuts this list by index: first the second
// car and the tiers, then the distance milestones, then the cars-owned milestones. A goal added in
// between shifts those cuts.
std::vector<Goal> Goals(const Economy& e, const Milestones& m) {
  std::vector<Goal> goals;
  goals.push_back({"second car", "carsAfter", 2, "car 2"});
  // Starts at tier 1, so the second car's entry stands in the place of tier 0 and the first block
  // has as many goals as there are tiers, given at least one tier.
  for (size_t t = 1; t < e.carTiers.size(); ++t) {
    const economy::CarTier& tier = e.carTiers[t];
    const std::string car = "car " + std::to_string(tier.firstCar);
    goals.push_back({car + " (first of the FUEL " + std::to_string(tier.distance) + " tier)", "carsAfter",
                     tier.firstCar, car + " (FUEL " + std::to_string(tier.distance) + ")"});
  }
  for (int d : m.distance)
    goals.push_back({"FUEL " + std::to_string(d), "distanceAfter", d, "FUEL " + std::to_string(d)});
  for (int c : m.cars)
    goals.push_back({std::to_string(c) + " cars owned", "carsAfter", c, std::to_string(c) + " cars"});
  return goals;
}

// Gold the median player still needs at the end for a goal: the FUEL and cars on the way
// (boosts bought meanwhile would only push it later).
double GoldStillNeeded(const Economy& e, const Goal& g, int64_t distance, int64_t cars) {
  // Adds up list prices only; the Gold the player already holds is taken off by Project.
  double gold = 0;
  int64_t fuelNeeded = 0;
  if (std::string(g.key) == "distanceAfter") {
    fuelNeeded = g.threshold;
  } else {
    // With 3 cars owned and a threshold of 5 this pays for cars 4 and 5. Each car may demand a
    // minimum FUEL level; the highest demand is kept rather than the sum, and a car without one
    // counts as 0.
    for (int64_t c = cars + 1; c <= g.threshold && c <= 70; ++c) {
      gold += static_cast<double>(CarPrice(e, static_cast<int>(c)));
      fuelNeeded =
          std::max<int64_t>(fuelNeeded, upgrade_prices::CarTierMinimum(e, static_cast<int32_t>(c)).value_or(0));
    }
  }
  // Each step pays for five levels at the price of the level it starts from: from 60 to 75 it adds
  // the prices at 60, 65 and 70. Nothing is added when the distance is already enough.
  for (int64_t d = distance; d < fuelNeeded; d += 5)
    gold += static_cast<double>(FuelPriceAt(e, static_cast<int32_t>(d)));
  return gold;
}

// NAN in runs means there is no projection; the verdict and the goal table test that field before
// they print any of the three.
struct Projection {
  double runs = NAN, minutes = NAN, sessions = NAN;
};

// Linear from the last ten runs: their median earnings and length per run, from where the
// median player stands at the end.
Projection Project(const Economy& e, const Goal& g, const std::vector<PlayerRuns>& played, int sessionRuns) {
  if (played.empty()) return {};
  std::vector<double> earned, seconds;
  for (const PlayerRuns& p : played) {
    double gold = 0, secs = 0;
    // A player with fewer than ten runs is averaged over what there is. Played guarantees at least
    // one run, so n is not 0 in the divisions below.
    const size_t n = std::min<size_t>(10, p.runs.size());
    for (size_t i = p.runs.size() - n; i < p.runs.size(); ++i) {
      gold += SmashGold(p.runs[i]) + VideoGold(p.runs[i]);
      secs += p.runs[i].value("seconds", 0.0);
    }
    earned.push_back(gold / static_cast<double>(n));
    seconds.push_back(secs / static_cast<double>(n));
  }
  // Each player is averaged first and the median is taken over the players, so one very rich
  // player does not pull the rate up.
  const double perRun = Quantile(earned, 0.5);
  // Distance, cars and Gold are three separate medians, so together they may describe no single
  // player.
  const int64_t distance = static_cast<int64_t>(Quantile(Last(played, "distanceAfter"), 0.5));
  const int64_t cars = static_cast<int64_t>(Quantile(Last(played, "carsAfter"), 0.5));
  const double gold = Quantile(Last(played, "gold"), 0.5);
  // Rounds down to a level the shop sells, counted from the start level: with a start of 50, a
  // median of 57 becomes 50 + 7 / 5 * 5 = 55. Off that grid the walk in GoldStillNeeded would step
  // past the levels that have a recorded price.
  const int64_t onGrid = e.startDistanceLevel + (distance - e.startDistanceLevel) / 5 * 5;
  const double needed = GoldStillNeeded(e, g, onGrid, cars) - gold;
  // Written as a negation so that a NaN rate is turned away along with zero and negative ones;
  // dividing by it would give no usable run count.
  if (!(perRun > 0)) return {};
  Projection p;
  const double lastRun = static_cast<double>(LongestRun(played));
  // Counts on from the longest run and adds at least one more, even if the Gold in hand already
  // covers the goal. With 11,500 Gold needed at 900 a run, 12.8 rounds up to 13, so after 40 runs
  // the projection is run 53.
  p.runs = lastRun + std::max(1.0, std::ceil(needed / perRun));
  double played_seconds = 0;
  for (const PlayerRuns& pr : played) {
    for (const json& r : pr.runs) played_seconds += r.value("seconds", 0.0);
  }
  // Mean minutes per player over everything played so far; the projected runs are then added at
  // the median length of the recent ones.
  const double meanSoFar = played_seconds / static_cast<double>(played.size()) / 60.0;
  p.minutes = meanSoFar + (p.runs - lastRun) * Quantile(seconds, 0.5) / 60.0;
  // Counts sessions from the very first run, not from the end of the simulation: run 53 at 8 runs
  // a session is 6.6, so session 7. The max keeps a session length of 0 from dividing by zero.
  p.sessions = std::ceil(p.runs / std::max(1, sessionRuns));
  return p;
}

// ---- flags ------------------------------------------------------------------------------------

struct Flag {
  // The sentence shown on the page; data holds the same finding as fields for the JSON, and
  // FlagsOf also compares those fields to merge repeats.
  std::string text;
  json data;
};

// Compares each point of the curve with the one before it and appends what it finds to flags. The
// limit is strict: at a factor of 2, a step from 100 to 200 passes and one from 100 to 250 is
// reported as ×2.5. Equal prices give nothing, and a curve with fewer than two points has nothing
// to compare.
void CliffsOf(const std::string& what, const std::vector<std::pair<std::string, int64_t>>& curve, double factor,
              std::vector<Flag>& flags) {
  for (size_t i = 1; i < curve.size(); ++i) {
    const auto& [fromLabel, from] = curve[i - 1];
    const auto& [toLabel, to] = curve[i];
    // A price of 0 cannot be the base of a ratio, so a rise from 0 is never called a cliff.
    if (from > 0 && static_cast<double>(to) > factor * static_cast<double>(from)) {
      flags.push_back({"Price cliff: the " + what + " jumps ×" +
                           Num(static_cast<double>(to) / static_cast<double>(from), 1) + " from " + fromLabel + " (" +
                           Grouped(static_cast<double>(from)) + " Gold) to " + toLabel + " (" +
                           Grouped(static_cast<double>(to)) + " Gold)",
                       {{"kind", "cliff"},
                        {"curve", what},
                        {"from", fromLabel},
                        {"to", toLabel},
                        {"fromPrice", from},
                        {"toPrice", to}}});
    } else if (to < from) {
      flags.push_back({"Price drop: the " + what + " at " + toLabel + " (" + Grouped(static_cast<double>(to)) +
                           " Gold) is cheaper than at " + fromLabel + " (" + Grouped(static_cast<double>(from)) +
                           " Gold)",
                       {{"kind", "drop"},
                        {"curve", what},
                        {"from", fromLabel},
                        {"to", toLabel},
                        {"fromPrice", from},
                        {"toPrice", to}}});
    }
  }
}

// The reach of the players: the highest levels anybody got to, and one step beyond.
struct Reached {
  int64_t distance = 50, boost = 3, cars = 1;
};

Reached ReachOf(const std::vector<PlayerRuns>& played, const Economy& e) {
  // Starts from the economy's own starting values, so the result is sensible without any runs. It
  // holds the highest levels themselves; the callers add the step beyond.
  Reached r{e.startDistanceLevel, e.startBoostLevel, e.startCars};
  for (const PlayerRuns& p : played) {
    for (const json& run : p.runs) {
      r.distance = std::max(r.distance, Get(run, "distanceAfter"));
      r.boost = std::max(r.boost, Get(run, "boostAfter"));
      r.cars = std::max(r.cars, Get(run, "carsAfter"));
    }
  }
  return r;
}

// The FUEL levels the boost curves are drawn at: the start, the middle and the top of the reach.
std::vector<int32_t> BoostCurveFuels(const Economy& e, const Reached& r) {
  std::vector<int32_t> fuels = {e.startDistanceLevel};
  // Dividing by 10 and multiplying by 5 gives half the span in whole steps of five: from 50 to
  // 120, 70 / 10 * 5 = 35 puts the middle at 85.
  const int64_t mid = e.startDistanceLevel + (r.distance - e.startDistanceLevel) / 10 * 5;
  for (int64_t d : {mid, r.distance}) {
    // Keeps the list rising and free of repeats. With a reach of only 55 the middle falls back on
    // 50 and is dropped, which leaves 50 and 55; with no progress at all one level remains.
    if (d > fuels.back()) fuels.push_back(static_cast<int32_t>(d));
  }
  return fuels;
}

// Findings come out in a fixed order: the stall, FUEL prices, boost prices, car prices. Price
// curves are checked over this economy's own reach, whereas WritePriceCurves draws them over the
// reach shared by all economies.
std::vector<Flag> FlagsOf(const Variant& v, const std::vector<PlayerRuns>& played, const BalanceOptions& o) {
  std::vector<Flag> flags;
  const Economy& e = v.file.economy;
  // The number of entries is printed as a number of players, so the sentence holds as long as
  // Stalls gives at most one entry per player.
  const std::vector<Stall> stalls = Stalls(played, o.stallRuns);
  if (!stalls.empty()) {
    const Stall* longest = &stalls.front();
    for (const Stall& s : stalls) {
      // The strict comparison keeps the first of several equally long stalls, so the named seed
      // does not change from one build of the report to the next.
      if (s.runs > longest->runs) longest = &s;
    }
    flags.push_back(
        {"Stall: " + std::to_string(stalls.size()) + " of " + std::to_string(played.size()) + " players went " +
             std::to_string(o.stallRuns) +
             " or more runs in a row unable to afford anything on offer (longest: " + std::to_string(longest->runs) +
             " runs from run " + std::to_string(longest->from) + ", seed " + std::to_string(longest->seed) + ")",
         {{"kind", "stall"},
          {"players", stalls.size()},
          {"longestRuns", longest->runs},
          {"longestFrom", longest->from},
          {"longestSeed", longest->seed}}});
  }
  const Reached r = ReachOf(played, e);
  std::vector<std::pair<std::string, int64_t>> fuel;
  // Goes one shop step past the reach, so the price that players would meet next is compared as
  // well.
  for (int32_t d : FuelLevels(e, r.distance + 5)) fuel.push_back({"level " + std::to_string(d), FuelPriceAt(e, d)});
  CliffsOf("FUEL price", fuel, o.cliffFactor, flags);
  // The boost curve at each drawn FUEL level; the same fault at several levels is one flag.
  std::vector<Flag> boostFlags;
  for (int32_t d : BoostCurveFuels(e, r)) {
    std::vector<std::pair<std::string, int64_t>> boost;
    for (int64_t b = e.startBoostLevel; b <= r.boost + 1; ++b) {
      boost.push_back({"level " + std::to_string(b), BoostPriceAt(e, static_cast<int32_t>(b), d)});
    }
    std::vector<Flag> at;
    CliffsOf("boost price at FUEL " + std::to_string(d), boost, o.cliffFactor, at);
    for (Flag& f : at) {
      const auto same = std::find_if(boostFlags.begin(), boostFlags.end(), [&](const Flag& g) {
        // Two findings are the same when kind, from and to agree; the prices may differ, since
        // they depend on the FUEL level. These are const lookups, which need the keys to exist, so
        // CliffsOf has to set all three on every flag.
        return g.data["kind"] == f.data["kind"] && g.data["from"] == f.data["from"] && g.data["to"] == f.data["to"];
      });
      if (same == boostFlags.end()) {
        f.data["atFuel"] = json::array({d});
        // The first FUEL level with the fault supplies the wording and the prices; later ones only
        // add their level to atFuel.
        boostFlags.push_back(f);
      } else {
        same->data["atFuel"].push_back(d);
      }
    }
  }
  for (Flag& f : boostFlags) {
    const json& at = f.data["atFuel"];
    // Entry 0 is already named in the text, so the list starts at 1. With atFuel of 50, 85 and 120
    // the text gains " (also at FUEL 85, 120)"; with a single entry it is left alone.
    for (size_t i = 1; i < at.size(); ++i) {
      f.text +=
          (i == 1 ? " (also at FUEL " : ", ") + std::to_string(at[i].get<int>()) + (i + 1 == at.size() ? ")" : "");
    }
  }
  flags.insert(flags.end(), boostFlags.begin(), boostFlags.end());
  std::vector<std::pair<std::string, int64_t>> cars;
  // Starts no lower than car 2 and stops at 70 or one car beyond the reach, whichever is smaller.
  for (int64_t c = std::max<int64_t>(2, e.startCars); c <= std::min<int64_t>(70, r.cars + 1); ++c) {
    cars.push_back({"car " + std::to_string(c), CarPrice(e, static_cast<int>(c))});
  }
  CliffsOf("car price", cars, o.cliffFactor, flags);
  return flags;
}

// ---- the page ---------------------------------------------------------------------------------

struct Page {
  std::ostringstream h;
  ReportFiles files;
  // Must be set before the first chart is written, since Export puts it into the link straight
  // away.
  std::string stem;  // the CSV files' prefix as the page links them

  // The chart's id names its CSV and is its key in the JSON, so it has to be unique within the
  // page; a second chart with the same id would replace the first one's JSON entry.
  void Chart(const LineChart& c, const std::string& note = "") {
    h << Svg(c);
    Export(c.id, Csv(c), note);
    files.json["charts"][c.id] = {{"title", c.title}, {"csv", Csv(c)}};
  }
  void Chart(const BarChart& c) {
    h << Svg(c);
    Export(c.id, Csv(c), "");
    files.json["charts"][c.id] = {{"title", c.title}, {"csv", Csv(c)}};
  }
  // Has to be called right after the drawing was written to h, with nothing in between.
  void Export(const std::string& id, std::string csv, const std::string& note) {
    // The caption sits inside the figure just written.
    const std::string close = "</figure>";
    std::string page = h.str();
    // Cuts a fixed number of characters without looking at them, so the stream must end in exactly
    // this closing tag, which is put back after the caption.
    page.erase(page.size() - close.size());
    // Empties the buffer so the shortened page can be written back; without this the old text
    // would stay in front of it.
    h.str("");
    h << page << "<figcaption>" << (note.empty() ? "" : Escape(note) + " · ") << "<a href=\""
      << Escape(stem + "." + id + ".csv") << "\">numbers as CSV</a></figcaption>" << close;
    files.csv.push_back({id, std::move(csv)});
  }
};

// Gives only the two ends, so seeds 1, 2 and 9 read "1–9" and a gap does not show. The order of
// the players does not matter.
std::string SeedRange(const std::vector<PlayerRuns>& players) {
  if (players.empty()) return "none";
  uint64_t lo = players.front().seed, hi = players.front().seed;
  for (const PlayerRuns& p : players) {
    lo = std::min(lo, p.seed);
    hi = std::max(hi, p.seed);
  }
  return lo == hi ? std::to_string(lo) : std::to_string(lo) + "–" + std::to_string(hi);
}

// Carries the error and interrupted marks along, because WriteExport passes every player through
// here, also those without a run.
json PlayerJson(const PlayerRuns& p) {
  return {{"seed", p.seed},   {"type", p.type}, {"finished", p.finished}, {"interrupted", p.interrupted},
          {"error", p.error}, {"runs", p.runs}, {"summary", p.summary}};
}

// Prints the dash without a unit when there is no value.
std::string TimeCell(double v, int decimals, const char* unit) {
  return std::isfinite(v) ? Num(v, decimals) + unit : std::string("–");
}

// The page as it is written: the simulation, what is worked out from it once, and one writer a
// section, in the page's order.
struct Report {
  // Keeps references only, so the simulation and the milestones must outlive the report.
  Report(const Simulation& s, const Milestones& m) : sim(s), o(s.options), milestones(m) {}
  ReportFiles Build();
  void WriteHeader();
  void WriteVerdict();
  void WriteFlags();
  void WriteAtAGlance();
  void WriteGoldFlow();
  void WriteTimeToGoals();
  void WriteProgress();
  void WriteMilestones();
  void WritePointsAndCrashes();
  void WritePriceCurves();
  void WriteExport();

  const Simulation& sim;
  const BalanceOptions& o;
  const Milestones& milestones;
  Page page;
  // This and J are aliases into page, so that the writers and Page::Chart add to the same text and
  // the same JSON.
  std::ostringstream& h = page.h;
  json& J = page.files.json;
  // The number of economies. The writers loop up to it and switch on nv > 1 between the layout for
  // one economy and the comparison, so Build sets it first.
  size_t nv = 0;
  // Indexed by economy, in the order of sim.variants, and so are times, projections and flows.
  std::vector<std::vector<PlayerRuns>> played;
  // The highest run count of any player in any economy.
  size_t longest = 0;
  std::vector<Goal> goals;
  // times[k][gi] is goal gi under economy k; projections has the same shape and is empty wherever
  // the goal has a median.
  std::vector<std::vector<GoalTimes>> times;
  std::vector<std::vector<Projection>> projections;
  std::vector<GoldFlow> flows;
};

// The page's style sheet.
constexpr const char* kStyle =
    "body{font:14px/1.45 system-ui,sans-serif;margin:24px auto;max-width:1300px;color:#1d2330;background:#fbfbfd}"
    "h1{margin:0 0 4px}h2{margin:28px 0 8px;border-bottom:1px solid #d8dce6;padding-bottom:4px}"
    ".sub{color:#5a6273;margin:0 0 16px}.cards{display:flex;flex-wrap:wrap;gap:10px}"
    ".card{background:#fff;border:1px solid #dde1ea;border-radius:8px;padding:10px 14px;min-width:150px}"
    ".card b{display:block;font-size:22px}.card span{color:#5a6273;font-size:12px}"
    ".grid2{display:flex;flex-wrap:wrap;gap:12px}figure{margin:0;background:#fff;border:1px solid "
    "#dde1ea;border-radius:8px}"
    "svg text{font:11px "
    "system-ui,sans-serif;fill:#3b4252}.title{font-size:14px!important;font-weight:600;text-anchor:middle}"
    ".xtick{text-anchor:middle}.ytick{text-anchor:end}.xlabel{text-anchor:middle;font-size:12px!important}"
    ".ylabel{text-anchor:middle;font-size:12px!important}.empty{text-anchor:middle}"
    ".grid "
    "line,.gridline{stroke:#e6e9f0}.axis{stroke:#8a93a6}.band{opacity:.22}.line{fill:none;stroke-width:2.2}.dashed{"
    "stroke-dasharray:6 4}.points circle:hover{r:5}"
    ".bar{fill:#4c7bd9}.whisker{stroke:#1d2330;stroke-width:1.5}"
    "table{border-collapse:collapse;background:#fff;margin:0 12px 12px 0;font-size:13px}"
    "caption{font-weight:600;text-align:left;padding:4px 0}td,th{border:1px solid #dde1ea;padding:3px "
    "8px;text-align:right}"
    ".tables{display:flex;flex-wrap:wrap;align-items:flex-start}.note{color:#5a6273}.warn{background:#fff4e5;"
    "border:1px solid #f0b35a;padding:8px 12px;border-radius:6px}.bad{background:#fdecec;border:1px solid #e08585;"
    "padding:8px 12px;border-radius:6px}.meta{color:#5a6273;font-size:12px}.flag{background:#fff8e1;border-left:4px "
    "solid #f0b35a;"
    "padding:4px 10px;margin:4px 0}.verdict{font-size:15px;margin:2px 0}.proj{color:#8a5a2b;font-style:italic}"
    "figcaption{font-size:12px;padding:2px 8px 6px}";

// The title, what was played and how, and who stopped early.
void Report::WriteHeader() {
  h << "<h1>Brindlemoor balance report</h1>";
  h << "<p class=\"meta\">Brindlemoor " << kGameVersion << " · made " << Escape(sim.date) << " · <code>"
    << Escape(sim.command) << "</code></p>";
  size_t planned = 0, runsPlayed = 0, playedPlayers = 0;
  std::vector<PlayerRuns> everyPlayed;
  for (size_t k = 0; k < nv; ++k) {
    // Counts every player of the simulation at the full number of runs, also those who never
    // started, so that the interruption note compares against the whole plan.
    planned += sim.variants[k].players.size() * static_cast<size_t>(o.runs);
    playedPlayers += played[k].size();
    for (const PlayerRuns& p : played[k]) runsPlayed += p.runs.size();
    everyPlayed.insert(everyPlayed.end(), played[k].begin(), played[k].end());
  }
  h << "<p class=\"sub\">" << (nv > 0 ? played[0].size() : 0) << " players × up to " << o.runs << " runs";
  if (nv > 1) h << " under each of " << nv << " economies";
  h << ", seeds " << SeedRange(nv > 0 ? played[0] : std::vector<PlayerRuns>{});
  // One branch is a stored list and the other a temporary, so the result is a temporary copy,
  // which the const reference keeps alive until the function ends.
  const std::vector<PlayerType>& types = nv > 0 ? sim.variants[0].file.players : std::vector<PlayerType>{};
  if (types.empty()) {
    h << ", spending policy <b>" << Escape(o.policy) << "</b>, videos <b>" << Escape(o.videos) << "</b>, lapses <b>"
      << Num(o.lapses, 1) << "</b>/min";
  } else {
    h << ", player types:";
    for (size_t t = 0; t < types.size(); ++t) {
      h << (t ? ";" : "") << " <b>" << Escape(types[t].name) << "</b> (" << Escape(types[t].policy) << ", videos "
        << Escape(types[t].videos) << ", lapses " << Num(types[t].lapses, 1) << "/min)";
    }
  }
  h << ". Every player is a bot playing the real game headless in its own process and save; a session is "
    << o.sessionRuns << " runs. Bands show the 10th–90th percentile over players, lines the median.</p>";
  if (nv > 1) {
    h << "<p class=\"sub\">Economies: ";
    for (size_t k = 0; k < nv; ++k) {
      h << (k ? ", " : "") << "<b style=\"color:" << ColorOf(k) << "\">" << Escape(sim.variants[k].name) << "</b>";
    }
    h << ". Every economy is played on the same seeds.</p>";
  }
  if (sim.interrupted) {
    h << "<p class=\"warn\">Interrupted: " << runsPlayed << " of " << planned << " runs were played by "
      << playedPlayers << " players (seeds " << SeedRange(everyPlayed) << "); the charts show what was gathered.</p>";
  }
  std::vector<std::string> failures, stopped;
  // Goes over all players rather than the played lists, because someone who failed before the
  // first run has to be named too.
  for (const Variant& v : sim.variants) {
    for (const PlayerRuns& p : v.players) {
      const std::string who = "player seed " + std::to_string(p.seed) + (nv > 1 ? " (" + v.name + ")" : "");
      // An interruption takes precedence over an error text: such a player is listed as stopped,
      // or not at all without a run, and never among the failures.
      if (p.interrupted) {
        if (!p.runs.empty()) stopped.push_back(who + " after " + std::to_string(p.runs.size()) + " runs");
      } else if (!p.error.empty()) {
        failures.push_back(who + ": " + p.error);
      }
    }
  }
  if (!stopped.empty()) {
    h << "<p class=\"note\">Stopped by the interruption: ";
    for (size_t i = 0; i < stopped.size(); ++i) h << (i ? "; " : "") << Escape(stopped[i]);
    h << ".</p>";
  }
  if (!failures.empty()) {
    h << "<div class=\"bad\"><b>Players that stopped with an error:</b><ul>";
    for (const std::string& f : failures) h << "<li>" << Escape(f) << "</li>";
    h << "</ul></div>";
  }
}

// With several economies: the median run of each goal under each, side by side.
void Report::WriteVerdict() {
  // Prefers a measured median, then a projection marked with ≈, and says "not reached" only when
  // neither exists.
  auto runText = [&](size_t k, size_t gi) {
    const Reach& r = times[k][gi].runs;
    if (std::isfinite(r.median)) return "run " + Num(r.median);
    if (std::isfinite(projections[k][gi].runs)) return "run ≈" + Grouped(projections[k][gi].runs) + " (projected)";
    return std::string("not reached");
  };

  if (nv > 1) {
    h << "<h2>Verdict</h2>";
    json verdicts = json::array();
    for (size_t gi = 0; gi < goals.size(); ++gi) {
      // Builds one line across the economies, for example "second car: run 3 → run 5". The raw
      // line goes into the JSON and the escaped one onto the page.
      std::string line = goals[gi].label + ": " + runText(0, gi);
      for (size_t k = 1; k < nv; ++k) line += " → " + runText(k, gi);
      h << "<p class=\"verdict\">" << Escape(line) << "</p>";
      verdicts.push_back(line);
    }
    h << "<p class=\"note\">Median run at which each goal is reached, in the order of the economies above.</p>";
    // Set only when several economies are compared; a reader of the JSON has to expect the key to
    // be absent otherwise.
    J["verdicts"] = verdicts;
  }
}

// Stalls and price cliffs, per economy.
void Report::WriteFlags() {
  h << "<h2>Flags</h2>";
  bool anyFlag = false;
  for (size_t k = 0; k < nv; ++k) {
    const std::vector<Flag> flags = FlagsOf(sim.variants[k], played[k], o);
    json list = json::array();
    for (const Flag& f : flags) {
      h << "<p class=\"flag\">" << (nv > 1 ? "<b>" + Escape(sim.variants[k].name) + ":</b> " : "") << Escape(f.text)
        << "</p>";
      list.push_back(f.data);
      anyFlag = true;
    }
    // Indexing a null JSON value by number turns it into an array and by key into an object, so
    // this first use creates the entry for economy k. The later writers add their own keys to the
    // same entry.
    J["variants"][k]["flags"] = list;
  }
  if (!anyFlag) h << "<p class=\"note\">No stalls and no price cliffs.</p>";
  h << "<p class=\"note\">A stall: " << o.stallRuns << " or more runs in a row after which the player's Gold "
    << "buys nothing on offer. A cliff: a price more than ×" << Num(o.cliffFactor, 1)
    << " the one before it, or a later level cheaper than an earlier one (up to one level beyond the players' "
       "reach).</p>";
}

// A few headline measures: cards for one economy, a table of differences for several.
void Report::WriteAtAGlance() {
  // One row of the comparison: values holds one number per economy, in order, with NAN for none.
  struct Measure {
    std::string what;
    std::vector<double> values;
    int decimals;
    std::string unit;
  };
  std::vector<Measure> measures;
  // Calls f at once for each economy, so the played lists and flows must be ready when a measure
  // is declared. The order of the calls below is the order on the page.
  auto measure = [&](const std::string& what, int decimals, const std::string& unit, auto f) {
    Measure m{what, {}, decimals, unit};
    for (size_t k = 0; k < nv; ++k) m.values.push_back(f(k));
    measures.push_back(m);
  };
  // Mean of count over all runs of an economy. Lost runs are part of the divisor here, unlike in
  // MedianPoints. Without runs it gives NAN, which is shown as a dash.
  auto rate = [&](size_t k, auto count) {
    double n = 0, hits = 0;
    for (const PlayerRuns& p : played[k]) {
      for (const json& r : p.runs) {
        n += 1;
        hits += count(r);
      }
    }
    return n > 0 ? hits / n : NAN;
  };
  measure("median Gold after the last run", 0, "", [&](size_t k) { return Quantile(Last(played[k], "gold"), 0.5); });
  measure("median FUEL (distance level) at the end", 0, "",
          [&](size_t k) { return Quantile(Last(played[k], "distanceAfter"), 0.5); });
  measure("median boost level at the end", 0, "",
          [&](size_t k) { return Quantile(Last(played[k], "boostAfter"), 0.5); });
  measure("median cars owned at the end", 0, "", [&](size_t k) { return Quantile(Last(played[k], "carsAfter"), 0.5); });
  measure("median points per run, first 10 runs", 0, "", [&](size_t k) { return MedianPoints(played[k], 10, false); });
  measure("median points per run, last 10 runs", 0, "", [&](size_t k) { return MedianPoints(played[k], 10, true); });
  // Leaves the share without a value when nothing was earned, rather than dividing by zero.
  measure("Gold brought by tripling videos", 0, "%",
          [&](size_t k) { return flows[k].sources() > 0 ? 100.0 * flows[k].videos / flows[k].sources() : NAN; });
  measure("runs with at least one crash", 0, "%",
          [&](size_t k) { return 100.0 * rate(k, [](const json& r) { return Get(r, "crashes") > 0 ? 1.0 : 0.0; }); });
  measure("crashes per run", 2, "",
          [&](size_t k) { return rate(k, [](const json& r) { return static_cast<double>(Get(r, "crashes")); }); });
  measure("runs tripled by a video", 0, "%", [&](size_t k) {
    return 100.0 * rate(k, [](const json& r) { return r.value("tripled", false) ? 1.0 : 0.0; });
  });
  measure("runs lost (no end screen)", 0, "", [&](size_t k) {
    double lost = 0;
    for (const PlayerRuns& p : played[k]) {
      for (const json& r : p.runs) lost += r.value("lost", false) ? 1 : 0;
    }
    return lost;
  });
  auto cell = [](const Measure& m, double v) {
    if (!std::isfinite(v)) return std::string("–");
    return (m.decimals == 0 ? Grouped(v) : Num(v, m.decimals)) + m.unit;
  };
  h << "<h2>At a glance</h2>";
  // Also covers a simulation without economies: values is then empty, and each card shows a dash.
  if (nv <= 1) {
    h << "<div class=\"cards\">";
    for (const Measure& m : measures) {
      h << "<div class=\"card\"><b>" << cell(m, m.values.empty() ? NAN : m.values[0]) << "</b><span>" << Escape(m.what)
        << "</span></div>";
    }
    h << "</div>";
  } else {
    h << "<table><tr><th></th>";
    for (size_t k = 0; k < nv; ++k) h << "<th>" << Escape(sim.variants[k].name) << "</th>";
    for (size_t k = 1; k < nv; ++k) h << "<th>difference " << k + 1 << " − 1</th>";
    h << "</tr>";
    for (const Measure& m : measures) {
      h << "<tr><td style=\"text-align:left\">" << Escape(m.what) << "</td>";
      for (double v : m.values) h << "<td>" << cell(m, v) << "</td>";
      for (size_t k = 1; k < nv; ++k) {
        // Plain subtraction in the measure's own unit, so a rate that goes from 30% to 35% shows
        // as "+5%", meaning points and not a relative change. If either side is NAN the difference
        // is too, and a dash is printed.
        const double d = m.values[k] - m.values[0];
        h << "<td>" << (std::isfinite(d) ? (d > 0 ? "+" : "") + cell(m, d) : std::string("–")) << "</td>";
      }
      h << "</tr>";
    }
    h << "</table>";
  }
  for (size_t k = 0; k < nv; ++k) {
    json& at = J["variants"][k]["atAGlance"];
    // A missing value becomes an explicit null, so each measure keeps its key in the JSON.
    for (const Measure& m : measures) at[m.what] = std::isfinite(m.values[k]) ? json(m.values[k]) : json();
  }
}

// Where Gold comes from and where it goes.
void Report::WriteGoldFlow() {
  h << "<h2>Where Gold comes from and where it goes</h2><div class=\"tables\">";
  for (size_t k = 0; k < nv; ++k) {
    const GoldFlow& f = flows[k];
    // The flows are totals over all players and are divided only for display. A total of 12,000
    // over 4 players and 40 runs reads 3,000 per player and 300 per run. Both divisors are at
    // least 1, so an economy nobody played gives zeros.
    const double per = std::max<double>(1, static_cast<double>(played[k].size()));
    const double runs = std::max<double>(1, [&] {
      double n = 0;
      for (const PlayerRuns& p : played[k]) n += static_cast<double>(p.runs.size());
      return n;
    }());
    h << "<table><caption>" << (nv > 1 ? Escape(sim.variants[k].name) + ": " : "")
      << "Gold per player (mean) and per run</caption><tr><th></th><th>per player</th><th>per "
         "run</th><th>share</th></tr>";
    // The last argument is the total the share is taken of: sources are measured against sources
    // and sinks against sinks. The two total rows pass themselves and so read 100%, or a dash when
    // the total is 0.
    auto row = [&](const std::string& what, double v, double of) {
      h << "<tr><td style=\"text-align:left\">" << Escape(what) << "</td><td>" << Grouped(v / per) << "</td><td>"
        << Grouped(v / runs) << "</td><td>" << (of > 0 ? Num(100.0 * v / of, 0) + "%" : "–") << "</td></tr>";
    };
    row("source: smashed props (banked points)", f.smashes, f.sources());
    row("source: tripling videos (the extra two thirds)", f.videos, f.sources());
    row("earned", f.sources(), f.sources());
    row("sink: boosts", f.boosts, f.sinks());
    row("sink: FUEL", f.fuel, f.sinks());
    row("sink: cars", f.cars, f.sinks());
    row("spent", f.sinks(), f.sinks());
    h << "</table>";
    // Stores the undivided totals together with the number of players, from which the means can be
    // worked out again.
    J["variants"][k]["gold"] = {{"smashes", f.smashes}, {"videos", f.videos}, {"boosts", f.boosts},
                                {"fuel", f.fuel},       {"cars", f.cars},     {"players", played[k].size()}};
  }
  h << "</div><div class=\"grid2\">";
  for (size_t k = 0; k < nv; ++k) {
    LineChart c{
        "chart-gold-flow" + (k ? "-" + std::to_string(k + 1) : std::string()),
        "Gold per run, sources and sinks (mean over players)" + (nv > 1 ? ": " + sim.variants[k].name : std::string()),
        "run",
        "Gold",
        false,
        true,
        true,
        {}};
    // Fills in x and median only; with low and high empty the chart draws a plain line for the
    // mean.
    auto band = [&](const char* name, const char* color, bool dashed, auto f) {
      Band b{name, color, {}, {}, {}, {}, dashed};
      const Series s = MeanOverRuns(played[k], f);
      b.x = s.x;
      b.median = s.median;
      c.bands.push_back(b);
    };
    band("smashes", "#2f8f5b", false, [](const json& r) { return SmashGold(r); });
    band("videos", "#d9a21c", false, [](const json& r) { return VideoGold(r); });
    band("boosts", "#c2413b", true, [](const json& r) { return static_cast<double>(Get(r, "spentBoost")); });
    band("FUEL", "#4c7bd9", true, [](const json& r) { return static_cast<double>(Get(r, "spentDistance")); });
    band("cars", "#7b4cd9", true, [](const json& r) { return static_cast<double>(Get(r, "spentCar")); });
    page.Chart(c, "solid: sources; dashed: sinks, bought just before the run");
  }
  h << "</div>";
}

// Time to each goal, reached or projected.
void Report::WriteTimeToGoals() {
  h << "<h2>Time to each goal</h2><table><tr><th style=\"text-align:left\">goal</th>";
  for (size_t k = 0; k < nv; ++k) {
    const std::string suffix = nv > 1 ? "<br>" + Escape(sim.variants[k].name) : "";
    h << "<th>runs" << suffix << "</th><th>minutes" << suffix << "</th><th>sessions" << suffix << "</th><th>reached"
      << suffix << "</th>";
  }
  h << "</tr>";
  for (size_t gi = 0; gi < goals.size(); ++gi) {
    h << "<tr><td style=\"text-align:left\">" << Escape(goals[gi].label) << "</td>";
    for (size_t k = 0; k < nv; ++k) {
      const GoalTimes& t = times[k][gi];
      const Projection& p = projections[k][gi];
      // A goal has either measured medians or a projection, never both, since Build leaves the
      // projection empty once there is a median. The dashes remain for goals with neither, such as
      // when the players earn nothing.
      if (std::isfinite(t.runs.median)) {
        h << "<td>" << Num(t.runs.median) << "</td><td>" << TimeCell(t.minutes.median, 1, "") << "</td><td>"
          << Num(t.sessions.median) << "</td>";
      } else if (std::isfinite(p.runs)) {
        h << "<td class=\"proj\">≈" << Grouped(p.runs) << "*</td><td class=\"proj\">≈" << Grouped(p.minutes)
          << "*</td><td class=\"proj\">≈" << Grouped(p.sessions) << "*</td>";
      } else {
        h << "<td>–</td><td>–</td><td>–</td>";
      }
      h << "<td>" << t.runs.reached << " of " << t.runs.of << "</td>";
      // Measured and projected runs go into separate fields, so a reader of the JSON cannot take
      // an estimate for a result; the one that does not apply is null.
      J["variants"][k]["goals"].push_back(
          {{"goal", goals[gi].label},
           {"runs", std::isfinite(t.runs.median) ? json(t.runs.median) : json()},
           {"minutes", std::isfinite(t.minutes.median) ? json(t.minutes.median) : json()},
           {"sessions", std::isfinite(t.sessions.median) ? json(t.sessions.median) : json()},
           {"reached", t.runs.reached},
           {"of", t.runs.of},
           {"projectedRuns", std::isfinite(p.runs) ? json(p.runs) : json()}});
    }
    h << "</tr>";
  }
  h << "</table><p class=\"note\">Medians over all players (a median only when at least half got there). Minutes: "
       "driving time from PLAY to the end screen, summed. <span class=\"proj\">* projection</span>, for goals the "
       "median "
       "player has not reached: the Gold still needed for the FUEL and cars on the way, at the median earnings per run "
       "of the last 10 runs (boosts bought meanwhile would make it later).</p>";
}

// Progress charts against runs.
void Report::WriteProgress() {
  // With one economy the line takes the measure's own name and colour; with several, each line
  // takes the name and colour of its economy, the same in all four charts.
  auto overRuns = [&](const char* key, const std::string& name, const char* color) {
    std::vector<Band> bands;
    for (size_t k = 0; k < nv; ++k) {
      const Series s = OverRuns(played[k], key, nv == 1);
      bands.push_back(
          {nv == 1 ? name : sim.variants[k].name, nv == 1 ? color : ColorOf(k), s.x, s.median, s.low, s.high, false});
    }
    return bands;
  };
  h << "<h2>Progress against runs</h2><div class=\"grid2\">";
  page.Chart(
      {"chart-gold", "Gold after each run", "run", "Gold", true, true, true, overRuns("gold", "Gold", "#d9a21c")});
  page.Chart({"chart-distance", "FUEL (distance level) after each run", "run", "distance level", false, true, true,
              overRuns("distanceAfter", "distance level", "#2f8f5b")});
  page.Chart({"chart-boost", "Boost level after each run", "run", "boost level (boosts per run)", false, true, true,
              overRuns("boostAfter", "boost level", "#c2413b")});
  page.Chart({"chart-cars", "Cars owned after each run", "run", "cars owned", false, true, true,
              overRuns("carsAfter", "cars", "#4c7bd9")});
  h << "</div>";
}

// Runs needed for each car tier and milestone.
void Report::WriteMilestones() {
  // At least 1, so that the axis keeps a length when no runs were played.
  const int maxX = static_cast<int>(std::max<size_t>(longest, 1));
  // Takes the goals from index from up to, but not including, to. Goals are the outer loop, so the
  // bars of all economies for one goal stand next to each other.
  auto rows = [&](size_t from, size_t to) {
    std::vector<BarRow> out;
    for (size_t gi = from; gi < to; ++gi) {
      for (size_t k = 0; k < nv; ++k) {
        const Reach& r = times[k][gi].runs;
        out.push_back({goals[gi].shortLabel + (nv > 1 ? " · " + sim.variants[k].name : ""), r.median, r.low, r.high,
                       r.reached, r.of});
      }
    }
    return out;
  };
  // These cuts follow the order in which Goals fills its list: the second car plus the tiers after
  // the first make as many entries as there are tiers. With 7 tiers and 4 distance milestones,
  // goals 0 to 6 are tiers, 7 to 10 distances, and the rest cars. Without an economy the rows stay
  // empty whatever the cuts are.
  const size_t tierEnd = nv ? sim.variants[0].file.economy.carTiers.size() : 1;
  const size_t distanceEnd = tierEnd + milestones.distance.size();
  h << "<h2>Runs needed to reach each car tier and milestone</h2><p class=\"note\">Bar: median run; whisker: 10th–90th "
       "percentile over all players (players who never got there count as later than the last run); right: how many "
       "players got there.</p>";
  if (!milestones.missing.empty()) h << "<p class=\"warn\">" << Escape(milestones.missing) << ".</p>";
  h << "<div class=\"grid2\">";
  page.Chart(BarChart{"chart-tiers", "Car tiers (first car of each tier owned)", "run", rows(0, tierEnd), maxX});
  page.Chart(BarChart{"chart-milestones-distance", "Distance milestones of the events feed", "run",
                      rows(tierEnd, distanceEnd), maxX});
  page.Chart(BarChart{"chart-milestones-cars", "Cars-owned milestones of the events feed", "run",
                      rows(distanceEnd, goals.size()), maxX});
  h << "</div>";
}

// Points and crashes by distance level, and crash and revive rates.
void Report::WritePointsAndCrashes() {
  std::vector<Band> points, crashesAt;
  for (size_t k = 0; k < nv; ++k) {
    // Both maps get a value from the same runs and so have the same keys. Being ordered, they also
    // hand the levels to the charts in rising order.
    std::map<int64_t, std::vector<double>> byLevel, crashByLevel;
    for (const PlayerRuns& p : played[k]) {
      for (const json& r : p.runs) {
        // Lost runs are left out of both charts by level, so they do not weigh on a level's points
        // or crashes.
        if (r.value("lost", false)) continue;
        byLevel[Get(r, "distanceLevel")].push_back(static_cast<double>(Get(r, "points")));
        crashByLevel[Get(r, "distanceLevel")].push_back(static_cast<double>(Get(r, "crashes")));
      }
    }
    Band pb{nv == 1 ? "points per run" : sim.variants[k].name, nv == 1 ? "#7b4cd9" : ColorOf(k), {}, {}, {}, {}, false};
    Band cb{
        nv == 1 ? "crashes per run" : sim.variants[k].name, nv == 1 ? "#c2413b" : ColorOf(k), {}, {}, {}, {}, false};
    for (const auto& [level, v] : byLevel) {
      pb.x.push_back(static_cast<double>(level));
      pb.median.push_back(Quantile(v, 0.5));
      // Only a single economy gets the 10th and 90th percentiles; with several, low and high stay
      // empty and each is drawn as a plain line.
      if (nv == 1) {
        pb.low.push_back(Quantile(v, 0.1));
        pb.high.push_back(Quantile(v, 0.9));
      }
      double sum = 0;
      for (double c : crashByLevel[level]) sum += c;
      cb.x.push_back(static_cast<double>(level));
      // A mean where the points use a median: crash counts are small whole numbers, so 0, 0 and 2
      // average to 0.67 while their median would be 0. The list has at least one entry, because
      // its level came from the same runs.
      cb.median.push_back(sum / static_cast<double>(crashByLevel[level].size()));
    }
    points.push_back(pb);
    crashesAt.push_back(cb);
  }
  h << "<h2>Points per run against distance level</h2><div class=\"grid2\">";
  page.Chart({"chart-points", "Points of a run by the FUEL it was played at", "distance level of the run",
              "points (before tripling)", false, true, true, points});
  h << "</div>";

  h << "<h2>Crash and revive rates</h2><div class=\"grid2\">";
  std::vector<Band> rates;
  for (size_t k = 0; k < nv; ++k) {
    const std::string suffix = nv > 1 ? " · " + sim.variants[k].name : "";
    // The colour stands for the measure here, not the economy; economies after the first are told
    // apart by dashed lines and by the suffix on the name.
    auto add = [&](const std::string& name, const char* color, auto f) {
      const Series s = MeanOverRuns(played[k], f);
      rates.push_back({name + suffix, color, s.x, s.median, {}, {}, k > 0});
    };
    add("crashes", "#c2413b", [](const json& r) { return static_cast<double>(Get(r, "crashes")); });
    add("revives", "#2f8f5b", [](const json& r) { return static_cast<double>(Get(r, "revives")); });
    add("tripled", "#d9a21c", [](const json& r) { return r.value("tripled", false) ? 1.0 : 0.0; });
  }
  page.Chart({"chart-crashes", "Crashes and revives per run (mean over players)", "run", "per run", false, true, false,
              rates});
  page.Chart({"chart-crashes-level", "Crashes per run by distance level", "distance level of the run",
              "crashes per run", false, true, false, crashesAt});
  h << "</div>";
}

// Price curves, up to one step beyond the players' reach.
void Report::WritePriceCurves() {
  // Takes the highest reach over all economies and draws every price curve up to it, so the curves
  // can be compared along their whole length. Starting from zero lets the first economy set the
  // values.
  Reached reach{0, 0, 0};
  for (size_t k = 0; k < nv; ++k) {
    const Reached r = ReachOf(played[k], sim.variants[k].file.economy);
    reach = {std::max(reach.distance, r.distance), std::max(reach.boost, r.boost), std::max(reach.cars, r.cars)};
  }
  std::vector<Band> fuelCurves, boostCurves, carCurves;
  for (size_t k = 0; k < nv; ++k) {
    const Economy& e = sim.variants[k].file.economy;
    const std::string name = nv > 1 ? sim.variants[k].name : "FUEL price";
    Band f{name, nv > 1 ? ColorOf(k) : "#2f8f5b", {}, {}, {}, {}, false};
    for (int32_t d : FuelLevels(e, reach.distance + 5)) {
      f.x.push_back(d);
      f.median.push_back(static_cast<double>(FuelPriceAt(e, d)));
    }
    fuelCurves.push_back(f);
    const std::vector<int32_t> fuels = BoostCurveFuels(e, reach);
    for (size_t fi = 0; fi < fuels.size(); ++fi) {
      Band b{(nv > 1 ? sim.variants[k].name + " · " : std::string()) + "at FUEL " + std::to_string(fuels[fi]),
             nv > 1 ? ColorOf(k) : kPalette[(fi + 3) % 8],
             {},
             {},
             {},
             {},
             fi > 0 && nv > 1};
      // Walks the boost levels at one fixed FUEL level, although the note on the page says that
      // the price depends on the FUEL at the moment of buying; each curve is therefore a
      // cross-section and not a path a player took.
      for (int64_t lvl = e.startBoostLevel; lvl <= reach.boost + 1; ++lvl) {
        b.x.push_back(static_cast<double>(lvl));
        b.median.push_back(static_cast<double>(BoostPriceAt(e, static_cast<int32_t>(lvl), fuels[fi])));
      }
      boostCurves.push_back(b);
    }
    Band c{nv > 1 ? sim.variants[k].name : "car price", nv > 1 ? ColorOf(k) : "#4c7bd9", {}, {}, {}, {}, false};
    // Draws at least up to car 13 and at most up to car 70: a reach of 4 cars gives 13, a reach of
    // 20 gives 21.
    for (int64_t car = 2; car <= std::min<int64_t>(70, std::max<int64_t>(reach.cars + 1, 13)); ++car) {
      c.x.push_back(static_cast<double>(car));
      c.median.push_back(static_cast<double>(CarPrice(e, static_cast<int>(car))));
    }
    carCurves.push_back(c);
  }
  h << "<h2>Price curves</h2><p class=\"note\">Up to one level beyond the highest the players reached (FUEL "
    << reach.distance << ", boost level " << reach.boost << ", " << reach.cars
    << " cars). A boost price is set when a boost is bought, at "
       "the FUEL of that moment; the first purchase of each costs the starting price.</p><div class=\"grid2\">";
  page.Chart({"chart-price-fuel", "FUEL (distance) price by level", "distance level",
              "price of the next 5 levels (Gold)", false, true, true, fuelCurves});
  page.Chart({"chart-price-boost", "Boost price by new boost level", "boost level", "price of the next level (Gold)",
              false, true, true, boostCurves});
  page.Chart({"chart-price-cars", "Car prices", "car", "price (Gold)", false, true, true, carCurves});
  h << "</div>";
}

// Where the numbers are, and every variant's whole result in the JSON.
void Report::WriteExport() {
  // Closes the document, so this section has to stay the last one written. The link expects the
  // JSON beside the page under the same stem.
  h << "<h2>Export</h2><p class=\"note\">Every chart's numbers are in a CSV file beside this page (the link under each "
       "chart); the whole result, every player's runs included, is in <a href=\""
    << Escape(page.stem + ".json") << "\">" << Escape(page.stem + ".json") << "</a>.</p></body></html>\n";

  for (size_t k = 0; k < nv; ++k) {
    json& v = J["variants"][k];
    v["name"] = sim.variants[k].name;
    v["economy"] = PrintEconomyFile(sim.variants[k].file, sim.variants[k].name);
    // Takes the players from the simulation instead of the played lists, so those without runs and
    // their errors are kept in the JSON.
    for (const PlayerRuns& p : sim.variants[k].players) v["players"].push_back(PlayerJson(p));
  }
}

}  // namespace

// Meant to run once per Report: it appends to the shared lists and finally moves the files out, so
// a second call would start from leftover state.
ReportFiles Report::Build() {
  // The file name without folder and last extension: "out/report.html" gives "report", which makes
  // the links relative to the page.
  page.stem = std::filesystem::path(o.out).stem().string();
  nv = sim.variants.size();
  for (const Variant& v : sim.variants) {
    played.push_back(Played(v));
    longest = std::max(longest, LongestRun(played.back()));
  }
  J["version"] = kGameVersion;
  J["date"] = sim.date;
  J["command"] = sim.command;
  J["options"] = {{"players", o.players},         {"runs", o.runs},           {"policy", o.policy},
                  {"videos", o.videos},           {"lapses", o.lapses},       {"seed", o.seed},
                  {"sessionRuns", o.sessionRuns}, {"stallRuns", o.stallRuns}, {"cliffFactor", o.cliffFactor}};
  J["interrupted"] = sim.interrupted;

  // Goals, their times and projections, per economy.
  goals = Goals(nv ? sim.variants[0].file.economy : economy::BuiltIn(), milestones);
  times.resize(nv);
  projections.resize(nv);
  for (size_t k = 0; k < nv; ++k) {
    for (const Goal& g : goals) {
      // Goals come from the first economy, but each is timed against the runs of economy k, which
      // is what makes the rows comparable. Only a goal without a median, one that too few players
      // reached, is projected, using that economy's own prices.
      times[k].push_back(TimeToGoal(played[k], g.key, g.threshold, o.sessionRuns));
      projections[k].push_back(std::isfinite(times[k].back().runs.median)
                                   ? Projection{}
                                   : Project(sim.variants[k].file.economy, g, played[k], o.sessionRuns));
    }
  }
  for (size_t k = 0; k < nv; ++k) flows.push_back(FlowOf(played[k]));

  h << "<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\">"
       "<title>Brindlemoor balance report</title><style>"
    << kStyle << "</style></head><body>";
  WriteHeader();
  WriteVerdict();
  WriteFlags();
  WriteAtAGlance();
  WriteGoldFlow();
  WriteTimeToGoals();
  WriteProgress();
  WriteMilestones();
  WritePointsAndCrashes();
  WritePriceCurves();
  WriteExport();
  // Taken after the last writer, because Export rewrites the stream as it goes and the text is
  // complete only now.
  page.files.html = h.str();
  return std::move(page.files);
}

// The temporary Report lives until the end of this expression, and the result is returned by
// value, so nothing handed back refers to it.
ReportFiles BuildReport(const Simulation& sim, const Milestones& milestones) { return Report(sim, milestones).Build(); }

// A shortcut for one set of players and no comparison: it wraps them in a single variant with a
// default economy file. The date and the command are not set here, and of the finished report only
// the HTML is returned, while the CSV and JSON parts are dropped.
std::string BalanceReportHtml(const BalanceOptions& options, const std::vector<PlayerRuns>& players,
                              const Milestones& milestones, bool interrupted) {
  Simulation sim;
  sim.options = options;
  sim.variants.push_back({"built-in economy", EconomyFile{}, players});
  sim.interrupted = interrupted;
  return BuildReport(sim, milestones).html;
}

}  // namespace bm::app
