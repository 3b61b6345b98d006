#pragma once
// The balance report's charts: line charts with percentile bands and bar charts of the run at
// which goals were reached, drawn as self-contained SVG with a tooltip on every point, and the
// same numbers as CSV.
#include <cmath>
#include <string>
#include <vector>

namespace bm::app::balance {

// ---- numbers for people ----
std::string Num(double v, int decimals = 0);  // "–" for no value
std::string Grouped(double v);                // 1234567 -> "1,234,567"
std::string Short(double v);                  // 12000 -> "12k"
std::string Escape(const std::string& s);     // for HTML text and attributes

struct Band {
  std::string name;
  std::string color;
  std::vector<double> x, median, low, high;  // low/high empty: a plain line
  bool dashed = false;
};

struct LineChart {
  std::string id, title, xLabel, yLabel;
  bool logY = false;
  bool wholeX = true;  // x ticks only at whole numbers
  bool wholeY = true;  // y ticks only at whole numbers
  std::vector<Band> bands;
};

// One bar: the median run with a 10th–90th percentile whisker, and how many got there.
struct BarRow {
  std::string label;
  double median = NAN, low = NAN, high = NAN;
  int reached = 0, of = 0;
};

struct BarChart {
  std::string id, title, xLabel;
  std::vector<BarRow> rows;
  int maxX = 1;
};

std::string Svg(const LineChart& chart);
std::string Svg(const BarChart& chart);
std::string Csv(const LineChart& chart);
std::string Csv(const BarChart& chart);

// "run 14 · 9 of 12 reached it", "2 of 12 reached it (too few for a median)".
std::string ReachText(const BarRow& row);

// The tick values of an axis from lo to hi; whole: no fractions.
std::vector<double> Ticks(double lo, double hi, int target, bool whole);
// Ticks of a log axis: the powers of ten, with 2 and 5 between them when the span is short.
std::vector<double> LogTicks(double lo, double hi);

}  // namespace bm::app::balance
