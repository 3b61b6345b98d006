#pragma once
// What the music and sounds toggles share: one stored switch (0 = on, anything else = muted),
// its icon and the sound player they tell.
#include <cstdint>
#include <string>

#include "platform/engine/object_ref.hpp"
#include "save/save_data.hpp"

namespace bm {

class MusicPlayerScript;

namespace engine {
class Scene;
}

namespace mute_toggle {

// Loads a fresh copy into `saveData`, flips the switch, saves at once; true when now muted.
bool FlipAndSave(SaveData& saveData, int32_t SaveData::*flag);
// The toggle's image shows `off` while muted, else `on`.
void ShowIcon(const engine::ObjectRef& image, bool muted, const std::string& on, const std::string& off);
void SetLabel(const engine::ObjectRef& label, const char* text);
// The sound player on the object named "Sounds".
MusicPlayerScript& SoundPlayer(engine::Scene& scene);

}  // namespace mute_toggle
}  // namespace bm
