#pragma once
// Under AddressSanitizer, memory a pool holds free is poisoned, so a pointer kept to a destroyed
// object or component is still caught when it is used, as with memory given back to the heap.
// Without it these do nothing.
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define BM_POOL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BM_POOL_ASAN 1
#endif
#endif

#ifdef BM_POOL_ASAN
extern "C" void __asan_poison_memory_region(void const volatile* addr, size_t size);
extern "C" void __asan_unpoison_memory_region(void const volatile* addr, size_t size);
#endif

namespace bm::engine::pool {

inline void Poison([[maybe_unused]] const void* p, [[maybe_unused]] size_t n) {
#ifdef BM_POOL_ASAN
  __asan_poison_memory_region(p, n);
#endif
}

inline void Unpoison([[maybe_unused]] const void* p, [[maybe_unused]] size_t n) {
#ifdef BM_POOL_ASAN
  __asan_unpoison_memory_region(p, n);
#endif
}

}  // namespace bm::engine::pool
