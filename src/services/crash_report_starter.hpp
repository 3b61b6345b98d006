#pragma once
// Brings crash reporting up: asks the crash-reporting SDK to check (and where it can, fix) its
// dependencies, and when the check completes on its worker thread either starts the SDK's
// default instance or logs why it cannot. Keeps no state; one check per creation.
#include "platform/engine/component.hpp"

namespace bm {

class CrashReportStarter : public engine::Component {
  BM_COMPONENT(CrashReportStarter)
 public:
  void Start() override;
};

}  // namespace bm
