#pragma once
// The mixer's output written to a 16-bit stereo WAV file in game time, so that what the game
// plays can be checked without a sound card. Each AdvanceTo(t) mixes the samples up to game time
// t; a clock that starts again from 0 (a new process of the game) carries on where the file is.
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "platform/audio/mixer.hpp"

namespace bm::audio {

class WavRecorder final : public Mixer {
 public:
  // Creates (or empties) the file; throws std::runtime_error naming it when it cannot be written.
  explicit WavRecorder(const std::string& path, int sampleRate = kSampleRate);
  ~WavRecorder() override;

  void AdvanceTo(double gameTime);
  // Puts the sizes into the header; the file is a complete WAV after every call.
  void Finish();
  int64_t framesWritten() const { return frames_; }

 private:
  void WriteHeader();

  std::string path_;
  std::ofstream file_;
  double base_ = 0.0;  // file seconds at which the current clock started
  double last_ = 0.0;  // the latest game time seen
  int64_t frames_ = 0;
  std::vector<float> mix_;
  std::vector<char> pcm_;
};

}  // namespace bm::audio
