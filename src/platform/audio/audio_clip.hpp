#pragma once
// A sound as mono float samples. Content synthesises every clip in code.
#include <memory>
#include <string>
#include <vector>

namespace bm::audio {

struct AudioClip {
  std::string name;
  int sampleRate = 44100;
  std::vector<float> samples;  // mono, -1..1

  float Length() const { return sampleRate > 0 ? static_cast<float>(samples.size()) / sampleRate : 0.0f; }
};

using AudioClipPtr = std::shared_ptr<const AudioClip>;

}  // namespace bm::audio
