#include "audio/mute_music_detect.hpp"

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

void MuteMusicDetect::ChangeSprite() {
  Need<ui::Image>(musicImage).sprite = saveData.muteMusic != 0 ? musicOff : musicOn;
}

void MuteMusicDetect::MuteMusicOnOff() {
  saveData = SaveSystem::LoadOrRecover();
  saveData.muteMusic = saveData.muteMusic != 0 ? 0 : 1;
  SaveSystem::Save(saveData);
  const bool muted = saveData.muteMusic == 1;
  Need<ui::Image>(musicImage).sprite = muted ? musicOff : musicOn;
  MusicPlayerScript& player = SoundPlayer(scene());
  player.MuteMusic(muted);
  Need<ui::Text>(musicOnOffText).text = muted ? "MUSIC: OFF" : "MUSIC: ON";
  player.PlayButtonSound();
}

}  // namespace bm
