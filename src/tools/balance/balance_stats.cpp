/*
 * Reduces the players' per-run JSON objects to the figures of a balance report. The functions
 * share no state: they walk the runs, gather values largely through Get, and pass those that need
 * percentiles to Quantile. TimeToGoal finds when each player first met a threshold, and Summarize
 * turns these times into quantiles, with infinity standing for players who never did. Runs are
 * indexed from 0 inside the loops but numbered from 1 in the results.
 */
#include "tools/balance/balance_stats.hpp"

#include <algorithm>
#include <cmath>

namespace bm::app::balance {

using nlohmann::json;

// Takes v by value because it is sorted here. The position q * (n - 1) may fall between two sorted
// values: for {10, 20, 40, 80} and q = 0.5 it is 1.5, halfway from 20 to 40, which gives 30.
double Quantile(std::vector<double> v, double q) {
  if (v.empty()) return std::nan("");
  std::sort(v.begin(), v.end());
  const double pos = q * static_cast<double>(v.size() - 1);
  const size_t lo = static_cast<size_t>(std::floor(pos));
  // At q = 1 lo is already the last index, so hi is held there instead of running past the end.
  const size_t hi = std::min(v.size() - 1, lo + 1);
  const double frac = pos - static_cast<double>(lo);
  // Players who never got somewhere count as infinitely late: no blending with them.
  if (frac == 0.0 || !std::isfinite(v[hi])) return frac == 0.0 ? v[lo] : v[hi];
  return v[lo] + (v[hi] - v[lo]) * frac;
}

int64_t Get(const json& j, const char* key) {
  auto it = j.find(key);
  // The conversion drops decimals, so 2.9 reads as 2.
  return it != j.end() && it->is_number() ? it->get<int64_t>() : 0;
}

namespace {

// The value after run i (0-based) of each player who played it.
std::vector<double> Column(const std::vector<PlayerRuns>& players, size_t i, const char* key) {
  std::vector<double> v;
  for (const PlayerRuns& p : players) {
    if (i < p.runs.size()) v.push_back(static_cast<double>(Get(p.runs[i], key)));
  }
  return v;
}

size_t Longest(const std::vector<PlayerRuns>& players) {
  size_t longest = 0;
  for (const PlayerRuns& p : players) longest = std::max(longest, p.runs.size());
  return longest;
}

}  // namespace

Series OverRuns(const std::vector<PlayerRuns>& players, const char* key, bool spread) {
  Series b;
  const size_t longest = Longest(players);
  for (size_t i = 0; i < longest; ++i) {
    const std::vector<double> v = Column(players, i, key);
    if (v.empty()) continue;
    b.x.push_back(static_cast<double>(i + 1));
    b.median.push_back(Quantile(v, 0.5));
    if (spread) {
      b.low.push_back(Quantile(v, 0.1));
      b.high.push_back(Quantile(v, 0.9));
    }
  }
  return b;
}

// The mean is stored in the median member. It is divided by the players who got as far as that
// run, so late points may rest on few of them.
Series MeanOverRuns(const std::vector<PlayerRuns>& players, const std::function<double(const json&)>& f) {
  Series b;
  const size_t longest = Longest(players);
  for (size_t i = 0; i < longest; ++i) {
    double sum = 0;
    int n = 0;
    for (const PlayerRuns& p : players) {
      if (i < p.runs.size()) {
        sum += f(p.runs[i]);
        ++n;
      }
    }
    if (!n) continue;
    b.x.push_back(static_cast<double>(i + 1));
    b.median.push_back(sum / n);
  }
  return b;
}

Reach RunsToReach(const std::vector<PlayerRuns>& players, const char* key, int64_t threshold) {
  // The session length of 1 has no effect on the runs part, the only one kept.
  return TimeToGoal(players, key, threshold, 1).runs;
}

namespace {

// The quantiles over every player of when each got there (infinite: never), by the same rule as
// RunsToReach: a median only when at least half got there.
Reach Summarize(std::vector<double> at, int of) {
  Reach row;
  row.of = of;
  row.reached = static_cast<int>(at.size());
  // With of = 5 and at = {3, 5, 9}, two infinities are added: the median is 9, low is 3.8, and
  // high lands next to an infinity and becomes NaN.
  if (!at.empty() && row.reached * 2 >= row.of) {
    std::vector<double> all = at;
    all.resize(static_cast<size_t>(row.of), INFINITY);
    row.median = Quantile(all, 0.5);
    row.low = Quantile(all, 0.1);
    const double high = Quantile(all, 0.9);
    row.high = std::isfinite(high) ? high : NAN;
  } else if (!at.empty()) {
    // With fewer than half there, only the earliest arrival is given; median and high stay NaN.
    row.low = Quantile(at, 0.0);
  }
  return row;
}

}  // namespace

GoalTimes TimeToGoal(const std::vector<PlayerRuns>& players, const char* key, int64_t threshold, int sessionRuns) {
  std::vector<double> runs, minutes, sessions;
  int of = 0;
  for (const PlayerRuns& p : players) {
    if (p.runs.empty()) continue;
    ++of;
    double seconds = 0;
    for (size_t i = 0; i < p.runs.size(); ++i) {
      // Added before the test, so the time includes the run that reached the goal.
      seconds += p.runs[i].value("seconds", 0.0);
      if (Get(p.runs[i], key) >= threshold) {
        runs.push_back(static_cast<double>(i + 1));
        minutes.push_back(seconds / 60.0);
        // A begun session counts whole: run 7 with 3 runs a session gives 3.
        sessions.push_back(std::ceil(static_cast<double>(i + 1) / std::max(1, sessionRuns)));
        break;
      }
    }
  }
  return {Summarize(runs, of), Summarize(minutes, of), Summarize(sessions, of)};
}

double SmashGold(const json& r) { return r.value("lost", false) ? 0.0 : static_cast<double>(Get(r, "points")); }

// A tripled run with 30 points counts 30 in SmashGold and the other 60 here.
double VideoGold(const json& r) {
  return !r.value("lost", false) && r.value("tripled", false) ? 2.0 * static_cast<double>(Get(r, "points")) : 0.0;
}

GoldFlow FlowOf(const std::vector<PlayerRuns>& players) {
  GoldFlow f;
  for (const PlayerRuns& p : players) {
    for (const json& r : p.runs) {
      f.smashes += SmashGold(r);
      f.videos += VideoGold(r);
      f.boosts += static_cast<double>(Get(r, "spentBoost"));
      f.fuel += static_cast<double>(Get(r, "spentDistance"));
      f.cars += static_cast<double>(Get(r, "spentCar"));
    }
  }
  return f;
}

std::vector<Stall> Stalls(const std::vector<PlayerRuns>& players, int minRuns) {
  std::vector<Stall> found;
  for (const PlayerRuns& p : players) {
    Stall longest{p.seed, 0, 0};
    size_t from = 0, length = 0;
    for (size_t i = 0; i < p.runs.size(); ++i) {
      const json& r = p.runs[i];
      // A run without cheapestAfter gets -1, which ends a stretch just as an affordable offer
      // does.
      const int64_t cheapest = r.contains("cheapestAfter") ? Get(r, "cheapestAfter") : -1;
      if (cheapest >= 0 && Get(r, "gold") < cheapest) {
        if (length++ == 0) from = i + 1;
        // The strict comparison keeps the earliest of equally long stretches.
        if (length > longest.runs) longest = {p.seed, from, length};
      } else {
        length = 0;
      }
    }
    // The floor of 1 keeps out players who never stalled, even when minRuns is 0.
    if (longest.runs >= static_cast<size_t>(std::max(1, minRuns))) found.push_back(longest);
  }
  return found;
}

}  // namespace bm::app::balance
