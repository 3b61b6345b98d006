/*
 * Runs the sounds toggle: the first frame shows the icon of the stored switch, and a press flips
 * and saves it before the icon, the sound player and the label follow.
 */
#include "audio/mute_sounds_detect.hpp"

#include "audio/music_player_script.hpp"
#include "audio/mute_toggle.hpp"
#include "save/save_system.hpp"

namespace bm {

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
  // A stored value other than 0 shows soundOff, so 1 and 5 look the same here.
  mute_toggle::ShowIcon(soundImage, saveData.muteSounds != 0, soundOn, soundOff);
}

void MuteSoundsDetect::MuteSoundsOnOff() {
  // The copy held since Start is replaced by a fresh one before the flip.
  const bool muted = mute_toggle::FlipAndSave(saveData, &SaveData::muteSounds);
  mute_toggle::ShowIcon(soundImage, muted, soundOn, soundOff);
  MusicPlayerScript& player = mute_toggle::SoundPlayer(scene());
  player.muteSounds(muted);
  mute_toggle::SetLabel(soundsOnOffText, muted ? "SOUNDS: OFF" : "SOUNDS: ON");
  // After the new state: switching sounds off makes no click, switching them on clicks.
  player.PlayButtonSound();
}

}  // namespace bm
