// The save file on disk: first start, replacement that survives interruption, and recovery
// from an unreadable file without losing its bytes.
#include "save/save_system.hpp"
#include "platform/engine/log.hpp"
#include "platform/engine/process_value.hpp"
#include "platform/storage/data_folder.hpp"
#include "platform/storage/durable_file.hpp"
#include "platform/storage/prefs.hpp"
#include "save/nrbf_save_stream.hpp"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

namespace bm {
namespace {

namespace fs = std::filesystem;
using Step = SaveSystem::Step;
using Fault = SaveSystem::Fault;

// A file that cannot be opened gives an empty vector, the same as an empty file. Tests that care
// about the difference check existence separately.
std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Keeps just the permission bits. If stat fails, the zeroed struct yields mode 0, so a comparison
// with 0600 fails too.
mode_t Mode(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 0777;
}

// The ID repeats the points, as in 5 and "ID-5", so a record mixed together from two saves can be
// recognised by comparing its two members.
SaveData Record(int32_t points) {
  SaveData d;
  d.totalPoints = points;
  d.UniqueUserID = "ID-" + std::to_string(points);
  return d;
}

// The zero and 0xFF bytes make sure that a copy set aside is compared as raw bytes, not as text
// that would end early.
const std::vector<uint8_t> kGarbage = {'n', 'o', 't', ' ', 'a', ' ', 's', 'a', 'v', 'e', 0, 0xFF};

// Gives each test its own folder. SaveSystem is used through static calls, so its hooks and any
// unwritten record belong to the process and would leak into the next test unless TearDown clears
// them.
class SaveSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/bm-save-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    storage::DataFolder::Use(dir_);
    log::ClearCaptured();
  }
  void TearDown() override {
    // Cleared here as well as in the tests, because a failed ASSERT leaves a test early, possibly
    // with a hook still set that refers to its dead locals.
    SaveSystem::SetFaultHookForTesting(nullptr);
    storage::SetFaultHookForTesting(nullptr);
    engine::ProcessValues::ResetAll();  // no unsaved record outlives the test
    // The error_code overload keeps a failed removal from throwing out of the teardown.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  std::string File(const std::string& suffix = "") const { return dir_ + "/svd.qnd" + suffix; }
  // Temporary files of saves (svd.qnd.tmp-XXXXXX and the backup's) left in the folder.
  int TempFiles() const {
    int n = 0;
    for (const auto& entry : fs::directory_iterator(dir_))
      n += entry.path().filename().string().find(".tmp") != std::string::npos;
    return n;
  }
  // Reads the disk directly, past any record SaveSystem holds in memory, so it tells what was
  // really written.
  std::optional<SaveData> RecordIn(const std::string& path) const { return ReadSaveStream(ReadBytes(path)); }

  std::string dir_;
};

TEST_F(SaveSystemTest, PathIsTheDataFolderAndSvdQnd) { EXPECT_EQ(SaveSystem::GetPath(), dir_ + "/svd.qnd"); }

TEST_F(SaveSystemTest, FirstLoadCreatesTheDefaultFileForTheUserOnly) {
  const std::optional<SaveData> loaded = SaveSystem::Load();
  ASSERT_TRUE(loaded);
  EXPECT_EQ(*loaded, SaveData{});
  const std::vector<uint8_t> bytes = ReadBytes(File());
  // Pins the size of the default stream. The library name is counted apart, so changing its text
  // does not by itself alter the fixed part.
  EXPECT_EQ(bytes.size(), 1923 + kSaveLibraryName.size());
  EXPECT_EQ(bytes, WriteSaveStream(SaveData{}));
  EXPECT_EQ(Mode(File()), 0600u);
  EXPECT_EQ(TempFiles(), 0);
}

TEST_F(SaveSystemTest, SaveReplacesTheFileAndKeepsThePreviousAsBackup) {
  ASSERT_TRUE(SaveSystem::Save(Record(1)));
  ASSERT_TRUE(SaveSystem::Save(Record(2)));
  // The first save becomes the backup when the second replaces it, so the backup is one save
  // behind.
  EXPECT_EQ(SaveSystem::Load(), Record(2));
  EXPECT_EQ(RecordIn(File(".bak")), Record(1));
  EXPECT_EQ(Mode(File()), 0600u);
  EXPECT_EQ(Mode(File(".bak")), 0600u);
  EXPECT_EQ(TempFiles(), 0);
}

TEST_F(SaveSystemTest, UnreadableFilesGiveNoRecordAndStayAsTheyAre) {
  SaveData other = Record(5);
  std::vector<uint8_t> foreign = WriteSaveStream(other);
  const std::string name = "SaveData";
  auto at = std::search(foreign.begin(), foreign.end(), name.begin(), name.end());
  ASSERT_NE(at, foreign.end());
  *at = 'X';  // a class record of another name
  // Three ways to be unreadable: bytes that are no stream, a whole stream whose class name now
  // starts with X, and an empty file. Load alone must not move or rewrite any of them; setting
  // aside is left to LoadOrRecover and Save.
  for (const auto& bytes : {kGarbage, foreign, std::vector<uint8_t>{}}) {
    WriteBytes(File(), bytes);
    EXPECT_FALSE(SaveSystem::Load());
    EXPECT_EQ(ReadBytes(File()), bytes);
    EXPECT_FALSE(fs::exists(File(".corrupt-1")));
  }
}

TEST_F(SaveSystemTest, AFailedWriteIsLoggedAndLeavesThePreviousFile) {
  ASSERT_TRUE(SaveSystem::Save(Record(1)));
  const std::vector<uint8_t> before = ReadBytes(File());
  // SyncFolder is left out because it comes after the rename: by then the new file is in place and
  // "the previous file is kept" no longer holds. The interruption test below covers that step.
  for (Step step : {Step::CreateTemp, Step::WriteTemp, Step::SyncTemp, Step::KeepBackup, Step::Replace}) {
    SaveSystem::SetFaultHookForTesting([step](Step at) { return at == step ? Fault::Fail : Fault::None; });
    log::ClearCaptured();
    EXPECT_FALSE(SaveSystem::Save(Record(2))) << static_cast<int>(step);
    EXPECT_EQ(ReadBytes(File()), before) << static_cast<int>(step);
    EXPECT_EQ(TempFiles(), 0) << static_cast<int>(step);
    EXPECT_FALSE(log::TakeCaptured().empty()) << static_cast<int>(step);
  }
}

// The save file and the stored preferences alike: the temporary file is synced before the rename
// that puts it in place, and the folder after it; without the first a power cut can leave an
// empty file under the real name.
TEST_F(SaveSystemTest, TheTempFileIsSyncedBeforeItIsRenamedOverTheFile) {
  struct Case {
    const char* name;
    std::string target;
    std::function<bool()> write;
  };
  ASSERT_TRUE(SaveSystem::Save(Record(1)));  // so that the backup is written too
  const Case cases[] = {
      {"save file", File(), [] { return SaveSystem::Save(Record(2)); }},
      {"preferences", dir_ + "/prefs.json",
       [this] {
         storage::Prefs prefs(dir_ + "/prefs.json");
         prefs.SetInt("k", 1);
         return prefs.Flush();
       }},
  };
  using storage::Call;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::pair<Call, std::string>> calls;
    // Returning 0 injects no error, so the hook just records the calls while the real write goes
    // on.
    storage::SetFaultHookForTesting([&](Call call, const std::string& path) {
      calls.emplace_back(call, path);
      return 0;
    });
    const bool written = c.write();
    // Removed before the assertion, since the hook refers to the calls vector, which dies at the
    // end of this round.
    storage::SetFaultHookForTesting(nullptr);
    ASSERT_TRUE(written);
    const std::string temp = c.target + ".tmp-";
    // Positions in the call list, with -1 for not seen. The first sync of the temporary file, the
    // last rename onto the target and the first folder sync after a rename are kept.
    int sync = -1, rename = -1, folder = -1;
    for (int i = 0; i < static_cast<int>(calls.size()); ++i) {
      const auto& [call, path] = calls[i];
      // The temporary name ends in a varying part, so only its beginning is compared. The rename
      // is matched by its exact target, which keeps renames onto other paths out.
      if (call == Call::Sync && path.rfind(temp, 0) == 0 && sync < 0) sync = i;
      if (call == Call::Rename && path == c.target) rename = i;
      if (call == Call::SyncFolder && rename >= 0 && folder < 0) folder = i;
    }
    ASSERT_GE(sync, 0) << "the temporary file was never synced";
    ASSERT_GE(rename, 0);
    EXPECT_LT(sync, rename);
    EXPECT_GT(folder, rename) << "the folder was not synced after the rename";
  }
}

// A full disk: the record that could not be written is what the rest of the process loads,
// and the next save, once there is room, writes it.
TEST_F(SaveSystemTest, AnUnwrittenRecordStaysInMemoryUntilASaveGoesThrough) {
  ASSERT_TRUE(SaveSystem::Save(Record(1)));
  const std::vector<uint8_t> onDisk = ReadBytes(File());
  for (const int error : {ENOSPC, EFBIG, EIO}) {
    SCOPED_TRACE(std::strerror(error));
    // The hook's value stands in for errno: each write call fails with it, while creating, syncing
    // and renaming carry on as usual.
    storage::SetFaultHookForTesting(
        [error](storage::Call call, const std::string&) { return call == storage::Call::Write ? error : 0; });
    EXPECT_FALSE(SaveSystem::Save(Record(2)));
    EXPECT_EQ(SaveSystem::LastFailure(), std::strerror(error));
    // The disk still holds record 1, yet both loaders give record 2, so what the player sees does
    // not jump back after a failed save.
    EXPECT_EQ(SaveSystem::Load(), Record(2));
    EXPECT_EQ(SaveSystem::LoadOrRecover(), Record(2));
    EXPECT_EQ(ReadBytes(File()), onDisk);
    storage::SetFaultHookForTesting(nullptr);
  }
  // The hook is off, but nothing has been saved since the last failure, so this is still record 2
  // from memory. Saving it with one change must write both and clear the failure text.
  SaveData next = SaveSystem::LoadOrRecover();
  next.rvWatched = 7;
  ASSERT_TRUE(SaveSystem::Save(next));
  EXPECT_TRUE(SaveSystem::LastFailure().empty());
  SaveData expected = Record(2);
  expected.rvWatched = 7;
  EXPECT_EQ(RecordIn(File()), expected);
}

TEST_F(SaveSystemTest, SavingIntoAMissingFolderFails) {
  // Save does not create the folder again; it reports the failure and logs it.
  fs::remove_all(dir_);
  EXPECT_FALSE(SaveSystem::Save(Record(1)));
  EXPECT_FALSE(log::TakeCaptured().empty());
}

// An interruption at any step leaves the old or the new record readable, and the next start
// picks it up without setting anything aside.
TEST_F(SaveSystemTest, ASaveInterruptedAtAnyStepLeavesTheOldOrTheNewRecord) {
  const Step steps[] = {Step::CreateTemp, Step::WriteTemp, Step::SyncTemp,
                        Step::KeepBackup, Step::Replace,   Step::SyncFolder};
  for (bool firstSave : {false, true}) {
    // Both faults make Save return false. Temporary files are not counted here, unlike in the
    // failed-write test.
    for (Fault fault : {Fault::Crash, Fault::Fail}) {
      for (Step step : steps) {
        const std::string label = std::string(firstSave ? "first save" : "later save") +
                                  (fault == Fault::Crash ? " crash " : " fail ") +
                                  std::to_string(static_cast<int>(step));
        // A new folder for each combination, so that no backup or set-aside file from the previous
        // round can help or spoil the recovery. Use is called again because the folder has just
        // been removed and the saves need one.
        fs::remove_all(dir_);
        storage::DataFolder::Use(dir_);
        const SaveData before = firstSave ? SaveData{} : Record(1);
        if (!firstSave) {
          // Two saves, so that the backup holds record 0 and the file record 1. If the next start
          // fell back to the backup without need, record 0 would appear, which the check after
          // LoadOrRecover refuses.
          ASSERT_TRUE(SaveSystem::Save(Record(0)));
          ASSERT_TRUE(SaveSystem::Save(before));
        }
        SaveSystem::SetFaultHookForTesting([&](Step at) { return at == step ? fault : Fault::None; });
        EXPECT_FALSE(SaveSystem::Save(Record(2))) << label;
        SaveSystem::SetFaultHookForTesting(nullptr);

        const std::optional<SaveData> onDisk = RecordIn(File());
        // The folder sync follows the rename, so a fault there makes Save return false although
        // record 2 is already under the real name.
        const bool replaced = step == Step::SyncFolder;
        if (firstSave && !replaced) {
          EXPECT_FALSE(fs::exists(File())) << label;
        } else {
          ASSERT_TRUE(onDisk) << label;
          EXPECT_EQ(*onDisk, replaced ? Record(2) : before) << label;
        }
        const SaveData next = SaveSystem::LoadOrRecover();
        // Either record is accepted because a failed save may leave record 2 in memory while the
        // file still holds the old one.
        EXPECT_TRUE(next == before || next == Record(2)) << label;
        EXPECT_FALSE(fs::exists(File(".corrupt-1"))) << label;
        // The interrupted save must not block later ones, whatever it left behind in the folder.
        ASSERT_TRUE(SaveSystem::Save(Record(3))) << label;
        EXPECT_EQ(SaveSystem::Load(), Record(3)) << label;
      }
    }
  }
}

TEST_F(SaveSystemTest, ProcessKilledWhileSavingLeavesAReadableRecord) {
  ASSERT_TRUE(SaveSystem::Save(Record(0)));
  // The waits grow from 0.5 ms in round 0 to 19.2 ms in round 11, so that the kill lands at
  // different points of a save.
  for (int round = 0; round < 12; ++round) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The child never leaves this loop, so it cannot run on into the rest of the test or its
      // teardown, which would delete the parent's folder.
      for (int32_t i = 1;; ++i) SaveSystem::Save(Record(i));
    }
    ::usleep(static_cast<useconds_t>(500 + round * 1700));
    ::kill(child, SIGKILL);
    int status = 0;
    // Waiting for the child's end means no other process is writing once the parent loads.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    const std::optional<SaveData> loaded = SaveSystem::Load();
    ASSERT_TRUE(loaded) << "round " << round;
    // The points at the moment of the kill are unknown, so the test checks that the ID belongs to
    // them and not a fixed record.
    EXPECT_EQ(loaded->UniqueUserID, "ID-" + std::to_string(loaded->totalPoints));
    ASSERT_TRUE(SaveSystem::Save(Record(0)));
  }
  EXPECT_FALSE(fs::exists(File(".corrupt-1")));
}

TEST_F(SaveSystemTest, SavingOverAnUnreadableFileSetsItAsideAndKeepsTheBackup) {
  ASSERT_TRUE(SaveSystem::Save(Record(1)));
  ASSERT_TRUE(SaveSystem::Save(Record(2)));  // backup: record 1
  WriteBytes(File(), kGarbage);
  ASSERT_TRUE(SaveSystem::Save(Record(3)));
  EXPECT_EQ(ReadBytes(File(".corrupt-1")), kGarbage);
  EXPECT_EQ(Mode(File(".corrupt-1")), 0600u);
  // The garbage must not take the place of the backup: record 1 is the last readable copy until
  // the new save is in place.
  EXPECT_EQ(RecordIn(File(".bak")), Record(1));
  EXPECT_EQ(SaveSystem::Load(), Record(3));
}

TEST_F(SaveSystemTest, RecoveryWithoutBackupStartsANewRecordAndKeepsTheBytes) {
  WriteBytes(File(), kGarbage);
  log::ClearCaptured();
  EXPECT_EQ(SaveSystem::LoadOrRecover(), SaveData{});
  EXPECT_EQ(ReadBytes(File(".corrupt-1")), kGarbage);
  // Recovery also writes the new record to disk, so a plain Load afterwards succeeds.
  EXPECT_EQ(SaveSystem::Load(), SaveData{});
  const auto lines = log::TakeCaptured();
  // The log has to name the set-aside file, so that its bytes can be found again.
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.find("corrupt-1") != std::string::npos; }));

  // A second damaged file goes beside the first, which stays as it was.
  const std::vector<uint8_t> second(3000, 0xAB);
  WriteBytes(File(), second);
  EXPECT_EQ(SaveSystem::LoadOrRecover(), SaveData{}) << "the backup holds the default record";
  EXPECT_EQ(ReadBytes(File(".corrupt-1")), kGarbage);
  EXPECT_EQ(ReadBytes(File(".corrupt-2")), second);
}

TEST_F(SaveSystemTest, RecoveryPrefersAReadableBackup) {
  ASSERT_TRUE(SaveSystem::Save(Record(1)));
  ASSERT_TRUE(SaveSystem::Save(Record(2)));
  std::vector<uint8_t> cut = ReadBytes(File());
  cut.resize(cut.size() / 2);  // what a torn in-place write leaves
  WriteBytes(File(), cut);
  // Record 2 was in the cut file and is lost. The backup is one save older, so recovery goes back
  // to record 1 and puts it under the real name.
  EXPECT_EQ(SaveSystem::LoadOrRecover(), Record(1));
  EXPECT_EQ(ReadBytes(File(".corrupt-1")), cut);
  EXPECT_EQ(SaveSystem::Load(), Record(1));
}

TEST_F(SaveSystemTest, RecoveryWithAnUnreadableBackupStartsANewRecord) {
  WriteBytes(File(), kGarbage);
  WriteBytes(File(".bak"), kGarbage);
  EXPECT_EQ(SaveSystem::LoadOrRecover(), SaveData{});
  EXPECT_EQ(ReadBytes(File(".corrupt-1")), kGarbage);
  EXPECT_EQ(SaveSystem::Load(), SaveData{});
}

TEST_F(SaveSystemTest, OversizedFileIsUnreadableAndSetAsideWhole) {
  {
    std::ofstream out(File(), std::ios::binary);
    // Seeking past the end and writing one byte gives a file of 20 MiB + 1 without writing its
    // content. The inner scope closes the stream, and so flushes it, before Load looks at the
    // file.
    out.seekp(20 * 1024 * 1024);
    out.put('x');
  }
  EXPECT_FALSE(SaveSystem::Load());
  EXPECT_EQ(SaveSystem::LoadOrRecover(), SaveData{});
  EXPECT_EQ(fs::file_size(File(".corrupt-1")), 20u * 1024 * 1024 + 1);
}

TEST_F(SaveSystemTest, AMissingFileIsRestoredFromAReadableBackup) {
  ASSERT_TRUE(SaveSystem::Save(Record(1)));
  ASSERT_TRUE(SaveSystem::Save(Record(2)));
  fs::remove(File());
  // A missing file is the one case here where Load itself turns to the backup, and it writes the
  // record back under the real name too. Without a backup it would create the default file.
  EXPECT_EQ(SaveSystem::Load(), Record(1));
  EXPECT_EQ(RecordIn(File()), Record(1));
}

}  // namespace
}  // namespace bm
