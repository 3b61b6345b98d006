/*
 * Keeps the window's secure flag in step with the distance level. Awake sets the flag; CaptureGet
 * fetches the threshold in a background task, and Handle stores it and applies the rule to the
 * saved level at once. Later calls to MenuDisplayChangedCheckHoaxedEvent apply it to new levels.
 * flagSecureSet holds the last decision, which regaining focus posts again, while the flag itself
 * changes only on the UI thread.
 */
#include "services/prevent_screen_capture.hpp"

#include <memory>
#include <stdexcept>

#include "platform/android/activity.hpp"
#include "platform/engine/log.hpp"
#include "save/save_system.hpp"
#include "services/feed_request.hpp"

namespace bm {
namespace {

// A new process gets a new activity, whose window starts with no flags.
const bool kActivityPerProcess = [] {
  // Registered while the program's static objects are set up, so the reset is in place before a
  // guard is made.
  engine::ProcessValues::Register([] { android::Activity::ResetForNewProcess(); });
  return true;
}();

// Posts the flag change to the UI thread and returns at once.
void PostWindowFlag(bool secure) {
  android::Activity& activity = android::Activity::Current();
  // The activity runs every queued task before it goes, so the pointer outlives the task.
  activity.RunOnUiThread([a = &activity, secure] {
    // The window is fetched inside the task, so it is touched on the UI thread alone.
    android::Window& window = a->GetWindow();
    if (secure) {
      window.AddFlags(android::LayoutParams::FLAG_SECURE);
    } else {
      window.ClearFlags(android::LayoutParams::FLAG_SECURE);
    }
  });
}

}  // namespace

PreventScreenCapture::PreventScreenCapture()
    : unsecureEventUrl(services::FeedAddress(services::kCaptureGuardFeedPath)) {
  (void)kActivityPerProcess;
  RegisterOperation("CaptureGet", [this](const engine::OperationArgs&) { CaptureGet(); });
  RegisterOperation("MenuDisplayChangedCheckHoaxedEvent",
                    [this](const engine::OperationArgs& a) { MenuDisplayChangedCheckHoaxedEvent(a.Int(0)); });
}

void PreventScreenCapture::Awake() {
  instance = this;
  SetFlagSecure();
}

void PreventScreenCapture::OnDestroy() {
  // A newer guard may have taken the place already; only the registered one clears it.
  if (instance == this) instance = nullptr;
}

void PreventScreenCapture::OnApplicationFocus(bool hasFocus) {
  if (!hasFocus) return;
  // Posted without comparing against the window, since the aim is to restore the flag whatever
  // state it came back in.
  if (flagSecureSet) {
    SetFlagSecure();
  } else {
    ClearFlagSecure();
  }
}

void PreventScreenCapture::Inspect(engine::Inspector& inspector) {
  inspector.Field("targetTextForPrevention", targetTextForPrevention, engine::FieldKind::Text);
}

void PreventScreenCapture::CaptureGet() {
  auto request = std::make_shared<services::FeedRequest>(unsecureEventUrl);
  StartTask([this, request] {
    if (!request->Check()) return false;
    Handle(request->Succeeded(), request->Body(), request->Error());
    return true;
  });
}

void PreventScreenCapture::Handle(bool succeeded, const std::string& body, const std::string& error) {
  if (!succeeded) {
    log::Info("Failed: {}", services::LogSafe(error));
    // A failed request's body (an error page) is never taken for a threshold.
    throw std::runtime_error("capture-guard feed request failed");
  }
  log::Info("Success: {}", services::LogSafe(body));
  // Each throw from here on comes before unsecureValue is assigned, so a bad document leaves the
  // earlier threshold and the flag as they were.
  std::optional<services::CDData> parsed = services::ParseCDData(body);
  if (!parsed) throw std::runtime_error("capture-guard feed is empty");
  if (parsed->CaptureDisabler && parsed->CaptureDisabler->size() > services::kMaxFeedListEntries) {
    log::Warn("Failed: the capture-guard feed holds a list of {} entries, more than {}; nothing is used",
              parsed->CaptureDisabler->size(), services::kMaxFeedListEntries);
    throw std::runtime_error("capture-guard feed list too long");
  }
  cdData = std::move(*parsed);
  if (!cdData.CaptureDisabler || cdData.CaptureDisabler->empty()) {
    throw std::runtime_error("capture-guard feed has no \"CaptureDisabler\" entry");
  }
  // Only the first entry counts; its name is not looked at, and an entry without a value gives 0,
  // which switches the rule off.
  unsecureValue = cdData.CaptureDisabler->front().Value;
  saveData = SaveSystem::LoadOrRecover();
  MenuDisplayChangedCheckHoaxedEvent(saveData.distanceLevel);
}

void PreventScreenCapture::MenuDisplayChangedCheckHoaxedEvent(int32_t newValue) {
  if (unsecureValue <= 0) return;
  if (!targetTextForPrevention) return;
  if (newValue >= unsecureValue) {
    // A task is posted only when the decision changes. With a threshold of 10, going from level 9
    // to 10 sets the flag, 11 posts nothing, and a return to 9 clears it.
    if (!flagSecureSet) {
      SetFlagSecure();
      flagSecureSet = true;
    }
  } else if (flagSecureSet) {
    ClearFlagSecure();
    flagSecureSet = false;
  }
}

void PreventScreenCapture::SetFlagSecure() { PostWindowFlag(true); }

void PreventScreenCapture::ClearFlagSecure() { PostWindowFlag(false); }

}  // namespace bm
