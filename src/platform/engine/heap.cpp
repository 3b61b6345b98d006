#include "platform/engine/heap.hpp"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace bm::engine {

void KeepFreedHeapForReuse() {
#if defined(__GLIBC__)
  // Setting either turns glibc's sliding thresholds off, so both are set: the top of the heap is
  // trimmed once 64 MB of it is free, and only blocks past 32 MB (as far as the sliding threshold
  // goes) are mapped on their own.
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
#endif
}

}  // namespace bm::engine
