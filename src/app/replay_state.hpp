#pragma once
// What a replay checks every second: one hash per scene object (name, tag, own active flag,
// parent, transform, its components' switches, UI texts and buttons) and one per part of the
// game's state that lives beside the objects (the shared generator, the clock, and the
// scenario runner's dump sections that hold the components' fields). Hashing objects one by one
// lets a difference name the first object that went another way.
//
// Left out on purpose: what the wall clock or the operating system's randomness put into the
// record (the player ID, the consent string's timestamps), sound, the Android window stand-in
// (its flag is set on another thread) and what is only drawn.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/engine/scene.hpp"
#include "platform/replay/replay_file.hpp"

namespace bm::app {

// True only when both values are written as the same JSON text: the same types (an integer is
// not the same as a float of its value), floats of the same bits, NaN never.
bool SameJson(const nlohmann::json& a, const nlohmann::json& b);

class ReplayState {
 public:
  ReplayState();
  ~ReplayState();
  ReplayState(const ReplayState&) = delete;
  ReplayState& operator=(const ReplayState&) = delete;

  // Every entry of the scene's state now, objects by slot first, then the rest.
  std::vector<replay::StateEntry> Capture(engine::Scene& scene);
  // The same into out, whose entries' storage is reused. An object whose hashed fields are what
  // they were at the last capture keeps its hash without hashing it again: its change stamp
  // says so, or where that does not cover them all (texts, buttons), a fingerprint of them.
  void Capture(engine::Scene& scene, std::vector<replay::StateEntry>& out);

  static uint32_t HashObject(const engine::GameObject& object);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace bm::app
