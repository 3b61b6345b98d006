// The sound player with its effect sources, the music object that survives reloads, and the two
// mute toggles of the settings panel.
#include "audio/bgm_music_dont_destroy.hpp"
#include "audio/music_player_script.hpp"
#include "audio/mute_music_detect.hpp"
#include "audio/mute_sounds_detect.hpp"
#include "content/palette.hpp"
#include "content/scene_parts.hpp"
#include "content/sound_bank.hpp"
#include "content/ui_kit.hpp"
#include "platform/audio/audio_source.hpp"
#include "platform/engine/game_object.hpp"
#include "platform/engine/scene.hpp"
#include "platform/ui/widgets.hpp"

namespace bm::content {
namespace {

using ui_kit::Place;

using palette::kToggleColor;

// The bank decides both the clip and whether it loops, so callers choose only the volume.
engine::Ref<audio::AudioSource> AddSource(engine::GameObject& object, Sound sound, float volume = 1.0f) {
  auto& source = object.AddComponent<audio::AudioSource>();
  source.clip = SoundBank::Shared().Get(sound);
  source.loop = SoundBank::IsLoop(sound);
  source.volume = volume;
  return &source;
}

// Creates the object only when parts.sounds is still null and stores it there, so later builders
// share it. The name matters as well as the tag: mute_toggle::SoundPlayer finds the object by the
// name "Sounds".
engine::GameObject& SoundsObject(SceneParts& parts) {
  if (!parts.sounds) {
    parts.sounds = &parts.scene->CreateObject("Sounds");
    parts.sounds->SetTag("Sounds");
  }
  return *parts.sounds;
}

// The scene's music object. Its source plays by itself, so music muted at the first start and
// unmuted after a reload becomes audible where the silenced track has got to.
void BuildMusic(engine::Scene& scene) {
  auto& music = scene.CreateObject("BGMusic");
  // The tag goes on before BGMMusicDontDestroy is added, because that component's Awake counts the
  // objects tagged "BGM".
  music.SetTag("BGM");
  // First, so a duplicate removes itself before its source would start.
  music.AddComponent<BGMMusicDontDestroy>();
  auto& source = music.AddComponent<audio::AudioSource>();
  source.clip = SoundBank::Shared().Get(Sound::MusicLoop);
  source.loop = true;
  source.volume = 0.6f;
  source.playOnAwake = true;
}

// Plain pointers into the scene, which owns the objects. The label stays null if the button has no
// child with a ui::Text.
struct Toggle {
  engine::GameObject* button;
  engine::GameObject* label;
  engine::GameObject* icon;
};

Toggle MakeToggle(engine::GameObject& panel, const std::string& name, const char* text, float y, const char* sprite) {
  auto& button =
      ui_kit::MakeButton(panel, name, text, Place{ui_kit::kCenter, {30, y}, {320, 84}}, kToggleColor, nullptr, 30.0f);
  auto& icon = ui_kit::MakePanel(button, name + "Icon", Place{{0.0f, 0.5f}, {-40, 0}, {64, 64}}, glm::vec4(1.0f));
  icon.GetComponent<ui::Image>()->sprite = sprite;
  engine::GameObject* label = nullptr;
  // MakeButton returns only the button, so its text object is looked up among the children. If
  // several carry a ui::Text, the last one is taken.
  for (engine::GameObject* child : button.children()) {
    if (child->GetComponent<ui::Text>()) label = child;
  }
  return {&button, label, &icon};
}

}  // namespace

void BuildAudioParts(SceneParts& parts) {
  engine::Scene& scene = *parts.scene;
  BuildMusic(scene);

  auto& sounds = SoundsObject(parts);
  auto& player = sounds.AddComponent<MusicPlayerScript>();
  player.buySound = AddSource(sounds, Sound::Buy);
  player.drivingSound = AddSource(sounds, Sound::EngineLoop, 0.5f);
  player.boostSound = AddSource(sounds, Sound::Boost);
  player.blockerSound = AddSource(sounds, Sound::BlockerSmash);
  player.crashSound = AddSource(sounds, Sound::Crash);
  player.buttonSound = AddSource(sounds, Sound::ButtonClick);
  player.adWatchedSound = AddSource(sounds, Sound::AdWatched);
  player.starExplosionSound = AddSource(sounds, Sound::StarExplosion);
  // Hit sounds come from the bank by index, not by Sound value, so AddSource cannot be used. Their
  // loop flag and volume keep the source's defaults.
  for (int i = 0; i < SoundBank::kHitSounds; ++i) {
    auto& hit = sounds.AddComponent<audio::AudioSource>();
    hit.clip = SoundBank::Shared().Hit(i);
    player.hitSounds.emplace_back(&hit);
  }

  // Inside the settings panel, above its other controls.
  engine::GameObject& panel = *parts.settings;
  // The buttons are 84 high and their y values 110 apart, which leaves a gap of 26 between the
  // two.
  const Toggle music = MakeToggle(panel, "MusicToggle", "MUSIC: ON", 120.0f, "Icon_MusicOn");
  const Toggle sfx = MakeToggle(panel, "SoundsToggle", "SOUNDS: ON", 10.0f, "Icon_SoundOn");
  // Player and toggle share each label: the player writes it when it applies a switch, the toggle
  // when it is pressed. Both use the same wording, so the text must be changed in both places.
  player.musicOnOffText = music.label;
  player.soundsOnOffText = sfx.label;

  auto& musicToggle = music.button->AddComponent<MuteMusicDetect>();
  musicToggle.musicOn = "Icon_MusicOn";
  musicToggle.musicOff = "Icon_MusicOff";
  musicToggle.musicImage = music.icon;
  musicToggle.musicOnOffText = music.label;
  // The listener runs long after this function has returned, so it captures a Ref by value and
  // nothing local.
  const engine::Ref<MuteMusicDetect> musicRef(&musicToggle);
  music.button->GetComponent<ui::Button>()->AddListener([musicRef] { musicRef->MuteMusicOnOff(); });

  auto& soundsToggle = sfx.button->AddComponent<MuteSoundsDetect>();
  soundsToggle.soundOn = "Icon_SoundOn";
  soundsToggle.soundOff = "Icon_SoundOff";
  soundsToggle.soundImage = sfx.icon;
  soundsToggle.soundsOnOffText = sfx.label;
  const engine::Ref<MuteSoundsDetect> soundsRef(&soundsToggle);
  sfx.button->GetComponent<ui::Button>()->AddListener([soundsRef] { soundsRef->MuteSoundsOnOff(); });
}

}  // namespace bm::content
