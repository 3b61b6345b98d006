#pragma once
// Autoplay: the bot plays N real runs of the game in this process, one line per run and a JSON
// summary at the end, while an auditor checks the economy's rules against the save record after
// every run and purchase. The soak mode also drops the network and makes test videos fail at
// random moments, and watches the process's memory.
#include <cstdint>
#include <fstream>
#include <iosfwd>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "app/game_app.hpp"
#include "save/save_data.hpp"
#include "tools/bot/bot.hpp"

namespace bm::app {

// The auditor's view of the player's record: what the save file holds now.
struct SaveSnapshot {
  int64_t gold = 0;
  int64_t bestScore = 0;
  int64_t rvWatched = 0;
  int64_t boostLevel = 0;
  int64_t distanceLevel = 0;
  int64_t cars = 0;
  int64_t boostCost = 0;
  int64_t distanceCost = 0;
  int64_t nextCarCost = -1;  // the next car's price once its FUEL is reached; -1: none to buy
};

class SaveView {
 public:
  virtual ~SaveView() = default;
  // The record as stored now; nothing when there is no readable record.
  virtual std::optional<SaveSnapshot> Read() = 0;
};

// The auditor's view of a record.
SaveSnapshot SnapshotOf(const bm::SaveData& record);

// Reads the save file of the data folder in use, without ever creating it.
class FileSaveView final : public SaveView {
 public:
  std::optional<SaveSnapshot> Read() override;
};

// A broken rule of the game, found by the auditor.
class InvariantBroken : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Keeps what the record must hold from what the player saw happen, and compares.
class EconomyAuditor {
 public:
  explicit EconomyAuditor(SaveView& view) : view_(view) {}

  // Takes the record as it is now as the starting point.
  void Begin();
  void Banked(int64_t points);
  void Tripled(int64_t points);
  void VideoGranted();
  void Purchase(int64_t price);
  // A run the bot lost sight of (the scene reloaded under it) may still have been banked by the
  // game in that last frame: the Gold the save holds beyond the books, 0 when nothing was banked.
  int64_t GoldNotBooked();
  // Likewise for a video whose reward the bot did not see: rvWatched in the save beyond the books.
  int64_t VideosNotBooked();
  // Compares the record with the expectation; throws InvariantBroken naming `when`.
  SaveSnapshot Check(const std::string& when);
  // Saves that failed since Begin (a full disk): the game plays on, and so does the bot.
  int64_t FailedSaves() const;

  // The longest a run from PLAY to its end screen may last, in game seconds: the road at the
  // car's cruising speed, the start from rest, and for every crash the countdown, the offer and
  // a new start (boosts only ever shorten a run).
  static double RunSecondsBound(int64_t distanceLevel, double startZ, int crashes, int videoTries);
  // Z past which the run ends, for a distance level: the tiles of the road minus the end stretch.
  static double RoadEndZ(int64_t distanceLevel);

 private:
  SaveSnapshot Read(const std::string& when);

  // Gold, points and scores stop at the record's 32-bit limit, as the game's own sums do.
  static int64_t Capped(int64_t v);

  SaveView& view_;
  int64_t gold_ = 0;
  int64_t best_ = 0;
  int64_t rvWatched_ = 0;
  int64_t failedAtStart_ = 0;
};

struct AutoplayOptions {
  int runs = 20;
  uint64_t seed = 1;
  SpendPolicy policy = SpendPolicy::Cheapest;
  VideoChoice videos;
  bool jsonRuns = false;     // one JSON object a run instead of the text line (for `balance`)
  bool jsonSummary = false;  // text lines: end with the JSON summary line too
  bool soak = false;
  double lapsesPerMinute = 0.0;  // the bot's moments of inattention
  // Soak: memory may grow this much over the largest resident size seen just after warm-up.
  int64_t memoryAllowanceKiB = 24 * 1024;
  int warmupRuns = 20;
  std::string replayPath;  // the run's replay, named when a rule is broken
};

// The resident memory of this process in KiB (0 when /proc is unavailable).
int64_t ResidentKiB();

// What the soak watches grow, in KiB. Under AddressSanitizer freed memory waits in a
// quarantine (256 MiB by default) before it is reused, so resident memory climbs that far with
// nothing leaked; there the bytes the game holds allocated are watched instead, which the
// quarantine does not count. Elsewhere: the resident memory.
int64_t MemoryInUseKiB();

// Where a session's lines go: stdout, or a file that appears (renamed from FILE.part) only once
// Close is called, so a scheduler never sees half a result as a whole one.
class ResultFile {
 public:
  explicit ResultFile(std::string path);  // empty: stdout
  std::ostream& stream(std::ostream& otherwise);
  void Close();  // throws std::runtime_error when the file could not be written

 private:
  std::string path_;
  std::unique_ptr<std::ofstream> file_;
};

class Autoplay {
 public:
  Autoplay(GameApp& app, AutoplayOptions options, SaveView& save, std::ostream& out, std::ostream& err);
  // Plays the runs; 0 when every run kept every rule, 1 when one was broken (the message went to err).
  int Run();

 private:
  class Session;
  GameApp& app_;
  AutoplayOptions options_;
  SaveView& save_;
  std::ostream& out_;
  std::ostream& err_;
};

}  // namespace bm::app
