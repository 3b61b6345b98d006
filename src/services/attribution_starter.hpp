#pragma once
// Connects the install-attribution SDK once per process: at the component's first frame or at a
// resume from pause, whichever comes first; later resumes and scene reloads do nothing. No user
// identifier is given to the SDK.
#include "platform/engine/component.hpp"
#include "platform/engine/process_value.hpp"

namespace bm {

class AttributionStarter : public engine::Component {
  BM_COMPONENT(AttributionStarter)
 public:
  // Set when the process starts, cleared by the first connect.
  static inline engine::ProcessValue<bool> connectAttributionOnce{true};

  AttributionStarter();

  void Start() override;
  void OnApplicationPause(bool paused) override;

  // The instance for the API key, subscribed to ad impressions, then connected.
  void AttributionConnect();
};

}  // namespace bm
