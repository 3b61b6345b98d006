// The scenario runner's `ads` command (the player in front of the test ad network) and the
// `audio` and `ads` dump sections.
#include <cmath>
#include <string>

#include "ads/rewarded.hpp"
#include "app/scenario_runner.hpp"
#include "app/state_dump.hpp"
#include "audio/music_player_script.hpp"
#include "platform/audio/audio_source.hpp"
#include "platform/engine/game_object.hpp"
#include "platform/sdk/ad_network.hpp"

namespace bm::app {
namespace {

// AdsCommand relies on this never returning: it reads a[0] right after the empty check. Code 2
// marks a malformed command, while 1 is used for a valid one that finds no ad on screen.
[[noreturn]] void Usage() {
  throw ScriptError{2, "usage: ads fill on|off | ads latency S | ads reward | ads close | ads fail-display"};
}

nlohmann::json SourceState(const audio::AudioSource* source) {
  // A missing source becomes JSON null, which keeps it distinct from one that is merely silent.
  if (!source) return nullptr;
  return {{"playing", source->isPlaying()}, {"muted", source->mute()}, {"plays", source->plays()}};
}

nlohmann::json AudioSection(engine::Scene& scene) {
  nlohmann::json out = nlohmann::json::object();
  engine::GameObject* sounds = scene.FindByName("Sounds", true);
  if (auto* player = sounds ? sounds->GetComponent<MusicPlayerScript>() : nullptr) {
    player->ForEachSource([&](std::string_view name, audio::AudioSource* source) {
      // "hitSounds.0" goes into the list hitSounds, so `audio.hitSounds.0.plays` reads it.
      const size_t dot = name.find('.');
      if (dot == std::string_view::npos) {
        out[std::string(name)] = SourceState(source);
      } else {
        // The first push_back turns the new null entry into an array. The number after the dot is
        // not read, so positions follow the order in which ForEachSource visits the sources.
        out[std::string(name.substr(0, dot))].push_back(SourceState(source));
      }
    });
  }
  const auto music = scene.FindGameObjectsWithTag("BGM");
  nlohmann::json bgm =
      music.empty() ? nlohmann::json(nullptr) : SourceState(music.front()->GetComponent<audio::AudioSource>());
  // Only the first BGM object is described, but all are counted: two of them give the first one's
  // state with objects at 2. Without an object or its source, BGM stays null and has no count.
  if (bgm.is_object()) bgm["objects"] = music.size();
  out["BGM"] = bgm;
  return out;
}

// Readiness is asked of the network directly, because CheckIfReviveReady and CheckIfTripleReady
// would request a load and so change the state being dumped. The pending flags are static and
// readable without a component; only retryAttempt needs one and is null otherwise.
nlohmann::json AdsSection(engine::Scene&) {
  const sdk::LocalAdNetwork& net = sdk::LocalAdNetwork::Instance();
  const Rewarded* rewarded = Rewarded::Current();
  return {
      {"sdkStarted", net.IsInitialized()},
      {"sdkStartRequests", net.startRequests()},
      {"bannerShown", net.bannerShown()},
      {"readyRevive", net.IsRewardedAdReady(Rewarded::reviveAdUnit)},
      {"readyTriple", net.IsRewardedAdReady(Rewarded::tripleAdUnit)},
      {"showing", net.showing().has_value()},
      {"reviveWatched", Rewarded::reviveWatched.get()},
      {"tripleWatched", Rewarded::tripleWatched.get()},
      {"retryAttempt", rewarded ? nlohmann::json(rewarded->retryAttempt) : nlohmann::json(nullptr)},
      {"loadRequests", net.loadRequests()},
  };
}

void AdsCommand(const ScenarioRunner::Args& a) {
  sdk::LocalAdNetwork& net = sdk::LocalAdNetwork::Instance();
  if (a.empty()) Usage();
  const std::string& what = a[0];
  if (what == "fill") {
    if (a.size() != 2 || (a[1] != "on" && a[1] != "off")) Usage();
    net.SetFill(a[1] == "on");
    return;
  }
  if (what == "latency") {
    if (a.size() != 2) Usage();
    double seconds = -1.0;
    try {
      size_t used = 0;
      seconds = std::stod(a[1], &used);
      // Trailing text counts as a failure: for "2.5s" stod uses 3 of 4 characters, so the value
      // goes back to -1. Text it cannot parse throws and leaves the -1 set above.
      if (used != a[1].size()) seconds = -1.0;
    } catch (const std::exception&) {
    }
    // The finite test is needed because stod accepts "inf" and "nan". Zero is a valid latency.
    if (!std::isfinite(seconds) || seconds < 0.0) throw ScriptError{2, "not a latency in seconds: " + a[1]};
    net.SetLatency(seconds);
    return;
  }
  if (a.size() != 1) Usage();
  bool onScreen = false;
  if (what == "reward") {
    onScreen = net.WatchToEnd();
  } else if (what == "close") {
    onScreen = net.CloseEarly();
  } else if (what == "fail-display") {
    onScreen = net.FailDisplay();
  } else {
    Usage();
  }
  // Each of the three actions reports whether an ad was showing, so a script that acts at the
  // wrong moment stops here instead of carrying on unnoticed.
  if (!onScreen) throw ScriptError{1, "ads " + what + ": no ad on screen"};
}

}  // namespace

void AddAdsSections(StateDump& dump) {
  dump.Add("audio", AudioSection);
  // The autoplay's GameState picks this section out of a dump by the key "ads".
  dump.Add("ads", AdsSection);
}

void AddAdsCommands(ScenarioRunner& runner) { runner.AddCommand("ads", AdsCommand); }

}  // namespace bm::app
