#pragma once
// The replay file: everything needed to play a run again and check that it plays the same.
//
// Layout (little-endian): the magic "BMREPLAY", the format version (u32), then records, each a
// tag byte, its payload length (LEB128) and the payload. The first record is the header (game
// version, the generator's state, the screen, the device's answers and the files of the data
// folder at the start); then, in the order they happened: inputs, Start, Frame (its dt),
// Restart, and after each whole second a Check of the scene's state. A finished run ends with a
// final Check and End; a run that crashed ends with Crash (the signal), appended by the crash
// reporter. Records are appended as they happen, so a file is readable up to any moment.
//
// The reader takes nothing on trust: every length, count and value is checked against the bytes
// there are and the ranges the game uses, and any flaw is a ReplayError naming it.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/input_tape.hpp"
#include "platform/engine/random.hpp"

namespace bm::replay {

constexpr char kMagic[8] = {'B', 'M', 'R', 'E', 'P', 'L', 'A', 'Y'};
constexpr uint32_t kFormatVersion = 1;
// A replay of hours of play stays far below this; anything larger is refused unread.
constexpr uint64_t kMaxFileBytes = 256ull << 20;
// The files of the data folder a run starts from, as far as they shape it.
constexpr const char* kStartFileNames[] = {"svd.qnd", "svd.qnd.bak", "prefs.json"};
constexpr uint64_t kMaxStartFileBytes = 16ull << 20;
// An object so tagged shows what the device said of itself (where a report went): its texts are
// left out of the checks, as a replay played elsewhere cannot know them.
constexpr const char* kDeviceOutputTag = "DeviceOutput";

class ReplayError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct StartFile {
  std::string name;  // one of kStartFileNames
  std::string bytes;
  bool operator==(const StartFile&) const = default;
};

struct Header {
  std::string gameVersion;
  std::string mode;  // "play", "script", "autoplay": what made the recording
  bool windowed = false;
  engine::Random::State generator;
  int32_t screenWidth = 540;
  int32_t screenHeight = 960;
  // The device's answers at the start.
  uint8_t reachability = 0;  // settings::Reachability
  int8_t netOverride = -1;   // -1 none, 0 offline, 1 online
  double adFillRate = 1.0;
  double adLatency = 1.0;
  double adVideoSeconds = 5.0;
  uint8_t consentAnswer = 0;  // settings::ConsentAnswer
  std::string bannerUnit, reviveUnit, tripleUnit;
  std::string feedsHost;  // empty: the feeds folder shipped with the game
  double feedsTimeout = 30.0;
  std::vector<StartFile> files;
  bool operator==(const Header&) const = default;
};

// One object's (or one part of the game state's) hash at a check.
struct StateEntry {
  uint32_t key = 0;  // the object's slot, or kFirstExtraKey + n for state that is no object
  uint32_t generation = 0;
  std::string name;
  uint32_t hash = 0;
  bool operator==(const StateEntry&) const = default;
};
constexpr uint32_t kFirstExtraKey = 0xFFFF0000u;

// The state after a frame: what changed since the previous check, and what went.
struct Check {
  uint64_t second = 0;  // whole seconds of replay time (the sum of the frames' dt)
  uint64_t frame = 0;   // frames played
  bool final = false;   // the run's end, not a whole second
  std::vector<StateEntry> changed;
  std::vector<uint32_t> removed;
  bool operator==(const Check&) const = default;
};

enum class Tag : uint8_t {
  Header = 0x01,
  Start = 0x10,
  Frame = 0x11,      // payload: dt (f32)
  FrameSame = 0x12,  // a frame as long as the one before
  Restart = 0x13,
  Input = 0x20,  // payload: kind byte, then the kind's fields
  Check = 0x40,
  End = 0x7E,
  Crash = 0x7F,  // payload: the signal (one byte)
};

struct Record {
  Tag tag = Tag::End;
  float dt = 0.0f;          // Frame and FrameSame
  engine::TapeEvent input;  // Input
  Check check;              // Check
  int signal = 0;           // Crash
};

struct Replay {
  uint32_t version = kFormatVersion;
  Header header;
  std::vector<Record> records;  // after the header, End or Crash last
  bool crashed() const { return !records.empty() && records.back().tag == Tag::Crash; }
};

// ---- writing: each returns the bytes to append ----
std::string EncodeFileStart();
std::string EncodeHeader(const Header& header);
std::string EncodeInput(const engine::TapeEvent& event);
// dt is written once and then only when it changes.
std::string EncodeFrame(float dt, std::optional<float> previousDt);
std::string EncodeMarker(Tag tag);  // Start, Restart, End
std::string EncodeCheck(const Check& check);
// The Crash record, built without allocating (the crash reporter writes it from its signal
// handler); out must hold 3 bytes. Returns the size.
size_t EncodeCrash(int signal, unsigned char* out);

// A whole file, as the recorder would have written it.
std::string EncodeReplay(const Replay& replay);

// ---- reading ----
// Parses a whole file; throws ReplayError for anything damaged, truncated, made by a newer
// version of the format, or cut off before its end.
Replay ParseReplay(std::string_view bytes);
// Reads a file (at most kMaxFileBytes) and parses it; a problem report's replay is read from it.
Replay ReadReplayFile(const std::string& path);

// A recording whose process went away without its end (a closed browser tab, a killed
// process) ends at its last whole check: the bytes up to it followed by an End, which plays as a
// run that stopped there. Nothing for a file that has its end already or that cannot be used.
std::optional<std::string> CloseCutOffRun(std::string_view bytes);

}  // namespace bm::replay
