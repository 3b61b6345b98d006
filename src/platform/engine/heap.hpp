#pragma once
// The process's heap policy.

namespace bm::engine {

// Keeps freed heap (up to 64 MB of it) for the process's next allocations instead of handing it
// back to the system at once. A road torn down at back-to-menu then leaves its memory ready for
// the next road; otherwise the next pass pays a page fault (the kernel zeroing a fresh page) for
// every page the last road used, which made the pass at level 10000 a quarter slower. The peak
// stays the same. Does nothing where the C library has no such setting. Call once at start-up,
// before the first scene.
void KeepFreedHeapForReuse();

}  // namespace bm::engine
