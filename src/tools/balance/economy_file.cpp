/*
 * Reads, checks, prints and varies the economy settings kept in TOML. Text goes through
 * toml::parse into FromTable, which starts from a base economy and lets the handlers in Schema
 * overwrite single fields, while ReadPlayers collects the player types. Broken rules surface as
 * EconomyFileError, with the source and line where a place in the text is known. PrintEconomyFile
 * writes the same format back, and WithConstant relies on that: it prints, edits one number and
 * parses again. A new constant therefore needs both a Schema entry and a printed line.
 */
#include "tools/balance/economy_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <toml++/toml.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <sstream>
#include <system_error>

namespace bm::app {
namespace {

using economy::Economy;

// Far more than any economy file needs (the built-in one prints in under 3 KiB).
constexpr off_t kMaxFileBytes = 1 << 20;

// The shortest text that reads back as the same number, always with a point or an exponent
// so that TOML reads it as a float.
template <class T>
std::string NumberText(T v) {
  // T decides the digits: 0.1f prints as 0.1, while the same value widened to double would print
  // as 0.10000000149011612.
  char text[64];
  const auto [end, ec] = std::to_chars(text, text + sizeof text, v);
  std::string out(text, ec == std::errc() ? end : text);
  // The n in the search set catches inf and nan, which must not get a ".0". So 2 becomes 2.0, and
  // 1e+20 stays as it is.
  if (out.find_first_of(".en") == std::string::npos) out += ".0";
  return out;
}

std::string FloatText(float v) { return NumberText(v); }

// Names the text being read, so that errors take the form "file:line: what". It holds only a
// reference, so the string must outlive it. Fail never returns, which is why the readers below use
// a node right after checking its type.
struct Place {
  const std::string& file;
  [[noreturn]] void Fail(const toml::node& at, const std::string& what) const { Fail(at.source(), what); }
  [[noreturn]] void Fail(const toml::source_region& at, const std::string& what) const {
    throw EconomyFileError(file + ":" + std::to_string(at.begin.line) + ": " + what);
  }
};

int32_t Int(const toml::node& node, const std::string& key, const Place& place, int64_t low,
            int64_t high = std::numeric_limits<int32_t>::max()) {
  // A float is refused even when it is whole, such as 2.0.
  if (!node.is_integer()) place.Fail(node, key + " must be a whole number");
  const int64_t v = node.as_integer()->get();
  // The range is checked in 64 bits, before the cast could cut anything off. With low = 0, -5 is
  // told "at least 0", while 3000000000 is told "from 0 to 2147483647".
  if (v < low || v > high) {
    // Past a 32-bit number the upper bound is what was broken, so it is named.
    const bool onlyLow = v < low && high == std::numeric_limits<int32_t>::max();
    place.Fail(node, key + " must be " +
                         (onlyLow ? "at least " + std::to_string(low)
                                  : "from " + std::to_string(low) + " to " + std::to_string(high)) +
                         ", got " + std::to_string(v));
  }
  return static_cast<int32_t>(v);
}

// Whole numbers are accepted where a real is expected.
double Real(const toml::node& node, const std::string& key, const Place& place, double low, bool lowInclusive,
            double high = INFINITY) {
  double v = 0;
  if (node.is_integer()) {
    v = static_cast<double>(node.as_integer()->get());
  } else if (node.is_floating_point()) {
    v = node.as_floating_point()->get();
  } else {
    place.Fail(node, key + " must be a number");
  }
  // TOML can spell inf and nan. NaN has to be caught here because it would pass each comparison
  // below.
  if (!std::isfinite(v)) place.Fail(node, key + " must be a finite number");
  // With lowInclusive false the bound itself is refused too, so a low of 0 then means strictly
  // positive.
  if (v < low || (!lowInclusive && v == low) || v > high) {
    std::ostringstream bound;
    bound << (lowInclusive ? "at least " : "greater than ") << low;
    if (std::isfinite(high)) bound << " and at most " << high;
    place.Fail(node, key + " must be " + bound.str());
  }
  return v;
}

std::string Text(const toml::node& node, const std::string& key, const Place& place,
                 const std::set<std::string>& allowed = {}) {
  if (!node.is_string()) place.Fail(node, key + " must be a string");
  const std::string v = node.as_string()->get();
  // An empty set of allowed words means that any string will do.
  if (!allowed.empty() && !allowed.count(v)) {
    std::string list;
    for (const std::string& a : allowed) list += (list.empty() ? "" : ", ") + a;
    place.Fail(node, key + " must be one of " + list + ", got \"" + v + "\"");
  }
  return v;
}

// The reference points into the parsed document and is valid only as long as that is.
const toml::array& Array(const toml::node& node, const std::string& key, const Place& place) {
  if (!node.is_array()) place.Fail(node, key + " must be a list");
  return *node.as_array();
}

// [[level, value], ...] with levels rising.
template <class T, class Read>
std::vector<economy::Step<T>> Steps(const toml::node& node, const std::string& key, const Place& place, Read read) {
  // An empty list is accepted. Each entry is read completely before it is compared with the one
  // before, so a wrong type is reported ahead of a wrong order.
  std::vector<economy::Step<T>> steps;
  for (const toml::node& item : Array(node, key, place)) {
    const toml::array& pair = Array(item, key + " entry", place);
    if (pair.size() != 2) place.Fail(item, key + " entries are [distance level, value]");
    economy::Step<T> step{Int(pair[0], key + " level", place, 0), read(pair[1])};
    // Equal levels are refused as well: [[10, 1], [10, 2]] fails at its second entry.
    if (!steps.empty() && step.upTo <= steps.back().upTo) place.Fail(item, key + " levels must rise");
    steps.push_back(step);
  }
  return steps;
}

using Handler = std::function<void(EconomyFile&, const toml::node&, const std::string& key, const Place&)>;

// Builds a handler that checks a whole number and stores it in one member of the economy. The
// accessor and the limits are captured by value, because the handler lives on in Schema's static
// map.
template <class Field>
Handler IntField(Field field, int64_t low, int64_t high = std::numeric_limits<int32_t>::max()) {
  return [=](EconomyFile& f, const toml::node& n, const std::string& key, const Place& p) {
    field(f.economy) = Int(n, key, p, low, high);
  };
}

// The price rules hold single-precision numbers: a value a float cannot hold is refused rather
// than turned into infinity or zero.
float Single(const toml::node& node, const std::string& key, const Place& place, double low, bool lowInclusive) {
  // The lower bound is tested on the double, before rounding to float can move the value.
  const double v = Real(node, key, place, low, lowInclusive);
  const float f = static_cast<float>(v);
  if (!std::isfinite(f)) place.Fail(node, key + " must be at most " + FloatText(std::numeric_limits<float>::max()));
  // A value like 1e-50 passes "greater than 0" in Real but would be stored as 0, which for
  // boost_divisor means a division by zero. A written 0 is not caught here; the lower bound
  // decides about it.
  if (v != 0.0 && f == 0.0f) {
    place.Fail(
        node, key + " is too small to be held; the smallest is " + FloatText(std::numeric_limits<float>::denorm_min()));
  }
  return f;
}

// The single-precision counterpart of IntField; it has no upper limit besides what a float can
// hold.
template <class Field>
Handler FloatField(Field field, double low, bool lowInclusive) {
  return [=](EconomyFile& f, const toml::node& n, const std::string& key, const Place& p) {
    field(f.economy) = Single(n, key, p, low, lowInclusive);
  };
}

// Makes a small accessor that returns a reference to the member, so a handler can assign to it
// whatever its exact type is.
#define BM_FIELD(member) \
  [](Economy & e) -> auto& { return e.member; }

// Maps section and key to the handler that checks and stores the value, built once on first use.
// The players section is absent because FromTable handles it apart. A key that is not listed here
// is an error in a file.
const std::map<std::string, std::map<std::string, Handler>>& Schema() {
  static const std::map<std::string, std::map<std::string, Handler>> schema = {
      {"start",
       {{"gold", IntField(BM_FIELD(startGold), 0)},
        {"boost_level", IntField(BM_FIELD(startBoostLevel), 0)},
        {"boost_price", IntField(BM_FIELD(startBoostPrice), 0)},
        {"distance_level", IntField(BM_FIELD(startDistanceLevel), 0)},
        {"distance_price", IntField(BM_FIELD(startDistancePrice), 0)},
        {"cars", IntField(BM_FIELD(startCars), 1, 70)}}},
      {"props",
       {{"values",
         [](EconomyFile& f, const toml::node& n, const std::string& key, const Place& p) {
           // The sizes are checked before indexing, as the loops always touch 6 rows of 6. Values
           // go straight into f; if a later one fails, the exception discards f as a whole.
           const toml::array& rows = Array(n, key, p);
           if (rows.size() != 6) p.Fail(n, key + " must have 6 rows, one per prop set");
           for (size_t s = 0; s < 6; ++s) {
             const toml::array& row = Array(rows[s], key + " row", p);
             if (row.size() != 6) p.Fail(rows[s], key + " rows must have 6 values, one per prop kind");
             for (size_t k = 0; k < 6; ++k) f.economy.propValues[s][k] = Int(row[k], key, p, 0);
           }
         }}}},
      {"prices",
       {{"boost_divisor", FloatField(BM_FIELD(boostDivisor), 0.0, false)},
        {"boost_markup", FloatField(BM_FIELD(boostMarkup), 0.0, true)},
        {"fuel_reach", IntField(BM_FIELD(fuelReach), 0)},
        {"fuel_factor", FloatField(BM_FIELD(fuelFactor), 0.0, true)},
        {"fuel_markup", FloatField(BM_FIELD(fuelMarkup), 0.0, true)},
        {"multiplier",
         [](EconomyFile& f, const toml::node& n, const std::string& key, const Place& p) {
           // A list in the file replaces the base list completely; the two are not merged.
           f.economy.multiplier = Steps<int32_t>(n, key, p, [&](const toml::node& v) { return Int(v, key, p, 0); });
         }},
        {"multiplier_above", IntField(BM_FIELD(multiplierAbove), 0)},
        {"ratio",
         [](EconomyFile& f, const toml::node& n, const std::string& key, const Place& p) {
           f.economy.ratio = Steps<float>(n, key, p, [&](const toml::node& v) { return Single(v, key, p, 0.0, true); });
         }},
        {"ratio_above_divisor", IntField(BM_FIELD(ratioAboveDivisor), 1)},
        {"ratio_above_offset", IntField(BM_FIELD(ratioAboveOffset), std::numeric_limits<int32_t>::min())},
        {"fixed_boost_level", IntField(BM_FIELD(fixedBoostLevel), 0)},
        {"fixed_distance_level", IntField(BM_FIELD(fixedDistanceLevel), 0)},
        {"fixed_price", IntField(BM_FIELD(fixedPrice), 0)}}},
      {"cars",
       {{"tiers",
         [](EconomyFile& f, const toml::node& n, const std::string& key, const Place& p) {
           // Collected apart and stored only when the whole list has passed. Starting at car 1 and
           // rising strictly means that each car falls into exactly one tier: with first cars 1
           // and 11, cars 1 to 10 belong to the first.
           std::vector<economy::CarTier> tiers;
           for (const toml::node& item : Array(n, key, p)) {
             const toml::array& pair = Array(item, key + " entry", p);
             if (pair.size() != 2) p.Fail(item, key + " entries are [first car, FUEL needed]");
             economy::CarTier tier{Int(pair[0], key + " first car", p, 1, 70), Int(pair[1], key + " FUEL", p, 0)};
             if (tiers.empty() && tier.firstCar != 1) p.Fail(item, key + " must start at car 1");
             if (!tiers.empty() && tier.firstCar <= tiers.back().firstCar) p.Fail(item, key + " first cars must rise");
             tiers.push_back(tier);
           }
           // The test for car 1 sits inside the loop and never runs for an empty list, so that
           // case needs its own check.
           if (tiers.empty()) p.Fail(n, key + " must hold at least the tier of car 1");
           f.economy.carTiers = tiers;
         }},
        {"prices",
         [](EconomyFile& f, const toml::node& n, const std::string& key, const Place& p) {
           const toml::array& list = Array(n, key, p);
           // No partial lists: changing one price in a file means writing out all 70.
           if (list.size() != 70)
             p.Fail(n, key + " must list 70 prices, cars 1 to 70; got " + std::to_string(list.size()));
           std::vector<int32_t> prices;
           for (const toml::node& v : list) prices.push_back(Int(v, key, p, 0));
           f.economy.carPrices = prices;
         }}}},
  };
  return schema;
}

#undef BM_FIELD

void ReadPlayers(EconomyFile& f, const toml::node& node, const Place& p) {
  const toml::array* list = node.as_array();
  // Once this has passed, as_table() on the items below cannot give null.
  if (!list || !list->is_array_of_tables()) p.Fail(node, "players must be written as [[players]] tables");
  f.players.clear();
  std::set<std::string> names;
  for (const toml::node& item : *list) {
    const toml::table& t = *item.as_table();
    // Starts with PlayerType's own defaults, so a key left out keeps its default; only the name is
    // required.
    PlayerType type;
    for (const auto& [k, v] : t) {
      const std::string key = "players." + std::string(k.str());
      if (k == "name") {
        type.name = Text(v, key, p);
      } else if (k == "share") {
        // Shares are weights above 0 and need not add up to 1, since AssignPlayerTypes divides by
        // their total.
        type.share = Real(v, key, p, 0.0, false);
      } else if (k == "lapses") {
        type.lapses = Real(v, key, p, 0.0, true, 600.0);
      } else if (k == "videos") {
        type.videos = Text(v, key, p, {"all", "revive", "triple", "none"});
      } else if (k == "policy") {
        type.policy = Text(v, key, p, {"cheapest", "car", "distance"});
      } else {
        p.Fail(k.source(), "unknown key " + key);
      }
    }
    // Catches a missing name and an empty one alike.
    if (type.name.empty()) p.Fail(item, "every [[players]] needs a name");
    // insert reports false in second when the name is already there.
    if (!names.insert(type.name).second) p.Fail(item, "two player types are named \"" + type.name + "\"");
    f.players.push_back(type);
  }
}

// Applies the document on top of base, so whatever it leaves out keeps the base value. Unknown
// sections and keys are errors; otherwise a misspelt key would silently leave the old value in
// force.
EconomyFile FromTable(const toml::table& doc, const Place& place, const Economy& base) {
  EconomyFile f;
  f.economy = base;
  const auto& schema = Schema();
  for (const auto& [name, node] : doc) {
    const std::string section(name.str());
    if (section == "players") {
      ReadPlayers(f, node, place);
      continue;
    }
    const auto keys = schema.find(section);
    if (keys == schema.end()) place.Fail(name.source(), "unknown section " + section);
    if (!node.is_table()) place.Fail(node, "[" + section + "] must be a table");
    for (const auto& [k, v] : *node.as_table()) {
      const std::string key = section + "." + std::string(k.str());
      const auto handler = keys->second.find(std::string(k.str()));
      if (handler == keys->second.end()) place.Fail(k.source(), "unknown key " + key);
      handler->second(f, v, key, place);
    }
  }
  return f;
}

// A TOML basic string: quotes, backslashes and every control character escaped.
std::string Quoted(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20 || u == 0x7f) {
      // Room for the six characters of an escape and the closing zero.
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", u);
      out += escape;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

}  // namespace

EconomyFile ParseEconomyFile(std::string_view text, const std::string& source, const Economy& base) {
  const Place place{source};
  toml::table doc;
  try {
    doc = toml::parse(text, source);
  } catch (const toml::parse_error& e) {
    // Syntax errors get the same "file:line" form and exception type as broken rules.
    place.Fail(e.source(), std::string(e.description()));
  }
  return FromTable(doc, place, base);
}

// Reads a whole file of at most maxBytes, or throws a runtime_error that starts with the path;
// what names the kind of file in the messages. Opening with O_NONBLOCK keeps a named pipe without
// a writer from blocking the call before the type check can refuse it.
std::string ReadRegularFile(const std::string& path, int64_t maxBytes, const std::string& what) {
  // Checked through the open file, so nothing swapped in between a look and the open counts.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    // Saved at once, because building the message could change errno.
    const int err = errno;
    if (err == ENOENT) throw std::runtime_error(path + ": no such " + what);
    throw std::runtime_error(path + ": cannot be opened (" + std::strerror(err) + ")");
  }
  // Closes the descriptor on each way out, including the throws below.
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat info {};
  if (::fstat(fd, &info) != 0) throw std::runtime_error(path + ": cannot be examined (" + std::strerror(errno) + ")");
  if (S_ISDIR(info.st_mode)) throw std::runtime_error(path + ": is a folder, not a file");
  if (!S_ISREG(info.st_mode)) throw std::runtime_error(path + ": is not a regular file");
  if (info.st_size > maxBytes) {
    throw std::runtime_error(path + ": is too large (" + std::to_string(info.st_size) + " bytes; a " + what +
                             " here holds at most " + std::to_string(maxBytes) + ")");
  }
  // The size measured above fixes how much is read, so a file that grows meanwhile cannot exceed
  // the limit.
  std::string text(static_cast<size_t>(info.st_size), '\0');
  size_t got = 0;
  // read may deliver less than asked for, so it is repeated until the buffer is full or the file
  // ends.
  while (got < text.size()) {
    const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw std::runtime_error(path + ": cannot be read (" + std::strerror(errno) + ")");
    if (n == 0) break;  // shrank meanwhile: what is there is what counts
    got += static_cast<size_t>(n);
  }
  // Cuts off the unused zero bytes when the file turned out shorter than measured.
  text.resize(got);
  return text;
}

EconomyFile LoadEconomyFile(const std::string& path) {
  std::string text;
  try {
    text = ReadRegularFile(path, kMaxFileBytes, "economy file");
  } catch (const std::runtime_error& e) {
    // Turned into EconomyFileError, so an unreadable file and an invalid one reach the caller as
    // the same type.
    throw EconomyFileError(e.what());
  }
  return ParseEconomyFile(text, path);
}

// Writes the constants and player types in the form the parser accepts, with explanations as TOML
// comments. The title becomes part of a comment line and must not contain a line break, which
// would end the comment.
std::string PrintEconomyFile(const EconomyFile& file, const std::string& title) {
  const Economy& e = file.economy;
  std::ostringstream s;
  s << "# " << title << "\n"
    << "# For `brindlemoor balance --economy FILE`: every key may be left out, and then keeps the\n"
    << "# value built into the game. The game itself always plays with its built-in values.\n\n";
  s << "[start]  # the record a new player starts with\n"
    << "gold = " << e.startGold << "\nboost_level = " << e.startBoostLevel << "\nboost_price = " << e.startBoostPrice
    << "\ndistance_level = " << e.startDistanceLevel << "\ndistance_price = " << e.startDistancePrice
    << "\ncars = " << e.startCars << "\n\n";
  s << "[props]\n# Points of a smashed prop: one row per prop set 1..6, one column per kind 0..5.\nvalues = [\n";
  for (const auto& row : e.propValues) {
    s << "  [";
    for (size_t k = 0; k < row.size(); ++k) s << (k ? ", " : "") << row[k];
    s << "],\n";
  }
  s << "]\n\n";
  s << "[prices]\n"
    << "# boost price = ratio * (((FUEL / boost_divisor) * boost level) * multiplier) * boost_markup + boost level\n"
    << "# FUEL price  = ratio * (((FUEL + fuel_reach) * fuel_factor) * multiplier) * fuel_markup + FUEL\n"
    << "# (FUEL is the distance level; each price is rounded to the nearest whole Gold, ties to even.)\n"
    << "boost_divisor = " << FloatText(e.boostDivisor) << "\nboost_markup = " << FloatText(e.boostMarkup)
    << "\nfuel_reach = " << e.fuelReach << "\nfuel_factor = " << FloatText(e.fuelFactor)
    << "\nfuel_markup = " << FloatText(e.fuelMarkup) << "\n";
  // Separators go before each entry except the first, so an empty list prints as [] and still
  // parses.
  s << "# multiplier: [up to distance level, multiplier], then multiplier_above\nmultiplier = [";
  for (size_t i = 0; i < e.multiplier.size(); ++i)
    s << (i ? ", " : "") << "[" << e.multiplier[i].upTo << ", " << e.multiplier[i].value << "]";
  s << "]\nmultiplier_above = " << e.multiplierAbove << "\n";
  s << "# ratio: [up to distance level, ratio], then (FUEL / ratio_above_divisor) - ratio_above_offset\n"
       "# with a whole-number division\nratio = [";
  for (size_t i = 0; i < e.ratio.size(); ++i)
    s << (i ? ", " : "") << "[" << e.ratio[i].upTo << ", " << FloatText(e.ratio[i].value) << "]";
  s << "]\nratio_above_divisor = " << e.ratioAboveDivisor << "\nratio_above_offset = " << e.ratioAboveOffset << "\n";
  s << "# Once a purchase reaches these levels the next price is fixed_price, whatever the rule gives.\n"
    << "fixed_boost_level = " << e.fixedBoostLevel << "\nfixed_distance_level = " << e.fixedDistanceLevel
    << "\nfixed_price = " << e.fixedPrice << "\n\n";
  s << "[cars]\n# tiers: [first car of the tier, FUEL (distance level) needed to buy its cars]\ntiers = [";
  for (size_t i = 0; i < e.carTiers.size(); ++i)
    s << (i ? ", " : "") << "[" << e.carTiers[i].firstCar << ", " << e.carTiers[i].distance << "]";
  s << "]\n# prices of cars 1..70, ten a line\nprices = [\n";
  for (size_t i = 0; i < e.carPrices.size(); ++i) {
    // TOML allows a comma after the last entry of a list, so the final price needs no special
    // case.
    s << (i % 10 == 0 ? "  " : " ") << e.carPrices[i] << ",";
    // Breaks after indexes 9, 19 and so on, and after the last price if its line is not full.
    if (i % 10 == 9 || i + 1 == e.carPrices.size()) s << "\n";
  }
  s << "]\n";
  // The example stays commented out, so reading the text back gives no player types.
  if (file.players.empty()) {
    s << "\n# Player types for the balance tool (none: every player as the command line says), e.g.\n"
         "# [[players]]\n# name = \"careful\"\n# share = 0.6      # of the players\n# lapses = 0.5     # moments "
         "of inattention per minute of driving\n# videos = \"all\"   # all, revive, triple, none\n# policy = "
         "\"cheapest\"  # cheapest, car, distance\n";
  }
  for (const PlayerType& t : file.players) {
    // Names are free text and need the escaping in Quoted. The numbers are doubles, and NumberText
    // keeps them exact.
    s << "\n[[players]]\nname = " << Quoted(t.name) << "\nshare = " << NumberText(t.share)
      << "\nlapses = " << NumberText(t.lapses) << "\nvideos = " << Quoted(t.videos) << "\npolicy = " << Quoted(t.policy)
      << "\n";
  }
  return s.str();
}

// Returns a copy of file with one constant changed, such as prices.multiplier[2][1] = 40 for the
// level in the second entry. The change is made in the printed document, which is then parsed
// again, so it must pass the same checks as a file. Errors carry "key=value" as their source.
EconomyFile WithConstant(const EconomyFile& file, const std::string& key, const std::string& value) {
  const std::string source = key + "=" + value;
  // The value is pasted into a line of TOML below, where a line break could begin further keys.
  if (value.find_first_of("\r\n") != std::string::npos) throw EconomyFileError(source + ": one value only");
  toml::table valueDoc;
  try {
    valueDoc = toml::parse("v = " + value);
  } catch (const toml::parse_error&) {
    throw EconomyFileError(source + ": " + value + " is not a TOML value");
  }
  if (valueDoc.size() != 1) throw EconomyFileError(source + ": one value only");
  // The printed text holds the constants even where they equal the built-in values, so the lookup
  // below finds them.
  toml::table doc = toml::parse(PrintEconomyFile(file, "sweep"));
  // section.name, then any [i] indexes counting from 1.
  const size_t dot = key.find('.');
  const size_t bracket = key.find('[');
  // A bracket ahead of the dot would belong to the section name, which takes no index.
  if (dot == std::string::npos || (bracket != std::string::npos && bracket < dot)) {
    throw EconomyFileError(source + ": name a constant as section.name, e.g. prices.fixed_price");
  }
  const std::string section = key.substr(0, dot);
  // For cars.prices[3] the dot is at 4 and the bracket at 11, so 11 - 4 - 1 = 6 characters give
  // "prices".
  const std::string name = key.substr(dot + 1, bracket == std::string::npos ? std::string::npos : bracket - dot - 1);
  // The lookup gives null, and adds nothing to doc, when the section or the name does not exist.
  toml::node* at = doc[section][name].node();
  if (!at || section == "players") throw EconomyFileError(source + ": no constant " + section + "." + name);
  // One round per [i], each stepping into the list reached so far; without a bracket the loop is
  // skipped.
  for (size_t i = bracket; i != std::string::npos;) {
    const size_t close = key.find(']', i);
    char* end = nullptr;
    const long index = close == std::string::npos ? 0 : std::strtol(key.c_str() + i + 1, &end, 10);
    // strtol must stop exactly at the closing bracket, which refuses [2x]. For [] it stops there
    // too but yields 0, and the lower bound catches that. The missing bracket is tested first
    // because end is still null then.
    if (close == std::string::npos || end != key.c_str() + close || index < 1 || !at->is_array() ||
        static_cast<size_t>(index) > at->as_array()->size()) {
      throw EconomyFileError(source + ": " + section + "." + name + " has no such entry");
    }
    at = at->as_array()->get(static_cast<size_t>(index - 1));
    if (close + 1 == key.size()) break;
    if (key[close + 1] != '[') throw EconomyFileError(source + ": write an entry as name[i]");
    i = close + 1;
  }
  const toml::node& v = *valueDoc.get("v");
  // Only a single number can be replaced, so prices.ratio without indexes is refused. A
  // whole-number constant rejects 2.5, while a real one also accepts 2.
  if (at->is_array() || at->is_table() || (at->is_integer() && !v.is_integer()) ||
      (at->is_floating_point() && !v.is_number())) {
    throw EconomyFileError(source + ": " + key + " takes " +
                           (at->is_integer()          ? "a whole number"
                            : at->is_floating_point() ? "a number"
                                                      : "a list"));
  }
  // The node keeps its own type: a 2 given for a real constant is stored as 2.0.
  if (at->is_integer()) {
    *at->as_integer() = v.as_integer()->get();
  } else {
    *at->as_floating_point() =
        v.is_integer() ? static_cast<double>(v.as_integer()->get()) : v.as_floating_point()->get();
  }
  std::ostringstream text;
  text << doc;
  // Ranges and rising levels are checked here, not during the edit: a changed level that no longer
  // exceeds the one before it fails now.
  EconomyFile changed = ParseEconomyFile(text.str(), source, economy::BuiltIn());
  // Player types are taken over from file directly instead of from the text.
  changed.players = file.players;
  return changed;
}

std::vector<size_t> AssignPlayerTypes(const std::vector<PlayerType>& types, size_t count) {
  std::vector<size_t> of(count, 0);
  // Without types the zeros refer to nothing, so the caller must not use them as indexes.
  if (types.empty()) return of;
  double total = 0;
  for (const PlayerType& t : types) total += t.share;
  for (size_t i = 0; i < count; ++i) {
    // Player i stands at the middle of its slice of [0, 1); its type is the share that covers it.
    const double at = (static_cast<double>(i) + 0.5) / static_cast<double>(count) * total;
    double upTo = 0;
    size_t k = 0;
    // The last type is never tested but takes whatever remains, so rounding in the sums cannot
    // push k past the end.
    for (; k + 1 < types.size(); ++k) {
      upTo += types[k].share;
      if (at < upTo) break;
    }
    of[i] = k;
  }
  return of;
}

}  // namespace bm::app
