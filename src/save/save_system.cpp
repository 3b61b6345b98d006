#include "save/save_system.hpp"

#include <atomic>

#include "platform/engine/log.hpp"
#include "platform/engine/process_value.hpp"
#include "platform/storage/data_folder.hpp"
#include "save/nrbf_save_stream.hpp"

#include "platform/storage/durable_file.hpp"

#include <cerrno>
#include <cstring>
#include <memory>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace bm {
namespace {

using Step = SaveSystem::Step;
using Fault = SaveSystem::Fault;

// A real record is about 2 KB; anything this large is not one and is not read into memory.
constexpr std::uintmax_t kMaxFileSize = 16 * 1024 * 1024;
constexpr int kMaxCorruptCopies = 10000;

SaveSystem::FaultHook& Hook() {
  static SaveSystem::FaultHook hook;
  return hook;
}

Fault FaultAt(Step step) { return Hook() ? Hook()(step) : Fault::None; }

std::string& LastFailureText() {
  static std::string text;
  return text;
}

// A record that could not be written: the newest values there are, kept for the rest of the
// process and written again by the next save. A new process starts from the file.
std::optional<SaveData>& Unsaved() {
  static std::optional<SaveData> record;
  static const bool registered = [] {
    engine::ProcessValues::Register([] {
      record.reset();
      LastFailureText().clear();
    });
    return true;
  }();
  (void)registered;
  return record;
}

std::string ErrorText(int error) { return std::strerror(error); }

std::span<const uint8_t> Bytes(const std::string& s) { return {reinterpret_cast<const uint8_t*>(s.data()), s.size()}; }

std::optional<SaveData> ReadRecord(const std::string& path) {
  const storage::ReadResult read = storage::ReadFile(path, kMaxFileSize);
  if (read.status != storage::ReadStatus::Ok) return std::nullopt;
  return ReadSaveStream(Bytes(read.bytes));
}

// Keeps what is at svd.qnd but cannot be read as a record: its bytes are copied to
// svd.qnd.corrupt-<n> with the first free n. What holds no bytes of ours (a link, a FIFO, a
// folder) or cannot be read is moved aside as the entry it is; a link's target is never touched.
bool SetAside(const std::string& path, const storage::ReadResult& read) {
  storage::FileError error;
  if (read.status == storage::ReadStatus::Ok) {
    if (std::optional<std::string> copy = storage::CopyAside(path, read.bytes, ".corrupt-", kMaxCorruptCopies, error)) {
      log::Error("the unreadable save file was copied to {}", *copy);
      return true;
    }
  } else if (std::optional<std::string> moved = storage::MoveAside(path, ".corrupt-", kMaxCorruptCopies, error)) {
    log::Error("{}; it was moved aside to {}", read.error.message, *moved);
    return true;
  }
  log::Error("cannot keep the unreadable save file {} aside ({}), so it is not replaced", path, error.message);
  return false;
}

// Before the new file replaces svd.qnd: a good file's bytes become the backup; an unreadable
// one is set aside, and the backup from its good days stays.
bool KeepPrevious(const std::string& path) {
  const storage::ReadResult read = storage::ReadFile(path, kMaxFileSize);
  if (read.status == storage::ReadStatus::Missing) return true;
  if (read.status != storage::ReadStatus::Ok || !ReadSaveStream(Bytes(read.bytes))) return SetAside(path, read);
  storage::FileError error;
  if (!storage::WriteFileDurably(path + ".bak", read.bytes, error)) {
    log::Warn("cannot keep a backup of the save file: {}", error.message);  // the older backup stays
  }
  return true;
}

// The live file was not touched; the temporary file goes with its owner.
bool Abandon(std::string_view what, int error) {
  LastFailureText() = ErrorText(error);
  log::Error("saving failed ({}): {}; the previous save file is kept", what, ErrorText(error));
  return false;
}

bool WriteDurably(const std::vector<uint8_t>& bytes) {
  LastFailureText().clear();
  const std::string path = SaveSystem::GetPath();
  const std::string_view data(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  storage::FileError error;

  Fault fault = FaultAt(Step::CreateTemp);
  if (fault == Fault::Crash) return false;
  std::unique_ptr<storage::TempFile> temp = fault == Fault::Fail ? nullptr : storage::TempFile::Create(path, error);
  if (!temp) return Abandon("create a temporary file", fault == Fault::Fail ? EIO : error.code);

  fault = FaultAt(Step::WriteTemp);
  if (fault == Fault::Crash) {
    temp->Write(data.substr(0, data.size() / 2), error);
    temp->Keep();
    return false;
  }
  if (fault == Fault::Fail || !temp->Write(data, error))
    return Abandon("write", fault == Fault::Fail ? ENOSPC : error.code);

  fault = FaultAt(Step::SyncTemp);
  if (fault == Fault::Crash) {
    temp->Keep();
    return false;
  }
  if (fault == Fault::Fail || !temp->Sync(error)) return Abandon("flush", fault == Fault::Fail ? EIO : error.code);

  fault = FaultAt(Step::KeepBackup);
  if (fault == Fault::Crash) {
    temp->Keep();
    return false;
  }
  if (fault == Fault::Fail || !KeepPrevious(path)) return Abandon("keep the previous file", EIO);

  fault = FaultAt(Step::Replace);
  if (fault == Fault::Crash) {
    temp->Keep();
    return false;
  }
  if (fault == Fault::Fail || !temp->RenameOverTarget(error)) {
    return Abandon("replace " + path, fault == Fault::Fail ? EIO : error.code);
  }

  fault = FaultAt(Step::SyncFolder);
  if (fault == Fault::Crash) return false;
  if (fault == Fault::Fail || !temp->SyncFolder(error)) {
    const int code = fault == Fault::Fail ? EIO : error.code;
    LastFailureText() = ErrorText(code);
    log::Error("the save file was replaced but the folder could not be flushed: {}", ErrorText(code));
    return false;
  }
  LastFailureText().clear();
  return true;
}

}  // namespace

std::string SaveSystem::GetPath() { return storage::DataFolder::Path() + "/svd.qnd"; }

std::optional<SaveData> SaveSystem::Peek() { return ReadRecord(GetPath()); }

std::optional<std::string> SaveSystem::PeekBytes() {
  storage::ReadResult read = storage::ReadFile(GetPath(), kMaxFileSize);
  if (read.status != storage::ReadStatus::Ok) return std::nullopt;
  return std::move(read.bytes);
}

namespace {
std::atomic<int64_t> failedSaves{0};
}  // namespace

int64_t SaveSystem::FailedSaves() { return failedSaves.load(); }

std::optional<SaveData> SaveSystem::KeptRecord() { return Unsaved(); }

bool SaveSystem::Save(const SaveData& data) {
  std::vector<uint8_t> bytes;
  if (!WriteSaveStream(data, bytes)) {
    LastFailureText() = "the record is too large for the save format";
    log::Error("saving failed: the record is too large for the save format");
    ++failedSaves;
    return false;
  }
  if (WriteDurably(bytes)) {
    Unsaved().reset();
    return true;
  }
  if (!LastFailureText().empty()) {
    Unsaved() = data;  // a failure, not a test's stand-in for a crash
    ++failedSaves;
  }
  return false;
}

std::optional<SaveData> SaveSystem::Load() {
  if (const std::optional<SaveData>& unsaved = Unsaved()) return unsaved;
  const std::string path = GetPath();
  const storage::ReadResult read = storage::ReadFile(path, kMaxFileSize);
  switch (read.status) {
    case storage::ReadStatus::Ok: break;
    case storage::ReadStatus::NotRegular:
    case storage::ReadStatus::Failed:
      log::Warn("cannot read the save file: {}", read.error.message);
      return std::nullopt;
    case storage::ReadStatus::Missing: {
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
  std::optional<SaveData> record = ReadSaveStream(Bytes(read.bytes));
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

const std::string& SaveSystem::LastFailure() { return LastFailureText(); }

}  // namespace bm
