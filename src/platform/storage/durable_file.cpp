/*
 * Carries out the module's file operations with POSIX calls: bounded reads, whole-file
 * replacement, setting aside, appending, locking and folder creation. The helpers in the unnamed
 * namespace wrap single system calls, mostly after asking the fault hook, and report through a
 * FileError and a false or -1 result. The public functions chain them, and those that change
 * contents or names generally finish in Tell(), which moves the counters and then calls the
 * observer. Hooks, counters and the syncing switch are process-wide. A TempFile goes through
 * Write, Sync and RenameOverTarget in that order; an unsynced one is refused.
 */
#include "platform/storage/durable_file.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

namespace bm::storage {
namespace {

constexpr mode_t kUserOnly = S_IRUSR | S_IWUSR;

// Both callbacks are guarded by the mutex, but they are copied out under it and called without it.
struct Hooks {
  std::mutex mutex;
  WriteObserver observer;
  FaultHook fault;
};

// Built on first use, so a write made during another file's static initialisation still finds the
// hooks ready.
Hooks& TheHooks() {
  static Hooks hooks;
  return hooks;
}

// 0 when the call may run, else the errno it fails with.
int Injected(Call call, const std::string& path) {
  // Calling the copy after the lock is released lets a hook use SetFaultHookForTesting() itself
  // without deadlocking on the non-recursive mutex.
  FaultHook hook;
  {
    Hooks& h = TheHooks();
    std::lock_guard lock(h.mutex);
    hook = h.fault;
  }
  return hook ? hook(call, path) : 0;
}

// Accessed with relaxed ordering: each value is consistent by itself but orders no other memory
// between threads.
std::atomic<bool> syncing{true};
std::atomic<uint64_t> writes{0};
std::atomic<uint64_t> rewrites{0};

// Counts one finished operation, successful or not, before the observer runs, so an observer that
// reads the counters sees this operation included. One replacement followed by two appends raises
// writes by 3 and rewrites by 1.
void Tell(const std::string& path, bool ok, bool append = false) {
  writes.fetch_add(1, std::memory_order_relaxed);
  if (!append) rewrites.fetch_add(1, std::memory_order_relaxed);
  WriteObserver observer;
  {
    Hooks& h = TheHooks();
    std::lock_guard lock(h.mutex);
    observer = h.observer;
  }
  if (observer) observer(path, ok);
}

// The result is false for every input, so a caller can record the reason and report failure in one
// return statement. Code 0 would read as "no error" in a FileError, so it is stored as EIO.
bool Fail(FileError& error, int code, const std::string& what) {
  error.code = code != 0 ? code : EIO;
  error.message = what + ": " + std::strerror(error.code);
  return false;
}

// "/saves/a.json" gives "/saves", "/a.json" gives "/" and "a.json" gives ".", so the result can be
// opened as a folder in each case.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// open(2) through the hook; -1 with errno on failure.
int OpenAt(const std::string& path, int flags, mode_t mode = 0) {
  if (const int e = Injected(Call::Open, path)) {
    // Callers read errno after -1, so an injected failure takes the same path as a real one.
    errno = e;
    return -1;
  }
  int fd;
  // A signal can interrupt the open; the hook was asked once above and is not asked again for a
  // retry.
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

bool CloseFd(int fd, const std::string& path, FileError& error) {
  const int injected = Injected(Call::Close, path);
  // close() releases the descriptor even when it reports an error, so it runs either way.
  const int rc = ::close(fd);
  if (injected) return Fail(error, injected, "cannot close " + path);
  // EINTR counts as closed: the descriptor is already released on Linux, and closing the same
  // number again could hit a file another thread has just opened.
  if (rc != 0 && errno != EINTR) return Fail(error, errno, "cannot close " + path);
  return true;
}

// write() may accept only part of the data: if 4 of 10 bytes go through, the next pass sends the
// other 6. The hook is asked on each pass, so a test can fail a write midway. Empty data succeeds
// without any call.
bool WriteAllFd(int fd, std::string_view data, const std::string& path, FileError& error) {
  while (!data.empty()) {
    if (const int e = Injected(Call::Write, path)) return Fail(error, e, "cannot write " + path);
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    // A write that makes no progress is a full disk however the kernel puts it.
    if (n <= 0) return Fail(error, n < 0 ? errno : ENOSPC, "cannot write " + path);
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

bool SyncFd(int fd, const std::string& path, FileError& error) {
  // The hook is not asked when syncing is off, so an injected Sync fault has no effect then.
  if (!Syncing()) return true;
  if (const int e = Injected(Call::Sync, path)) return Fail(error, e, "cannot sync " + path);
  if (::fsync(fd) != 0) return Fail(error, errno, "cannot sync " + path);
  return true;
}

// Narrows the open file to its owner; never by path, so a link swapped in meanwhile is not touched.
bool NarrowFd(int fd, const std::string& path, FileError& error) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return Fail(error, errno, "cannot examine " + path);
  // The mask includes the setuid, setgid and sticky bits, so 04600 does not pass as 0600 and is
  // reset as well.
  if ((info.st_mode & 07777) == kUserOnly) return true;
  if (const int e = Injected(Call::Chmod, path)) return Fail(error, e, "cannot set the mode of " + path);
  if (::fchmod(fd, kUserOnly) != 0) return Fail(error, errno, "cannot set the mode of " + path);
  return true;
}

// Refuses what is not a regular file; the descriptor stays open for the caller to close.
bool RequireRegular(int fd, const std::string& path, FileError& error, struct stat& info) {
  if (::fstat(fd, &info) != 0) return Fail(error, errno, "cannot examine " + path);
  if (!S_ISREG(info.st_mode)) {
    // ReadFile() relies on EINVAL to tell a wrong kind of file (NotRegular) from a failed fstat()
    // (Failed).
    error.code = EINVAL;
    error.message = path + " is not a regular file";
    return false;
  }
  // Opened without blocking so that a FIFO cannot hang the open; a regular file reads normally.
  const int flags = ::fcntl(fd, F_GETFL);
  // Clears this one flag and keeps the others, so a file opened by AppendFile stays in append
  // mode.
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return true;
}

bool SyncFolderOf(const std::string& path, FileError& error) {
  if (!Syncing()) return true;
  const std::string folder = FolderOf(path);
  if (const int e = Injected(Call::SyncFolder, folder)) return Fail(error, e, "cannot sync the folder " + folder);
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Fail(error, errno, "cannot open the folder " + folder);
  // Some file systems cannot sync a folder; the rename is then as durable as they make it.
  const bool ok = ::fsync(fd) == 0 || errno == EINVAL || errno == EROFS;
  // Taken before close(), which may change errno.
  const int err = errno;
  ::close(fd);
  return ok || Fail(error, err, "cannot sync the folder " + folder);
}

// Best-effort cleanup: a missing file counts as removed, and the callers here ignore the result. A
// temporary file that survives is picked up by DataFolder::Lock() when it next takes the folder.
bool UnlinkPath(const std::string& path) {
  if (Injected(Call::Unlink, path)) return false;
  return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

bool RenamePath(const std::string& from, const std::string& to, FileError& error) {
  // The hook receives the destination, so a test selects a rename by the name being replaced and
  // not by the random temporary name.
  if (const int e = Injected(Call::Rename, to)) return Fail(error, e, "cannot rename " + from + " to " + to);
  if (::rename(from.c_str(), to.c_str()) != 0) return Fail(error, errno, "cannot rename " + from + " to " + to);
  return true;
}

}  // namespace

// ---- Reading

ReadResult ReadFile(const std::string& path, std::uintmax_t maxBytes, bool narrowToOwner) {
  // The status starts as Failed, so the returns below that fill in only the error report a
  // failure.
  ReadResult result;
  const int fd = OpenAt(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) {
    const int err = errno;
    if (err == ENOENT) {
      result.status = ReadStatus::Missing;
      Fail(result.error, err, "cannot open " + path);
    } else if (err == ELOOP) {
      result.status = ReadStatus::NotRegular;
      result.error = {ELOOP, path + " is a symbolic link"};
    } else {
      result.status = ReadStatus::Failed;
      Fail(result.error, err, "cannot open " + path);
    }
    return result;
  }
  struct stat info {};
  if (!RequireRegular(fd, path, result.error, info)) {
    ::close(fd);
    result.status = result.error.code == EINVAL ? ReadStatus::NotRegular : ReadStatus::Failed;
    return result;
  }
  if (narrowToOwner) {
    FileError ignored;
    NarrowFd(fd, path, ignored);
  }
  if (static_cast<std::uintmax_t>(info.st_size) > maxBytes) {
    ::close(fd);
    result.error = {EFBIG, path + " is too large (" + std::to_string(info.st_size) + " bytes)"};
    return result;
  }
  // The spare byte lets an unchanged file reach its end without growing the buffer: 100 bytes go
  // into 101, and the next read has room for 1 and returns 0. It also gives an empty file a buffer
  // to read into.
  std::string bytes(static_cast<size_t>(info.st_size) + 1, '\0');
  size_t size = 0;
  for (;;) {
    if (size == bytes.size()) {
      // The buffer is full and longer than the limit, so the file is known to exceed maxBytes and
      // need not be read further.
      if (bytes.size() > maxBytes) {  // grew while read
        ::close(fd);
        result.error = {EFBIG, path + " is too large"};
        return result;
      }
      bytes.resize(bytes.size() * 2);
    }
    const ssize_t got = ::read(fd, bytes.data() + size, bytes.size() - size);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      Fail(result.error, errno, "cannot read " + path);
      ::close(fd);
      return result;
    }
    if (got == 0) break;
    size += static_cast<size_t>(got);
  }
  ::close(fd);
  // Doubling can overshoot the limit. With maxBytes 150, a file that was 100 bytes at fstat()
  // starts with a buffer of 101, which grows to 202; if the file has reached 180 bytes, the loop
  // ends normally and the size is refused here.
  if (size > maxBytes) {
    result.error = {EFBIG, path + " is too large"};
    return result;
  }
  bytes.resize(size);
  result.bytes = std::move(bytes);
  result.status = ReadStatus::Ok;
  return result;
}

// ---- TempFile

std::unique_ptr<TempFile> TempFile::Create(const std::string& target, FileError& error) {
  std::string name = target + ".tmp-XXXXXX";
  // The hook sees the name still ending in XXXXXX, since mkostemp() fills in the real characters
  // only later.
  if (const int e = Injected(Call::Open, name)) {
    Fail(error, e, "cannot create a temporary file for " + target);
    return nullptr;
  }
  // Unique per writer: two writers never share (or delete) each other's temporary file.
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);  // O_EXCL, mode 0600
  if (fd < 0) {
    Fail(error, errno, "cannot create a temporary file for " + target);
    return nullptr;
  }
  // The constructor is private, so std::make_unique cannot be used. From here on the object owns
  // both the descriptor and the name.
  std::unique_ptr<TempFile> temp(new TempFile(target, name, fd));
  if (!NarrowFd(fd, name, error)) return nullptr;  // the destructor removes it
  return temp;
}

// The descriptor is still open only if neither Sync() nor Keep() closed it. Dropping an unfinished
// file is neither counted nor told to the observer; the function that gave up reports the failure.
TempFile::~TempFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!done_) UnlinkPath(path_);
}

bool TempFile::Write(std::string_view data, FileError& error) {
  // fd_ is -1 once Sync() or Keep() has run, so late writes fail with EBADF.
  if (fd_ < 0) return Fail(error, EBADF, "cannot write " + path_);
  return WriteAllFd(fd_, data, path_, error);
}

bool TempFile::Sync(FileError& error) {
  if (fd_ < 0) return Fail(error, EBADF, "cannot sync " + path_);
  const bool synced = SyncFd(fd_, path_, error);
  FileError closeError;  // the sync's reason comes first
  // The descriptor is closed even after a failed sync, and fd_ is cleared first so that the
  // destructor does not close the number a second time.
  const bool closed = CloseFd(std::exchange(fd_, -1), path_, synced ? error : closeError);
  synced_ = synced && closed;
  return synced_;
}

// Tells the observer only on failure. After a successful rename SyncFolder() does the telling, so
// Replace() reports exactly once whichever step ends it.
bool TempFile::RenameOverTarget(FileError& error) {
  if (!synced_) {
    Fail(error, EINVAL, "not replacing " + target_ + " with an unsynced file");
  } else if (RenamePath(path_, target_, error)) {
    // Set before the folder is synced, so Replaced() stays true if that sync fails; done_ stops
    // the destructor from unlinking the old temporary name.
    replaced_ = done_ = true;
    return true;
  }
  Tell(target_, false);
  return false;
}

bool TempFile::SyncFolder(FileError& error) {
  const bool ok = SyncFolderOf(target_, error);
  Tell(target_, ok);
  return ok;
}

bool TempFile::Replace(FileError& error) { return RenameOverTarget(error) && SyncFolder(error); }

void TempFile::Keep() {
  done_ = true;
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
}

// Every way out tells the observer once: here for a failed create, write or sync, and inside
// Replace() otherwise. On an early return the temporary file is removed as temp goes out of scope.
bool WriteFileDurably(const std::string& path, std::string_view data, FileError& error) {
  std::unique_ptr<TempFile> temp = TempFile::Create(path, error);
  if (!temp) {
    Tell(path, false);
    return false;
  }
  if (!temp->Write(data, error) || !temp->Sync(error)) {
    Tell(path, false);
    return false;
  }
  return temp->Replace(error);
}

void WriteFileAtomically(const std::string& path, std::string_view data) {
  FileError error;
  if (!WriteFileDurably(path, data, error)) throw std::system_error(error.code, std::generic_category(), error.message);
}

// ---- Setting aside

bool CreateWithBytes(const std::string& to, std::string_view bytes, FileError& error) {
  // O_EXCL makes the open fail with EEXIST when anything, even a dangling link, already has the
  // name.
  const int fd = OpenAt(to, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, kUserOnly);
  if (fd < 0) {
    const int err = errno;
    Fail(error, err, "cannot create " + to);
    // A taken name changed nothing, and CopyAside() simply goes on to the next number, so it is
    // not counted as a write.
    if (err != EEXIST) Tell(to, false);
    return false;
  }
  bool ok = NarrowFd(fd, to, error) && WriteAllFd(fd, bytes, to, error) && SyncFd(fd, to, error);
  FileError closeError;
  // CloseFd() stands first so that it runs even when an earlier step failed; its error then goes
  // to closeError, and the first reason is kept.
  ok = CloseFd(fd, to, ok ? error : closeError) && ok;
  if (ok) ok = SyncFolderOf(to, error);
  // This call created the name, so the cleanup does not delete a file that was there before.
  if (!ok) UnlinkPath(to);
  Tell(to, ok);
  return ok;
}

// With path "save", suffix ".old" and maxCopies 3 the names tried are save.old1, save.old2 and
// save.old3. Only EEXIST leads to the next one; another error ends the search and keeps its
// reason. A maxCopies below 1 tries nothing and gives EEXIST.
std::optional<std::string> CopyAside(const std::string& path, std::string_view bytes, const std::string& suffix,
                                     int maxCopies, FileError& error) {
  for (int n = 1; n <= maxCopies; ++n) {
    const std::string copy = path + suffix + std::to_string(n);
    if (CreateWithBytes(copy, bytes, error)) return copy;
    if (error.code != EEXIST) return std::nullopt;
  }
  error = {EEXIST, "no free name to keep " + path + " aside"};
  return std::nullopt;
}

std::optional<std::string> MoveAside(const std::string& path, const std::string& suffix, int maxCopies,
                                     FileError& error) {
  for (int n = 1; n <= maxCopies; ++n) {
    const std::string to = path + suffix + std::to_string(n);
    struct stat info {};
    // lstat() also sees a dangling link as taken, where stat() would report it missing. The check
    // matters because rename() silently replaces an existing file.
    if (::lstat(to.c_str(), &info) == 0) continue;
    // A link() would refuse an existing name, but it needs a regular file; the folder lock
    // keeps any other writer of ours away between the check and the rename.
    if (!RenamePath(path, to, error)) {
      Tell(to, false);
      return std::nullopt;
    }
    // The entry already has its new name at this point and the caller needs to learn it, so a
    // failed folder sync does not turn the result into a failure.
    FileError syncError;
    SyncFolderOf(to, syncError);
    Tell(to, true);
    return to;
  }
  error = {EEXIST, "no free name to move " + path + " aside"};
  return std::nullopt;
}

// A false result can also mean that the rename took place and only the folder sync failed; error
// tells which.
bool Rename(const std::string& from, const std::string& to, FileError& error) {
  bool ok = RenamePath(from, to, error);
  if (ok) ok = SyncFolderOf(to, error);
  Tell(to, ok);
  return ok;
}

bool Remove(const std::string& path, FileError& error) {
  bool ok = true;
  if (const int e = Injected(Call::Unlink, path)) {
    ok = Fail(error, e, "cannot remove " + path);
  } else if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
    ok = Fail(error, errno, "cannot remove " + path);
  }
  // Removing a path that was already missing is counted and told as a success too.
  Tell(path, ok);
  return ok;
}

// ---- AppendFile

std::unique_ptr<AppendFile> AppendFile::Open(const std::string& path, FileError& error) {
  // O_APPEND makes the kernel put each write at the current end of the file, so no seek is needed.
  const int fd = OpenAt(path, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK, kUserOnly);
  if (fd < 0) {
    const int err = errno;
    if (err == ELOOP) {
      error = {ELOOP, path + " is a symbolic link"};
    } else if (err == ENXIO) {
      error = {ENXIO, path + " is not a regular file"};  // a FIFO nobody reads
    } else {
      Fail(error, err, "cannot open " + path);
    }
    return nullptr;
  }
  struct stat info {};
  // A FIFO that does have a reader opens without ENXIO and is refused here.
  if (!RequireRegular(fd, path, error, info) || !NarrowFd(fd, path, error)) {
    ::close(fd);
    return nullptr;
  }
  return std::unique_ptr<AppendFile>(new AppendFile(path, fd, static_cast<std::uintmax_t>(info.st_size)));
}

AppendFile::~AppendFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool AppendFile::Append(std::string_view data, FileError& error) {
  const bool ok = WriteAllFd(fd_, data, path_, error);
  if (ok) size_ += data.size();
  Tell(path_, ok, true);
  return ok;
}

bool AppendFile::Sync(FileError& error) { return SyncFd(fd_, path_, error); }

// ---- Crash reports

int CreateReportFile(const char* path) {
  // Calls open() directly because OpenAt() goes through the hook, which locks a mutex and may
  // allocate, neither of which a signal handler may do.
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kUserOnly);
  if (fd >= 0) ::fchmod(fd, kUserOnly);  // whatever the umask
  return fd;
}

// ---- Folders

bool EnsureFolder(const std::string& path, FileError& error) {
  const bool made = ::mkdir(path.c_str(), S_IRWXU) == 0;
  // An existing entry is no error yet: the open below decides whether it is a real folder. Only
  // the last component is created, so a missing parent fails here.
  if (!made && errno != EEXIST) return Fail(error, errno, "cannot create " + path);
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    // A link may be reported with either code when both flags are given, so the two are merged
    // into ENOTDIR for the caller.
    if (errno == ENOTDIR || errno == ELOOP) {
      error = {ENOTDIR, path + " is not a folder"};
      return false;
    }
    return Fail(error, errno, "cannot open " + path);
  }
  struct stat info {};
  bool ok = ::fstat(fd, &info) == 0 || Fail(error, errno, "cannot examine " + path);
  // Any group or other bit triggers the change: 0755 & 077 is 055, so the folder becomes 0700,
  // while 0700 & 077 is 0 and leaves it alone.
  if (ok && (info.st_mode & 077) != 0 && ::fchmod(fd, S_IRWXU) != 0)
    ok = Fail(error, errno, "cannot set the mode of " + path);
  ::close(fd);
  // Only a new folder adds an entry to its parent that needs syncing; a failure there is dropped
  // because the folder itself is usable.
  if (ok && made) {
    FileError ignored;
    SyncFolderOf(path, ignored);
  }
  return ok;
}

int LockFile(const std::string& path, FileError& error) {
  const int fd = OpenAt(path, O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK, kUserOnly);
  if (fd < 0) {
    if (errno == ELOOP || errno == ENXIO) {
      error = {errno, path + " is not a regular file"};
    } else {
      Fail(error, errno, "cannot open " + path);
    }
    return -1;
  }
  struct stat info {};
  if (!RequireRegular(fd, path, error, info) || !NarrowFd(fd, path, error)) {
    ::close(fd);
    return -1;
  }
  // flock: held by the open file, so a forked child shares it and an exec'd program does not
  // get the descriptor (O_CLOEXEC).
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno == EWOULDBLOCK ? EWOULDBLOCK : errno;
    Fail(error, err, "cannot lock " + path);
    ::close(fd);
    return -1;
  }
  // The lock lasts as long as this descriptor stays open, so the caller must keep it;
  // DataFolder::Lock() stores it in a static for that reason.
  return fd;
}

// ---- Syncing

void SetSyncing(bool on) { syncing.store(on, std::memory_order_relaxed); }
bool Syncing() { return syncing.load(std::memory_order_relaxed); }
uint64_t WriteCount() { return writes.load(std::memory_order_relaxed); }
uint64_t RewriteCount() { return rewrites.load(std::memory_order_relaxed); }

// ---- Hooks

WriteObserver SetWriteObserver(WriteObserver observer) {
  // Another thread may have copied the old observer just before the swap, so the old one can still
  // be called after this returns.
  Hooks& h = TheHooks();
  std::lock_guard lock(h.mutex);
  return std::exchange(h.observer, std::move(observer));
}

void SetFaultHookForTesting(FaultHook hook) {
  Hooks& h = TheHooks();
  std::lock_guard lock(h.mutex);
  h.fault = std::move(hook);
}

const char* CallName(Call call) {
  switch (call) {
    case Call::Open: return "open";
    case Call::Write: return "write";
    case Call::Sync: return "fsync";
    case Call::Close: return "close";
    case Call::Rename: return "rename";
    case Call::SyncFolder: return "fsync folder";
    case Call::Unlink: return "unlink";
    case Call::Chmod: return "fchmod";
  }
  // Reached only for a value outside the enum. With no default case, compilers can warn when a new
  // Call is added without a name.
  return "?";
}

}  // namespace bm::storage
