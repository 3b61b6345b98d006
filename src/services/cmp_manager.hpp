#pragma once
// Links the game to the consent-management SDK: starts the consent flow when the connectivity
// gate finds the device online, starts the ads once consent has loaded or failed, and keeps the
// last consent string in the stored preferences. Its handlers are the process's, added once
// however often InitializeCMP runs; they reach no component, so a scene load never leaves one
// pointing at a manager that is gone.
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

  // Debug logging, the seven handlers (once a process), then the SDK's start with the publisher code and no
  // advertising-identifier prompt.
  void InitializeCMP();
  // Stores a non-empty consent string under kTCStringKey and flushes at once.
  void SaveTCString();
  void ForceDisplayUI();
  void ShowCCPA();
  // What SaveTCString does, for the process-wide consent handler.
  static void StoreConsentString();
};

}  // namespace bm
