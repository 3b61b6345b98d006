/*
 * Does the shared work of a toggle press: rewriting one switch in the stored record and finding
 * the scene components that show or obey it.
 */
#include "audio/mute_toggle.hpp"

#include "audio/music_player_script.hpp"
#include "platform/engine/game_object.hpp"
#include "platform/engine/scene.hpp"
#include "platform/ui/widgets.hpp"
#include "save/save_system.hpp"

namespace bm::mute_toggle {

bool FlipAndSave(SaveData& saveData, int32_t SaveData::*flag) {
  saveData = SaveSystem::LoadOrRecover();
  // The flip also normalises: 0 becomes 1, while 1 or 7 becomes 0, so comparing with 1 below is
  // enough.
  saveData.*flag = saveData.*flag != 0 ? 0 : 1;
  SaveSystem::Save(saveData);
  return saveData.*flag == 1;
}

void ShowIcon(const engine::ObjectRef& image, bool muted, const std::string& on, const std::string& off) {
  engine::Require<ui::Image>(*image).sprite = muted ? off : on;
}

void SetLabel(const engine::ObjectRef& label, const char* text) { engine::Require<ui::Text>(*label).text = text; }

MusicPlayerScript& SoundPlayer(engine::Scene& scene) {
  return engine::Require<MusicPlayerScript>(*engine::ObjectRef(scene.FindByName("Sounds", false)));
}

}  // namespace bm::mute_toggle
