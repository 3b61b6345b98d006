#pragma once
// Reads and writes the save record at the data folder's "/svd.qnd". Stateless; main thread only.
//
// Saving never truncates the live file: the stream goes to a new temporary file beside it, is
// flushed to storage, the previous good file's bytes are kept as svd.qnd.bak, and the new file
// is renamed over svd.qnd, so an interruption at any point leaves the old or the new record
// readable. An unreadable file is never overwritten: its bytes are kept as svd.qnd.corrupt-<n>
// (what is not a regular file there is moved aside as it is). The file operations themselves
// are the storage module's; this is the policy.
#include "save/save_data.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace bm {

class SaveSystem {
 public:
  // The record in the save file. With no file, the backup's record if it reads, else the
  // default record (saved first). Nothing when the file cannot be read or holds no "SaveData"
  // record; the file then stays as it is.
  static std::optional<SaveData> Load();
  // Replaces the whole file. False, logged, with the previous file intact, when it fails; the
  // record is then kept in memory, Load() gives it back for the rest of the process, and the
  // next Save() writes it again.
  static bool Save(const SaveData& data);
  // Why the last Save() failed ("No space left on device"), empty when it succeeded.
  static const std::string& LastFailure();
  // Save() calls that failed since the program started (a restart of the game keeps counting).
  static int64_t FailedSaves();
  // The record a failed save keeps in memory for the next one; nothing once a save succeeded.
  static std::optional<SaveData> KeptRecord();
  static std::string GetPath();
  // The record the file holds now, for tools and checks: never creates, changes or sets aside
  // anything; nothing when there is no readable record (or no regular file).
  static std::optional<SaveData> Peek();
  // The bytes Peek reads the record from; nothing when there is no regular file to read.
  static std::optional<std::string> PeekBytes();

  // What every caller uses: Load(); if that gives nothing, the backup if it reads, else the
  // default record. Either way the unreadable file is set aside and the result saved.
  static SaveData LoadOrRecover();

  // Points inside Save() where tests interrupt it.
  enum class Step { CreateTemp, WriteTemp, SyncTemp, KeepBackup, Replace, SyncFolder };
  // Fail: the step's call fails and Save() cleans up. Crash: Save() stops there as if the
  // process died (in WriteTemp, after half the bytes).
  enum class Fault { None, Fail, Crash };
  using FaultHook = std::function<Fault(Step)>;
  static void SetFaultHookForTesting(FaultHook hook);
};

}  // namespace bm
