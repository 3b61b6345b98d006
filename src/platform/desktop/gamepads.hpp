#pragma once
// Gamepads through SDL's game-controller interface, plugged in before or while the game runs:
// the left stick (or the d-pad) steers through the engine's stand-in finger, the south button
// stands for Enter (the screen's main button, which in a run is the boost) and Start too, the
// east button for Escape (back). Pulling a gamepad out lets go of everything it held.
#include <SDL.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace bm::desktop {

// A key that a gamepad button stands for, going down or up.
struct PadKey {
  std::string name;
  bool down = false;
};

class Gamepads {
 public:
  Gamepads();
  ~Gamepads();
  Gamepads(const Gamepads&) = delete;
  Gamepads& operator=(const Gamepads&) = delete;

  // Whether the event is a gamepad's. Its keys go to *keys; the stick's new lean to *lean.
  bool Handle(const SDL_Event& event, std::vector<PadKey>* keys, std::optional<float>* lean);

  int connected() const { return static_cast<int>(pads_.size()); }

 private:
  struct Pad {
    SDL_GameController* controller = nullptr;
    float stick = 0.0f;
    bool left = false, right = false;  // the d-pad
    std::map<std::string, int> held;   // key name -> buttons holding it
  };
  void Open(int deviceIndex);
  void Close(SDL_JoystickID id, std::vector<PadKey>* keys);
  float Lean() const;

  bool ready_ = false;
  std::map<SDL_JoystickID, Pad> pads_;
};

}  // namespace bm::desktop
