#pragma once
// The outside inputs of a run as the game receives them, for the replay recorder: pointer,
// touches, keys, focus, pause, button presses, and the device's answers (network, test ads,
// consent). Every source of input (the window, the scenario runner, the bot) reaches the game
// through the same few calls, and each of those calls Record() first, so they are taped alike.
//
// What the game does by itself is not input: a call made while game code runs (a frame, a scene
// load, a button's listeners, a focus or pause hook) is not recorded, since playing the inputs
// back makes the game do it again.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/object_ref.hpp"

namespace bm::engine {

enum class TapeKind : uint8_t {
  PointerDown = 1,  // x, y
  PointerMove,      // x, y
  PointerUp,
  Touches,        // n
  KeyDown,        // text
  KeyUp,          // text
  Focus,          // n: 1 gained, 0 lost
  Pause,          // n: 1 paused, 0 resumed
  Click,          // object, text: the button's object name
  Net,            // n: 1 online, 0 offline, -1 back to the setting's mode
  AutoNet,        // n: what the interfaces said in "auto" mode, sampled once a frame
  AdFill,         // n: 1 on, 0 off
  AdLatency,      // d: seconds
  AdWatch,        // the player watches the ad on screen to the end
  AdClose,        // ... closes it early
  AdFailDisplay,  // ... it fails to display
  AdClick,        // a tap on the video
  BannerClick,    // text: the banner's ad unit
  ConsentAnswer,  // n: settings::ConsentAnswer
  ConsentPress,   // n: 1 accept, 0 reject
  Seed,           // n: the shared generator reseeded
  Call,           // text: target, args: operation then its arguments
  Screen,         // n: width, d: height (pixels)
  Stick,          // x: a gamepad's stick sideways, -1 to 1
  TouchScreen,    // n: 1 the device has one, 0 it has none
};
constexpr uint8_t kLastTapeKind = static_cast<uint8_t>(TapeKind::TouchScreen);

struct TapeEvent {
  TapeKind kind = TapeKind::PointerUp;
  float x = 0.0f;
  float y = 0.0f;
  int64_t n = 0;
  double d = 0.0;
  std::string text;
  std::vector<std::string> args;
  ObjectId object;

  bool operator==(const TapeEvent&) const = default;

  static TapeEvent Plain(TapeKind kind);
  static TapeEvent Point(TapeKind kind, float x, float y);
  static TapeEvent Number(TapeKind kind, int64_t n);
  static TapeEvent Real(TapeKind kind, double d);
  static TapeEvent Word(TapeKind kind, std::string text);
  static TapeEvent Press(ObjectId object, std::string name);
  static TapeEvent ScreenSize(int width, int height);
  static TapeEvent CallOf(std::string target, std::vector<std::string> operationAndArgs);
};

class InputTape {
 public:
  virtual ~InputTape() = default;
  // One outside input, before it takes effect.
  virtual void Note(const TapeEvent& event) = 0;

  // The tape of this process (null: nothing is recorded).
  static void Use(InputTape* tape);
  static InputTape* Active();
  // Passes the input to the tape, unless game code is running.
  static void Record(const TapeEvent& event);
};

// Marks game code running on this thread for its lifetime (nested scopes count).
class GameCodeScope {
 public:
  GameCodeScope();
  ~GameCodeScope();
  GameCodeScope(const GameCodeScope&) = delete;
  GameCodeScope& operator=(const GameCodeScope&) = delete;
  static bool Running();
};

}  // namespace bm::engine
