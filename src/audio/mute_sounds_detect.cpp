#include "audio/mute_sounds_detect.hpp"

#include "audio/music_player_script.hpp"
#include "platform/engine/game_object.hpp"
#include "platform/engine/scene.hpp"
#include "platform/ui/widgets.hpp"
#include "progression/save_system.hpp"

namespace bm {
namespace {

template <class T>
T& Need(const engine::ObjectRef& object) {
  return engine::Require<T>(*object);
}

MusicPlayerScript& SoundPlayer(engine::Scene& scene) {
  return Need<MusicPlayerScript>(scene.FindByName("Sounds", false));
}

}  // namespace

MuteSoundsDetect::MuteSoundsDetect() {
  RegisterOperation("MuteSoundsOnOff", [this](const engine::OperationArgs&) { MuteSoundsOnOff(); });
  RegisterOperation("ChangeSprite", [this](const engine::OperationArgs&) { ChangeSprite(); });
}

void MuteSoundsDetect::Start() {
  saveData = SaveSystem::LoadOrRecover();
  ChangeSprite();
}

void MuteSoundsDetect::Inspect(engine::Inspector& inspector) {
  inspector.Field("soundImage", soundImage, engine::FieldKind::Object);
  inspector.Field("soundsOnOffText", soundsOnOffText, engine::FieldKind::Text);
}

void MuteSoundsDetect::ChangeSprite() {
  Need<ui::Image>(soundImage).sprite = saveData.muteSounds != 0 ? soundOff : soundOn;
}

void MuteSoundsDetect::MuteSoundsOnOff() {
  saveData = SaveSystem::LoadOrRecover();
  saveData.muteSounds = saveData.muteSounds != 0 ? 0 : 1;
  SaveSystem::Save(saveData);
  const bool muted = saveData.muteSounds == 1;
  Need<ui::Image>(soundImage).sprite = muted ? soundOff : soundOn;
  MusicPlayerScript& player = SoundPlayer(scene());
  player.muteSounds(muted);
  Need<ui::Text>(soundsOnOffText).text = muted ? "SOUNDS: OFF" : "SOUNDS: ON";
  // After the new state: switching sounds off makes no click, switching them on clicks.
  player.PlayButtonSound();
}

}  // namespace bm
