/*
 * Mixes the game's sound in step with its clock and appends it to a WAV file. Construction writes
 * a header with zero sizes to reserve its bytes, AdvanceTo turns the clock into a total frame
 * count and writes the frames still owed, and Finish goes back to fill in the sizes. The running
 * frame count places each chunk and sizes the header.
 */
#include "platform/audio/wav_recorder.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/engine/log.hpp"

namespace bm::audio {
namespace {

constexpr int kChannels = 2;
constexpr int kBytesPerSample = 2;
constexpr int kHeaderBytes = 44;

void PutLe(std::vector<char>& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFFu));
}

}  // namespace

WavRecorder::WavRecorder(const std::string& path, int sampleRate)
    : Mixer(sampleRate), path_(path), file_(path, std::ios::binary | std::ios::trunc) {
  if (!file_) throw std::runtime_error("cannot write the sound file " + path);
  WriteHeader();
}

WavRecorder::~WavRecorder() {
  // An exception leaving a destructor would end the program, so a failure here is only logged.
  try {
    Finish();
  } catch (const std::exception& e) {
    log::Error("sound file {}: {}", path_, e.what());
  }
}

void WavRecorder::AdvanceTo(double gameTime) {
  if (gameTime < last_) base_ += last_;  // a new clock: keep going from the file's end
  last_ = gameTime;
  const auto rate = static_cast<double>(sampleRate());
  // The small addend keeps rounding from losing a frame: at a rate of 100, 0.29 s multiplies to
  // just under 29 and would floor to 28.
  const auto target = static_cast<int64_t>(std::floor((base_ + gameTime) * rate + 1e-6));
  if (target <= frames_) return;
  // One call writes at most 1,048,576 frames; the rest stays owed to later calls.
  const auto frames = static_cast<int>(std::min<int64_t>(target - frames_, 1 << 20));
  mix_.resize(static_cast<size_t>(frames) * kChannels);
  // The chunk's first frame on the current clock, so a sound starts at the sample it was played.
  Mix(mix_.data(), frames, static_cast<double>(frames_) / rate - base_);
  pcm_.clear();
  pcm_.reserve(mix_.size() * kBytesPerSample);
  for (const float x : mix_) {
    const auto s = static_cast<int16_t>(std::lround(std::clamp(x, -1.0f, 1.0f) * 32767.0f));
    PutLe(pcm_, static_cast<uint16_t>(s), kBytesPerSample);
  }
  file_.write(pcm_.data(), static_cast<std::streamsize>(pcm_.size()));
  frames_ += frames;
  if (!file_) throw std::runtime_error("cannot write the sound file " + path_);
}

void WavRecorder::Finish() {
  if (!file_.is_open()) return;
  const std::streampos end = file_.tellp();
  file_.seekp(0);
  WriteHeader();
  // Back to the end, so a later AdvanceTo appends instead of overwriting samples.
  file_.seekp(end);
  file_.flush();
  if (!file_) throw std::runtime_error("cannot write the sound file " + path_);
}

void WavRecorder::WriteHeader() {
  // Capped so that the RIFF size, 36 bytes larger, cannot overflow 32 bits: 192000 bytes of
  // samples give 192036 there.
  const auto data =
      static_cast<uint32_t>(std::min<int64_t>(frames_ * kChannels * kBytesPerSample, UINT32_MAX - kHeaderBytes));
  const auto rate = static_cast<uint32_t>(sampleRate());
  std::vector<char> h;
  h.reserve(kHeaderBytes);
  for (char c : std::string("RIFF")) h.push_back(c);
  PutLe(h, data + kHeaderBytes - 8, 4);
  for (char c : std::string("WAVEfmt ")) h.push_back(c);
  PutLe(h, 16, 4);  // the PCM format block
  PutLe(h, 1, 2);
  PutLe(h, kChannels, 2);
  PutLe(h, rate, 4);
  PutLe(h, rate * kChannels * kBytesPerSample, 4);
  PutLe(h, kChannels * kBytesPerSample, 2);
  PutLe(h, 8 * kBytesPerSample, 2);
  for (char c : std::string("data")) h.push_back(c);
  PutLe(h, data, 4);
  file_.write(h.data(), static_cast<std::streamsize>(h.size()));
}

}  // namespace bm::audio
