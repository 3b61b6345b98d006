/*
 * Plays a recorded run back through a real GameApp and compares the game's state with the
 * recording at every stored check. PlayReplay loads the file and builds a ReplayStage, which
 * prepares a temporary folder, the process-wide state and the app from the replay's header. The
 * ReplayPlayer then walks the records in file order, feeding inputs and frames to the app, driven
 * either by its own loop or by the window. A check stores just what changed, so the player carries
 * the full recorded state along from one check to the next. The random generator, screen,
 * reachability, ads and consent are shared by the whole process, so two stages must not be alive
 * at once.
 */
#include "app/replay_player.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <game_version.hpp>
#include <ostream>
#include <set>
#include <sstream>
#include <streambuf>
#include <vector>

#include "app/desktop_hooks.hpp"
#include "app/scenario_runner.hpp"
#include "platform/engine/game_object.hpp"
#include "platform/engine/log.hpp"
#include "platform/engine/random.hpp"
#include "platform/engine/renderers.hpp"
#include "platform/net/reachability.hpp"
#include "platform/sdk/ad_network.hpp"
#include "platform/sdk/consent_tool.hpp"
#include "platform/sdk/crash_reporter.hpp"
#include "platform/sdk/problem_reporter.hpp"
#include "platform/storage/durable_file.hpp"
#include "platform/ui/widgets.hpp"

namespace bm::app {
namespace {

namespace fs = std::filesystem;
using engine::TapeKind;

// Swallows output: returning the character instead of end-of-file tells the stream that it was
// written.
class NullBuffer : public std::streambuf {
 protected:
  int overflow(int c) override { return c; }
};

// Writes a TOML basic string. Quotes and backslashes are escaped, and control characters become
// four hex digits, 000a for a newline. Bytes from 0x80 up pass unchanged, which keeps UTF-8 whole;
// they are read as unsigned because as negative values they would look like control characters.
std::string TomlString(std::string_view text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7f) {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\u%04x", c);
      out += esc;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// Seventeen significant digits bring a double back exactly. TOML would read a bare 3 as an
// integer, so it becomes 3.0; 1e+20 already has an exponent, and the n in the search leaves inf
// and nan alone.
std::string TomlFloat(double v) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", v);
  std::string s = text;
  if (s.find_first_of(".en") == std::string::npos) s += ".0";
  return s;
}

// A fresh folder of the player's own that holds nothing of the player's.
std::string MakeTempDataDir() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/brindlemoor-replay-XXXXXX";
  // mkdtemp fills in the six X in place, so the string returned is the real folder. ReplayStage
  // owns it and removes it.
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary data folder in " + pattern);
  return pattern;
}

// The device as it is in a new process; the header's answers then apply.
void ResetDevice() {
  // These settings belong to the process, so without the reset an earlier game or replay in it
  // would leak into this playback.
  net::Reachability::Override(std::nullopt);
  net::Reachability::PinAutoAnswer(std::nullopt);
  sdk::LocalAdNetwork::Instance().ResetDevice();
  sdk::ConsentTool::Instance().ResetDevice();
}

std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

// Objects named after the first in a difference.
constexpr size_t kMoreNamed = 7;

// FNV-1a over every entry in key order: the same entries give the same hash in any build.
uint32_t WholeStateHash(const std::unordered_map<uint32_t, replay::StateEntry>& entries) {
  // An unordered map has no fixed order, so the entries are sorted by key first. Pointers are
  // enough, as the map does not change meanwhile, and they save copying the names.
  std::vector<const replay::StateEntry*> sorted;
  sorted.reserve(entries.size());
  for (const auto& [key, e] : entries) sorted.push_back(&e);
  std::sort(sorted.begin(), sorted.end(), [](const auto* a, const auto* b) { return a->key < b->key; });
  uint32_t h = 2166136261u;
  // Takes the four bytes lowest first, whatever the byte order of the machine.
  const auto add = [&h](uint32_t v) {
    for (int i = 0; i < 4; ++i) {
      h ^= (v >> (8 * i)) & 0xFFu;
      h *= 16777619u;
    }
  };
  for (const auto* e : sorted) {
    add(e->key);
    add(e->generation);
    // The length goes in ahead of the characters, so that a name cannot run into the fields around
    // it and give the same bytes as another entry.
    add(static_cast<uint32_t>(e->name.size()));
    for (unsigned char c : e->name) {
      h ^= c;
      h *= 16777619u;
    }
    add(e->hash);
  }
  return h;
}

}  // namespace

// Eight hex digits with leading zeros: 255 gives 000000ff.
std::string StateHashText(uint32_t hash) {
  char text[12];
  std::snprintf(text, sizeof text, "%08x", hash);
  return text;
}

// Builds the settings file of the playback folder from the header, so the game meets the recorded
// timeout, ad and consent values. The texts go through TomlString because a quote inside one would
// otherwise end the value early.
std::string ReplaySettingsText(const replay::Header& h) {
  std::ostringstream t;
  t << "[feeds]\n";
  if (!h.feedsHost.empty()) {
    // A replay names no place for the game to fetch from or read: its feeds are the bundled ones.
    log::Warn("the recorded run read its feeds from {}; playback uses the feeds shipped with the game", h.feedsHost);
  }
  t << "timeout_s = " << TomlFloat(h.feedsTimeout) << "\n";
  // A number above 2 is taken as 2 before the cast, so a 7 in the header still gives a setting;
  // the consent answer below is capped at 3 likewise.
  t << "[network]\nreachability = "
    << TomlString(settings::ToString(static_cast<settings::Reachability>(std::min<uint8_t>(h.reachability, 2))))
    << "\n";
  t << "[ads]\n";
  t << "banner_unit = " << TomlString(h.bannerUnit) << "\n";
  t << "revive_unit = " << TomlString(h.reviveUnit) << "\n";
  t << "triple_unit = " << TomlString(h.tripleUnit) << "\n";
  t << "fill_rate = " << TomlFloat(h.adFillRate) << "\n";
  t << "load_latency_s = " << TomlFloat(h.adLatency) << "\n";
  t << "video_seconds = " << TomlFloat(h.adVideoSeconds) << "\n";
  t << "[consent]\nanswer = "
    << TomlString(settings::ToString(static_cast<settings::ConsentAnswer>(std::min<uint8_t>(h.consentAnswer, 3))))
    << "\n";
  return t.str();
}

// Finds the last frame record in advance, so that Step can tell when it is about to play the frame
// in which a crashed recording ended.
ReplayPlayer::ReplayPlayer(GameApp& app, const replay::Replay& replay) : app_(app), replay_(replay) {
  for (size_t i = 0; i < replay_.records.size(); ++i) {
    const replay::Tag tag = replay_.records[i].tag;
    if (tag == replay::Tag::Frame || tag == replay::Tag::FrameSame) lastFrameIndex_ = i;
  }
}

ReplayPlayer::~ReplayPlayer() = default;

// Seconds count from one here: a clock of 2.4 after 144 frames reads "second 3 (after frame 144)".
std::string ReplayPlayer::Where() const {
  return "second " + std::to_string(static_cast<uint64_t>(std::floor(clock_)) + 1) + " (after frame " +
         std::to_string(frames_) + ")";
}

// Hands one recorded event to the part of the game it was meant for. It returns false, with
// message_ set, just for a button that cannot be pressed; whatever else goes differently is left
// for the next check to find.
bool ReplayPlayer::Apply(const engine::TapeEvent& e) {
  engine::Scene& scene = app_.scene();
  engine::Input& in = scene.input();
  sdk::LocalAdNetwork& ads = sdk::LocalAdNetwork::Instance();
  switch (e.kind) {
    case TapeKind::PointerDown: in.PointerDown(e.x, e.y); break;
    case TapeKind::PointerMove: in.PointerMove(e.x, e.y); break;
    case TapeKind::PointerUp: in.PointerUp(); break;
    case TapeKind::Touches: in.SetTouches(static_cast<int>(e.n)); break;
    case TapeKind::KeyDown: in.KeyDown(e.text); break;
    case TapeKind::KeyUp: in.KeyUp(e.text); break;
    case TapeKind::Stick: in.SetStick(e.x); break;
    case TapeKind::Focus: scene.SetFocus(e.n != 0); break;
    case TapeKind::Pause: scene.SetPaused(e.n != 0); break;
    case TapeKind::Click: {
      engine::GameObject* o = scene.Get(e.object);
      // The object must still carry the recorded name as well. If its place is now taken by
      // another one, that is reported as a difference instead of pressing the wrong button.
      auto* button = o && o->name() == e.text ? o->GetComponent<ui::Button>() : nullptr;
      if (!button || !button->Click()) {
        message_ = "the run differs from the recording at " + Where() + ": the button " + Quoted(e.text) + " (object " +
                   std::to_string(e.object.index) + ") that was pressed cannot be pressed";
        return false;
      }
      break;
    }
    // A negative number withdraws the override, 0 forces false and any other number true.
    case TapeKind::Net: net::Reachability::Override(e.n < 0 ? std::nullopt : std::optional<bool>(e.n != 0)); break;
    case TapeKind::AutoNet: net::Reachability::PinAutoAnswer(e.n != 0); break;
    case TapeKind::AdFill: ads.SetFill(e.n != 0); break;
    case TapeKind::AdLatency: ads.SetLatency(e.d); break;
    case TapeKind::AdWatch: ads.WatchToEnd(); break;
    case TapeKind::AdClose: ads.CloseEarly(); break;
    case TapeKind::AdFailDisplay: ads.FailDisplay(); break;
    case TapeKind::AdClick: ads.ClickAd(); break;
    case TapeKind::BannerClick: ads.ClickBanner(e.text); break;
    case TapeKind::ConsentAnswer:
      sdk::ConsentTool::Instance().SetAnswer(static_cast<settings::ConsentAnswer>(e.n));
      break;
    case TapeKind::ConsentPress:
      if (e.n != 0) {
        sdk::ConsentTool::Instance().Accept();
      } else {
        sdk::ConsentTool::Instance().Reject();
      }
      break;
    case TapeKind::Seed: engine::Random::Shared().Seed(static_cast<uint64_t>(e.n)); break;
    case TapeKind::Screen:
      // One event carries both sizes: the width in the whole number n, the height in d.
      engine::Screen::width = static_cast<int>(e.n);
      engine::Screen::height = static_cast<int>(e.d);
      break;
    case TapeKind::TouchScreen: engine::Screen::touch = e.n != 0; break;
    case TapeKind::Call: {
      if (!runner_) {
        // The runner stays in runner_ for later calls, so the stream it was given has to outlive
        // this one.
        static NullBuffer nothing;
        static std::ostream out(&nothing);
        runner_ = std::make_unique<ScenarioRunner>(app_, out);
      }
      // The recorded words as they are: never joined into a line to be read again.
      ScenarioRunner::Args words{e.text};
      words.insert(words.end(), e.args.begin(), e.args.end());
      try {
        runner_->Call(words);
      } catch (const ScriptError&) {
        // A call that failed when recorded fails the same way now; the checks tell if it matters.
      }
      break;
    }
  }
  return true;
}

// Brings the recorded state up to this check, captures the game's state now and looks for keys
// that differ. Every check must pass through here even if nobody reads its result, because the
// next one builds on recorded_.
ReplayPlayer::Status ReplayPlayer::Compare(const replay::Check& check) {
  // The check's own second and frame must agree with what was played so far. A mismatch is a fault
  // of the file and not of the game, hence Unusable instead of Differs.
  if (check.second != static_cast<uint64_t>(std::floor(clock_)) || check.frame != frames_) {
    message_ =
        "damaged: a check of second " + std::to_string(check.second) + " stands after frame " + std::to_string(frames_);
    return Status::Unusable;
  }
  // Removals go first, so a key that is both removed and changed in one check ends up present.
  for (uint32_t key : check.removed) recorded_.erase(key);
  for (const auto& e : check.changed) recorded_[e.key] = e;
  ++checks_;
  std::unordered_map<uint32_t, replay::StateEntry> now;
  for (auto& e : state_.Capture(app_.scene())) now.emplace(e.key, std::move(e));
  // Ordered by key, so the lowest one is named first and the message comes out the same each time.
  std::set<uint32_t> differing;
  for (const auto& [key, e] : recorded_) {
    auto it = now.find(key);
    if (it == now.end() || !(it->second == e)) differing.insert(key);
  }
  // The loop above finds what is gone or changed; this one adds what the recording does not have.
  for (const auto& [key, e] : now) {
    if (!recorded_.count(key)) differing.insert(key);
  }
  if (differing.empty()) {
    // Recorded and present state are equal at this point, so the hash stands for both.
    if (check.final) finalState_ = WholeStateHash(recorded_);
    return Status::Playing;
  }
  const uint32_t first = *differing.begin();
  auto was = recorded_.find(first);
  auto is = now.find(first);
  const std::string what = first >= replay::kFirstExtraKey ? "" : " (object " + std::to_string(first) + ")";
  std::string how;
  // The first key came from at least one of the two maps, so the iterators are not both at the
  // end. The first two tests sort out a missing side, and the later branches can use both.
  if (was == recorded_.end()) {
    how = Quoted(is->second.name) + what + " is there, but was not in the recording";
  } else if (is == now.end()) {
    how = Quoted(was->second.name) + what + " was in the recording, but is not there";
  } else if (was->second.name != is->second.name || was->second.generation != is->second.generation) {
    how = Quoted(is->second.name) + what + " stands where the recording had " + Quoted(was->second.name);
  } else {
    how = Quoted(is->second.name) + what + " differs";
  }
  const std::string when =
      check.final ? "the end (second " + std::to_string(check.second) + ")" : "second " + std::to_string(check.second);
  message_ =
      "the run differs from the recording at " + when + " (frame " + std::to_string(check.frame) + "): first " + how;
  // A few more, in the same order: the first is often a display of what the others did.
  std::string others;
  int listed = 0;
  for (auto it = std::next(differing.begin()); it != differing.end() && listed < static_cast<int>(kMoreNamed);
       ++it, ++listed) {
    // An object that is gone has no entry in the present state, so its name comes from the
    // recording.
    auto entry = now.find(*it);
    if (entry == now.end()) entry = recorded_.find(*it);
    others += (listed ? ", " : "") + Quoted(entry->second.name);
  }
  // With 10 differing keys the message names the first, seven more, an ellipsis and the total of
  // 10; with 8 it names them all and needs no ellipsis.
  if (differing.size() > 1) {
    message_ += "; then " + others + (differing.size() > 1 + kMoreNamed ? ", ..." : "") + " (" +
                std::to_string(differing.size()) + " differ in all)";
  }
  return Status::Differs;
}

// Plays on through the next frame and returns Playing after it, so a window can show each frame
// between two calls. Inputs, starts, restarts and matching checks are consumed on the way; another
// status means that playback is over.
ReplayPlayer::Status ReplayPlayer::Step() {
  while (next_ < replay_.records.size()) {
    // Moves on before the record is handled, since the returns inside the switch would otherwise
    // make the next call play it again.
    const size_t index = next_++;
    const replay::Record& rec = replay_.records[index];
    switch (rec.tag) {
      case replay::Tag::Start: app_.Start(); break;
      case replay::Tag::Frame:
      case replay::Tag::FrameSame:
        // Logged before the frame is played, because the same crash may end this process in it.
        if (replay_.crashed() && index == lastFrameIndex_) {
          log::Warn("playing frame {}, in which the recorded run crashed (signal {})", frames_ + 1,
                    replay_.records.back().signal);
        }
        app_.Frame(rec.dt);
        // Adds up the recorded steps and not the time that really passed, so the checks fall on
        // the same seconds at any playback speed.
        clock_ += static_cast<double>(rec.dt);
        ++frames_;
        return Status::Playing;
      case replay::Tag::Restart: app_.Restart(); break;
      case replay::Tag::Input:
        if (!Apply(rec.input)) return Status::Differs;
        break;
      case replay::Tag::Check:
        if (Status s = Compare(rec.check); s != Status::Playing) return s;
        break;
      case replay::Tag::End:
        message_ = "every check matched: " + std::to_string(checks_) + " checks over " +
                   std::to_string(static_cast<uint64_t>(std::floor(clock_))) + " s (" + std::to_string(frames_) +
                   " frames)";
        if (finalState_) message_ += "; final state " + StateHashText(*finalState_);
        return Status::Matched;
      case replay::Tag::Crash:
        // Reaching this record means that playback survived the frame that ended the recorded run.
        // That counts as a difference and gives exit code 1.
        message_ = "the recorded run crashed (signal " + std::to_string(rec.signal) + ") in frame " +
                   std::to_string(frames_) + " (second " + std::to_string(static_cast<uint64_t>(std::ceil(clock_))) +
                   "); playback went through it";
        return Status::Differs;
      case replay::Tag::Header: break;
    }
  }
  // Without an End or Crash record there is no verdict, even if all checks so far matched.
  message_ = "damaged: the recording has no end";
  return Status::Unusable;
}

// Plays without pausing between frames, for headless playback.
ReplayPlayer::Status ReplayPlayer::Run() {
  Status s = Status::Playing;
  while (s == Status::Playing) s = Step();
  return s;
}

namespace {

int ExitCode(ReplayPlayer::Status s) {
  switch (s) {
    case ReplayPlayer::Status::Matched: return 0;
    case ReplayPlayer::Status::Differs: return 1;
    case ReplayPlayer::Status::Unusable:
    // Run does not return Playing, so that status comes from a window whose playback stopped
    // before a verdict; it shares code 2 with an unusable file.
    case ReplayPlayer::Status::Playing: break;
  }
  return 2;
}

}  // namespace

// The order is fixed: the folder is filled and the process reset before the GameApp is made, and
// the recorded generator, screen and network state are applied after it, so they override whatever
// its construction left behind.
ReplayStage::ReplayStage(const replay::Replay& r, bool windowed, engine::Scene::Builder builder) {
  folder_ = MakeTempDataDir();
  try {
    for (const auto& f : r.header.files) storage::WriteFileAtomically(folder_ + "/" + f.name, f.bytes);
    // Written after the header's files, so it replaces one of the same name among them.
    storage::WriteFileAtomically(folder_ + "/settings.toml", ReplaySettingsText(r.header));
    ResetDevice();
    GameApp::ResetProcess();
    // A report pressed in the recording is not made again: playback writes nothing of its own.
    sdk::ProblemReporter::Install(nullptr);
    LaunchOptions options;
    options.dataDir = folder_;
    options.headless = !windowed;
    app_ = std::make_unique<GameApp>(options, std::move(builder));
  } catch (...) {
    // The destructor does not run when a constructor throws, so the wait and the removal are
    // repeated here.
    sdk::CrashReporter::WaitForChecks();
    std::error_code ec;
    fs::remove_all(folder_, ec);
    throw;
  }
  app_->FeedsOnTheClock(true);  // also in a window: playback keeps to the recording's frames
  // The verdict is what playback prints; of the game's own log only warnings and errors.
  log::SetConsoleLevel(log::Level::kWarn);
  // Continues from the recorded state of the generator itself, not from a seed.
  engine::Random::Shared().SetState(r.header.generator);
  engine::Screen::width = r.header.screenWidth;
  engine::Screen::height = r.header.screenHeight;
  engine::Screen::touch = true;  // as on a phone, until the replay says otherwise
  net::Reachability::Override(r.header.netOverride < 0 ? std::nullopt : std::optional<bool>(r.header.netOverride != 0));
  player_ = std::make_unique<ReplayPlayer>(*app_, r);
}

ReplayStage::~ReplayStage() {
  // The player works on the app, and the app on the folder, so they go in that order.
  player_.reset();
  app_.reset();
  // The crash reporter's start-up check may still be writing into the folder on its thread.
  sdk::CrashReporter::WaitForChecks();
  std::error_code ec;
  fs::remove_all(folder_, ec);
}

// Returns nothing for a file that cannot be used, with the reason on err. Another game version
// only earns a warning, since such a run may still match.
std::optional<replay::Replay> LoadReplay(const std::string& file, std::ostream& err) {
  replay::Replay r;
  try {
    r = replay::ReadReplayFile(file);
  } catch (const replay::ReplayError& e) {
    err << "replay " << file << ": " << e.what() << '\n';
    return std::nullopt;
  }
  if (r.header.gameVersion != kGameVersion) {
    err << "replay " << file << ": recorded by version " << r.header.gameVersion << ", this is " << kGameVersion
        << "; it may play differently\n";
  }
  return r;
}

int PlayReplay(const std::string& file, bool windowed, engine::Scene::Builder builder, std::ostream& err) {
  const std::optional<replay::Replay> r = LoadReplay(file, err);
  if (!r) return 2;
  // Stays 2 unless playback reaches a status that ExitCode can turn into 0 or 1.
  int code = 2;
  std::string message;
  try {
    // Lives inside the try block, so the app and the temporary folder are gone before the verdict
    // is printed, also after an exception.
    ReplayStage stage(*r, windowed, std::move(builder));
    ReplayPlayer::Status status;
    if (windowed) {
      int windowCode = 0;
      status = PlayReplayInWindow(stage.app(), stage.player(), windowCode);
      // A failure of the window itself is returned as it is, without a verdict line for the
      // replay.
      if (windowCode != 0) return windowCode;
    } else {
      status = stage.player().Run();
    }
    code = ExitCode(status);
    // Copied out because the stage, and the player with it, ends with this block.
    message = stage.player().message();
  } catch (const std::exception& e) {
    message = e.what();
    code = 2;
  }
  err << "replay " << file << ": " << message << '\n';
  return code;
}

}  // namespace bm::app
