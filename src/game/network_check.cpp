#include "game/network_check.hpp"

#include <string>

#include "game/game_manager.hpp"
#include "platform/engine/game_object.hpp"
#include "platform/engine/scene.hpp"
#include "platform/net/reachability.hpp"
#include "services/cmp_manager.hpp"
#include "services/prevent_screen_capture.hpp"

namespace bm {
namespace {

GameManager& Manager(const engine::Component& self) { return engine::Require<GameManager>(self.gameObject()); }

}  // namespace

NetworkCheck::NetworkCheck() {
  RegisterOperation("StartUpCheck", [this](const engine::OperationArgs&) { StartUpCheck(); });
  RegisterOperation("CheckNetworkStatus", [this](const engine::OperationArgs&) { CheckNetworkStatus(); });
}

void NetworkCheck::Awake() {
  StartUpCheck();
  // Copied after the first check, so an interval it forced to 1 is where the timers start.
  checkStartupTimer = checkStartupInterval;
  checkTimer = checkInterval;
}

void NetworkCheck::StartUpCheck() {
  if (!net::Reachability::Reachable()) {
    checkStartupInterval = 1.0f;
    isConnectedStart = false;
    return;
  }
  // Both start and return at once; they finish on later frames. The shared instances register
  // at their creation, before the gate's first check.
  engine::SharedInstance(PreventScreenCapture::instance).CaptureGet();
  engine::SharedInstance(CMPManager::instance).InitializeCMP();
  isConnectedStart = true;
  Manager(*this).GameIsConnected();
  checkingNormalConnection = true;
  CheckNetworkStatus();
}

void NetworkCheck::CheckNetworkStatus() {
  if (net::Reachability::Reachable()) {
    failedAttempts = 0;
  } else {
    checkInterval = 1.0f;
    failedAttempts += 1;
  }
}

void NetworkCheck::Update() {
  const float dt = scene().time().deltaTime;
  if (!isConnectedStart) {
    checkStartupTimer -= dt;
    if (checkStartupTimer <= 0.0f) {
      checkStartupTimer = checkStartupInterval;
      StartUpCheck();
    }
  }
  if (!checkingNormalConnection) return;
  if (failedAttempts == 1) {
    checkingNormalConnection = false;
    isConnectedStart = false;
    failedAttempts = 0;
    Manager(*this).BackToMain();
    return;
  }
  checkTimer -= dt;
  if (checkTimer <= 0.0f) {
    CheckNetworkStatus();
    checkTimer = checkInterval;
  }
}

}  // namespace bm
