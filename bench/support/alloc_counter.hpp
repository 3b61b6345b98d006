#pragma once
// Counts heap allocations made by this program: the benchmark binaries replace the global
// operator new (alloc_counter.cpp), so every allocation of the game, the standard library and the
// benchmark itself passes through one counter.
#include <cstdint>

namespace bm::bench {

// Allocations since the program started (all threads).
uint64_t Allocations();
// Allocations of the calling thread since it started.
uint64_t ThreadAllocations();

// With BM_BENCH_TRACE_ALLOCS=1 in the environment, every allocation of this thread made while a
// window is open prints its stack to stderr: the way to find what allocates.
void TraceAllocations(bool on);

// Allocations the calling thread (the game's main thread) made while it lived; background
// threads (network, platform services) have their own rhythm and are not counted.
class AllocationWindow {
 public:
  AllocationWindow() : start_(ThreadAllocations()) { TraceAllocations(true); }
  ~AllocationWindow() { TraceAllocations(false); }
  AllocationWindow(const AllocationWindow&) = delete;
  AllocationWindow& operator=(const AllocationWindow&) = delete;
  uint64_t count() const { return ThreadAllocations() - start_; }

 private:
  uint64_t start_;
};

}  // namespace bm::bench
