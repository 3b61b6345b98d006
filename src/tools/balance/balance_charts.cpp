/*
 * Turns chart descriptions into inline SVG figures and, from the same structs, into CSV text. A
 * line chart is drawn by first finding the limits of its data, widening them into usable axes, and
 * then mapping points through two small lambdas; a bar chart has one row per goal and grows with
 * its rows. Tick helpers pick round axis values and number helpers format them, while free text
 * passes through an escaper for SVG or a quoter for CSV. Nothing is kept between calls, so charts
 * can be built in any order.
 */
#include "tools/balance/balance_charts.hpp"

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace bm::app::balance {
namespace {

// With these margins a line chart's plot spans x 70 to 600 and y 50 to 262. The bar chart sets its
// own other margins and takes just kW and kBottom from here.
constexpr int kW = 620, kH = 310, kLeft = 70, kRight = 20, kTop = 50, kBottom = 48;

// Rounds the raw step to 1, 2, 5 or 10 times a power of ten. A range of 200 with 5 ticks gives raw
// 40, so mag 10, f 4 and a step of 50. The range must be above zero, since its logarithm is taken;
// both Svg functions see to that before asking for ticks.
double NiceStep(double range, int targetTicks) {
  const double raw = range / std::max(1, targetTicks);
  const double mag = std::pow(10.0, std::floor(std::log10(raw)));
  const double f = raw / mag;
  const double nice = f < 1.5 ? 1 : f < 3 ? 2 : f < 7 ? 5 : 10;
  return nice * mag;
}

// A CSV number: whole numbers plainly, others with up to 4 decimals; nothing for no value.
std::string CsvNum(double v) {
  if (!std::isfinite(v)) return "";
  char text[64];
  if (v == std::floor(v) && std::fabs(v) < 1e15) {
    std::snprintf(text, sizeof text, "%.0f", v);
  } else {
    std::snprintf(text, sizeof text, "%.4f", v);
  }
  return text;
}

// Quotes a field only when a comma, quote or newline would break the row, doubling the quotes
// inside it: a "b" becomes "a ""b""".
std::string CsvText(const std::string& s) {
  if (s.find_first_of(",\"\n") == std::string::npos) return s;
  std::string out = "\"";
  for (char c : s) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

// How a value reads in a tooltip: grouped whole numbers, two decimals otherwise.
std::string TipNum(double v) { return v == std::floor(v) ? Grouped(v) : Num(v, 2); }

}  // namespace

// A value that is not finite reads as a dash, so callers can pass a missing median or percentile
// straight through.
std::string Num(double v, int decimals) {
  if (!std::isfinite(v)) return "–";
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, v);
  return text;
}

// Rounds to a whole number, then puts a comma wherever the digits left are a multiple of three:
// 1234567 has 6 left at index 1 and 3 left at index 4, giving 1,234,567. The sign is set aside
// first so that it doesn't count as a digit.
std::string Grouped(double v) {
  if (!std::isfinite(v)) return "–";
  const bool negative = v < 0;
  std::string digits = std::to_string(static_cast<long long>(std::llround(std::fabs(v))));
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return negative ? "-" + out : out;
}

std::string Short(double v) {
  const double a = std::fabs(v);
  if (a >= 1e9) return Num(v / 1e9, a >= 1e10 ? 0 : 1) + "G";
  if (a >= 1e6) return Num(v / 1e6, a >= 1e7 ? 0 : 1) + "M";
  if (a >= 1e4) return Num(v / 1e3, 0) + "k";
  if (a >= 100 || v == std::floor(v)) return Num(v, 0);
  return Num(v, a >= 10 ? 1 : 2);
}

// One pass over the input, so the ampersands it inserts are not escaped again. The double quote
// matters because titles also go inside a quoted attribute.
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

// Returns the multiples of a round step that lie between lo and hi. With `whole`, steps below 1
// are raised to 1: for 0 to 3 with target 8 the step of 0.5 becomes 1, giving 0, 1, 2, 3 rather
// than labels between whole runs.
std::vector<double> Ticks(double lo, double hi, int target, bool whole) {
  double step = NiceStep(hi - lo, target);
  if (whole) step = std::max(1.0, std::round(step));
  std::vector<double> ticks;
  // The small tolerances keep a tick that sits exactly on lo or hi when division or repeated
  // addition lands a hair past it.
  for (double t = std::ceil(lo / step - 1e-9) * step; t <= hi + step * 1e-6; t += step) {
    ticks.push_back(std::fabs(t) < step * 1e-9 ? 0.0 : t);  // no "-0"
  }
  return ticks;
}

// Expects lo to be a positive power of ten, as the line chart arranges. Up to two decades also get
// 2 and 5 marks, so 1 to 100 gives 1, 2, 5, 10, 20, 50, 100; wider ranges show the decades alone.
std::vector<double> LogTicks(double lo, double hi) {
  std::vector<double> ticks;
  const bool fine = hi / lo <= 100.0 * 1.0001;
  for (double decade = lo; decade <= hi * 1.0001; decade *= 10) {
    ticks.push_back(decade);
    if (!fine) continue;
    for (double m : {2.0, 5.0}) {
      if (decade * m <= hi * 1.0001) ticks.push_back(decade * m);
    }
  }
  std::sort(ticks.begin(), ticks.end());
  return ticks;
}

// A missing median has two readings, told apart by the count: nobody got there, or some did but
// the row carries no median.
std::string ReachText(const BarRow& r) {
  const std::string got = std::to_string(r.reached) + " of " + std::to_string(r.of) + " reached it";
  if (std::isfinite(r.median)) return "run " + Num(r.median) + " · " + got;
  if (r.reached == 0) return "nobody reached it (" + std::to_string(r.of) + " players)";
  return got + ", too few for a median";
}

// Each band's median, and its low and high when present, must be as long as its x, because they
// are read by the same index. Later elements paint over earlier ones, hence the order grid, shaded
// bands, lines, points.
std::string Svg(const LineChart& c) {
  double xMin = INFINITY, xMax = -INFINITY, yMin = INFINITY, yMax = -INFINITY;
  for (const Band& b : c.bands) {
    for (size_t i = 0; i < b.x.size(); ++i) {
      xMin = std::min(xMin, b.x[i]);
      xMax = std::max(xMax, b.x[i]);
      for (double y : {b.median[i], b.low.empty() ? b.median[i] : b.low[i], b.high.empty() ? b.median[i] : b.high[i]}) {
        // Zero and negative values have no logarithm, so on a log axis they must not set the
        // limits.
        if (!std::isfinite(y) || (c.logY && y <= 0)) continue;
        yMin = std::min(yMin, y);
        yMax = std::max(yMax, y);
      }
    }
  }
  std::ostringstream s;
  s << "<figure id=\"" << c.id << "\"><svg viewBox=\"0 0 " << kW << ' ' << kH << "\" width=\"" << kW << "\" height=\""
    << kH << "\" role=\"img\" aria-label=\"" << Escape(c.title) << "\">";
  s << "<text x=\"" << kW / 2 << "\" y=\"20\" class=\"title\">" << Escape(c.title) << "</text>";
  // Leaving here also keeps infinite limits out of the axis arithmetic below.
  if (!std::isfinite(xMin) || !std::isfinite(yMin)) {
    s << "<text x=\"" << kW / 2 << "\" y=\"" << kH / 2 << "\" class=\"empty\">no data yet</text></svg></figure>";
    return s.str();
  }
  // A single x or a value that never changes still gets a readable axis around it.
  if (xMax == xMin) {
    xMin -= 1;
    xMax += 1;
  }
  // A linear axis includes zero, so heights can be compared by eye.
  if (!c.logY) yMin = std::min(0.0, yMin);
  if (yMax == yMin) yMax = yMin + (c.wholeY ? std::max(1.0, std::fabs(yMin)) : 1.0);
  // Widens to full decades: data from 3 to 450 gets an axis from 1 to 1000.
  if (c.logY) {
    yMin = std::pow(10.0, std::floor(std::log10(yMin)));
    yMax = std::pow(10.0, std::ceil(std::log10(yMax)));
    if (yMax <= yMin) yMax = yMin * 10;
  }
  const double pw = kW - kLeft - kRight, ph = kH - kTop - kBottom;
  auto X = [&](double x) { return kLeft + (x - xMin) / (xMax - xMin) * pw; };
  // SVG's y grows downwards, so yMax maps to kTop and yMin to the bottom of the plot. On a log
  // axis smaller values, zero included, are drawn on the baseline.
  auto Y = [&](double y) {
    if (c.logY) {
      return kTop + ph -
             (std::log10(std::max(y, yMin)) - std::log10(yMin)) / (std::log10(yMax) - std::log10(yMin)) * ph;
    }
    return kTop + ph - (y - yMin) / (yMax - yMin) * ph;
  };
  s << "<g class=\"grid\">";
  for (double y : c.logY ? LogTicks(yMin, yMax) : Ticks(yMin, yMax, 5, c.wholeY)) {
    s << "<line x1=\"" << kLeft << "\" x2=\"" << kW - kRight << "\" y1=\"" << Y(y) << "\" y2=\"" << Y(y) << "\"/>";
    s << "<text x=\"" << kLeft - 6 << "\" y=\"" << Y(y) + 4 << "\" class=\"ytick\">" << Short(y) << "</text>";
  }
  for (double x : Ticks(xMin, xMax, 8, c.wholeX)) {
    s << "<text x=\"" << X(x) << "\" y=\"" << kTop + ph + 16 << "\" class=\"xtick\">" << Short(x) << "</text>";
  }
  s << "</g>";
  s << "<line class=\"axis\" x1=\"" << kLeft << "\" y1=\"" << kTop + ph << "\" x2=\"" << kW - kRight << "\" y2=\""
    << kTop + ph << "\"/><line class=\"axis\" x1=\"" << kLeft << "\" y1=\"" << kTop << "\" x2=\"" << kLeft << "\" y2=\""
    << kTop + ph << "\"/>";
  s << "<text x=\"" << kLeft + pw / 2 << "\" y=\"" << kH - 8 << "\" class=\"xlabel\">" << Escape(c.xLabel) << "</text>";
  s << "<text transform=\"translate(16 " << kTop + ph / 2 << ") rotate(-90)\" class=\"ylabel\">" << Escape(c.yLabel)
    << (c.logY ? " (log scale)" : "") << "</text>";
  for (const Band& b : c.bands) {
    if (b.low.empty() || b.x.empty()) continue;
    s << "<path class=\"band\" fill=\"" << b.color << "\" d=\"";
    // The outline runs along the high values from left to right, then back along the low ones, and
    // is closed into one filled shape.
    for (size_t i = 0; i < b.x.size(); ++i) s << (i ? 'L' : 'M') << X(b.x[i]) << ',' << Y(b.high[i]);
    for (size_t i = b.x.size(); i-- > 0;) s << 'L' << X(b.x[i]) << ',' << Y(b.low[i]);
    s << "Z\"/>";
  }
  for (const Band& b : c.bands) {
    if (b.x.empty()) continue;
    s << "<path class=\"line" << (b.dashed ? " dashed" : "") << "\" stroke=\"" << b.color << "\" d=\"";
    for (size_t i = 0; i < b.x.size(); ++i) s << (i ? 'L' : 'M') << X(b.x[i]) << ',' << Y(b.median[i]);
    s << "\"/>";
  }
  // A point per value, each with its numbers as a tooltip.
  for (const Band& b : c.bands) {
    s << "<g class=\"points\" fill=\"" << b.color << "\">";
    for (size_t i = 0; i < b.x.size(); ++i) {
      if (!std::isfinite(b.median[i])) continue;
      s << "<circle cx=\"" << X(b.x[i]) << "\" cy=\"" << Y(b.median[i]) << "\" r=\"" << (b.x.size() > 60 ? 1.6 : 3)
        << "\"><title>" << Escape(b.name) << " · " << Escape(c.xLabel) << ' ' << TipNum(b.x[i]) << ": "
        << (b.low.empty() ? "" : "median ") << TipNum(b.median[i]);
      if (!b.low.empty()) s << " (10th–90th percentile " << TipNum(b.low[i]) << "–" << TipNum(b.high[i]) << ")";
      s << "</title></circle>";
    }
    s << "</g>";
  }
  // The legend sits between the title and the plot, wrapping to a second line when long.
  double lx = kLeft, ly = 28;
  for (const Band& b : c.bands) {
    // The width is estimated from the name's length in bytes. Four names of 20 take 148 each and
    // start at 70, 218 and 366; the fourth would end at 662, past 600, so it wraps. The first on a
    // line never wraps, as a new line would give it no more room.
    const double width = 24 + 6.2 * static_cast<double>(b.name.size());
    if (lx + width > kW - kRight && lx > kLeft) {
      lx = kLeft;
      ly += 12;
    }
    s << "<rect x=\"" << lx << "\" y=\"" << ly << "\" width=\"10\" height=\"10\" fill=\"" << b.color << "\"/>";
    s << "<text x=\"" << lx + 14 << "\" y=\"" << ly + 9 << "\" class=\"legend\">" << Escape(b.name) << "</text>";
    lx += width;
  }
  s << "</svg></figure>";
  return s.str();
}

std::string Svg(const BarChart& c) {
  const int rowH = 22;
  const int left = 230, right = 210;
  const int top = 36;
  const int h = top + rowH * static_cast<int>(c.rows.size()) + kBottom;
  const int w = kW + 100;
  const double pw = w - left - right;
  // At least 1, because X divides by it and the ticks need a range above zero.
  const int maxX = std::max(1, c.maxX);
  // Runs beyond maxX stop at the right edge instead of running into the text there. With maxX 200,
  // run 50 lands at 230 + 0.25 * 280 = 300.
  auto X = [&](double x) { return left + std::clamp(x, 0.0, static_cast<double>(maxX)) / maxX * pw; };
  std::ostringstream s;
  s << "<figure id=\"" << c.id << "\"><svg viewBox=\"0 0 " << w << ' ' << h << "\" width=\"" << w << "\" height=\"" << h
    << "\" role=\"img\" aria-label=\"" << Escape(c.title) << "\">";
  s << "<text x=\"" << w / 2 << "\" y=\"20\" class=\"title\">" << Escape(c.title) << "</text>";
  for (double x : Ticks(0, maxX, 6, true)) {
    s << "<line class=\"gridline\" x1=\"" << X(x) << "\" x2=\"" << X(x) << "\" y1=\"" << top << "\" y2=\""
      << h - kBottom << "\"/><text x=\"" << X(x) << "\" y=\"" << h - kBottom + 16 << "\" class=\"xtick\">" << Short(x)
      << "</text>";
  }
  for (size_t i = 0; i < c.rows.size(); ++i) {
    const BarRow& r = c.rows[i];
    const double y = top + rowH * static_cast<double>(i);
    s << "<g><title>" << Escape(r.label) << ": " << Escape(ReachText(r));
    if (std::isfinite(r.low) && std::isfinite(r.high))
      s << " (10th–90th percentile run " << Num(r.low) << "–" << Num(r.high) << ")";
    s << "</title><text x=\"" << left - 8 << "\" y=\"" << y + 15 << "\" class=\"ytick\">" << Escape(r.label)
      << "</text>";
    // Without a median the row keeps its label and text but gets no bar.
    if (std::isfinite(r.median)) {
      s << "<rect class=\"bar\" x=\"" << left << "\" y=\"" << y + 4 << "\" width=\"" << X(r.median) - left
        << "\" height=\"14\"/>";
      if (std::isfinite(r.low) && std::isfinite(r.high)) {
        s << "<line class=\"whisker\" x1=\"" << X(r.low) << "\" x2=\"" << X(r.high) << "\" y1=\"" << y + 11
          << "\" y2=\"" << y + 11 << "\"/>";
      }
    }
    s << "<text x=\"" << w - right + 6 << "\" y=\"" << y + 15 << "\" class=\"legend\">" << Escape(ReachText(r))
      << "</text></g>";
  }
  s << "<text x=\"" << left + pw / 2 << "\" y=\"" << h - 8 << "\" class=\"xlabel\">" << Escape(c.xLabel) << "</text>";
  s << "</svg></figure>";
  return s.str();
}

// Joins the bands on x, one row per distinct value. Bands over 1, 2 and 2, 3 give rows 1, 2, 3,
// with empty cells where a band has no such x, so the columns stay in line with the header.
std::string Csv(const LineChart& c) {
  std::ostringstream s;
  s << CsvText(c.xLabel);
  for (const Band& b : c.bands) {
    if (b.low.empty()) {
      s << ',' << CsvText(b.name);
    } else {
      s << ',' << CsvText(b.name + " median") << ',' << CsvText(b.name + " p10") << ',' << CsvText(b.name + " p90");
    }
  }
  s << '\n';
  std::vector<double> xs;
  for (const Band& b : c.bands) xs.insert(xs.end(), b.x.begin(), b.x.end());
  std::sort(xs.begin(), xs.end());
  xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
  for (double x : xs) {
    s << CsvNum(x);
    for (const Band& b : c.bands) {
      // Exact comparison is enough here, since x was copied from these same vectors.
      const auto at = std::find(b.x.begin(), b.x.end(), x);
      const size_t i = static_cast<size_t>(at - b.x.begin());
      const bool has = at != b.x.end();
      s << ',' << (has ? CsvNum(b.median[i]) : "");
      if (!b.low.empty()) s << ',' << (has ? CsvNum(b.low[i]) : "") << ',' << (has ? CsvNum(b.high[i]) : "");
    }
    s << '\n';
  }
  return s.str();
}

// A goal without a median leaves its run cells empty but still shows both player counts.
std::string Csv(const BarChart& c) {
  std::ostringstream s;
  s << "goal,median run,p10 run,p90 run,players who reached it,players\n";
  for (const BarRow& r : c.rows) {
    s << CsvText(r.label) << ',' << CsvNum(r.median) << ',' << CsvNum(r.low) << ',' << CsvNum(r.high) << ','
      << r.reached << ',' << r.of << '\n';
  }
  return s.str();
}

}  // namespace bm::app::balance
