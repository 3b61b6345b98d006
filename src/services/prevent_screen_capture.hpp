#pragma once
// The screen-capture guard: makes the window secure at creation, fetches the capture-guard feed's
// threshold, and from then on keeps the window secure exactly while the saved distance level is
// at or above it. A threshold of zero or less leaves the window as it is. The window's flag is
// changed by a task posted to the UI thread, so changes land shortly after, in call order.
#include <cstdint>
#include <string>

#include "platform/engine/component.hpp"
#include "platform/engine/object_ref.hpp"
#include "platform/engine/process_value.hpp"
#include "save/save_data.hpp"
#include "services/feed_documents.hpp"

namespace bm {

class PreventScreenCapture : public engine::Component {
  BM_COMPONENT(PreventScreenCapture)
 public:
  // The guard of the scene, set at creation; cleared when that guard goes.
  static inline PreventScreenCapture* instance = nullptr;
  // The threshold distance level; outlives scene reloads.
  static inline engine::ProcessValue<int32_t> unsecureValue{0};

  bool flagSecureSet = true;
  std::string unsecureEventUrl;  // default: the feed host and the capture-guard feed's path
  services::CDData cdData;
  // The rule acts only while this menu text is set.
  engine::ObjectRef targetTextForPrevention;
  SaveData saveData;

  PreventScreenCapture();

  // At creation: registers as the instance and makes the window secure.
  void Awake() override;
  // Focus regained: re-applies the last decision. Losing focus does nothing.
  void OnApplicationFocus(bool hasFocus) override;
  void OnDestroy() override;
  void Inspect(engine::Inspector& inspector) override;

  // Starts the feed fetch and returns; the answer is handled on a later frame.
  void CaptureGet();
  // The threshold rule for the distance level newValue.
  void MenuDisplayChangedCheckHoaxedEvent(int32_t newValue);

 private:
  void SetFlagSecure();
  void ClearFlagSecure();
  void Handle(bool succeeded, const std::string& body, const std::string& error);
};

}  // namespace bm
