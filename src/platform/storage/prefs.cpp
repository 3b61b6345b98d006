#include "platform/storage/prefs.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>

#include <fmt/core.h>

#include "platform/engine/log.hpp"
#include "platform/storage/data_folder.hpp"
#include "platform/storage/durable_file.hpp"

namespace bm::storage {
namespace {

// A preference store is small; anything bigger is not a file we wrote.
constexpr std::uintmax_t kMaxFileBytes = 8u << 20;
constexpr int kMaxCorruptCopies = 1000;

// The unsigned test must come first: is_number_integer() is also true for unsigned numbers, and
// one above the int64 range would wrap negative in the signed branch. So 2147483647 fits and
// 2147483648 does not. Booleans, nulls, arrays and nested objects fall through to false.
bool Fits(const nlohmann::json& v) {
  if (v.is_string()) return true;
  if (v.is_number_unsigned()) return v.get<std::uint64_t>() <= std::numeric_limits<int>::max();
  if (v.is_number_integer()) {
    const auto n = v.get<std::int64_t>();
    return n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max();
  }
  if (v.is_number_float()) return std::isfinite(v.get<double>());
  return false;
}

// The double whose shortest text is the float's own shortest text, so the file reads 0.1, not
// 0.10000000149011612; falls back to the exact widening if that would not read back the same.
double Widen(float value) {
  // fmt writes a float's shortest round-trip text, as std::to_chars does where it exists. Through
  // fmt::format, which the library compiles: clang names format_to_n's inner call differently from
  // the GCC that built Debian's libfmt, so the fuzz build could not link it.
  const std::string text = fmt::format("{}", value);
  const double shortest = std::strtod(text.c_str(), nullptr);
  return static_cast<float>(shortest) == value ? shortest : static_cast<double>(value);
}

struct Process {
  std::mutex mutex;
  std::unique_ptr<Prefs> instance;
};

Process& TheProcess() {
  static Process process;
  return process;
}

}  // namespace

Prefs::Prefs(std::string path) : path_(std::move(path)) { Load(); }

Prefs& Prefs::Instance() {
  Process& p = TheProcess();
  // Held across the check and the construction, so two threads asking first cannot both load the
  // file.
  std::lock_guard lock(p.mutex);
  if (!p.instance) p.instance = std::make_unique<Prefs>(DataFolder::Path() + "/prefs.json");
  return *p.instance;
}

void Prefs::ResetForNewProcess() {
  Process& p = TheProcess();
  std::lock_guard lock(p.mutex);
  p.instance.reset();
}

void Prefs::Load() {
  const ReadResult read = ReadFile(path_, kMaxFileBytes, /*narrowToOwner=*/true);
  switch (read.status) {
    case ReadStatus::Missing: return;
    case ReadStatus::NotRegular: return SetAside(read, "is not a regular file");
    case ReadStatus::Failed: return SetAside(read, "cannot be read (" + read.error.message + ")");
    case ReadStatus::Ok: break;
  }
  nlohmann::json doc = nlohmann::json::parse(read.bytes, nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded()) return SetAside(read, "is not valid JSON");
  if (!doc.is_object()) return SetAside(read, "does not hold a JSON object");
  for (const auto& [key, value] : doc.items()) {
    if (!Fits(value)) return SetAside(read, "holds an unsupported value under \"" + key + "\"");
  }
  values_ = std::move(doc);
}

// A damaged file's bytes are copied aside and the file removed; what is not a regular file (a
// link, a FIFO) is moved aside as the entry it is, never followed.
void Prefs::SetAside(const ReadResult& read, const std::string& reason) {
  values_ = nlohmann::json::object();
  FileError error;
  std::optional<std::string> aside;
  if (read.status == ReadStatus::Ok) {
    aside = CopyAside(path_, read.bytes, ".corrupt-", kMaxCorruptCopies, error);
    // The original goes only once its copy exists; if copying fails, it stays at its path.
    if (aside) Remove(path_, error);
  } else {
    // A failed read left no usable bytes to copy, so the entry itself is renamed.
    aside = MoveAside(path_, ".corrupt-", kMaxCorruptCopies, error);
  }
  if (aside) {
    bm::log::Error("stored preferences {} {}; moved to {} and starting empty", path_, reason, *aside);
  } else {
    bm::log::Error("stored preferences {} {}; could not move it aside ({}), starting empty", path_, reason,
                   error.message);
  }
}

// dump() throws on invalid UTF-8, so trying it on key and value here keeps a bad string from
// making the later dump in Flush throw. The trial runs before the lock and before values_ is
// touched.
bool Prefs::Store(const std::string& key, nlohmann::json value) {
  try {
    // What Flush would write must be writable.
    (void)nlohmann::json(key).dump();
    (void)value.dump();
  } catch (const nlohmann::json::exception&) {
    bm::log::Warn("stored preferences: refused a value that is not valid UTF-8");
    return false;
  }
  std::lock_guard lock(mutex_);
  values_[key] = std::move(value);
  return true;
}

void Prefs::SetString(const std::string& key, const std::string& value) { Store(key, value); }

void Prefs::SetInt(const std::string& key, int value) { Store(key, value); }

void Prefs::SetFloat(const std::string& key, float value) {
  if (!std::isfinite(value)) {
    bm::log::Warn("stored preferences: refused a non-finite float for \"{}\"", key);
    return;
  }
  // Stored as a double, so 2.0f is written as 2.0 and is still a float when read back.
  Store(key, Widen(value));
}

std::string Prefs::GetString(const std::string& key, const std::string& fallback) const {
  std::lock_guard lock(mutex_);
  const auto it = values_.find(key);
  return it != values_.end() && it->is_string() ? it->get<std::string>() : fallback;
}

int Prefs::GetInt(const std::string& key, int fallback) const {
  std::lock_guard lock(mutex_);
  const auto it = values_.find(key);
  // True for signed and unsigned numbers alike; the parser yields unsigned for a plain 5. Fits and
  // SetInt keep both within int.
  return it != values_.end() && it->is_number_integer() ? it->get<int>() : fallback;
}

float Prefs::GetFloat(const std::string& key, float fallback) const {
  std::lock_guard lock(mutex_);
  const auto it = values_.find(key);
  // An integer does not count as a float: a file holding 3 instead of 3.0 gives the fallback.
  return it != values_.end() && it->is_number_float() ? static_cast<float>(it->get<double>()) : fallback;
}

bool Prefs::HasKey(const std::string& key) const {
  std::lock_guard lock(mutex_);
  return values_.contains(key);
}

void Prefs::DeleteKey(const std::string& key) {
  std::lock_guard lock(mutex_);
  values_.erase(key);
}

void Prefs::DeleteAll() {
  std::lock_guard lock(mutex_);
  values_ = nlohmann::json::object();
}

bool Prefs::Flush() {
  std::string text;
  {
    // The lock covers only the serialising, so getters and setters do not wait for the disk; what
    // they change meanwhile is not in this write.
    std::lock_guard lock(mutex_);
    text = values_.dump(2) + "\n";
  }
  FileError error;
  if (WriteFileDurably(path_, text, error)) return true;
  bm::log::Error("stored preferences not written: {}", error.message);
  return false;
}

nlohmann::json Prefs::Snapshot() const {
  std::lock_guard lock(mutex_);
  return values_;
}

}  // namespace bm::storage
