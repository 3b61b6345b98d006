/*
 * Turns the gathered runs of all players into one self-contained HTML page with inline styles and
 * SVG charts. BalanceReportHtml drops players without runs, computes the headline figures, and
 * writes the sections in page order into a single string stream. The balance statistics functions
 * supply medians and percentiles, small adapters here dress them as Band or BarRow, and LineChart
 * and BarChart turn those into SVG text. NaN stands for a value that does not exist and is carried
 * through to the formatting, where it becomes a dash or "not reached". Nothing here keeps state
 * between calls.
 */
#include "app/balance.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>

#include "app/balance_stats.hpp"
#include "progression/save_data.hpp"
#include "progression/upgrade_prices.hpp"

namespace bm::app {
namespace {

using nlohmann::json;
using balance::Get;
using balance::Quantile;

// ---- numbers ------------------------------------------------------------------------------------

std::string Num(double v, int decimals = 0) {
  // Quantities without a value, such as a median nobody reached, arrive as NaN and print as a
  // dash.
  if (!std::isfinite(v)) return "–";
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, v);
  return text;
}

// 1234567 -> "1,234,567": the report is read by people.
std::string Grouped(double v) {
  if (!std::isfinite(v)) return "–";
  const bool negative = v < 0;
  std::string digits = std::to_string(static_cast<long long>(std::llround(std::fabs(v))));
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in wherever the number of digits still to come is a multiple of three. For
    // 1234567 that is before index 1, with six digits left, and before index 4, with three left.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return negative ? "-" + out : out;
}

// Shortens a number for an axis tick. One decimal is kept only for the low end of the G and M
// ranges: 2500000 gives "2.5M", 25000000 gives "25M". Thousands shorten from 10000 on, so 2500
// stays "2500" and 45000 becomes "45k". Small fractions keep one or two decimals, as in "12.5" and
// "0.25".
std::string Short(double v) {
  const double a = std::fabs(v);
  if (a >= 1e9) return Num(v / 1e9, a >= 1e10 ? 0 : 1) + "G";
  if (a >= 1e6) return Num(v / 1e6, a >= 1e7 ? 0 : 1) + "M";
  if (a >= 1e4) return Num(v / 1e3, 0) + "k";
  if (a >= 100 || v == std::floor(v)) return Num(v, 0);
  return Num(v, a >= 10 ? 1 : 2);
}

// Works one character at a time, so the ampersands of the entities it adds are not escaped again.
// Apostrophes pass unchanged, which means an attribute holding escaped text must be written in
// double quotes, as the charts do.
std::string Escape(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// Rounds the ideal tick distance to 1, 2, 5 or 10 times a power of ten. A range of 200 with 8
// ticks wanted gives raw 25, mag 10 and f 2.5, so the step is 20. The result may therefore give
// more or fewer ticks than asked for. The range must be above zero, since its logarithm is taken;
// the callers widen an empty range first.
double NiceStep(double range, int targetTicks) {
  const double raw = range / std::max(1, targetTicks);
  const double mag = std::pow(10.0, std::floor(std::log10(raw)));
  const double f = raw / mag;
  const double nice = f < 1.5 ? 1 : f < 3 ? 2 : f < 7 ? 5 : 10;
  return nice * mag;
}

// ---- SVG charts ---------------------------------------------------------------------------------

struct Band {
  // The legend text, escaped when drawn, while color is written into the SVG as it is and must be
  // a plain CSS color.
  std::string name;
  std::string color;
  // Parallel arrays: entry i of each belongs to x[i], and x must ascend for the path to run left
  // to right. Fill low and high both or neither, because the band drawing tests only low before it
  // reads high.
  std::vector<double> x, median, low, high;  // low/high empty: a plain line
};

// Adds a name and a color to a computed series. The series is taken by value so its arrays can be
// moved into the Band instead of copied.
Band Named(balance::Series s, std::string name, std::string color) {
  return {std::move(name), std::move(color), std::move(s.x), std::move(s.median), std::move(s.low), std::move(s.high)};
}

struct Axes {
  std::string title, xLabel, yLabel;
  // Switches the y axis to powers of ten, where values of zero or less have no place of their own.
  bool logY = false;
};

// Canvas size and margins in SVG units. In a line chart they leave a plot area of 530 by 216. The
// bar chart shares the width and the top and bottom margins but sets its own sides and height.
constexpr int kW = 620, kH = 300, kLeft = 70, kRight = 20, kTop = 36, kBottom = 48;

// Works in two passes: the first finds the ranges over all bands so they share one scale, the
// second writes the SVG from back to front, with grid, axes, bands, lines and legend in that
// order. Later elements cover earlier ones, so the order of the blocks matters.
std::string LineChart(const Axes& axes, const std::vector<Band>& bands, const std::string& id) {
  double xMin = INFINITY, xMax = -INFINITY, yMin = INFINITY, yMax = -INFINITY;
  for (const Band& b : bands) {
    for (size_t i = 0; i < b.x.size(); ++i) {
      xMin = std::min(xMin, b.x[i]);
      xMax = std::max(xMax, b.x[i]);
      // A band without percentiles contributes its median three times, which leaves the range
      // unchanged.
      for (double y : {b.median[i], b.low.empty() ? b.median[i] : b.low[i], b.high.empty() ? b.median[i] : b.high[i]}) {
        // Non-finite values would spoil the range, and on a log axis a value of zero or less has
        // no logarithm.
        if (!std::isfinite(y) || (axes.logY && y <= 0)) continue;
        yMin = std::min(yMin, y);
        yMax = std::max(yMax, y);
      }
    }
  }
  std::ostringstream s;
  s << "<figure id=\"" << id << "\"><svg viewBox=\"0 0 " << kW << ' ' << kH << "\" width=\"" << kW << "\" height=\"" << kH
    << "\" role=\"img\" aria-label=\"" << Escape(axes.title) << "\">";
  s << "<text x=\"" << kW / 2 << "\" y=\"20\" class=\"title\">" << Escape(axes.title) << "</text>";
  // The limits are still infinite when no usable point was seen. Returning here keeps the
  // infinities out of the scale arithmetic below.
  if (!std::isfinite(xMin) || !std::isfinite(yMin)) {
    s << "<text x=\"" << kW / 2 << "\" y=\"" << kH / 2 << "\" class=\"empty\">no data yet</text></svg></figure>";
    return s.str();
  }
  // A single x value gets a range of one, so that X does not divide by zero and NiceStep gets a
  // positive range.
  if (xMax == xMin) xMax = xMin + 1;
  // Linear axes include zero, so heights can be compared with one another. A series that is zero
  // throughout then gets the range 0 to 1 from the next line.
  if (!axes.logY) yMin = std::min(0.0, yMin);
  if (yMax == yMin) yMax = yMin + 1;
  if (axes.logY) {
    // The log range grows outwards to whole decades: data from 300 to 45000 gives an axis from 100
    // to 100000.
    yMin = std::pow(10.0, std::floor(std::log10(yMin)));
    yMax = std::pow(10.0, std::ceil(std::log10(yMax)));
    // Y divides by the distance between the two logarithms, so the ends must differ.
    if (yMax <= yMin) yMax = yMin * 10;
  }
  const double pw = kW - kLeft - kRight, ph = kH - kTop - kBottom;
  // X and Y map data to SVG coordinates. They read the limits by reference, so they belong after
  // the adjustments above.
  auto X = [&](double x) { return kLeft + (x - xMin) / (xMax - xMin) * pw; };
  auto Y = [&](double y) {
    // SVG y grows downwards, hence the subtraction from the bottom edge. Values below yMin, zero
    // included, are raised to it and drawn on the bottom edge, because the logarithm of zero is
    // infinite.
    if (axes.logY) return kTop + ph - (std::log10(std::max(y, yMin)) - std::log10(yMin)) / (std::log10(yMax) - std::log10(yMin)) * ph;
    return kTop + ph - (y - yMin) / (yMax - yMin) * ph;
  };
  // Grid and ticks.
  s << "<g class=\"grid\">";
  if (axes.logY) {
    // One line per decade; 100 to 100000 gives four. The small factor on the limit keeps the top
    // line if repeated multiplication lands slightly above yMax.
    for (double y = yMin; y <= yMax * 1.0001; y *= 10) {
      s << "<line x1=\"" << kLeft << "\" x2=\"" << kW - kRight << "\" y1=\"" << Y(y) << "\" y2=\"" << Y(y) << "\"/>";
      s << "<text x=\"" << kLeft - 6 << "\" y=\"" << Y(y) + 4 << "\" class=\"ytick\">" << Short(y) << "</text>";
    }
  } else {
    const double step = NiceStep(yMax - yMin, 5);
    // Starts at the first multiple of the step inside the range. The tolerance of a millionth of a
    // step keeps the last tick when the additions have gathered rounding error.
    for (double y = std::ceil(yMin / step) * step; y <= yMax + step * 1e-6; y += step) {
      s << "<line x1=\"" << kLeft << "\" x2=\"" << kW - kRight << "\" y1=\"" << Y(y) << "\" y2=\"" << Y(y) << "\"/>";
      s << "<text x=\"" << kLeft - 6 << "\" y=\"" << Y(y) + 4 << "\" class=\"ytick\">" << Short(y) << "</text>";
    }
  }
  const double xstep = NiceStep(xMax - xMin, 8);
  // Ticks fall on multiples of the step, not on xMin: for x from 1 to 200 the step is 20 and the
  // labels run 20, 40 up to 200.
  for (double x = std::ceil(xMin / xstep) * xstep; x <= xMax + xstep * 1e-6; x += xstep) {
    s << "<text x=\"" << X(x) << "\" y=\"" << kTop + ph + 16 << "\" class=\"xtick\">" << Short(x) << "</text>";
  }
  s << "</g>";
  s << "<line class=\"axis\" x1=\"" << kLeft << "\" y1=\"" << kTop + ph << "\" x2=\"" << kW - kRight << "\" y2=\""
    << kTop + ph << "\"/><line class=\"axis\" x1=\"" << kLeft << "\" y1=\"" << kTop << "\" x2=\"" << kLeft << "\" y2=\""
    << kTop + ph << "\"/>";
  s << "<text x=\"" << kLeft + pw / 2 << "\" y=\"" << kH - 8 << "\" class=\"xlabel\">" << Escape(axes.xLabel) << "</text>";
  s << "<text transform=\"translate(16 " << kTop + ph / 2 << ") rotate(-90)\" class=\"ylabel\">" << Escape(axes.yLabel)
    << (axes.logY ? " (log scale)" : "") << "</text>";
  // Bands, then lines on top.
  for (const Band& b : bands) {
    if (b.low.empty() || b.x.empty()) continue;
    s << "<path class=\"band\" fill=\"" << b.color << "\" d=\"";
    // The outline runs along the high edge from left to right and then back along the low edge, so
    // that closing the path encloses the area between them.
    for (size_t i = 0; i < b.x.size(); ++i) s << (i ? 'L' : 'M') << X(b.x[i]) << ',' << Y(b.high[i]);
    // The index is unsigned, so the test comes before the decrement; a test for i >= 0 would never
    // fail.
    for (size_t i = b.x.size(); i-- > 0;) s << 'L' << X(b.x[i]) << ',' << Y(b.low[i]);
    s << "Z\"/>";
  }
  for (const Band& b : bands) {
    if (b.x.empty()) continue;
    s << "<path class=\"line\" stroke=\"" << b.color << "\" d=\"";
    for (size_t i = 0; i < b.x.size(); ++i) s << (i ? 'L' : 'M') << X(b.x[i]) << ',' << Y(b.median[i]);
    s << "\"/>";
  }
  // Legend.
  double lx = kLeft + 10;
  for (const Band& b : bands) {
    s << "<rect x=\"" << lx << "\" y=\"" << kTop + 4 << "\" width=\"12\" height=\"12\" fill=\"" << b.color << "\"/>";
    s << "<text x=\"" << lx + 16 << "\" y=\"" << kTop + 14 << "\" class=\"legend\">" << Escape(b.name) << "</text>";
    // SVG does not lay out text, so the width of an entry is estimated at 7 units per byte of its
    // name plus 24 for the swatch and gaps. A 15-byte name moves the next entry 129 units to the
    // right.
    lx += 24 + 7.0 * static_cast<double>(b.name.size());
  }
  s << "</svg></figure>";
  return s.str();
}

// Horizontal bars with a 10th–90th percentile whisker: one row per milestone.
struct BarRow {
  std::string label;
  // NaN means there is no such run number. A row with a NaN median gets no bar and reads "not
  // reached".
  double median = NAN, low = NAN, high = NAN;
  // How many players got there, out of how many were counted.
  int reached = 0, of = 0;
};

// Puts a row label on the result of the statistics function of the same name; the balance:: prefix
// is what selects that one instead of this function.
BarRow RunsToReach(const std::vector<PlayerRuns>& players, const char* key, int64_t threshold, std::string label) {
  const balance::Reach r = balance::RunsToReach(players, key, threshold);
  return {std::move(label), r.median, r.low, r.high, r.reached, r.of};
}

Band OverRuns(const std::vector<PlayerRuns>& players, const char* key, const std::string& name, const std::string& color) {
  return Named(balance::OverRuns(players, key), name, color);
}

// The function f extracts the number to average from one run's JSON object, so flags can be
// plotted as well as counts.
Band MeanOverRuns(const std::vector<PlayerRuns>& players, const std::string& name, const std::string& color,
                  const std::function<double(const json&)>& f) {
  return Named(balance::MeanOverRuns(players, f), name, color);
}

// The height follows the number of rows: six rows give 36 + 132 + 48 = 216 units, and an empty
// list still draws a title and an axis. maxX is the run number at the right edge and must be at
// least 1 for NiceStep.
std::string BarChart(const std::string& title, const std::string& xLabel, const std::vector<BarRow>& rows, int maxX,
                     const std::string& id) {
  const int rowH = 22;
  const int left = 150, right = 120;
  const int h = kTop + rowH * static_cast<int>(rows.size()) + kBottom;
  const double pw = kW - left - right;
  // Run numbers are limited to the axis, so a whisker cannot run into the text columns at the
  // sides. With maxX 200, run 50 lies a quarter of the way along the 350 units, at x 237.5.
  auto X = [&](double x) { return left + std::clamp(x, 0.0, static_cast<double>(maxX)) / std::max(1, maxX) * pw; };
  std::ostringstream s;
  s << "<figure id=\"" << id << "\"><svg viewBox=\"0 0 " << kW << ' ' << h << "\" width=\"" << kW << "\" height=\"" << h
    << "\" role=\"img\" aria-label=\"" << Escape(title) << "\">";
  s << "<text x=\"" << kW / 2 << "\" y=\"20\" class=\"title\">" << Escape(title) << "</text>";
  const double step = NiceStep(maxX, 6);
  for (double x = 0; x <= maxX + 1e-9; x += step) {
    s << "<line class=\"gridline\" x1=\"" << X(x) << "\" x2=\"" << X(x) << "\" y1=\"" << kTop << "\" y2=\""
      << h - kBottom << "\"/><text x=\"" << X(x) << "\" y=\"" << h - kBottom + 16 << "\" class=\"xtick\">" << Short(x)
      << "</text>";
  }
  for (size_t i = 0; i < rows.size(); ++i) {
    const BarRow& r = rows[i];
    const double y = kTop + rowH * static_cast<double>(i);
    s << "<text x=\"" << left - 8 << "\" y=\"" << y + 15 << "\" class=\"ytick\">" << Escape(r.label) << "</text>";
    if (std::isfinite(r.median)) {
      s << "<rect class=\"bar\" x=\"" << left << "\" y=\"" << y + 4 << "\" width=\"" << X(r.median) - left
        << "\" height=\"14\"/>";
      // The whisker needs both ends. If either percentile does not exist, the bar stands alone.
      if (std::isfinite(r.low) && std::isfinite(r.high)) {
        s << "<line class=\"whisker\" x1=\"" << X(r.low) << "\" x2=\"" << X(r.high) << "\" y1=\"" << y + 11 << "\" y2=\""
          << y + 11 << "\"/>";
      }
    }
    // Written for every row, bar or not, so the share of players who got there shows even when the
    // median player did not.
    s << "<text x=\"" << kW - right + 6 << "\" y=\"" << y + 15 << "\" class=\"legend\">"
      << (std::isfinite(r.median) ? "run " + Num(r.median) : std::string("not reached")) << " · " << r.reached << "/"
      << r.of << "</text>";
  }
  s << "<text x=\"" << left + pw / 2 << "\" y=\"" << h - 8 << "\" class=\"xlabel\">" << Escape(xLabel) << "</text>";
  s << "</svg></figure>";
  return s.str();
}

// ---- gathering ------------------------------------------------------------------------------------

// ---- price tables ---------------------------------------------------------------------------------

std::string PriceTables() {
  std::ostringstream s;
  s << "<div class=\"tables\"><table><caption>FUEL (distance) price</caption><tr><th>new distance level</th><th>next "
       "price</th></tr>";
  std::vector<int> levels = {55, 60, 75, 100, 105, 150, 200, 205, 300, 400, 405, 500, 700, 705, 1000, 1200, 1205, 1500, 1800, 1805, 2500};
  for (int d : levels) {
    // The fixed level is tested first because its price comes from FixedPrice and not from the
    // distance formula. The boost table below follows the same pattern.
    const int32_t price = d == upgrade_prices::FixedDistanceLevel() ? upgrade_prices::FixedPrice() : upgrade_prices::DistancePrice(d);
    s << "<tr><td>" << d << "</td><td>" << Grouped(price) << "</td></tr>";
  }
  s << "</table><table><caption>Boost price by new boost level and distance level</caption><tr><th>boost \\ FUEL</th>";
  const std::vector<int> fuels = {50, 100, 150, 200, 300, 500, 1000};
  for (int d : fuels) s << "<th>" << d << "</th>";
  s << "</tr>";
  for (int b = 4; b <= 15; ++b) {
    s << "<tr><td>" << b << "</td>";
    for (int d : fuels) {
      const int32_t price = b == upgrade_prices::FixedBoostLevel() ? upgrade_prices::FixedPrice() : upgrade_prices::BoostPrice(b, d);
      s << "<td>" << Grouped(price) << "</td>";
    }
    s << "</tr>";
  }
  // The levels and prices in this note are literal text. They do not follow changes in
  // upgrade_prices and have to be updated by hand.
  s << "</table></div><p class=\"note\">A new player starts at boost level 3 and FUEL 50, both priced 300; boost level 4 "
       "and FUEL 55 always cost 500 next. A boost price is set when a boost is bought, at the FUEL of that moment.</p>";
  return s.str();
}

std::string CarPriceTable() {
  const std::vector<int32_t> costs = DefaultCarCosts();
  std::ostringstream s;
  s << "<table><caption>Car prices by tier</caption><tr><th>cars</th><th>FUEL needed</th><th>price range</th></tr>";
  // First and last car number of each tier, both included. The first numbers also appear as the
  // car list for the tier chart in BalanceReportHtml, so the two must change together.
  const int tiers[][2] = {{2, 12}, {13, 23}, {24, 34}, {35, 45}, {46, 56}, {57, 70}};
  for (const auto& t : tiers) {
    int32_t lo = INT32_MAX, hi = 0;
    for (int c = t[0]; c <= t[1]; ++c) {
      // The car number is the index into costs. Numbers past the end of the table are skipped, and
      // a tier with no prices at all leaves hi at 0, which prints as a dash.
      if (static_cast<size_t>(c) < costs.size()) {
        lo = std::min(lo, costs[static_cast<size_t>(c)]);
        hi = std::max(hi, costs[static_cast<size_t>(c)]);
      }
    }
    s << "<tr><td>" << t[0] << "–" << t[1] << "</td><td>" << upgrade_prices::CarTierMinimum(t[0]).value_or(0) << "</td><td>"
      << (hi ? Grouped(lo) + " – " + Grouped(hi) : std::string("–")) << "</td></tr>";
  }
  s << "</table>";
  return s.str();
}


}  // namespace

std::string BalanceReportHtml(const BalanceOptions& options, const std::vector<PlayerRuns>& players,
                              const Milestones& milestones, bool interrupted) {
  // Players without a single run are left out, so the code below may call runs.back() on each
  // entry. The head count in the subtitle is that of this list.
  std::vector<PlayerRuns> played;
  for (const PlayerRuns& p : players) {
    if (!p.runs.empty()) played.push_back(p);
  }
  size_t runsPlayed = 0, longest = 0;
  double crashes = 0, revives = 0, triples = 0, lost = 0, crashedRuns = 0;
  for (const PlayerRuns& p : played) {
    runsPlayed += p.runs.size();
    longest = std::max(longest, p.runs.size());
    for (const json& r : p.runs) {
      crashes += static_cast<double>(Get(r, "crashes"));
      revives += static_cast<double>(Get(r, "revives"));
      // Counts runs with a crash, whereas crashes adds up the crashes themselves. A run with three
      // crashes adds 1 here and 3 there.
      crashedRuns += Get(r, "crashes") > 0 ? 1 : 0;
      triples += r.value("tripled", false) ? 1 : 0;
      lost += r.value("lost", false) ? 1 : 0;
    }
  }
  // Collects one value per player from that player's final recorded run, wherever it stopped, so
  // players with different numbers of runs weigh the same in the medians.
  auto last = [&](const char* key) {
    std::vector<double> v;
    for (const PlayerRuns& p : played) v.push_back(static_cast<double>(Get(p.runs.back(), key)));
    return v;
  };
  // Pools up to n runs from one end of each player's history and takes the median of the pool,
  // leaving out lost runs. A player with fewer than 2n runs can appear at both ends: with 15 runs
  // and n of 10, runs 6 to 10 count in both.
  auto medianPoints = [&](size_t n, bool fromEnd) {
    std::vector<double> v;
    for (const PlayerRuns& p : played) {
      const size_t count = std::min(n, p.runs.size());
      for (size_t i = 0; i < count; ++i) {
        const json& r = fromEnd ? p.runs[p.runs.size() - 1 - i] : p.runs[i];
        if (!r.value("lost", false)) v.push_back(static_cast<double>(Get(r, "points")));
      }
    }
    return Quantile(v, 0.5);
  };
  // Taken from players and not from played, so that one who stopped before finishing a first run
  // is still listed.
  std::vector<std::string> failures;
  for (const PlayerRuns& p : players) {
    if (!p.error.empty()) failures.push_back("player seed " + std::to_string(p.seed) + ": " + p.error);
  }

  std::ostringstream h;
  h << "<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>Brindlemoor balance report</title><style>"
       "body{font:14px/1.45 system-ui,sans-serif;margin:24px auto;max-width:1300px;color:#1d2330;background:#fbfbfd}"
       "h1{margin:0 0 4px}h2{margin:28px 0 8px;border-bottom:1px solid #d8dce6;padding-bottom:4px}"
       ".sub{color:#5a6273;margin:0 0 16px}.cards{display:flex;flex-wrap:wrap;gap:10px}"
       ".card{background:#fff;border:1px solid #dde1ea;border-radius:8px;padding:10px 14px;min-width:150px}"
       ".card b{display:block;font-size:22px}.card span{color:#5a6273;font-size:12px}"
       ".grid2{display:flex;flex-wrap:wrap;gap:12px}figure{margin:0;background:#fff;border:1px solid #dde1ea;border-radius:8px}"
       "svg text{font:11px system-ui,sans-serif;fill:#3b4252}.title{font-size:14px!important;font-weight:600;text-anchor:middle}"
       ".xtick{text-anchor:middle}.ytick{text-anchor:end}.xlabel{text-anchor:middle;font-size:12px!important}"
       ".ylabel{text-anchor:middle;font-size:12px!important}.empty{text-anchor:middle}"
       ".grid line,.gridline{stroke:#e6e9f0}.axis{stroke:#8a93a6}.band{opacity:.22}.line{fill:none;stroke-width:2.2}"
       ".bar{fill:#4c7bd9}.whisker{stroke:#1d2330;stroke-width:1.5}"
       "table{border-collapse:collapse;background:#fff;margin:0 12px 12px 0;font-size:13px}"
       "caption{font-weight:600;text-align:left;padding:4px 0}td,th{border:1px solid #dde1ea;padding:3px 8px;text-align:right}"
       ".tables{display:flex;flex-wrap:wrap;align-items:flex-start}.note{color:#5a6273}.warn{background:#fff4e5;"
       "border:1px solid #f0b35a;padding:8px 12px;border-radius:6px}.bad{background:#fdecec;border:1px solid #e08585;"
       "padding:8px 12px;border-radius:6px}</style></head><body>";
  h << "<h1>Brindlemoor balance report</h1><p class=\"sub\">" << played.size() << " players × up to " << options.runs
    << " runs, spending policy <b>" << Escape(options.policy) << "</b>, videos <b>" << Escape(options.videos)
    << "</b>, lapses <b>" << Num(options.lapses, 1) << "</b>/min, seeds " << options.seed << "–" << options.seed + static_cast<uint64_t>(std::max(0, options.players - 1))
    << ". Every player is a bot playing the real game headless in its own process and save. Bands show the 10th–90th "
       "percentile over players, lines the median.</p>";
  if (interrupted) {
    h << "<p class=\"warn\">Interrupted: " << runsPlayed << " of " << static_cast<size_t>(options.players) * options.runs
      << " runs were played; the charts show what was gathered.</p>";
  }
  if (!failures.empty()) {
    h << "<div class=\"bad\"><b>Players that stopped with an error:</b><ul>";
    for (const std::string& f : failures) h << "<li>" << Escape(f) << "</li>";
    h << "</ul></div>";
  }

  // At a glance.
  const double n = std::max<double>(1, static_cast<double>(runsPlayed));
  h << "<h2>At a glance</h2><div class=\"cards\">";
  // The value goes into the page unescaped, so pass only formatted numbers; the caption is
  // escaped.
  auto card = [&](const std::string& value, const std::string& what) {
    h << "<div class=\"card\"><b>" << value << "</b><span>" << Escape(what) << "</span></div>";
  };
  card(Grouped(Quantile(last("gold"), 0.5)), "median Gold after the last run");
  card(Num(Quantile(last("distanceAfter"), 0.5)), "median FUEL (distance level) at the end");
  card(Num(Quantile(last("boostAfter"), 0.5)), "median boost level at the end");
  card(Num(Quantile(last("carsAfter"), 0.5)), "median cars owned at the end");
  card(Grouped(medianPoints(10, false)) + " → " + Grouped(medianPoints(10, true)),
       "median points per run: first 10 runs → last 10 runs");
  card(Num(100.0 * crashedRuns / n, 0) + "%", "runs with at least one crash");
  card(Num(crashes / n, 2), "crashes per run");
  // The share is taken of crashes, not of runs, and needs its own guard for the case of no
  // crashes.
  card(Num(crashes > 0 ? 100.0 * revives / crashes : 0.0, 0) + "%", "crashes revived by a video");
  card(Num(100.0 * triples / n, 0) + "%", "runs tripled by a video");
  if (lost > 0) card(Num(lost), "runs lost (no end screen)");
  h << "</div>";

  // The starter counts as car 1, so owning two cars marks the first purchase.
  const BarRow firstCar = RunsToReach(played, "carsAfter", 2, "car 2");
  h << "<p class=\"note\">The first car beyond the starter is owned by run " << Num(firstCar.median) << " (median; "
    << firstCar.reached << " of " << firstCar.of << " players own it by the end).</p>";

  h << "<h2>Progress against runs</h2><div class=\"grid2\">";
  // Gold is the one chart here on a log scale, so early small sums stay visible beside late large
  // ones.
  h << LineChart({"Gold after each run", "run", "Gold", true}, {OverRuns(played, "gold", "Gold", "#d9a21c")}, "chart-gold");
  h << LineChart({"FUEL (distance level) after each run", "run", "distance level", false},
                 {OverRuns(played, "distanceAfter", "distance level", "#2f8f5b")}, "chart-distance");
  h << LineChart({"Boost level after each run", "run", "boost level (boosts per run)", false},
                 {OverRuns(played, "boostAfter", "boost level", "#c2413b")}, "chart-boost");
  h << LineChart({"Cars owned after each run", "run", "cars owned", false},
                 {OverRuns(played, "carsAfter", "cars", "#4c7bd9")}, "chart-cars");
  h << "</div>";

  // Milestones: car tiers and the feed's thresholds.
  std::vector<BarRow> tiers;
  for (int car : {2, 13, 24, 35, 46, 57}) {
    tiers.push_back(RunsToReach(played, "carsAfter", car,
                                "car " + std::to_string(car) + " (FUEL " +
                                    std::to_string(upgrade_prices::CarTierMinimum(car).value_or(0)) + ")"));
  }
  std::vector<BarRow> distanceRows, carRows;
  for (int d : milestones.distance) distanceRows.push_back(RunsToReach(played, "distanceAfter", d, "FUEL " + std::to_string(d)));
  for (int c : milestones.cars) carRows.push_back(RunsToReach(played, "carsAfter", c, std::to_string(c) + " cars"));
  // The bar charts share one axis that ends at the longest history actually played, not at
  // options.runs. If an interruption leaves at most 37 runs per player, the axis ends at 37.
  const int maxX = static_cast<int>(std::max<size_t>(longest, 1));
  h << "<h2>Runs needed to reach each car tier and milestone</h2><p class=\"note\">Bar: median run; whisker: 10th–90th "
       "percentile over all players (players who never got there count as later than the last run); right: players "
       "who got there.</p><div class=\"grid2\">";
  h << BarChart("Car tiers (first car of each tier owned)", "run", tiers, maxX, "chart-tiers");
  h << BarChart("Distance milestones of the events feed", "run", distanceRows, maxX, "chart-milestones-distance");
  h << BarChart("Cars-owned milestones of the events feed", "run", carRows, maxX, "chart-milestones-cars");
  h << "</div>";

  // Points against the distance level the run was played at.
  std::map<int64_t, std::vector<double>> byLevel;
  std::map<int64_t, std::vector<double>> crashByLevel;
  for (const PlayerRuns& p : played) {
    for (const json& r : p.runs) {
      // Lost runs are skipped for both maps at once, so the maps have the same keys and the mean
      // below does not divide by zero.
      if (r.value("lost", false)) continue;
      byLevel[Get(r, "distanceLevel")].push_back(static_cast<double>(Get(r, "points")));
      crashByLevel[Get(r, "distanceLevel")].push_back(static_cast<double>(Get(r, "crashes")));
    }
  }
  Band points{"points per run", "#7b4cd9", {}, {}, {}, {}};
  // The percentile arrays stay empty, so LineChart draws this one as a plain line.
  Band crashesAt{"crashes per run", "#c2413b", {}, {}, {}, {}};
  for (const auto& [level, v] : byLevel) {
    points.x.push_back(static_cast<double>(level));
    points.median.push_back(Quantile(v, 0.5));
    points.low.push_back(Quantile(v, 0.1));
    points.high.push_back(Quantile(v, 0.9));
    double sum = 0;
    for (double c : crashByLevel[level]) sum += c;
    crashesAt.x.push_back(static_cast<double>(level));
    // A mean, because the median of small counts hides differences: crashes of 0, 0, 0 and 2 have
    // a median of 0 but a mean of 0.5.
    crashesAt.median.push_back(sum / static_cast<double>(crashByLevel[level].size()));
  }
  h << "<h2>Points per run against distance level</h2><div class=\"grid2\">";
  h << LineChart({"Points of a run by the FUEL it was played at", "distance level of the run", "points (before tripling)", false},
                 {points}, "chart-points");
  h << "</div>";

  h << "<h2>Crash and revive rates</h2><div class=\"grid2\">";
  h << LineChart({"Crashes and revives per run (mean over players)", "run", "per run", false},
                 {MeanOverRuns(played, "crashes", "#c2413b", [](const json& r) { return static_cast<double>(Get(r, "crashes")); }),
                  MeanOverRuns(played, "revives", "#2f8f5b", [](const json& r) { return static_cast<double>(Get(r, "revives")); }),
                  MeanOverRuns(played, "tripled", "#d9a21c", [](const json& r) { return r.value("tripled", false) ? 1.0 : 0.0; })},
                 "chart-crashes");
  h << LineChart({"Crashes per run by distance level", "distance level of the run", "crashes per run", false}, {crashesAt},
                 "chart-crashes-level");
  h << "</div>";

  h << "<h2>Price curves</h2>" << PriceTables() << CarPriceTable();
  h << "<p class=\"note\">Generated by <code>brindlemoor balance --players " << options.players << " --runs "
    << options.runs << " --policy " << Escape(options.policy) << " --videos " << Escape(options.videos) << " --lapses "
    << Num(options.lapses, 1) << "</code>.</p></body></html>\n";
  return h.str();
}

// ---- the workers ----------------------------------------------------------------------------------

}  // namespace bm::app
