#pragma once
// The connectivity gate: keeps the game behind the connection screen until the device reports a
// route to the internet, starts the online services once it does, then watches reachability for
// the rest of the scene's life; one failed watch check reloads the scene on the next frame.
// It reads only the platform's reachability status and sends nothing over the network.
#include <cstdint>

#include "platform/engine/component.hpp"

namespace bm {

class NetworkCheck : public engine::Component {
  BM_COMPONENT(NetworkCheck)
 public:
  float checkStartupInterval = 1.0f;
  float checkInterval = 1.0f;
  bool checkingNormalConnection = false;
  bool isConnectedStart = false;
  float checkStartupTimer = 0.0f;
  float checkTimer = 0.0f;
  int32_t failedAttempts = 0;

  NetworkCheck();

  // One start-up check: online starts the services and reveals the menu, offline waits.
  void StartUpCheck();
  // One watch check: counts a failure or clears the count.
  void CheckNetworkStatus();

  // At creation: the first start-up check, then the timers from the intervals it left.
  void Awake() override;
  // Every frame: the start-up timer while waiting, the watch while online.
  void Update() override;
};

}  // namespace bm
