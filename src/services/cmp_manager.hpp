#pragma once
// Links the game to the consent-management SDK: starts the consent flow when the connectivity
// gate finds the device online, starts the ads once consent has loaded or failed, and keeps the
// last consent string in the stored preferences. Every InitializeCMP subscribes its handlers
// once more and none is ever removed; the handlers reach no component, so those of an earlier
// scene load stay harmless after it is gone.
#include <string>

#include "platform/engine/component.hpp"

namespace bm {

class CMPManager : public engine::Component {
  BM_COMPONENT(CMPManager)
 public:
  static constexpr const char* kTCStringKey = "IABTCF_TCString";

  // The manager of the scene, set at creation; cleared when that manager goes.
  static inline CMPManager* instance = nullptr;

  CMPManager();

  void Awake() override;
  void OnDestroy() override;

  // Debug logging, the seven handlers, then the SDK's start with the publisher code and no
  // advertising-identifier prompt.
  void InitializeCMP();
  // Stores a non-empty consent string under kTCStringKey and flushes at once.
  void SaveTCString();
  void ForceDisplayUI();
  void ShowCCPA();

 private:
  static void StoreConsentString();
};

}  // namespace bm
