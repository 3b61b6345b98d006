#include "app/replay_recorder.hpp"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <game_version.hpp>
#include <stdexcept>
#include <vector>

#include "platform/engine/log.hpp"
#include "platform/engine/random.hpp"
#include "platform/engine/renderers.hpp"
#include "platform/net/reachability.hpp"
#include "platform/sdk/ad_network.hpp"
#include "platform/sdk/consent_tool.hpp"
#include "platform/sdk/crash_reporter.hpp"
#include "platform/storage/data_folder.hpp"
#include "platform/storage/durable_file.hpp"

namespace bm::app {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPrefix = "replay-";
constexpr const char* kSuffix = ".bmreplay";

// The prefix has 7 characters and the suffix 9, so the strict comparison asks for at least 17:
// "replay-.bmreplay" with nothing between them does not count.
bool IsReplayName(const std::string& name) {
  return name.size() > std::strlen(kPrefix) + std::strlen(kSuffix) && name.starts_with(kPrefix) &&
         name.ends_with(kSuffix);
}

// A start file as the data folder holds it; nothing when it is absent, a link, or too large for
// the game to read anyway.
std::optional<std::string> ReadStartFile(const std::string& path) {
  storage::ReadResult read = storage::ReadFile(path, replay::kMaxStartFileBytes);
  if (read.status != storage::ReadStatus::Ok) return std::nullopt;
  return std::move(read.bytes);
}

replay::Header MakeHeader(const GameApp& app, const std::string& mode, bool windowed) {
  const settings::Settings& s = app.settings();
  replay::Header h;
  h.gameVersion = std::string(kGameVersion);
  h.mode = mode;
  h.windowed = windowed;
  h.generator = engine::Random::Shared().state();
  // A width of 0 is stored as 1 and one of 20000 as 16384. Later size events on the tape carry the
  // raw values.
  h.screenWidth = std::clamp(engine::Screen::width, 1, 16384);
  h.screenHeight = std::clamp(engine::Screen::height, 1, 16384);
  h.reachability = static_cast<uint8_t>(net::Reachability::GetMode());
  const std::optional<bool> forced = net::Reachability::GetOverride();
  // -1 means no override, which keeps it apart from an override forced to false (0).
  h.netOverride = static_cast<int8_t>(forced ? int{*forced} : -1);
  const sdk::LocalAdNetwork& ads = sdk::LocalAdNetwork::Instance();
  h.adFillRate = ads.fillRate();
  h.adLatency = ads.latency();
  h.adVideoSeconds = ads.videoSeconds();
  h.consentAnswer = static_cast<uint8_t>(sdk::ConsentTool::Instance().answer());
  // Ad units are no secrets; the SDK key, the publisher code and the API key stay out.
  h.bannerUnit = s.ads.banner_unit;
  h.reviveUnit = s.ads.revive_unit;
  h.tripleUnit = s.ads.triple_unit;
  const bool bundled = s.feeds.host == settings::FileUrl(GameApp::BundledFeedsDir());
  // Only named in playback's warning: credentials in it stay out.
  h.feedsHost = bundled ? std::string() : settings::MaskCredentials(s.feeds.host);
  h.feedsTimeout = s.feeds.timeout_s;
  // A name that yields no bytes is left out of the list, so the header may hold fewer files than
  // there are names.
  for (const char* name : replay::kStartFileNames) {
    if (auto bytes = ReadStartFile(storage::DataFolder::Path() + "/" + name)) h.files.push_back({name, *bytes});
  }
  return h;
}

// Ends with End (0x7E, length 0) or Crash (0x7F, length 1, the signal): looked at before the
// whole file is read.
bool EndsFinished(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : 0;
  if (size < 3) return false;
  char tail[3];
  in.seekg(size - 3);
  if (!in.read(tail, 3)) return false;
  return (tail[1] == 0x7E && tail[2] == 0x00) || (tail[0] == 0x7F && tail[1] == 0x01);
}

// Written to in the last seconds: another page of the same site may still be recording it.
bool RecentlyWritten(const std::string& path) {
  std::error_code ec;
  const auto written = fs::last_write_time(path, ec);
  return !ec && fs::file_time_type::clock::now() - written < std::chrono::seconds(10);
}

void CloseIfCutOff(const std::string& path) {
  if (EndsFinished(path) || RecentlyWritten(path)) return;
  storage::ReadResult read = storage::ReadFile(path, replay::kMaxFileBytes);
  if (read.status != storage::ReadStatus::Ok) return;
  const std::optional<std::string> closed = replay::CloseCutOffRun(read.bytes);
  if (!closed) return;
  storage::FileError error;
  if (storage::WriteFileDurably(path, *closed, error)) {
    log::Info("the run recorded in {} was cut off; it now ends at its last whole second", path);
  }
}

std::string& Recording() {
  static std::string path;
  return path;
}

}  // namespace

std::string RecordingPath() { return Recording(); }

std::string ReplaysFolder() { return storage::DataFolder::Path() + "/replays"; }

std::string NewReplayPath(uint64_t budgetBytes) {
  const std::string folder = ReplaysFolder();
  storage::FileError error;
  if (!storage::EnsureFolder(folder, error)) throw std::runtime_error(error.message);
  std::error_code ec;
  std::vector<std::string> kept;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    if (IsReplayName(name) && entry.symlink_status(ec).type() == fs::file_type::regular) kept.push_back(name);
  }
  std::sort(kept.begin(), kept.end());
  for (const std::string& name : kept) CloseIfCutOff(folder + "/" + name);
  // Names begin with the time, so the oldest sort first; the newest are kept while they fit.
  const size_t room = static_cast<size_t>(kKeptReplays - 1);
  size_t keepFrom = kept.size() > room ? kept.size() - room : 0;
  uint64_t bytes = 0;
  for (size_t i = kept.size(); i > keepFrom; --i) {
    const uintmax_t size = fs::file_size(folder + "/" + kept[i - 1], ec);
    bytes += ec ? 0 : size;
    if (bytes > budgetBytes) keepFrom = i;
  }
  for (size_t i = 0; i < keepFrom; ++i) storage::Remove(folder + "/" + kept[i], error);

  const std::time_t t = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&t, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
  const std::string base = folder + "/" + kPrefix + stamp + "-" + std::to_string(::getpid());
  std::string path = base + kSuffix;
  for (int n = 2; fs::exists(fs::symlink_status(path, ec)) && n < 1000; ++n) {
    path = base + "-" + std::to_string(n) + kSuffix;
  }
  return path;
}

ReplayRecorder::ReplayRecorder(GameApp& app, std::string path, std::string mode, bool windowed)
    : app_(app), path_(std::move(path)), pendingBytes_(new char[kPendingBytes]) {
  pending_.bytes = pendingBytes_.get();
  // A new file (never one that is there already), then appended to as the run goes.
  storage::FileError error;
  const std::string start = replay::EncodeFileStart() + replay::EncodeHeader(MakeHeader(app, mode, windowed));
  if (!storage::CreateWithBytes(path_, start, error))
    throw std::runtime_error("cannot create the replay: " + error.message);
  file_ = storage::AppendFile::Open(path_, error);
  if (!file_) throw std::runtime_error("cannot write the replay: " + error.message);
  screenWidth_ = engine::Screen::width;
  screenHeight_ = engine::Screen::height;
  sdk::CrashReporter::AttachReplay(path_, &pending_);
  Recording() = path_;
  engine::InputTape::Use(this);
  app_.SetObserver(this);
  log::Info("recording this run to {}", path_);
}

ReplayRecorder::~ReplayRecorder() { Finish(); }

void ReplayRecorder::Queue(std::string_view bytes) {
  size_t used = pending_.size.load(std::memory_order_relaxed);
  // With 65000 of 65536 bytes used, 536 are free, so a 1000-byte record flushes the buffer first
  // and then starts at 0.
  if (bytes.size() > kPendingBytes - used) {
    Flush();
    used = 0;
  }
  // A record this large never fits beside others, so the buffer has already been emptied above and
  // writing directly keeps the file in order.
  if (bytes.size() > kPendingBytes) {
    WriteNow(bytes);
    return;
  }
  std::memcpy(pendingBytes_.get() + used, bytes.data(), bytes.size());
  // Published once the bytes are in place: a crash writes whole records only.
  pending_.size.store(used + bytes.size(), std::memory_order_release);
}

void ReplayRecorder::Flush() {
  const size_t used = pending_.size.load(std::memory_order_relaxed);
  if (used == 0) return;
  WriteNow(std::string_view(pendingBytes_.get(), used), /*ofPending=*/true);
}

void ReplayRecorder::WriteNow(std::string_view bytes, bool ofPending) {
  auto done = [&] {
    if (ofPending) pending_.size.store(0, std::memory_order_release);
  };
  if (failed_ || !file_) return done();
  // A crash on another thread has closed the replay with its Crash record: it stays closed.
  if (!sdk::CrashReporter::BeginReplayWrite()) {
    failed_ = true;
    return;
  }
  storage::FileError error;
  const bool written = file_->Append(bytes, error);
  // Emptied while the write still counts, so a crash never writes these bytes a second time.
  done();
  sdk::CrashReporter::EndReplayWrite();
  if (!written) {
    // A full disk ends the recording, never the game.
    log::Error("{}; this run is no longer recorded", error.message);
    failed_ = true;
  }
}

void ReplayRecorder::Note(const engine::TapeEvent& event) { Queue(replay::EncodeInput(event)); }

void ReplayRecorder::SampleDevice() {
  if (engine::Screen::width != screenWidth_ || engine::Screen::height != screenHeight_) {
    screenWidth_ = engine::Screen::width;
    screenHeight_ = engine::Screen::height;
    Note(engine::TapeEvent::ScreenSize(screenWidth_, screenHeight_));
  }
  if (touch_ != engine::Screen::touch) {
    touch_ = engine::Screen::touch;
    Note(engine::TapeEvent::Number(engine::TapeKind::TouchScreen, *touch_ ? 1 : 0));
  }
  // In "auto" mode the interfaces answer; what they said is pinned for the frame and taped.
  if (net::Reachability::GetMode() == net::Reachability::Mode::Auto && !net::Reachability::GetOverride()) {
    const bool now = net::Reachability::InterfacesSayReachable();
    // The pin is renewed only when the answer changes; otherwise it carries over from frame to
    // frame until Finish lifts it.
    if (autoNet_ != now) {
      autoNet_ = now;
      Note(engine::TapeEvent::Number(engine::TapeKind::AutoNet, now ? 1 : 0));
      net::Reachability::PinAutoAnswer(now);
    }
  }
}

void ReplayRecorder::BeforeStart() {
  SampleDevice();
  Queue(replay::EncodeMarker(replay::Tag::Start));
}

void ReplayRecorder::BeforeFrame(float dt) {
  SampleDevice();
  Queue(replay::EncodeFrame(dt, lastDt_));
  lastDt_ = dt;
  clock_ += static_cast<double>(dt);
  ++frames_;
}

void ReplayRecorder::AfterFrame() {
  // Going from 0.98 to 1.01 crosses into second 1 and writes a check. One long step from 1.01 to
  // 3.51 writes a single check for second 3, so second numbers can skip.
  const auto second = static_cast<uint64_t>(std::floor(clock_));
  if (second <= lastSecond_) return;
  lastSecond_ = second;
  WriteCheck(false);
}

void ReplayRecorder::BeforeRestart() { Queue(replay::EncodeMarker(replay::Tag::Restart)); }

void ReplayRecorder::WriteCheck(bool final) {
  replay::Check check;
  check.second = static_cast<uint64_t>(std::floor(clock_));
  check.frame = frames_;
  check.final = final;
  state_.Capture(app_.scene(), now_);
  // Objects come by slot, then the rest: by key, as the stored list is kept.
  const auto byKey = [](const replay::StateEntry& a, const replay::StateEntry& b) { return a.key < b.key; };
  if (!std::is_sorted(now_.begin(), now_.end(), byKey)) std::stable_sort(now_.begin(), now_.end(), byKey);
  // One pass over both finds what changed, came or went.
  auto was = stored_.begin();
  // Both lists must be sorted by key. Stored keys 1, 2, 4 against current 1, 3, 4 put 2 in removed
  // and 3 in changed, while 1 and 4 are compared by value. On the first check stored_ is empty, so
  // the whole state goes into changed.
  for (const replay::StateEntry& e : now_) {
    for (; was != stored_.end() && was->key < e.key; ++was) check.removed.push_back(was->key);
    if (was != stored_.end() && was->key == e.key) {
      if (!(*was == e)) check.changed.push_back(e);
      ++was;
    } else {
      check.changed.push_back(e);
    }
  }
  for (; was != stored_.end(); ++was) check.removed.push_back(was->key);
  // The new capture becomes the baseline for the next check, and the old list's storage is reused
  // by the next Capture.
  stored_.swap(now_);
  Queue(replay::EncodeCheck(check));
  Flush();
}

void ReplayRecorder::Finish() {
  if (!file_) return;
  if (engine::InputTape::Active() == this) engine::InputTape::Use(nullptr);
  if (app_.observer() == this) app_.SetObserver(nullptr);
  Flush();
  sdk::CrashReporter::DetachReplay();
  if (Recording() == path_) Recording().clear();
  WriteCheck(true);
  Queue(replay::EncodeMarker(replay::Tag::End));
  Flush();
  if (autoNet_) net::Reachability::PinAutoAnswer(std::nullopt);
  storage::FileError error;
  if (!failed_ && !file_->Sync(error)) log::Error("{}", error.message);
  file_.reset();
}

}  // namespace bm::app
