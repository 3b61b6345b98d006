// The replaced global allocation functions: malloc underneath, one relaxed counter on top.
#include "alloc_counter.hpp"

#include <execinfo.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace {

// A bare tally that orders no other memory, so relaxed operations are enough. Its constant
// initialisation makes it usable by allocations from static constructors, before main.
std::atomic<uint64_t> g_allocations{0};
thread_local uint64_t t_allocations = 0;
thread_local bool t_trace = false;
// Set while a trace is being printed: an allocation made by the printing itself re-enters Trace
// and returns at once instead of recursing.
thread_local bool t_inTrace = false;

bool TraceWanted() {
  // The environment is read once, on the first call; later changes have no effect. A value
  // starting with 0 means off, "1" means on.
  static const bool wanted = [] {
    const char* v = std::getenv("BM_BENCH_TRACE_ALLOCS");
    if (!v || *v == '0') return false;
    void* warm[2];
    backtrace(warm, 2);  // loads the unwinder now, not inside a traced allocation
    return true;
  }();
  return wanted;
}

// Formats into a stack buffer and writes straight to descriptor 2, as backtrace_symbols_fd does,
// to keep the heap out of its own report. The longest line, with a 20-digit size, takes 42 of the
// 64 bytes.
void Trace(std::size_t size) {
  if (!t_trace || t_inTrace) return;
  t_inTrace = true;
  char line[64];
  const int n = std::snprintf(line, sizeof line, "allocation of %zu bytes:\n", size);
  if (n > 0) (void)!::write(2, line, static_cast<size_t>(n));
  void* frames[24];
  backtrace_symbols_fd(frames, backtrace(frames, 24), 2);
  t_inTrace = false;
}

void* Allocate(std::size_t size) {
  // Counted before malloc runs, so a failed request counts too.
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  ++t_allocations;
  Trace(size);
  // malloc(0) may return null, which would be taken for exhaustion below; operator new owes a
  // non-null pointer even for zero bytes.
  if (size == 0) size = 1;
  if (void* p = std::malloc(size)) return p;
  throw std::bad_alloc();
}

void* AllocateAligned(std::size_t size, std::align_val_t align) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  ++t_allocations;
  Trace(size);
  const auto a = static_cast<std::size_t>(align);
  // aligned_alloc wants a size that is a multiple of the alignment.
  const std::size_t rounded = (size + a - 1) / a * a;
  // Size 40 at alignment 32 becomes 64; size 0 rounds to 0 and asks for one whole alignment unit
  // instead.
  if (void* p = std::aligned_alloc(a, rounded == 0 ? a : rounded)) return p;
  throw std::bad_alloc();
}

}  // namespace

namespace bm::bench {
uint64_t Allocations() { return g_allocations.load(std::memory_order_relaxed); }
uint64_t ThreadAllocations() { return t_allocations; }
// The environment is consulted only when switching on, so the first opening also warms up the
// unwinder.
void TraceAllocations(bool on) { t_trace = on && TraceWanted(); }
}  // namespace bm::bench

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  // The exception must not leave a noexcept function; failure becomes null here.
  try {
    return Allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new(std::size_t size, std::align_val_t align) { return AllocateAligned(size, align); }
void* operator new[](std::size_t size, std::align_val_t align) { return AllocateAligned(size, align); }

// Memory from both malloc and aligned_alloc goes back through free, so every form below can ignore
// its size and alignment arguments.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
