#pragma once
// The names and tags of a scene's objects, each distinct text kept once: a road of a million
// copies of a few templates holds a few dozen strings, not a million. Each text counts the objects
// that use it and goes with the last of them.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace bm::engine {

struct SharedName {
  std::string text;
  uint32_t users = 0;
};

class NameTable {
 public:
  NameTable() = default;
  NameTable(const NameTable&) = delete;
  NameTable& operator=(const NameTable&) = delete;

  // The kept copy of `text`, with one more user. The empty text is shared by every table and
  // never counted.
  SharedName* Acquire(std::string_view text);
  // One user fewer of what Acquire returned.
  void Release(SharedName* name);

  // Distinct texts held (the empty one not counted).
  size_t size() const { return names_.size(); }

  static SharedName* Empty();

 private:
  // Keyed by a view of the entry's own text, which never moves.
  std::unordered_map<std::string_view, std::unique_ptr<SharedName>> names_;
};

}  // namespace bm::engine
