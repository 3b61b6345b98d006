/*
 * Runs the music toggle: the first frame shows the icon of the stored switch, and a press flips
 * and saves it before the icon, the sound player and the label follow.
 */
#include "audio/mute_music_detect.hpp"

#include "audio/music_player_script.hpp"
#include "audio/mute_toggle.hpp"
#include "save/save_system.hpp"

namespace bm {

MuteMusicDetect::MuteMusicDetect() {
  RegisterOperation("MuteMusicOnOff", [this](const engine::OperationArgs&) { MuteMusicOnOff(); });
  RegisterOperation("ChangeSprite", [this](const engine::OperationArgs&) { ChangeSprite(); });
}

void MuteMusicDetect::Start() {
  saveData = SaveSystem::LoadOrRecover();
  ChangeSprite();
}

void MuteMusicDetect::Inspect(engine::Inspector& inspector) {
  inspector.Field("musicImage", musicImage, engine::FieldKind::Object);
  inspector.Field("musicOnOffText", musicOnOffText, engine::FieldKind::Text);
}

void MuteMusicDetect::ChangeSprite() { mute_toggle::ShowIcon(musicImage, saveData.muteMusic != 0, musicOn, musicOff); }

void MuteMusicDetect::MuteMusicOnOff() {
  // The flip reloads the record before changing it, so the copy kept since Start cannot overwrite
  // values that were saved in between.
  const bool muted = mute_toggle::FlipAndSave(saveData, &SaveData::muteMusic);
  mute_toggle::ShowIcon(musicImage, muted, musicOn, musicOff);
  MusicPlayerScript& player = mute_toggle::SoundPlayer(scene());
  player.MuteMusic(muted);
  mute_toggle::SetLabel(musicOnOffText, muted ? "MUSIC: OFF" : "MUSIC: ON");
  player.PlayButtonSound();
}

}  // namespace bm
