#pragma once
// Every file the game keeps goes through here: the save record, the stored preferences, the
// analytics events, the crash reports, the log and the replays.
//
// The rules, the same for every caller:
// - a path is opened without following a link at its last component, and anything that is not
//   a regular file (a FIFO, a device, a folder) is refused without blocking, with a clear error;
// - modes are set on the open file, never by path, and every file is created for the user only;
// - a whole file is replaced through a uniquely named temporary file beside it, which is synced
//   before the rename; the folder is synced after it, so a crash leaves the old or the new bytes;
// - a file set aside is a copy of its bytes in a new file, never a second name for the same inode.
//
// Write observer: a platform whose files live in memory until it flushes them (the web build's
// IndexedDB) registers one observer with SetWriteObserver(). It is called on the thread that
// wrote, after every durable replacement, copy, append, move or removal done here completes,
// with the path and whether the operation succeeded; it is not called from a crash handler
// (CreateReportFile() is for signal handlers and tells nobody). An observer must not write
// through this module itself.
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace bm::storage {

// errno and a sentence naming the file. code 0: no error.
struct FileError {
  int code = 0;
  std::string message;
};

// ---- Reading

enum class ReadStatus {
  Ok,
  Missing,     // nothing at the path
  NotRegular,  // a link, FIFO, device or folder: not opened for reading
  Failed,      // no access, too large, or a read error
};

struct ReadResult {
  ReadStatus status = ReadStatus::Failed;
  std::string bytes;
  FileError error;
};

// The whole file, at most maxBytes (larger files fail without being read into memory).
// narrowToOwner: a file kept for the user alone that others may read or write is narrowed to
// 0600 through the open file (a failure to narrow does not fail the read).
ReadResult ReadFile(const std::string& path, std::uintmax_t maxBytes, bool narrowToOwner = false);

// ---- Replacing a whole file

// A new, uniquely named file beside its target ("<target>.tmp-XXXXXX", mode 0600). It is
// removed when dropped unless it replaced its target (or Keep() was called).
class TempFile {
 public:
  static std::unique_ptr<TempFile> Create(const std::string& target, FileError& error);
  ~TempFile();
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  bool Write(std::string_view data, FileError& error);
  // fsync, then close: the bytes are on storage before any rename can expose them.
  bool Sync(FileError& error);
  // Renames the synced file over the target, then syncs the folder. A failed folder sync is
  // reported, though the target already holds the new bytes (Replaced() tells).
  bool Replace(FileError& error);
  // Replace() in its two steps.
  bool RenameOverTarget(FileError& error);
  bool SyncFolder(FileError& error);
  bool Replaced() const { return replaced_; }
  // Leaves the file where it is (a test's stand-in for a process that died here).
  void Keep();

  const std::string& Path() const { return path_; }
  const std::string& Target() const { return target_; }

 private:
  TempFile(std::string target, std::string path, int fd)
      : target_(std::move(target)), path_(std::move(path)), fd_(fd) {}
  std::string target_;
  std::string path_;
  int fd_ = -1;
  bool synced_ = false;
  bool replaced_ = false;
  bool done_ = false;
};

// Create, write, sync, replace. False with the reason in error; the target is then untouched.
bool WriteFileDurably(const std::string& path, std::string_view data, FileError& error);
// The same, throwing std::system_error naming the path.
void WriteFileAtomically(const std::string& path, std::string_view data);

// ---- Setting aside, moving, removing

// A new file at `to` (never replacing anything there) holding bytes, synced, mode 0600.
// error.code is EEXIST when `to` is taken.
bool CreateWithBytes(const std::string& to, std::string_view bytes, FileError& error);

// Keeps bytes as "<path><suffix><n>" with the first free n in 1..maxCopies; the name, or
// nothing with the reason in error.
std::optional<std::string> CopyAside(const std::string& path, std::string_view bytes, const std::string& suffix,
                                     int maxCopies, FileError& error);

// Renames the entry at path (a link itself, not what it points to) to the first free
// "<path><suffix><n>"; the name, or nothing.
std::optional<std::string> MoveAside(const std::string& path, const std::string& suffix, int maxCopies,
                                     FileError& error);

// Renames from over to (entries, never link targets) and syncs the folder.
bool Rename(const std::string& from, const std::string& to, FileError& error);
// Removes the entry at path; a missing path is success.
bool Remove(const std::string& path, FileError& error);

// ---- Appending (logs, event lists)

class AppendFile {
 public:
  // Opens or creates path for appending (mode 0600; an older file others could read is
  // narrowed on the open descriptor).
  static std::unique_ptr<AppendFile> Open(const std::string& path, FileError& error);
  ~AppendFile();
  AppendFile(const AppendFile&) = delete;
  AppendFile& operator=(const AppendFile&) = delete;

  // Appends data whole or reports why not.
  bool Append(std::string_view data, FileError& error);
  bool Sync(FileError& error);
  // Bytes in the file, counted from the open.
  std::uintmax_t Size() const { return size_; }
  const std::string& Path() const { return path_; }

 private:
  AppendFile(std::string path, int fd, std::uintmax_t size) : path_(std::move(path)), fd_(fd), size_(size) {}
  std::string path_;
  int fd_ = -1;
  std::uintmax_t size_ = 0;
};

// For a crash handler: async-signal-safe, allocates nothing. Creates path new (never an
// existing file or link) for the user only; the descriptor or -1 with errno set.
int CreateReportFile(const char* path);

// ---- Folders

// Creates a folder for the user only if it is missing, and narrows one others could enter to
// its owner (on the open folder); false if it cannot, or a link or non-folder is there.
bool EnsureFolder(const std::string& path, FileError& error);

// Opens (or creates, 0600) path without following a link and takes an exclusive lock on it
// without waiting. The descriptor, or -1: error.code is EWOULDBLOCK when another process holds it.
int LockFile(const std::string& path, FileError& error);

// ---- Syncing

// On by default. Off for a simulated player's data (autoplay, the balance tool's players), which
// needs no protection against the machine losing power: files are still replaced whole through a
// temporary file and a rename, so a process that dies leaves the old bytes or the new, but
// nothing waits for the disk. Process-wide.
void SetSyncing(bool on);
bool Syncing();

// How many replacements, copies, appends, moves and removals this module has completed in this
// process (successful or not): a reader that holds the bytes of a file read after a given count
// knows no write through here touched it while the count stays the same.
uint64_t WriteCount();
// The same without appends. An append that wrote anything made its file longer, so a reader that
// also compares the file's size sees those without this count moving at each one (a log's line).
uint64_t RewriteCount();

// ---- Observer and test hooks

using WriteObserver = std::function<void(const std::string& path, bool ok)>;
// One process-wide observer (empty: none). Returns the one it replaces.
WriteObserver SetWriteObserver(WriteObserver observer);

// The system calls the module makes, in the order it makes them.
enum class Call { Open, Write, Sync, Close, Rename, SyncFolder, Unlink, Chmod };
const char* CallName(Call call);
// Called before each of them with the path it concerns: returning an errno makes that call fail
// with it (nothing is done), 0 lets it run. Empty: none.
using FaultHook = std::function<int(Call call, const std::string& path)>;
void SetFaultHookForTesting(FaultHook hook);

}  // namespace bm::storage
