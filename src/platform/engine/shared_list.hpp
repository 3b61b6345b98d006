#pragma once
// A list that never changes once made and that copies share: the template lists every spawner
// point and prop of a road carries cost one pointer each instead of a copy of the list.
// Assigning a std::vector makes a new list; assigning another SharedList shares its items.
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <vector>

namespace bm::engine {

template <class T>
class SharedList {
 public:
  SharedList() = default;
  SharedList(std::vector<T> items)  // NOLINT: implicit, a list is made from a vector
      : items_(items.empty() ? nullptr : std::make_shared<const std::vector<T>>(std::move(items))) {}
  SharedList(std::initializer_list<T> items) : SharedList(std::vector<T>(items)) {}

  size_t size() const { return items_ ? items_->size() : 0; }
  bool empty() const { return size() == 0; }
  // Unchecked, as a vector's is: callers test the index against size() first.
  const T& operator[](size_t i) const { return (*items_)[i]; }
  const T* begin() const { return items_ ? items_->data() : nullptr; }
  const T* end() const { return items_ ? items_->data() + items_->size() : nullptr; }
  std::vector<T> ToVector() const { return items_ ? *items_ : std::vector<T>{}; }

 private:
  std::shared_ptr<const std::vector<T>> items_;
};

}  // namespace bm::engine
