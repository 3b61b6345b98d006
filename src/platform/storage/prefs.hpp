#pragma once
// Stored preferences, like a phone's key/value store: typed values in memory, written to
// prefs.json in the data folder only by Flush(). A process that ends without Flush() loses
// what it set since the last one, exactly as a phone app does when it is killed; the
// scenario runner's restart models that with ResetForNewProcess().
#include <nlohmann/json.hpp>

#include <memory>
#include <mutex>
#include <string>

namespace bm::storage {

struct ReadResult;

class Prefs {
 public:
  // Reads the file at path; a missing file is an empty store, a damaged one is logged and its
  // bytes kept as "<path>.corrupt-<n>" so that nothing is lost and the store starts empty.
  explicit Prefs(std::string path);

  // The process-wide store on DataFolder::Path() + "/prefs.json", read at first use.
  static Prefs& Instance();
  // Drops the process-wide store without writing it; the next Instance() reads the file again.
  // References obtained from Instance() before the call are dangling afterwards.
  static void ResetForNewProcess();

  // A key holds one value of one type; setting it again with another type replaces it.
  // Texts and keys must be valid UTF-8 and floats finite (the file is JSON); others are refused
  // with a warning and the store stays unchanged.
  void SetString(const std::string& key, const std::string& value);
  void SetInt(const std::string& key, int value);
  void SetFloat(const std::string& key, float value);

  // The stored value, or fallback when the key is absent or holds another type.
  std::string GetString(const std::string& key, const std::string& fallback = "") const;
  int GetInt(const std::string& key, int fallback = 0) const;
  float GetFloat(const std::string& key, float fallback = 0.0f) const;

  bool HasKey(const std::string& key) const;
  void DeleteKey(const std::string& key);
  void DeleteAll();

  // Writes the store atomically (mode 0600). False, with the reason logged, when it cannot.
  bool Flush();

  // Every key with its value, as the file would hold it now.
  nlohmann::json Snapshot() const;
  const std::string& Path() const { return path_; }

 private:
  void Load();
  void SetAside(const ReadResult& read, const std::string& reason);
  bool Store(const std::string& key, nlohmann::json value);

  std::string path_;
  mutable std::mutex mutex_;
  nlohmann::json values_ = nlohmann::json::object();
};

}  // namespace bm::storage
