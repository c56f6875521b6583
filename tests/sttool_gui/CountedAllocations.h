#pragma once
// Counts the C++ allocations (every form of operator new, which this test program replaces) that
// one thread makes inside a marked stretch, such as a paint handler. Outside a stretch, and on
// other threads, nothing is counted.
#include <cstdint>

namespace zolt_test {

// Marks the calling thread's stretch; stretches nest.
class CountAllocationsHere {
public:
    CountAllocationsHere();
    ~CountAllocationsHere();
    CountAllocationsHere(const CountAllocationsHere&) = delete;
    CountAllocationsHere& operator=(const CountAllocationsHere&) = delete;
};

// Allocations made in marked stretches since the last reset (all threads together).
uint64_t CountedAllocations();
void ResetCountedAllocations();

}  // namespace zolt_test
