/*
 * Turns each player's list of JSON run records into curves over run number, and into a summary of
 * how many runs it takes to reach a threshold. For a curve, the values of run i are pooled across
 * the players who got that far, so later points rest on fewer players. Quantile does the ranking
 * for both the spread curves and the threshold summary, where infinity stands for a player who
 * never arrived.
 */
#include "app/balance_stats.hpp"

#include <algorithm>
#include <cmath>

namespace bm::app::balance {

using nlohmann::json;

// Interpolates linearly between sorted neighbours: for {10, 20, 40} and q = 0.9, pos is 1.8 and
// the result is 20 + 20 * 0.8 = 36. q must lie in 0 to 1. Sorting works on the by-value copy, so
// the caller's order is kept; an empty sample gives NaN.
double Quantile(std::vector<double> v, double q) {
  if (v.empty()) return std::nan("");
  std::sort(v.begin(), v.end());
  const double pos = q * static_cast<double>(v.size() - 1);
  const size_t lo = static_cast<size_t>(std::floor(pos));
  // At q = 1 lo is already the last index, so hi is clamped to stay inside the vector.
  const size_t hi = std::min(v.size() - 1, lo + 1);
  const double frac = pos - static_cast<double>(lo);
  // Players who never got somewhere count as infinitely late: no blending with them.
  if (frac == 0.0 || !std::isfinite(v[hi])) return frac == 0.0 ? v[lo] : v[hi];
  return v[lo] + (v[hi] - v[lo]) * frac;
}

// A missing key or a non-numeric value reads as 0, and a fractional number loses its fraction.
int64_t Get(const json& j, const char* key) {
  auto it = j.find(key);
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

// The mean goes into the median field; low and high are left untouched.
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

// A player without runs counts neither as a player nor as a failure. Only the first run at or
// above the threshold counts, numbered from 1.
Reach RunsToReach(const std::vector<PlayerRuns>& players, const char* key, int64_t threshold) {
  Reach row;
  std::vector<double> at;
  for (const PlayerRuns& p : players) {
    if (p.runs.empty()) continue;
    ++row.of;
    for (size_t i = 0; i < p.runs.size(); ++i) {
      if (Get(p.runs[i], key) >= threshold) {
        at.push_back(static_cast<double>(i + 1));
        break;
      }
    }
  }
  row.reached = static_cast<int>(at.size());
  // The median over every player only exists when at least half of them got there.
  if (!at.empty() && row.reached * 2 >= row.of) {
    std::vector<double> all = at;
    // Pads with one infinity per player who never arrived. With arrivals at 3, 5 and 8 among four
    // players, the median is 6.5, while the 0.9 quantile touches the infinity and is stored as
    // NaN.
    all.resize(static_cast<size_t>(row.of), INFINITY);
    row.median = Quantile(all, 0.5);
    row.low = Quantile(all, 0.1);
    const double high = Quantile(all, 0.9);
    row.high = std::isfinite(high) ? high : NAN;
  } else if (!at.empty()) {
    // With fewer than half there, only the earliest arrival is reported.
    row.low = Quantile(at, 0.0);
  }
  return row;
}

}  // namespace bm::app::balance
