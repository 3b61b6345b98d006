/*
 * Runs the durable-file calls on real files in a temporary folder, then checks contents, modes and
 * the names left behind. A fault hook sees the calls underneath with their paths: returning 0 lets
 * a call proceed and an errno makes it fail, so one hook serves both to record order and to
 * simulate errors. A replacement goes through a temporary file that is written, synced, closed and
 * renamed over the target, followed by a sync of the folder. The hook, the observer and the
 * syncing switch outlive a test, so the fixture resets them.
 */
#include "platform/storage/durable_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "support/temp_dir.hpp"

namespace bm::storage {

// Failures name the call, not its number.
void PrintTo(Call call, std::ostream* out) { *out << CallName(call); }

namespace {

namespace fs = std::filesystem;
using test::ReadText;
using test::TempFolder;
using test::WriteText;

// lstat describes a link itself, not its target. The mask keeps the set-id and sticky bits, so a
// comparison with 0600 also proves those are clear.
unsigned Mode(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

class DurableFileTest : public ::testing::Test {
 protected:
  // Runs after a failed ASSERT too, which skips the resets in a test's body. A hook left installed
  // would refer to that test's dead locals and disturb the next test.
  void TearDown() override {
    SetFaultHookForTesting(nullptr);
    SetWriteObserver(nullptr);
    SetSyncing(true);
  }

  // Lists every entry, so a leftover temporary file shows up. Sorted because directory iteration
  // has no set order.
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path())) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  TempFolder dir;
  TempFolder outside;
  // Built from dir and outside, which therefore have to be declared first. Neither file exists
  // until a test makes it.
  const std::string path = dir / "file";
  const std::string victim = outside / "victim";
};

// Something planted at the path: what it does to a read, an append and a replacement.
struct Planted {
  const char* name;
  // Creates the entry at the first path; the second is a file in another folder that has to stay
  // untouched.
  std::function<void(const std::string& at, const std::string& victim)> plant;
};

// Each kind catches a different slip: following a link reaches the victim, creating through a
// dangling link makes a file outside, and a plain open of a FIFO waits for its other end.
const Planted kPlanted[] = {
    {"link to a file outside",
     [](const std::string& at, const std::string& victim) { fs::create_symlink(victim, at); }},
    {"dangling link",
     [](const std::string& at, const std::string& victim) { fs::create_symlink(victim + "-none", at); }},
    {"FIFO", [](const std::string& at, const std::string&) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }},
    {"folder", [](const std::string& at, const std::string&) { fs::create_directory(at); }},
};

TEST_F(DurableFileTest, PlantedEntriesAreRefusedWithoutBlockingAndNothingOutsideChanges) {
  for (const Planted& p : kPlanted) {
    SCOPED_TRACE(p.name);
    // Clears the entry of the last round; remove_all deletes a link without touching its target.
    fs::remove_all(path);
    WriteText(victim, "outside");
    ::chmod(victim.c_str(), 0644);
    p.plant(path, victim);

    // The limit of 1 MiB is far above the victim's 7 bytes, so size can't be the reason for a
    // refusal.
    const ReadResult read = ReadFile(path, 1 << 20);
    EXPECT_EQ(read.status, ReadStatus::NotRegular);
    EXPECT_NE(read.error.message.find(path), std::string::npos) << read.error.message;

    FileError error;
    EXPECT_EQ(AppendFile::Open(path, error), nullptr);
    EXPECT_NE(error.message.find(path), std::string::npos) << error.message;

    EXPECT_EQ(ReadText(victim), "outside");
    // Opening for append narrows a file to 0600, so 0644 shows the link was not followed for that
    // either.
    EXPECT_EQ(Mode(victim), 0644u);
    // The dangling link's target must not have been created.
    EXPECT_FALSE(fs::exists(victim + "-none"));
  }
}

TEST_F(DurableFileTest, ReplacingALinkReplacesTheLinkNotItsTarget) {
  WriteText(victim, "outside");
  ::chmod(victim.c_str(), 0644);
  fs::create_symlink(victim, path);
  FileError error;
  // The rename swaps the folder entry named path, which is the link, so the write never passes
  // through to the victim.
  ASSERT_TRUE(WriteFileDurably(path, "mine", error)) << error.message;
  EXPECT_FALSE(fs::is_symlink(path));
  EXPECT_EQ(ReadText(path), "mine");
  EXPECT_EQ(ReadText(victim), "outside");
  EXPECT_EQ(Mode(victim), 0644u);
}

TEST_F(DurableFileTest, FilesAreForTheUserOnlyWhateverTheUmask) {
  // With a umask of 0 nothing is masked off, so the modes below come from the calls alone. The
  // results are kept in variables and asserted after the umask is restored, since a failing ASSERT
  // would return with it still at 0.
  const mode_t saved = ::umask(0);
  FileError error;
  const bool written = WriteFileDurably(path, "x", error);
  std::unique_ptr<AppendFile> log = AppendFile::Open(dir / "log", error);
  const bool copied = CreateWithBytes(dir / "copy", "y", error);
  ::umask(saved);
  ASSERT_TRUE(written && log && copied);
  for (const char* name : {"file", "log", "copy"}) EXPECT_EQ(Mode(dir / name), 0600u) << name;

  // An older file others could read is narrowed when it is opened.
  WriteText(dir / "old", "z");
  ::chmod((dir / "old").c_str(), 0666);
  ASSERT_TRUE(AppendFile::Open(dir / "old", error));
  EXPECT_EQ(Mode(dir / "old"), 0600u);
}

TEST_F(DurableFileTest, TheTempFileIsSyncedBeforeTheRenameAndTheFolderAfter) {
  std::vector<std::pair<Call, std::string>> calls;
  SetFaultHookForTesting([&](Call call, const std::string& at) {
    calls.emplace_back(call, at);
    return 0;
  });
  FileError error;
  ASSERT_TRUE(WriteFileDurably(path, "bytes", error));
  SetFaultHookForTesting(nullptr);
  std::vector<Call> order;
  for (const auto& [call, at] : calls) {
    // Writes are left out because their number is not part of the rule; the order of the other
    // steps is.
    if (call != Call::Write) order.push_back(call);
    // The sync has to hit the temporary name, before the target's name is involved.
    if (call == Call::Sync) {
      EXPECT_NE(at.find("file.tmp-"), std::string::npos) << at;
    }
  }
  // The folder's sync comes last because the rename is a change to the folder, which a crash could
  // lose until it reaches the disk.
  const std::vector<Call> expected = {Call::Open, Call::Sync, Call::Close, Call::Rename, Call::SyncFolder};
  EXPECT_EQ(order, expected);
}

// A simulated player's files: replaced whole through the temporary file as ever, with nothing
// waiting for the disk.
TEST_F(DurableFileTest, WithSyncingOffAReplacementStillGoesThroughTheTempFileButNothingIsSynced) {
  WriteText(path, "old");
  std::vector<Call> calls;
  SetFaultHookForTesting([&](Call call, const std::string&) {
    if (call != Call::Write) calls.push_back(call);
    return 0;
  });
  SetSyncing(false);
  FileError error;
  ASSERT_TRUE(WriteFileDurably(path, "new", error));
  std::unique_ptr<AppendFile> log = AppendFile::Open(dir / "log", error);
  // Sync still reports success while syncing is off, so callers need no special case.
  ASSERT_TRUE(log && log->Append("line\n", error) && log->Sync(error));
  SetFaultHookForTesting(nullptr);
  // The first three are the replacement, the last is the log being opened. Neither Sync nor
  // SyncFolder appears, though the log was asked to sync.
  const std::vector<Call> expected = {Call::Open, Call::Close, Call::Rename, Call::Open};
  EXPECT_EQ(calls, expected);
  EXPECT_EQ(ReadText(path), "new");
  EXPECT_EQ(Files(), (std::vector<std::string>{"file", "log"}));
}

TEST_F(DurableFileTest, TheWriteCountMovesWithEveryWriteAndNotWithReads) {
  FileError error;
  ASSERT_TRUE(WriteFileDurably(path, "x", error));
  // The count runs on across tests, so only differences from this value mean anything.
  const uint64_t before = WriteCount();
  EXPECT_EQ(ReadFile(path, 100).status, ReadStatus::Ok);
  EXPECT_EQ(WriteCount(), before);
  ASSERT_TRUE(WriteFileDurably(path, "y", error));
  // One replacement counts once, however many calls it makes underneath.
  EXPECT_EQ(WriteCount(), before + 1);
  SetFaultHookForTesting([](Call call, const std::string&) { return call == Call::Rename ? EIO : 0; });
  EXPECT_FALSE(WriteFileDurably(path, "z", error));
  // A failed replacement counts as well: before + 1 becomes before + 2, and the removal below
  // makes it before + 3.
  EXPECT_EQ(WriteCount(), before + 2);
  SetFaultHookForTesting(nullptr);
  ASSERT_TRUE(Remove(path, error));
  EXPECT_EQ(WriteCount(), before + 3);
}

TEST_F(DurableFileTest, TheRewriteCountMovesWithEveryWriteButAnAppend) {
  FileError error;
  std::unique_ptr<AppendFile> log = AppendFile::Open(dir / "log", error);
  ASSERT_TRUE(log);
  const uint64_t writes = WriteCount();
  // Taken after the log is opened, so creating that file doesn't disturb the differences.
  const uint64_t rewrites = RewriteCount();
  ASSERT_TRUE(log->Append("line\n", error));
  EXPECT_EQ(WriteCount(), writes + 1);
  // An append only adds to the end, so it moves the write count alone; replacing, renaming and
  // removing move this one by 1 each.
  EXPECT_EQ(RewriteCount(), rewrites);
  ASSERT_TRUE(WriteFileDurably(path, "x", error));
  EXPECT_EQ(RewriteCount(), rewrites + 1);
  ASSERT_TRUE(Rename(path, dir / "moved", error));
  EXPECT_EQ(RewriteCount(), rewrites + 2);
  ASSERT_TRUE(Remove(dir / "moved", error));
  EXPECT_EQ(RewriteCount(), rewrites + 3);
}

TEST_F(DurableFileTest, AFailingCallLeavesTheOldFileAndNoTemporaryFile) {
  WriteText(path, "old");
  // SyncFolder is not in the list: it comes after the rename, when the new bytes already hold the
  // target's name and the old file is gone.
  for (Call failing : {Call::Open, Call::Write, Call::Sync, Call::Close, Call::Rename}) {
    SCOPED_TRACE(CallName(failing));
    SetFaultHookForTesting([failing](Call call, const std::string&) { return call == failing ? ENOSPC : 0; });
    FileError error;
    EXPECT_FALSE(WriteFileDurably(path, "new", error));
    // The errno returned by the hook has to reach the caller unchanged.
    EXPECT_EQ(error.code, ENOSPC);
    EXPECT_NE(error.message.find("No space left on device"), std::string::npos) << error.message;
    SetFaultHookForTesting(nullptr);
    EXPECT_EQ(ReadText(path), "old");
    EXPECT_EQ(Files(), std::vector<std::string>{"file"});
  }
}

// Only synced bytes may take the target's name: a crash between the rename and the data
// reaching the disk would otherwise leave an empty or torn file where a good one was.
TEST_F(DurableFileTest, ATempFileThatWasNotSyncedNeverReplacesTheTarget) {
  WriteText(path, "old");
  FileError error;
  // Create takes the target's path; the temporary file gets a name of its own beside it.
  std::unique_ptr<TempFile> temp = TempFile::Create(path, error);
  ASSERT_TRUE(temp && temp->Write("new", error)) << error.message;
  EXPECT_FALSE(temp->Replace(error));
  EXPECT_EQ(error.code, EINVAL);
  EXPECT_NE(error.message.find("unsynced"), std::string::npos) << error.message;
  EXPECT_FALSE(temp->Replaced());
  EXPECT_EQ(ReadText(path), "old");
  // Destroying a TempFile that never replaced its target deletes it.
  temp.reset();
  EXPECT_EQ(Files(), std::vector<std::string>{"file"});

  // The same file once synced goes through.
  temp = TempFile::Create(path, error);
  ASSERT_TRUE(temp && temp->Write("new", error) && temp->Sync(error)) << error.message;
  EXPECT_TRUE(temp->Replace(error)) << error.message;
  EXPECT_EQ(ReadText(path), "new");
}

TEST_F(DurableFileTest, ACopyIsSyncedBeforeItIsClosedAndItsFolderAfter) {
  std::vector<std::pair<Call, std::string>> calls;
  // Paths are recorded as well, since a copy is written straight under its final name, with no
  // temporary file and no rename.
  SetFaultHookForTesting([&](Call call, const std::string& at) {
    if (call != Call::Write) calls.emplace_back(call, at);
    return 0;
  });
  FileError error;
  ASSERT_TRUE(CreateWithBytes(dir / "copy", "bytes", error)) << error.message;
  SetFaultHookForTesting(nullptr);
  const std::vector<std::pair<Call, std::string>> expected = {{Call::Open, dir / "copy"},
                                                              {Call::Sync, dir / "copy"},
                                                              {Call::Close, dir / "copy"},
                                                              {Call::SyncFolder, dir.path()}};
  EXPECT_EQ(calls, expected);
}

TEST_F(DurableFileTest, ACopyWhoseSyncFailsIsRefusedAndLeavesNothing) {
  SetFaultHookForTesting([](Call call, const std::string&) { return call == Call::Sync ? EIO : 0; });
  FileError error;
  EXPECT_FALSE(CreateWithBytes(dir / "copy", "bytes", error));
  SetFaultHookForTesting(nullptr);
  EXPECT_EQ(error.code, EIO);
  // The file already existed under its own name when the sync failed, so it has to be removed
  // again.
  EXPECT_TRUE(Files().empty());
}

TEST_F(DurableFileTest, TemporaryFilesAreUniqueSoOneWriterNeverRemovesAnothersFile) {
  FileError error;
  std::unique_ptr<TempFile> first = TempFile::Create(path, error);
  std::unique_ptr<TempFile> second = TempFile::Create(path, error);
  ASSERT_TRUE(first && second);
  EXPECT_NE(first->Path(), second->Path());
  // Replacing the target must leave the second writer's file alone, though both were made for the
  // same path.
  ASSERT_TRUE(first->Write("one", error) && first->Sync(error) && first->Replace(error));
  ASSERT_TRUE(second->Write("two", error) && second->Sync(error));
  EXPECT_TRUE(fs::exists(second->Path()));
  ASSERT_TRUE(second->Replace(error));
  // The last replacement wins.
  EXPECT_EQ(ReadText(path), "two");
  EXPECT_EQ(Files(), std::vector<std::string>{"file"});
}

TEST_F(DurableFileTest, ACopySetAsideIsItsOwnFile) {
  WriteText(path, "damaged");
  FileError error;
  const std::optional<std::string> first = CopyAside(path, ReadText(path), ".corrupt-", 10, error);
  // Number 1 is taken by now, so the next free number is used.
  const std::optional<std::string> second = CopyAside(path, ReadText(path), ".corrupt-", 10, error);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(*first, path + ".corrupt-1");
  EXPECT_EQ(*second, path + ".corrupt-2");
  struct stat a {
  }, b{};
  ASSERT_EQ(::stat(path.c_str(), &a), 0);
  ASSERT_EQ(::stat(first->c_str(), &b), 0);
  // A hard link would share the inode and have a link count of 2, and so would change along with
  // the original.
  EXPECT_NE(a.st_ino, b.st_ino);
  EXPECT_EQ(b.st_nlink, 1u);
  WriteText(path, "changed later");
  EXPECT_EQ(ReadText(*first), "damaged");
  EXPECT_EQ(Mode(*first), 0600u);
}

// maxCopies is the number of names tried: the last of them is used, the one after is not.
TEST_F(DurableFileTest, CopiesAndMovesAsideStopAtTheirLastFreeName) {
  WriteText(path, "damaged");
  FileError error;
  // The copy holds the bytes passed in, not those of the file: path contains "damaged" throughout.
  EXPECT_EQ(CopyAside(path, "first", ".corrupt-", 2, error), path + ".corrupt-1");
  EXPECT_EQ(CopyAside(path, "second", ".corrupt-", 2, error), path + ".corrupt-2");
  EXPECT_EQ(CopyAside(path, "third", ".corrupt-", 2, error), std::nullopt);
  EXPECT_EQ(error.code, EEXIST);
  EXPECT_NE(error.message.find("no free name"), std::string::npos) << error.message;
  EXPECT_EQ(ReadText(path + ".corrupt-1"), "first");
  EXPECT_EQ(ReadText(path + ".corrupt-2"), "second");

  // Moves share the numbering with copies: 1 and 2 are taken, so a limit of 3 leaves exactly one
  // name. The move takes path away, which is why it is written again below.
  EXPECT_EQ(MoveAside(path, ".corrupt-", 3, error), path + ".corrupt-3");
  WriteText(path, "again");
  EXPECT_EQ(MoveAside(path, ".corrupt-", 3, error), std::nullopt);
  EXPECT_EQ(error.code, EEXIST);
  // With no name free the original stays where it is.
  EXPECT_EQ(ReadText(path), "again");
  EXPECT_EQ(ReadText(path + ".corrupt-3"), "damaged");
}

TEST_F(DurableFileTest, MovingALinkAsideMovesTheLinkItself) {
  WriteText(victim, "outside");
  fs::create_symlink(victim, path);
  FileError error;
  const std::optional<std::string> moved = MoveAside(path, ".corrupt-", 10, error);
  ASSERT_TRUE(moved) << error.message;
  EXPECT_TRUE(fs::is_symlink(*moved));
  // symlink_status does not follow links, so this also rules out a link left behind at path.
  EXPECT_FALSE(fs::exists(fs::symlink_status(path)));
  EXPECT_EQ(ReadText(victim), "outside");
}

TEST_F(DurableFileTest, TheObserverHearsOfEveryWriteWithItsOutcome) {
  std::vector<std::pair<std::string, bool>> heard;
  SetWriteObserver([&](const std::string& at, bool ok) { heard.emplace_back(at, ok); });
  FileError error;
  ASSERT_TRUE(WriteFileDurably(path, "x", error));
  std::unique_ptr<AppendFile> log = AppendFile::Open(dir / "log", error);
  ASSERT_TRUE(log && log->Append("line\n", error));
  SetFaultHookForTesting([](Call call, const std::string&) { return call == Call::Rename ? EIO : 0; });
  EXPECT_FALSE(WriteFileDurably(path, "y", error));
  SetFaultHookForTesting(nullptr);
  SetWriteObserver(nullptr);
  // One entry for each write, named by its target and not by the temporary file. Opening the log
  // is not reported, and the failed rename is heard as false.
  const std::vector<std::pair<std::string, bool>> expected = {{path, true}, {dir / "log", true}, {path, false}};
  EXPECT_EQ(heard, expected);
}

TEST_F(DurableFileTest, ReadsAreBoundedAndAppendsCountTheirBytes) {
  WriteText(path, std::string(100, 'a'));
  EXPECT_EQ(ReadFile(path, 100).status, ReadStatus::Ok);
  // The limit is inclusive: 100 bytes pass with 100, while with 99 the read fails rather than
  // returning a shortened file.
  EXPECT_EQ(ReadFile(path, 99).status, ReadStatus::Failed);
  EXPECT_EQ(ReadFile(dir / "none", 99).status, ReadStatus::Missing);
  FileError error;
  std::unique_ptr<AppendFile> file = AppendFile::Open(path, error);
  ASSERT_TRUE(file);
  // The size starts from what the file already held, so two more bytes make 102.
  EXPECT_EQ(file->Size(), 100u);
  ASSERT_TRUE(file->Append("bc", error));
  EXPECT_EQ(file->Size(), 102u);
  EXPECT_EQ(ReadText(path), std::string(100, 'a') + "bc");
}

TEST_F(DurableFileTest, SubfoldersAreMadePrivateAndALinkIsNoFolder) {
  FileError error;
  ASSERT_TRUE(EnsureFolder(dir / "sub", error));
  EXPECT_EQ(Mode(dir / "sub"), 0700u);
  ::chmod((dir / "sub").c_str(), 0777);
  ASSERT_TRUE(EnsureFolder(dir / "sub", error));
  // An existing subfolder is narrowed back to 0700, unlike the data folder itself, whose mode
  // DataFolder::Use leaves as it finds it.
  EXPECT_EQ(Mode(dir / "sub"), 0700u);
  ::chmod(outside.path().c_str(), 0755);
  fs::create_directory_symlink(outside.path(), dir / "linked");
  EXPECT_FALSE(EnsureFolder(dir / "linked", error));
  // A mode of 0700 here would mean the link had been followed and the folder outside changed.
  EXPECT_EQ(Mode(outside.path()), 0755u);
}

}  // namespace
}  // namespace bm::storage
