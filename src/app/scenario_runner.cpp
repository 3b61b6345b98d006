/*
 * Runs a text script against the game app, one command a line. A line is stripped of its comment
 * and split into words, and the first word picks a handler from a table filled by the constructor.
 * Handlers drive the app's frames, input and components, or read its state as JSON to print it or
 * check it. A handler fails by throwing a ScriptError, which becomes a return value at the line's
 * edge: code 2 for a command that cannot be carried out as written, 1 for a game state other than
 * the script needs. The first failing line ends the script with its code.
 */
#include "app/scenario_runner.hpp"

#include <charconv>
#include <cmath>
#include <fstream>
#include <limits>
#include <optional>
#include <ostream>
#include <sstream>

#include "app/road_dump.hpp"
#include "platform/engine/input_tape.hpp"
#include "platform/engine/log.hpp"
#include "platform/engine/random.hpp"
#include "platform/engine/utf8.hpp"
#include "platform/net/reachability.hpp"
#include "platform/ui/widgets.hpp"

namespace bm::app {
namespace {

[[noreturn]] void Bad(const std::string& message) { throw ScriptError{2, message}; }

void NeedArgs(const ScenarioRunner::Args& a, size_t n, const char* usage) {
  if (a.size() != n) Bad(std::string("usage: ") + usage);
}

// from_chars takes a minus sign, so negatives are refused separately. "12x" fails because parsing
// stops before the end, "" because nothing is read, and a number beyond int64_t through the error
// code.
int64_t ParseCount(const std::string& s) {
  int64_t v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size() || v < 0) Bad("not a count: " + s);
  return v;
}

// A count of at most `max`, which one command may run at once.
int64_t ParseBounded(const std::string& s, int64_t max, const char* what) {
  const int64_t v = ParseCount(s);
  if (v > max) Bad("at most " + std::to_string(max) + " " + what + " (an hour of game time) at once, got " + s);
  return v;
}

// stod alone would read "1.5x" as 1.5 and accept "inf" and "nan", so the whole word must be used
// and the result finite. What stod throws for no number or one out of range is swallowed here to
// end in the same message.
double ParseNumber(const std::string& s) {
  try {
    size_t used = 0;
    const double v = std::stod(s, &used);
    if (used == s.size() && std::isfinite(v)) return v;
  } catch (const std::exception&) {
  }
  Bad("not a number: " + s);
}

// A list index: digits only, in range of size_t.
bool IsIndex(const std::string& key, size_t& index) {
  // The digit test runs first, so "-1", "+1" and an empty key are plain non-matches. After it,
  // only a number too large for size_t can still fail.
  if (key.empty() || key.find_first_not_of("0123456789") != std::string::npos) return false;
  auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), index);
  return ec == std::errc() && end == key.data() + key.size();
}

// 42 becomes a number, "42" in quotes a text, and a bare word such as Garage fails to parse and
// stays text. The false argument makes the parser return a discarded value rather than throw.
nlohmann::json ParseValue(const std::string& text) {
  // JSON when it reads as JSON (numbers, true, "quoted"), otherwise the bare word as text.
  nlohmann::json v = nlohmann::json::parse(text, nullptr, false);
  if (!v.is_discarded()) return v;
  return text;
}

}  // namespace

ScenarioRunner::ScenarioRunner(GameApp& app, std::ostream& out) : app_(app), out_(out) {
  dump_.Add("time", [](engine::Scene& s) { return nlohmann::json(s.time().time); });
  dump_.Add("frame", [](engine::Scene& s) { return nlohmann::json(s.time().frameCount); });
  dump_.Add("step", [](engine::Scene& s) { return nlohmann::json(s.time().stepCount); });
  AddGameSections(dump_);
  // The order matters where names meet: AddCommand overwrites an entry, so the two calls after
  // this one can replace a core command, including the "not available yet" entries set at its end.
  AddCoreCommands();
  AddAdsCommands(*this);
  AddServicesCommands(*this);
}

void ScenarioRunner::AddCommand(const std::string& name, Command command) { commands_[name] = std::move(command); }

// "click Play # go" is cut to "click Play ", while "level#2" stays whole because no blank comes
// before the '#'. Each double quote flips the state, with no escape, so after an unclosed quote a
// '#' is kept.
std::string ScenarioRunner::StripComment(const std::string& line) {
  // '#' starts a comment at the start of a line or after a blank, outside double quotes.
  bool inQuotes = false;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"') inQuotes = !inQuotes;
    if (!inQuotes && line[i] == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t')) return line.substr(0, i);
  }
  return line;
}

// Quotes do not group words here: outside an expect value, "a b" in quotes is two words. A line of
// only blanks or a comment gives an empty list. The trailing '\r' is dropped so that scripts with
// CRLF line ends read the same.
ScenarioRunner::Args ScenarioRunner::Tokenize(const std::string& rawLine) {
  std::string line = StripComment(rawLine);
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) line.pop_back();
  Args words;
  size_t pos = 0;
  while (pos < line.size()) {
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
    if (pos >= line.size()) break;
    // expect's VALUE is the rest of the line, verbatim, so texts with blanks and quotes compare.
    if (words.size() == 3 && words[0] == "expect") {
      // Three words are already read (expect, PATH, OP), so the value becomes the fourth, whatever
      // blanks it holds. With trailing blanks trimmed before, they never become part of it.
      words.push_back(line.substr(pos));
      break;
    }
    size_t end = pos;
    while (end < line.size() && line[end] != ' ' && line[end] != '\t') ++end;
    words.push_back(line.substr(pos, end - pos));
    pos = end;
  }
  return words;
}

// Walks one dot-separated key at a time: "road.0.z" goes to the member road, its item 0, then that
// item's z. A missing step gives null, the same as a stored null; only found tells the two apart.
// A key that itself contains a dot cannot be reached.
nlohmann::json ScenarioRunner::Lookup(const nlohmann::json& root, const std::string& path, bool* found) {
  const nlohmann::json* node = &root;
  if (found) *found = true;
  size_t pos = 0;
  while (pos <= path.size()) {
    const size_t dot = path.find('.', pos);
    const std::string key = path.substr(pos, dot == std::string::npos ? std::string::npos : dot - pos);
    // The contains test must come before the subscript: on a const JSON object, operator[] with an
    // absent key is undefined behaviour.
    if (node->is_object() && node->contains(key)) {
      node = &(*node)[key];
    } else if (size_t index = 0; node->is_array() && IsIndex(key, index) && index < node->size()) {
      node = &(*node)[index];
    } else {
      if (found) *found = false;
      return nullptr;
    }
    if (dot == std::string::npos) break;
    pos = dot + 1;
  }
  return *node;
}

bool ScenarioRunner::Compare(const nlohmann::json& actual, const std::string& op, const nlohmann::json& expected) {
  if (op == "contains") {
    // The value as a script wrote it: `contains 42` looks for "42" in a text.
    const std::string text = expected.is_string() ? expected.get<std::string>() : expected.dump();
    if (actual.is_string()) return actual.get<std::string>().find(text) != std::string::npos;
    if (actual.is_array()) {
      for (const auto& item : actual) {
        // An array matches by an equal item or by a text item that holds the words: both [4, 5]
        // and ["14 coins"] contain 4.
        if (item == expected) return true;
        if (item.is_string() && item.get<std::string>().find(text) != std::string::npos) return true;
      }
    }
    if (actual.is_object()) return actual.contains(text);  // a section holds a key
    return false;
  }
  // Numbers meet as doubles, so an integer 3 equals 3.0 whichever way the script wrote it.
  if (actual.is_number() && expected.is_number()) {
    const double a = actual.get<double>();
    const double e = expected.get<double>();
    if (op == "==") return a == e;
    if (op == "!=") return a != e;
    if (op == "<") return a < e;
    if (op == "<=") return a <= e;
    if (op == ">") return a > e;
    if (op == ">=") return a >= e;
  }
  // A bare word compares with a text value.
  const nlohmann::json e = (actual.is_string() && !expected.is_string()) ? nlohmann::json(expected.dump()) : expected;
  // Values of different types are merely unequal, so != holds between null and 0.
  if (op == "==") return actual == e;
  if (op == "!=") return actual != e;
  // Texts are ordered character by character, not by the number they spell: "10" < "9" is true.
  // Ordering any other pair of types falls through to false.
  if (actual.is_string() && e.is_string()) {
    if (op == "<") return actual < e;
    if (op == "<=") return actual <= e;
    if (op == ">") return actual > e;
    if (op == ">=") return actual >= e;
  }
  return false;
}

// Moves captured lines into pendingLog_, which keeps growing until the dump command clears it.
void ScenarioRunner::DrainLog() {
  for (auto& line : log::TakeCaptured()) pendingLog_.push_back(std::move(line));
}

// Draining comes first so that the newest lines are included. pendingLog_ is left as it is, which
// lets several expect lines in a row look at the same log.
nlohmann::json ScenarioRunner::Dump() {
  DrainLog();
  nlohmann::json d = dump_.Build(app_.scene());
  d["log"] = pendingLog_;
  return d;
}

void ScenarioRunner::RunFrames(int64_t n) {
  for (int64_t i = 0; i < n && !quit_; ++i) app_.Frame();
}

void ScenarioRunner::Call(const Args& a) {
  if (a.size() < 2) Bad("usage: call TARGET Component.Operation [ARGS]");
  // What is recorded is played back word for word; a control character has no place in a word.
  for (const std::string& word : a) {
    if (text::HasControlCharacter(word)) Bad("a control character in the word " + nlohmann::json(word).dump());
  }
  engine::Scene& s = app_.scene();
  // The tag wins over the name, and the wider name search is tried only when the first finds
  // nothing.
  engine::GameObject* o = s.FindWithTag(a[0]);
  if (!o) o = s.FindByName(a[0], false);
  if (!o) o = s.FindByName(a[0], true);
  if (!o) Bad("no object with tag or name " + a[0]);
  // Split at the first dot: "Car.Jump" gives the component Car and the operation Jump.
  const size_t dot = a[1].find('.');
  if (dot == std::string::npos) Bad("usage: call TARGET Component.Operation [ARGS]");
  engine::Component* c = o->FindComponent(a[1].substr(0, dot));
  if (!c) Bad(a[0] + " has no component " + a[1].substr(0, dot));
  const std::string op = a[1].substr(dot + 1);
  if (!c->HasOperation(op)) Bad(a[1].substr(0, dot) + " has no operation " + op);
  try {
    // Recorded after the checks above and before the operation runs: a call refused by them leaves
    // no trace on the tape, while one that throws midway is still there to be replayed.
    engine::InputTape::Record(engine::TapeEvent::CallOf(a[0], Args(a.begin() + 1, a.end())));
    engine::GameCodeScope game;
    c->CallOperation(op, engine::OperationArgs(Args(a.begin() + 2, a.end())));
  } catch (const engine::OperationError& e) {
    // An operation's own complaint about the call fails the script line. Any other exception,
    // below, is only logged and the script goes on.
    Bad(e.what());
  } catch (const std::exception& e) {
    log::Error("{}: {}", a[1], e.what());
  }
}

// The registered lambdas keep a reference to their row, so the table has to be static to outlive
// this function. They also hold this, so the runner must stay at its address while its commands
// are in use.
void ScenarioRunner::AddCoreCommands() {
  // One row a command: its name, its usage, how many words it takes (kAnyCount: the handler
  // checks them itself) and what it does. The runner checks the count before the handler runs.
  constexpr int kAnyCount = -1;
  struct Row {
    const char* name;
    const char* usage;
    int count;
    void (*handler)(ScenarioRunner& r, const Args& a);
  };
  static const Row kRows[] = {
      {"seed", "seed N", 1,
       [](ScenarioRunner&, const Args& a) {
         // Parsed before recording, so a bad number never reaches the tape.
         const int64_t seed = ParseCount(a[0]);
         engine::InputTape::Record(engine::TapeEvent::Number(engine::TapeKind::Seed, seed));
         engine::Random::Shared().Seed(static_cast<uint64_t>(seed));
       }},
      {"net", "net online|offline", 1,
       [](ScenarioRunner&, const Args& a) {
         if (a[0] == "online") {
           net::Reachability::Override(true);
         } else if (a[0] == "offline") {
           net::Reachability::Override(false);
         } else {
           Bad("usage: net online|offline");
         }
       }},
      {"frames", "frames N", 1,
       [](ScenarioRunner& r, const Args& a) { r.RunFrames(ParseBounded(a[0], kMaxFrames, "frames")); }},
      {"steps", "steps N", 1,
       [](ScenarioRunner& r, const Args& a) {
         const int64_t n = ParseBounded(a[0], kMaxSteps, "steps");
         // The target is an absolute step count, and whole frames run until it is reached. If a
         // frame takes more than one step, the count can end beyond it.
         const int64_t target = r.app_.scene().time().stepCount + n;
         while (r.app_.scene().time().stepCount < target) r.app_.Frame();
       }},
      {"seconds", "seconds S", 1,
       [](ScenarioRunner& r, const Args& a) {
         const double s = ParseNumber(a[0]);
         if (s < 0) Bad("seconds must not be negative");
         if (s > kMaxSeconds) Bad("at most 3600 seconds (an hour of game time) at once, got " + a[0]);
         // Sixty frames make a second, rounded to the nearest frame: 2.5 gives 150, 0.01 gives 1
         // and 0.005 gives 0.
         r.RunFrames(static_cast<int64_t>(std::llround(s * 60.0)));
       }},
      {"click", "click NAME", 1,
       [](ScenarioRunner& r, const Args& a) {
         // Of two objects with one name, the one on screen is the one a player can press.
         engine::GameObject* o = r.app_.scene().FindByName(a[0], false);
         if (!o) o = r.app_.scene().FindByName(a[0], true);
         // These failures carry code 1, not 2: the command is well formed, but the game is not
         // showing what the script wants to press.
         if (!o) throw ScriptError{1, "no object named " + a[0]};
         if (!o->activeInHierarchy()) throw ScriptError{1, a[0] + " is not shown"};
         auto* button = o->GetComponent<ui::Button>();
         if (!button) throw ScriptError{1, a[0] + " is not a button"};
         if (!button->interactable) throw ScriptError{1, a[0] + " is not interactable"};
         button->Click();
       }},
      {"call", "call TARGET Component.Operation [ARGS]", kAnyCount,
       [](ScenarioRunner& r, const Args& a) { r.Call(a); }},
      {"pointer", "pointer down X | pointer move X | pointer up", kAnyCount,
       [](ScenarioRunner& r, const Args& a) {
         engine::Input& in = r.app_.scene().input();
         if (a.size() == 2 && a[0] == "down") {
           in.PointerDown(static_cast<float>(ParseNumber(a[1])));
         } else if (a.size() == 2 && a[0] == "move") {
           in.PointerMove(static_cast<float>(ParseNumber(a[1])));
         } else if (a.size() == 1 && a[0] == "up") {
           in.PointerUp();
         } else {
           Bad("usage: pointer down X | pointer move X | pointer up");
         }
       }},
      {"touches", "touches N", 1,
       [](ScenarioRunner& r, const Args& a) { r.app_.scene().input().SetTouches(static_cast<int>(ParseCount(a[0]))); }},
      {"key", "key down|up NAME", 2,
       [](ScenarioRunner& r, const Args& a) {
         if (a[0] == "down") {
           r.app_.scene().input().KeyDown(a[1]);
         } else if (a[0] == "up") {
           r.app_.scene().input().KeyUp(a[1]);
         } else {
           Bad("usage: key down|up NAME");
         }
       }},
      {"focus", "focus lost|gained", 1,
       [](ScenarioRunner& r, const Args& a) {
         if (a[0] != "lost" && a[0] != "gained") Bad("usage: focus lost|gained");
         r.app_.scene().SetFocus(a[0] == "gained");
       }},
      {"pause", "pause", 0, [](ScenarioRunner& r, const Args&) { r.app_.scene().SetPaused(true); }},
      {"resume", "resume", 0, [](ScenarioRunner& r, const Args&) { r.app_.scene().SetPaused(false); }},
      {"restart", "restart", 0,
       [](ScenarioRunner& r, const Args&) {
         // Lines logged before the restart are put in pendingLog_ first, so the next dump still
         // has them whatever the restart does to the log.
         r.DrainLog();
         r.app_.Restart();
       }},
      {"dump", "dump | dump road [Z0 Z1]", kAnyCount,
       [](ScenarioRunner& r, const Args& a) {
         if (a.empty()) {
           // The dump is one line of JSON, flushed so that a reading process gets it at once.
           // Bytes that are not valid UTF-8 are replaced, where the default handler would throw.
           r.out_ << r.Dump().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n' << std::flush;
           // Cleared only after writing, so a dump shows the log since the previous one.
           r.pendingLog_.clear();
           return;
         }
         if (a[0] != "road" || (a.size() != 1 && a.size() != 3)) Bad("usage: dump | dump road [Z0 Z1]");
         std::optional<std::pair<float, float>> range;
         if (a.size() == 3) range.emplace(static_cast<float>(ParseNumber(a[1])), static_cast<float>(ParseNumber(a[2])));
         // Kept for later expect lines, which read this list even after the road has moved on.
         r.lastRoad_ = RoadObjects(r.app_.scene(), range);
         r.out_ << nlohmann::json{{"road", *r.lastRoad_}}.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)
                << '\n'
                << std::flush;
       }},
      {"expect", "expect PATH OP VALUE", 3,
       [](ScenarioRunner& r, const Args& a) {
         static const char* kOps[] = {"==", "!=", "<", "<=", ">", ">=", "contains"};
         bool okOp = false;
         for (const char* op : kOps) okOp = okOp || a[1] == op;
         // Compare answers false for an operator it does not know, which would pass for a failed
         // expectation with code 1. Checking here reports it as a script error.
         if (!okOp) Bad("unknown comparison " + a[1]);
         const std::string section = a[0].substr(0, a[0].find('.'));
         // `road` is the list of the last `dump road`, as it was then.
         if (section == "road" && !r.lastRoad_) Bad("no dump road yet to read road from");
         // Without this check a mistyped section would look up as null. log and road are let
         // through because they are not sections of dump_: Dump adds the first, and the second
         // comes from lastRoad_.
         if (section != "log" && section != "road" && !r.dump_.Has(section)) {
           Bad("dump key " + section + " is not available yet");
         }
         // The list is wrapped under its own name so that the path, which starts with road,
         // resolves the same way as in a full dump.
         const nlohmann::json d = section == "road" ? nlohmann::json{{"road", *r.lastRoad_}} : r.Dump();
         const nlohmann::json actual = Lookup(d, a[0]);
         const nlohmann::json expected = ParseValue(a[2]);
         if (!Compare(actual, a[1], expected)) {
           throw ScriptError{1, "expected " + a[0] + " " + a[1] + " " + expected.dump() + ", actual " +
                                    actual.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)};
         }
       }},
      {"quit", "quit", 0, [](ScenarioRunner& r, const Args&) { r.quit_ = true; }},
  };
  for (const Row& row : kRows) {
    AddCommand(row.name, [this, &row](const Args& a) {
      if (row.count != kAnyCount) NeedArgs(a, static_cast<size_t>(row.count), row.usage);
      row.handler(*this, a);
    });
  }
  // These names stay known commands that fail with a clear message until something registers a
  // handler over them.
  for (const char* later : {"ads", "consent", "screenshot"}) {
    AddCommand(later, [later](const Args&) { Bad(std::string(later) + " is not available yet"); });
  }
}

int ScenarioRunner::RunFile(const std::string& path) {
  std::ifstream in(path);
  if (!in) {
    log::Error("{}: cannot read the script", path);
    return 2;
  }
  std::stringstream text;
  text << in.rdbuf();
  return RunText(text.str(), path);
}

// Blank and comment lines count too, so the number in the message matches the file. quit ends the
// run with 0, and since quit_ is not reset here, a later call on the same runner runs nothing.
int ScenarioRunner::RunText(const std::string& text, const std::string& source) {
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  while (!quit_ && std::getline(lines, line)) {
    ++number;
    const ScriptError result = RunLine(line);
    if (result.exitCode != 0) {
      log::Error("{}:{}: {}", source, number, result.message);
      return result.exitCode;
    }
  }
  return 0;
}

// Turns whatever a handler throws into a result; code 0 means success, which an empty line also
// gives.
ScriptError ScenarioRunner::RunLine(const std::string& line) {
  try {
    const Args words = Tokenize(line);
    if (words.empty()) return {0, {}};
    auto it = commands_.find(words[0]);
    if (it == commands_.end()) Bad("unknown command " + words[0]);
    it->second(Args(words.begin() + 1, words.end()));
    // Collected after each successful command; lines logged by a failing one stay captured until
    // the next drain.
    DrainLog();
    return {0, {}};
  } catch (const ScriptError& e) {
    return e;
  } catch (const std::exception& e) {
    // Anything else a line sets off still names the line, and never ends the process.
    return {2, e.what()};
  }
}

}  // namespace bm::app
