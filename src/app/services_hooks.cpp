// The scenario runner's `consent` command (how the device answers the consent tool) and the
// `prefs`, `window`, `analytics`, `consent` and `attribution` dump sections.
#include "app/scenario_runner.hpp"
#include "app/state_dump.hpp"
#include "platform/android/activity.hpp"
#include "platform/sdk/attribution_tracker.hpp"
#include "platform/sdk/consent_tool.hpp"
#include "platform/storage/prefs.hpp"
#include "services/prevent_screen_capture.hpp"

namespace bm::app {
namespace {

// Reads the secure flag from the window itself and the guard's own record of it side by side, so a
// script can check that the two agree.
nlohmann::json WindowSection(engine::Scene&) {
  android::Activity& activity = android::Activity::Current();
  activity.WaitIdle();  // flag changes posted before now have landed
  // The guard may not exist, and flagSecureSet is then null instead of false. unsecureValue is
  // static and is read either way.
  const PreventScreenCapture* guard = PreventScreenCapture::instance;
  return {{"secure", activity.GetWindow().IsSecure()},
          {"unsecureValue", PreventScreenCapture::unsecureValue.get()},
          {"flagSecureSet", guard ? nlohmann::json(guard->flagSecureSet) : nlohmann::json(nullptr)}};
}

nlohmann::json AnalyticsSection(engine::Scene&) {
  // Starts as an array, so with no events the section is [] and not null, and a path such as
  // `analytics.0.name` is simply absent.
  nlohmann::json events = nlohmann::json::array();
  for (const auto& e : sdk::AttributionTracker::SentThisProcess()) {
    events.push_back({{"name", e.name}, {"value", e.value}});
  }
  return events;
}

const char* ScreenName(sdk::ConsentTool::ScreenKind kind) {
  switch (kind) {
    case sdk::ConsentTool::ScreenKind::Consent: return "consent";
    case sdk::ConsentTool::ScreenKind::Ccpa: return "ccpa";
    // None leaves the switch for the return below, which also covers a value outside the
    // enumeration. Without a default case, a compiler can warn when a new kind is not handled
    // here.
    case sdk::ConsentTool::ScreenKind::None: break;
  }
  return "none";
}

nlohmann::json ConsentSection(engine::Scene&) {
  const sdk::ConsentTool& tool = sdk::ConsentTool::Instance();
  // The answer is copied into a std::string, so the JSON owns its text.
  return {{"screen", ScreenName(tool.screen().kind)},
          {"starts", tool.starts()},
          {"answer", std::string(settings::ToString(tool.answer()))}};
}

}  // namespace

// `consent` is a section here and a command below. The two live in separate tables, so neither
// replaces the other.
void AddServicesSections(StateDump& dump) {
  dump.Add("prefs", [](engine::Scene&) { return storage::Prefs::Instance().Snapshot(); });
  dump.Add("window", WindowSection);
  dump.Add("analytics", AnalyticsSection);
  dump.Add("consent", ConsentSection);
  dump.Add("attribution", [](engine::Scene&) {
    return nlohmann::json{{"connects", sdk::AttributionTracker::ConnectsThisProcess()}};
  });
}

void AddServicesCommands(ScenarioRunner& runner) {
  runner.AddCommand("consent", [](const ScenarioRunner::Args& a) {
    // The runner checks word counts only for its own table, so this handler does it itself, before
    // a[0] is read from a list that may be empty. Code 2 marks the line as wrong.
    if (a.size() != 1) throw ScriptError{2, "usage: consent accept|reject|error"};
    sdk::ConsentTool& tool = sdk::ConsentTool::Instance();
    if (a[0] == "accept") {
      tool.SetAnswer(settings::ConsentAnswer::Accept);
    } else if (a[0] == "reject") {
      tool.SetAnswer(settings::ConsentAnswer::Reject);
    } else if (a[0] == "error") {
      tool.SetAnswer(settings::ConsentAnswer::Error);
    } else {
      throw ScriptError{2, "usage: consent accept|reject|error"};
    }
  });
}

}  // namespace bm::app
