/*
 * Turns SDL controller events into key presses and a steering lean. Handle finds the pad by its
 * joystick instance id, updates that pad's state in pads_, then adds key changes to *keys or
 * writes the strongest lean across the pads to *lean. An event that does not bear on steering
 * leaves *lean untouched, so an empty value is not the same as a lean of zero.
 */
#include "platform/desktop/gamepads.hpp"

#include <cmath>

#include "platform/engine/log.hpp"

namespace bm::desktop {
namespace {

const char* KeyFor(Uint8 button) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_A:
    case SDL_CONTROLLER_BUTTON_START: return "return";
    case SDL_CONTROLLER_BUTTON_B: return "escape";
    default: return nullptr;
  }
}

}  // namespace

Gamepads::Gamepads() {
  ready_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
  if (!ready_) log::Warn("gamepads: not available: {}", SDL_GetError());
  // Those plugged in already arrive as "added" events too.
}

Gamepads::~Gamepads() {
  // Controllers are closed before their subsystem shuts down.
  for (auto& [id, pad] : pads_) SDL_GameControllerClose(pad.controller);
  if (ready_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void Gamepads::Open(int deviceIndex) {
  if (!SDL_IsGameController(deviceIndex)) return;
  SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
  if (!controller) {
    log::Warn("gamepads: cannot open {}: {}", deviceIndex, SDL_GetError());
    return;
  }
  const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
  if (pads_.count(id)) {
    SDL_GameControllerClose(controller);  // the same pad announced twice
    return;
  }
  pads_[id].controller = controller;
  const char* name = SDL_GameControllerName(controller);
  log::Info("gamepad connected: {}", name ? name : "unnamed");
}

void Gamepads::Close(SDL_JoystickID id, std::vector<PadKey>* keys) {
  auto it = pads_.find(id);
  if (it == pads_.end()) return;
  // Keys still down get their release here, because no button-up will come from a pad that is
  // gone.
  for (const auto& [name, count] : it->second.held) {
    if (count > 0) keys->push_back({name, false});
  }
  SDL_GameControllerClose(it->second.controller);
  pads_.erase(it);
  log::Info("gamepad disconnected");
}

float Gamepads::Lean() const {
  // The pad leaning furthest steers; the d-pad leans fully.
  float lean = 0.0f;
  for (const auto& [id, pad] : pads_) {
    // One d-pad direction overrides the stick; both or neither fall back to it, so left and right
    // together with the stick at 0.3 give 0.3.
    const float own = pad.left != pad.right ? (pad.right ? 1.0f : -1.0f) : pad.stick;
    if (std::fabs(own) > std::fabs(lean)) lean = own;
  }
  return lean;
}

bool Gamepads::Handle(const SDL_Event& e, std::vector<PadKey>* keys, std::optional<float>* lean) {
  switch (e.type) {
    // For an added pad, which is a device index; for the other controller events it is the
    // instance id that keys pads_.
    case SDL_CONTROLLERDEVICEADDED: Open(e.cdevice.which); return true;
    case SDL_CONTROLLERDEVICEREMOVED:
      Close(e.cdevice.which, keys);
      *lean = Lean();
      return true;
    case SDL_CONTROLLERAXISMOTION: {
      auto it = pads_.find(e.caxis.which);
      if (it == pads_.end()) return true;
      if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) {
        // SDL's axis runs from -32768 to 32767, so full left would land just past -1 without the
        // clamp.
        it->second.stick = std::max(-1.0f, static_cast<float>(e.caxis.value) / 32767.0f);
        *lean = Lean();
      }
      return true;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      auto it = pads_.find(e.cbutton.which);
      if (it == pads_.end()) return true;
      Pad& pad = it->second;
      const bool down = e.type == SDL_CONTROLLERBUTTONDOWN;
      const Uint8 button = e.cbutton.button;
      if (button == SDL_CONTROLLER_BUTTON_DPAD_LEFT || button == SDL_CONTROLLER_BUTTON_DPAD_RIGHT) {
        (button == SDL_CONTROLLER_BUTTON_DPAD_LEFT ? pad.left : pad.right) = down;
        *lean = Lean();
        return true;
      }
      const char* key = KeyFor(button);
      if (!key) return true;
      // Two buttons of one key: it goes down with the first and up with the last.
      int& count = pad.held[key];
      // With A and Start both pressed the count goes 0, 1, 2 and only the first step sends a
      // press; letting go takes it 2, 1, 0 and only the last step sends the release.
      if (down) {
        if (count++ == 0) keys->push_back({key, true});
      } else if (count > 0 && --count == 0) {
        keys->push_back({key, false});
      }
      return true;
    }
    default: return false;
  }
}

}  // namespace bm::desktop
