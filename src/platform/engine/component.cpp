#include "platform/engine/component.hpp"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdlib>

#include "platform/engine/game_object.hpp"
#include "platform/engine/pool_poison.hpp"
#include "platform/engine/scene.hpp"

namespace bm::engine {
namespace {

using pool::Poison;
using pool::Unpoison;

// Slots are multiples of 16 bytes up to kLargest; bigger components use the heap.
constexpr size_t kGrain = 16;
constexpr size_t kLargest = 512;
constexpr size_t kBlockBytes = 64 * 1024;

struct FreeSlot {
  FreeSlot* next;
};

struct SizeClass {
  FreeSlot* free = nullptr;     // slots given back, newest first
  std::byte* unused = nullptr;  // the newest block's slots not used yet
  std::byte* end = nullptr;
};

// Each thread hands out and takes back slots of its own, so making a component costs no atomic
// operation: a locked instruction waits for every store before it to reach memory, and the
// stores of a road's fresh objects miss the cache (the lock was over half of the pool's time on
// the longest road). Components are made and destroyed on the game's thread; a slot freed on
// another thread serves that thread's next one of its size, and what a thread holds when it
// ends stays in its blocks, unused.
constinit thread_local SizeClass t_classes[kLargest / kGrain];

// The blocks every thread cuts its slots from.
class PoolBlocks {
 public:
  static PoolBlocks& Get() {
    // Never destroyed: a component that outlives the statics must still have a pool to go back
    // to. Its blocks stay reachable from here, so it is no leak.
    static PoolBlocks* blocks = new PoolBlocks;
    return *blocks;
  }

  std::byte* NewBlock() {
    auto* block = static_cast<std::byte*>(::operator new(kBlockBytes));
    Poison(block, kBlockBytes);
    Lock lock(busy_);
    blocks_.push_back(block);
    return block;
  }

 private:
  struct Lock {
    explicit Lock(std::atomic_flag& flag) : flag_(flag) {
      while (flag_.test_and_set(std::memory_order_acquire)) {
      }
    }
    ~Lock() { flag_.clear(std::memory_order_release); }
    std::atomic_flag& flag_;
  };

  std::atomic_flag busy_;           // clear when made (C++20)
  std::vector<std::byte*> blocks_;  // every block ever made, kept for the process's life
};

size_t ClassOf(size_t size) { return (size + kGrain - 1) / kGrain - 1; }

void* Take(size_t size) {
  const size_t cls = ClassOf(size);
  const size_t slotBytes = (cls + 1) * kGrain;
  SizeClass& c = t_classes[cls];
  void* slot;
  if (c.free) {
    slot = c.free;
    Unpoison(slot, slotBytes);
    c.free = c.free->next;
  } else {
    // Slots never used yet are cut from the class's newest block as they are needed, so a block
    // costs memory only as far as it is used.
    if (static_cast<size_t>(c.end - c.unused) < slotBytes) {
      std::byte* block = PoolBlocks::Get().NewBlock();
      c.unused = block;
      c.end = block + kBlockBytes / slotBytes * slotBytes;
    }
    slot = c.unused;
    Unpoison(slot, slotBytes);
    c.unused += slotBytes;
  }
  return slot;
}

void Give(void* p, size_t size) {
  const size_t cls = ClassOf(size);
  SizeClass& c = t_classes[cls];
  auto* slot = static_cast<FreeSlot*>(p);
  slot->next = c.free;
  c.free = slot;
  Poison(slot, (cls + 1) * kGrain);
}

void OrderFree() {
  std::vector<FreeSlot*> order;
  for (size_t cls = 0; cls < std::size(t_classes); ++cls) {
    SizeClass& c = t_classes[cls];
    if (!c.free) continue;
    const size_t slotBytes = (cls + 1) * kGrain;
    order.clear();
    for (FreeSlot* s = c.free; s;) {
      Unpoison(s, sizeof(FreeSlot));
      order.push_back(s);
      FreeSlot* next = s->next;
      Poison(s, slotBytes);
      s = next;
    }
    std::sort(order.begin(), order.end(), std::greater<>());
    FreeSlot* head = nullptr;
    for (FreeSlot* s : order) {
      Unpoison(s, sizeof(FreeSlot));
      s->next = head;
      Poison(s, slotBytes);
      head = s;
    }
    c.free = head;
  }
}

}  // namespace

void* Component::operator new(std::size_t size) {
  if (size == 0 || size > kLargest) return ::operator new(size);
  return Take(size);
}

void Component::operator delete(void* p, std::size_t size) noexcept {
  if (!p) return;
  if (size == 0 || size > kLargest) {
    // Unsized: not every compiler declares the sized global form by default.
    ::operator delete(p);
    return;
  }
  Give(p, size);
}

// Over-aligned components (none so far) keep to the heap, which honours their alignment.
void* Component::operator new(std::size_t size, std::align_val_t align) { return ::operator new(size, align); }

void Component::operator delete(void* p, std::size_t /*size*/, std::align_val_t align) noexcept {
  ::operator delete(p, align);
}

void Component::OrderFreeSlots() { OrderFree(); }

const std::string& OperationArgs::Str(size_t i) const {
  if (i >= args_.size()) throw OperationError("missing argument " + std::to_string(i + 1));
  return args_[i];
}

int32_t OperationArgs::Int(size_t i) const {
  const std::string& s = Str(i);
  int32_t v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size()) throw OperationError("not an integer: " + s);
  return v;
}

float OperationArgs::Float(size_t i) const {
  const std::string& s = Str(i);
  try {
    size_t used = 0;
    const float v = std::stof(s, &used);
    if (used == s.size()) return v;
  } catch (const std::exception&) {
  }
  throw OperationError("not a number: " + s);
}

bool OperationArgs::Bool(size_t i) const {
  const std::string& s = Str(i);
  if (s == "true" || s == "1") return true;
  if (s == "false" || s == "0") return false;
  throw OperationError("not true or false: " + s);
}

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  if (owner_) owner_->MarkChanged();
  if (owner_) scene().SyncHooks(*this);
  if (enabled && awoken_) scene().QueueStart(*this);
}

bool Component::isActiveAndEnabled() const { return enabled_ && owner_->activeInHierarchy(); }

Transform& Component::transform() const { return owner_->transform(); }
Scene& Component::scene() const { return owner_->scene(); }

void Component::RegisterOperation(std::string name, Operation op) {
  if (!operations_) operations_ = std::make_unique<Operations>();
  for (auto& [n, existing] : *operations_) {
    if (n == name) {
      existing = std::move(op);
      return;
    }
  }
  operations_->emplace_back(std::move(name), std::move(op));
}

bool Component::HasOperation(std::string_view name) const {
  if (!operations_) return false;
  for (const auto& [n, op] : *operations_) {
    if (n == name) return true;
  }
  return false;
}

void Component::CallOperation(std::string_view name, const OperationArgs& args) {
  if (operations_) {
    for (auto& [n, op] : *operations_) {
      if (n == name) {
        op(args);
        return;
      }
    }
  }
  throw OperationError(std::string(TypeName()) + " has no operation " + std::string(name));
}

void Component::Invoke(std::string name, float delaySeconds) {
  Scene& s = scene();
  s.invocations_.push_back({this, owner_->id(), std::move(name),
                            s.time_.time + static_cast<double>(std::max(0.0f, delaySeconds)), ++s.seq_});
}

void Component::CancelInvoke(std::string_view name) {
  auto& list = scene().invocations_;
  std::erase_if(list, [&](const auto& inv) { return inv.component == this && inv.name == name; });
}

void Component::CancelAllInvokes() {
  std::erase_if(scene().invocations_, [&](const auto& inv) { return inv.component == this; });
}

void Component::StartTask(std::function<bool()> step) {
  scene().tasks_.push_back({this, owner_->id(), std::move(step)});
}

}  // namespace bm::engine
