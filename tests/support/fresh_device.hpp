#pragma once
// A new process on a freshly set-up device: every process-wide value anew, no stored preferences
// read yet, the test ad network and the consent stand-in as a new device has them, and the
// reachability the platform reports (no override).
#include <optional>

#include "platform/engine/process_value.hpp"
#include "platform/net/reachability.hpp"
#include "platform/sdk/ad_network.hpp"
#include "platform/sdk/consent_tool.hpp"
#include "platform/storage/prefs.hpp"

namespace bm::test {

inline void FreshDevice() {
  engine::ProcessValues::ResetAll();
  storage::Prefs::ResetForNewProcess();
  sdk::LocalAdNetwork::Instance().ResetDevice();
  sdk::ConsentTool::Instance().ResetDevice();
  net::Reachability::Override(std::nullopt);
}

}  // namespace bm::test
