/*
 * Sounds and mute settings of the game: operations registered by name start or stop the effect
 * sources, and two mute switches drive those sources and their on/off labels. Start loads the
 * save, finds the music object by its tag and passes the stored settings through the same two
 * switches, so labels and sources agree from the outset. Whether unmuting also starts the track
 * depends on isBGMPresent, which BGMMusicDontDestroy sets in Awake and which must therefore be
 * settled before Start. The switches change only the live state; neither writes the save.
 */
#include "audio/music_player_script.hpp"

#include <string>
#include <utility>

#include "platform/engine/game_object.hpp"
#include "platform/engine/log.hpp"
#include "platform/engine/random.hpp"
#include "platform/engine/scene.hpp"
#include "platform/ui/widgets.hpp"
#include "save/save_system.hpp"

namespace bm {
namespace {

constexpr const char* kMusicOn = "MUSIC: ON";
constexpr const char* kMusicOff = "MUSIC: OFF";
constexpr const char* kSoundsOn = "SOUNDS: ON";
constexpr const char* kSoundsOff = "SOUNDS: OFF";

// Throws MissingReference naming the object when it carries no text component.
void SetLabel(const engine::ObjectRef& label, const char* text) {
  auto* t = label->GetComponent<ui::Text>();
  if (!t) throw engine::MissingReference("no text on " + label->name());
  t->text = text;
}

audio::AudioSource& MusicSource(const engine::ObjectRef& music) {
  auto* source = music->GetComponent<audio::AudioSource>();
  if (!source) throw engine::MissingReference("no music source on " + music->name());
  return *source;
}

}  // namespace

MusicPlayerScript::MusicPlayerScript() {
  // The string is the name an operation is called by, so renaming a method must leave it alone.
  // These nine ignore their arguments; the two mute operations are registered apart because they
  // read a bool.
  const std::pair<const char*, void (MusicPlayerScript::*)()> ops[] = {
      {"PlayButtonSound", &MusicPlayerScript::PlayButtonSound},
      {"PlayAdWatchedSound", &MusicPlayerScript::PlayAdWatchedSound},
      {"PlayBlockerSound", &MusicPlayerScript::PlayBlockerSound},
      {"PlayBoostSound", &MusicPlayerScript::PlayBoostSound},
      {"PlayCrashSound", &MusicPlayerScript::PlayCrashSound},
      {"PlayStarExplosionSound", &MusicPlayerScript::PlayStarExplosionSound},
      {"PlayDrivingSound", &MusicPlayerScript::PlayDrivingSound},
      {"StopDrivingSound", &MusicPlayerScript::StopDrivingSound},
      {"PlayRandomHit", &MusicPlayerScript::PlayRandomHit},
  };
  for (const auto& [name, op] : ops) {
    RegisterOperation(name, [this, op = op](const engine::OperationArgs&) { (this->*op)(); });
  }
  RegisterOperation("MuteMusic", [this](const engine::OperationArgs& a) { MuteMusic(a.Bool(0)); });
  RegisterOperation("muteSounds", [this](const engine::OperationArgs& a) { muteSounds(a.Bool(0)); });
}

void MusicPlayerScript::Start() {
  saveData = SaveSystem::LoadOrRecover();
  // Must precede MuteMusic, which reaches the music source through this reference.
  BGMusic = scene().FindWithTag("BGM");
  // The setting is stored as a number: 0 means audible, anything else muted.
  MuteMusic(saveData.muteMusic != 0);
  muteSounds(saveData.muteSounds != 0);
}

void MusicPlayerScript::Inspect(engine::Inspector& inspector) {
  inspector.Field("BGMusic", BGMusic, engine::FieldKind::Object);
  ForEachSource([&](std::string_view name, audio::AudioSource* source) {
    // A source that is not set is still listed, with an empty reference.
    inspector.Field(name, source ? engine::ObjectRef(&source->gameObject()) : engine::ObjectRef(),
                    engine::FieldKind::Audio);
  });
  inspector.Field("soundsOnOffText", soundsOnOffText, engine::FieldKind::Text);
  inspector.Field("musicOnOffText", musicOnOffText, engine::FieldKind::Text);
}

void MusicPlayerScript::ForEachSource(const std::function<void(std::string_view, audio::AudioSource*)>& f) const {
  const std::pair<const char*, const Source*> named[] = {
      {"buySound", &buySound},
      {"drivingSound", &drivingSound},
      {"boostSound", &boostSound},
      {"blockerSound", &blockerSound},
      {"crashSound", &crashSound},
      {"buttonSound", &buttonSound},
      {"adWatchedSound", &adWatchedSound},
      {"starExplosionSound", &starExplosionSound},
  };
  for (const auto& [name, source] : named) f(name, source->get());
  // Hit sounds are named by index: two of them give "hitSounds.0" and "hitSounds.1".
  for (size_t i = 0; i < hitSounds.size(); ++i) f("hitSounds." + std::to_string(i), hitSounds[i].get());
}

void MusicPlayerScript::PlayButtonSound() { buttonSound->Play(); }
void MusicPlayerScript::PlayAdWatchedSound() { adWatchedSound->Play(); }
void MusicPlayerScript::PlayBlockerSound() { blockerSound->Play(); }
void MusicPlayerScript::PlayBoostSound() { boostSound->Play(); }
void MusicPlayerScript::PlayCrashSound() { crashSound->Play(); }
void MusicPlayerScript::PlayStarExplosionSound() { starExplosionSound->Play(); }

void MusicPlayerScript::PlayDrivingSound() {
  // Stopped first, so a call made while it is still playing starts it over.
  drivingSound->Stop();
  drivingSound->Play();
}

void MusicPlayerScript::StopDrivingSound() { drivingSound->Stop(); }

void MusicPlayerScript::PlayRandomHit() {
  // An empty list would make the draw's only value an index past the end.
  if (hitSounds.empty()) {
    log::Warn("MusicPlayerScript: no hit sounds to pick from");
    return;
  }
  const int32_t count = static_cast<int32_t>(hitSounds.size());
  // The count is the bound that is never drawn: with three sounds the index is 0, 1 or 2.
  hitSounds[static_cast<size_t>(engine::Random::Shared().Range(0, count))]->Play();
}

void MusicPlayerScript::MuteMusic(bool mute) {
  audio::AudioSource& music = MusicSource(BGMusic);
  if (mute) {
    // Silenced, not stopped: unmuting later picks the track up where it is.
    music.SetMute(true);
    SetLabel(musicOnOffText, kMusicOff);
    return;
  }
  music.SetMute(false);
  SetLabel(musicOnOffText, kMusicOn);
  // With the flag true, an earlier music object already carries the track, and Play would disturb
  // it. With it false, this is also where a run that began muted first calls Play, as the mute
  // branch returns before here.
  if (!isBGMPresent) music.Play();
}

void MusicPlayerScript::muteSounds(bool mute) {
  // The label comes first, so a missing text throws before any source has changed.
  SetLabel(soundsOnOffText, mute ? kSoundsOff : kSoundsOn);
  // Repeats the eight sources ForEachSource names: a new one belongs in both lists, or it stays
  // audible when sounds are off.
  for (const Source* s : {&buySound, &drivingSound, &boostSound, &blockerSound, &crashSound, &buttonSound,
                          &adWatchedSound, &starExplosionSound}) {
    (*s)->SetMute(mute);
  }
  for (const Source& s : hitSounds) s->SetMute(mute);
}

}  // namespace bm
