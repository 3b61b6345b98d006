#pragma once
// The balance report's numbers: percentiles over players, per-run series and the run at which
// each player reached a goal, computed from the players' per-run objects.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <vector>

#include "tools/balance/balance.hpp"

namespace bm::app::balance {

// The q-quantile (0..1) with linear blending; NaN for no values. An infinite value (a player
// who never got somewhere) is never blended with a finite one.
double Quantile(std::vector<double> v, double q);

// A whole-number member of a run object; 0 when it is missing or not a number.
int64_t Get(const nlohmann::json& run, const char* key);

// One value per x: the median and, when spread is asked for, the 10th and 90th percentiles.
struct Series {
  std::vector<double> x, median, low, high;  // low/high empty: a plain line
};

// `key` after each run, over the players who played that run.
Series OverRuns(const std::vector<PlayerRuns>& players, const char* key, bool spread = true);
// The mean of f over the players who played each run (no spread).
Series MeanOverRuns(const std::vector<PlayerRuns>& players, const std::function<double(const nlohmann::json&)>& f);

// The run by which players reached a goal: the median and 10th–90th percentiles over every
// player (those who never got there count as later than any run), and how many got there.
struct Reach {
  double median = NAN, low = NAN, high = NAN;
  int reached = 0, of = 0;
};
Reach RunsToReach(const std::vector<PlayerRuns>& players, const char* key, int64_t threshold);

// The same goal measured three ways: in runs, in minutes of driving (PLAY to the end screen,
// summed over the runs) and in sessions of `sessionRuns` runs.
struct GoalTimes {
  Reach runs, minutes, sessions;
};
GoalTimes TimeToGoal(const std::vector<PlayerRuns>& players, const char* key, int64_t threshold, int sessionRuns);

// Where the Gold came from and went, summed over every player's runs.
struct GoldFlow {
  double smashes = 0, videos = 0;         // sources: banked points, the extra of tripling videos
  double boosts = 0, fuel = 0, cars = 0;  // sinks: purchases
  double sources() const { return smashes + videos; }
  double sinks() const { return boosts + fuel + cars; }
};
// The Gold a run brought in: its banked points and the two extra thirds of a tripled run.
double SmashGold(const nlohmann::json& run);
double VideoGold(const nlohmann::json& run);
GoldFlow FlowOf(const std::vector<PlayerRuns>& players);

// A stretch of runs in which the player could afford nothing on offer.
struct Stall {
  uint64_t seed = 0;
  size_t from = 0, runs = 0;  // first run (1-based) and length
};
// Each player's longest stretch of at least `minRuns` runs, if any.
std::vector<Stall> Stalls(const std::vector<PlayerRuns>& players, int minRuns);

}  // namespace bm::app::balance
