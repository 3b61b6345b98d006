/*
 * Holds the process's one installed device and implements the null device, which works out
 * playback by arithmetic on the time passed in. Play records a clip and a start time, and
 * IsPlaying and Position compare `now` with that start, so nothing has to tick between calls.
 */
#include "platform/audio/audio_device.hpp"

#include <cmath>

namespace bm::audio {
namespace {

std::unique_ptr<AudioDevice>& Installed() {
  static std::unique_ptr<AudioDevice> device = std::make_unique<NullAudioDevice>();
  return device;
}

}  // namespace

VoiceId NextVoiceId() {
  static VoiceId next = 0;
  // The first id is 1, so 0 never names a voice.
  return ++next;
}

AudioDevice& Device() { return *Installed(); }

void UseDevice(std::unique_ptr<AudioDevice> device) {
  // The previous device is destroyed here, so a reference kept from Device() would dangle; fetch
  // it anew for each use.
  Installed() = device ? std::move(device) : std::make_unique<NullAudioDevice>();
}

const NullAudioDevice::Voice* NullAudioDevice::Find(VoiceId voice) const {
  auto it = voices_.find(voice);
  return it == voices_.end() ? nullptr : &it->second;
}

NullAudioDevice::Voice* NullAudioDevice::Find(VoiceId voice) {
  return const_cast<Voice*>(static_cast<const NullAudioDevice*>(this)->Find(voice));
}

VoiceId NullAudioDevice::CreateVoice() {
  const VoiceId id = NextVoiceId();
  voices_.emplace(id, Voice{});
  return id;
}

void NullAudioDevice::DestroyVoice(VoiceId voice) { voices_.erase(voice); }

void NullAudioDevice::Play(VoiceId voice, AudioClipPtr clip, bool loop, float /*volume*/, double now) {
  Voice* v = Find(voice);
  if (!v) return;
  // Mute is not reset: it belongs to the voice and carries over from one Play to the next.
  v->clip = std::move(clip);
  v->loop = loop;
  v->playing = true;
  v->startedAt = now;
  ++v->plays;
}

void NullAudioDevice::Stop(VoiceId voice) {
  if (Voice* v = Find(voice)) v->playing = false;
}

void NullAudioDevice::SetMute(VoiceId voice, bool mute) {
  if (Voice* v = Find(voice)) v->mute = mute;
}

bool NullAudioDevice::IsPlaying(VoiceId voice, double now) const {
  const Voice* v = Find(voice);
  if (!v || !v->playing) return false;
  const double length = v->clip ? v->clip->Length() : 0.0;
  // A looping voice with an empty clip plays silence for ever, as a device would.
  if (v->loop) return true;
  // A 2 s clip started at 10 still plays at 11.9 and is over at exactly 12, although `playing`
  // stays true until Stop.
  return now - v->startedAt < length;
}

double NullAudioDevice::Position(VoiceId voice, double now) const {
  if (!IsPlaying(voice, now)) return 0.0;
  const Voice* v = Find(voice);
  const double elapsed = now - v->startedAt;
  const double length = v->clip ? v->clip->Length() : 0.0;
  // A looping 2 s clip started at 10 is 1 s in at time 15. The length test keeps fmod from
  // dividing by zero.
  if (v->loop && length > 0.0) return std::fmod(elapsed, length);
  return elapsed;
}

bool NullAudioDevice::IsMuted(VoiceId voice) const {
  const Voice* v = Find(voice);
  return v && v->mute;
}

int NullAudioDevice::Plays(VoiceId voice) const {
  const Voice* v = Find(voice);
  return v ? v->plays : 0;
}

size_t NullAudioDevice::voiceCount() const { return voices_.size(); }

}  // namespace bm::audio
