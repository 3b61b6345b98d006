#pragma once
// The sound player on the object named and tagged "Sounds": the effect sources, the music's
// mute switch and the effects' mute switch. Other components start its sources when their
// events happen.
#include <functional>
#include <string_view>
#include <vector>

#include "platform/audio/audio_source.hpp"
#include "platform/engine/component.hpp"
#include "platform/engine/object_ref.hpp"
#include "platform/engine/process_value.hpp"
#include "save/save_data.hpp"

namespace bm {

class MusicPlayerScript : public engine::Component {
  BM_COMPONENT(MusicPlayerScript)
 public:
  using Source = engine::Ref<audio::AudioSource>;

  engine::ObjectRef BGMusic;
  Source buySound;
  Source drivingSound;
  Source boostSound;
  Source blockerSound;
  Source crashSound;
  Source buttonSound;
  Source adWatchedSound;
  Source starExplosionSound;
  std::vector<Source> hitSounds;
  SaveData saveData;
  // True when this scene's music object was a duplicate of the one that survived a reload.
  static inline engine::ProcessValue<bool> isBGMPresent{true};
  engine::ObjectRef soundsOnOffText;
  engine::ObjectRef musicOnOffText;

  MusicPlayerScript();

  // First frame: load the record, find the music, apply both stored switches.
  void Start() override;
  void Inspect(engine::Inspector& inspector) override;

  void PlayButtonSound();
  void PlayAdWatchedSound();
  void PlayBlockerSound();
  void PlayBoostSound();
  void PlayCrashSound();
  void PlayStarExplosionSound();
  void PlayDrivingSound();
  void StopDrivingSound();
  void PlayRandomHit();

  // The two cases differ on purpose: both are registered operations, called by these names.
  void MuteMusic(bool mute);
  void muteSounds(bool mute);

  // Every effect source by field name ("hitSounds.0", ...), in declaration order.
  void ForEachSource(const std::function<void(std::string_view name, audio::AudioSource* source)>& f) const;
};

}  // namespace bm
