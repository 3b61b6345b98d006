#include "progression/save_system.hpp"

#include "platform/engine/log.hpp"
#include "platform/storage/data_folder.hpp"
#include "progression/nrbf_save_stream.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

namespace bm {
namespace {

using Step = SaveSystem::Step;
using Fault = SaveSystem::Fault;

// A real record is about 2 KB; anything this large is not one and is not read into memory.
constexpr off_t kMaxFileSize = 16 * 1024 * 1024;
constexpr int kMaxCorruptCopies = 10000;
constexpr mode_t kUserOnly = S_IRUSR | S_IWUSR;

SaveSystem::FaultHook& Hook() {
  static SaveSystem::FaultHook hook;
  return hook;
}

Fault FaultAt(Step step) { return Hook() ? Hook()(step) : Fault::None; }

std::string ErrorText(int error) { return std::strerror(error); }

class FileHandle {
 public:
  explicit FileHandle(int fd) : fd_(fd) {}
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  bool ok() const { return fd_ >= 0; }
  // Closes now so that a failed close is seen.
  bool Close() { return ::close(std::exchange(fd_, -1)) == 0; }

 private:
  int fd_;
};

enum class ReadResult { Ok, Missing, Failed };

ReadResult ReadFile(const std::string& path, std::vector<uint8_t>& out) {
  out.clear();
  FileHandle file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file.ok()) return errno == ENOENT ? ReadResult::Missing : ReadResult::Failed;
  struct stat info {};
  if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > kMaxFileSize) {
    return ReadResult::Failed;
  }
  out.resize(static_cast<size_t>(info.st_size) + 1);
  size_t size = 0;
  for (;;) {
    if (size == out.size()) {
      if (out.size() > static_cast<size_t>(kMaxFileSize)) return ReadResult::Failed;  // grew while read
      out.resize(out.size() * 2);
    }
    const ssize_t got = ::read(file.get(), out.data() + size, out.size() - size);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return ReadResult::Failed;
    if (got == 0) break;
    size += static_cast<size_t>(got);
  }
  out.resize(size);
  return ReadResult::Ok;
}

std::optional<SaveData> ReadRecord(const std::string& path) {
  std::vector<uint8_t> bytes;
  if (ReadFile(path, bytes) != ReadResult::Ok) return std::nullopt;
  return ReadSaveStream(bytes);
}

bool WriteAll(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    const ssize_t put = ::write(fd, data, size);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    data += put;
    size -= static_cast<size_t>(put);
  }
  return true;
}

bool SyncFolder() {
  FileHandle folder(::open(storage::DataFolder::Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder.ok()) return false;
  // Some file systems cannot sync a folder; the rename is then as durable as they make it.
  return ::fsync(folder.get()) == 0 || errno == EINVAL;
}

// A new file holding bytes, created for the user only; never replaces an existing one.
bool CreateExclusive(const std::string& path, const std::vector<uint8_t>& bytes, int& error) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, kUserOnly);
  if (fd < 0) {
    error = errno;
    return false;
  }
  FileHandle file(fd);
  if (!WriteAll(file.get(), bytes.data(), bytes.size()) || ::fsync(file.get()) != 0 || !file.Close()) {
    error = errno;
    ::unlink(path.c_str());
    return false;
  }
  return true;
}

// Keeps the bytes of an unreadable save as svd.qnd.corrupt-<n> with the first free n.
bool SetAside(const std::string& path) {
  std::vector<uint8_t> bytes;
  bool haveBytes = false;
  for (int n = 1; n <= kMaxCorruptCopies; ++n) {
    const std::string copy = path + ".corrupt-" + std::to_string(n);
    // A second name for the same bytes: nothing is copied, nothing can be half-written.
    if (::link(path.c_str(), copy.c_str()) == 0) {
      ::chmod(copy.c_str(), kUserOnly);
      log::Error("the unreadable save file was kept as {}", copy);
      return true;
    }
    if (errno == EEXIST) continue;
    // No hard links here: copy the bytes instead.
    if (!haveBytes && ReadFile(path, bytes) != ReadResult::Ok) break;
    haveBytes = true;
    int error = 0;
    if (CreateExclusive(copy, bytes, error)) {
      log::Error("the unreadable save file was copied to {}", copy);
      return true;
    }
    if (error != EEXIST) break;
  }
  log::Error("cannot keep the unreadable save file {} aside, so it is not replaced", path);
  return false;
}

// Before the new file replaces svd.qnd: a good file becomes the backup; an unreadable one is
// set aside, and the backup from its good days stays.
bool KeepPrevious(const std::string& path) {
  std::vector<uint8_t> bytes;
  const ReadResult read = ReadFile(path, bytes);
  if (read == ReadResult::Missing) return true;
  if (read == ReadResult::Failed || !ReadSaveStream(bytes)) return SetAside(path);
  const std::string backup = path + ".bak";
  const std::string staged = backup + ".tmp";
  ::unlink(staged.c_str());
  if (::link(path.c_str(), staged.c_str()) != 0) {
    int error = 0;
    if (!CreateExclusive(staged, bytes, error)) {
      log::Warn("cannot keep a backup of the save file: {}", ErrorText(error));
      return true;  // the older backup stays; the save itself can go on
    }
  }
  ::chmod(staged.c_str(), kUserOnly);
  if (::rename(staged.c_str(), backup.c_str()) != 0) {
    log::Warn("cannot keep a backup of the save file: {}", ErrorText(errno));
    ::unlink(staged.c_str());
  }
  return true;
}

// Cleans up after a failed step; the live file was not touched.
bool Abandon(const std::string& temp, std::string_view what, int error) {
  ::unlink(temp.c_str());
  log::Error("saving failed ({}): {}; the previous save file is kept", what, ErrorText(error));
  return false;
}

bool WriteDurably(const std::vector<uint8_t>& bytes) {
  const std::string path = SaveSystem::GetPath();
  const std::string temp = path + ".tmp";

  Fault fault = FaultAt(Step::CreateTemp);
  if (fault == Fault::Crash) return false;
  ::unlink(temp.c_str());  // a leftover of an interrupted save
  FileHandle file(fault == Fault::Fail ? -1 : ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, kUserOnly));
  if (!file.ok()) {
    const int error = fault == Fault::Fail ? EIO : errno;
    return Abandon(temp, "create " + temp, error);
  }

  fault = FaultAt(Step::WriteTemp);
  if (fault == Fault::Crash) {
    WriteAll(file.get(), bytes.data(), bytes.size() / 2);
    return false;
  }
  if (fault == Fault::Fail || !WriteAll(file.get(), bytes.data(), bytes.size())) {
    return Abandon(temp, "write", fault == Fault::Fail ? ENOSPC : errno);
  }

  fault = FaultAt(Step::SyncTemp);
  if (fault == Fault::Crash) return false;
  if (fault == Fault::Fail || ::fsync(file.get()) != 0 || !file.Close()) {
    return Abandon(temp, "flush", fault == Fault::Fail ? EIO : errno);
  }

  fault = FaultAt(Step::KeepBackup);
  if (fault == Fault::Crash) return false;
  if (fault == Fault::Fail || !KeepPrevious(path)) return Abandon(temp, "keep the previous file", EIO);

  fault = FaultAt(Step::Replace);
  if (fault == Fault::Crash) return false;
  if (fault == Fault::Fail || ::rename(temp.c_str(), path.c_str()) != 0) {
    const int error = fault == Fault::Fail ? EIO : errno;
    return Abandon(temp, "replace " + path, error);
  }

  fault = FaultAt(Step::SyncFolder);
  if (fault == Fault::Crash) return false;
  if (fault == Fault::Fail || !SyncFolder()) {
    log::Error("the save file was replaced but the folder could not be flushed: {}", ErrorText(fault == Fault::Fail ? EIO : errno));
    return false;
  }
  return true;
}

}  // namespace

std::string SaveSystem::GetPath() { return storage::DataFolder::Path() + "/svd.qnd"; }

bool SaveSystem::Save(const SaveData& data) {
  std::vector<uint8_t> bytes;
  if (!WriteSaveStream(data, bytes)) {
    log::Error("saving failed: the record is too large for the save format");
    return false;
  }
  return WriteDurably(bytes);
}

std::optional<SaveData> SaveSystem::Load() {
  const std::string path = GetPath();
  std::vector<uint8_t> bytes;
  switch (ReadFile(path, bytes)) {
    case ReadResult::Ok:
      break;
    case ReadResult::Failed:
      log::Warn("cannot read the save file {} (no access, not a file, or too large)", path);
      return std::nullopt;
    case ReadResult::Missing: {
      // Only an outside hand removes svd.qnd; a good backup then still holds the progress.
      std::optional<SaveData> record = ReadRecord(path + ".bak");
      if (record) {
        log::Warn("the save file is missing; restoring it from its backup");
      } else {
        record.emplace();
      }
      Save(*record);
      return record;
    }
  }
  std::optional<SaveData> record = ReadSaveStream(bytes);
  if (!record) log::Warn("the save file {} holds no readable save record", path);
  return record;
}

SaveData SaveSystem::LoadOrRecover() {
  if (std::optional<SaveData> record = Load()) return std::move(*record);
  std::optional<SaveData> record = ReadRecord(GetPath() + ".bak");
  if (record) {
    log::Error("the save file is unreadable; continuing from its backup");
  } else {
    log::Error("the save file and its backup are unreadable; starting from a new record");
    record.emplace();
  }
  // Save() sets the unreadable file aside before the record replaces it.
  Save(*record);
  return std::move(*record);
}

void SaveSystem::SetFaultHookForTesting(FaultHook hook) { Hook() = std::move(hook); }

}  // namespace bm
