#include "platform/engine/name_table.hpp"

namespace bm::engine {

SharedName* NameTable::Empty() {
  // Read only: Acquire and Release never count its users.
  static SharedName empty;
  return &empty;
}

SharedName* NameTable::Acquire(std::string_view text) {
  if (text.empty()) return Empty();
  auto it = names_.find(text);
  if (it == names_.end()) {
    auto name = std::make_unique<SharedName>();
    name->text.assign(text);
    const std::string_view key = name->text;
    it = names_.emplace(key, std::move(name)).first;
  }
  ++it->second->users;
  return it->second.get();
}

void NameTable::Release(SharedName* name) {
  if (!name || name == Empty()) return;
  if (--name->users != 0) return;
  // Found first: the key is a view of the text the erase destroys.
  auto it = names_.find(std::string_view(name->text));
  if (it != names_.end()) names_.erase(it);
}

}  // namespace bm::engine
