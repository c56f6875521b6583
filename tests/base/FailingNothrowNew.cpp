/*
 * Routes nothrow allocations through one atomic countdown, and the allocation that finds it at
 * zero gets null.
 */
#include "FailingNothrowNew.h"

#include <atomic>
#include <new>

namespace {

// A negative value means that no failure is pending.
std::atomic<int> gAllocationsBeforeFailure{-1};

bool ShouldFail() {
    int left = gAllocationsBeforeFailure.load();
    while (left >= 0) {
        // A failed exchange reloads left, so threads never share a count. After
        // FailNothrowNewAfter(1) the calls see 1, then 0, which fails, then -1.
        if (gAllocationsBeforeFailure.compare_exchange_weak(left, left - 1)) {
            return left == 0;
        }
    }
    return false;
}

}  // namespace

void FailNothrowNewAfter(int successes) {
    gAllocationsBeforeFailure = successes;
}

void StopFailingNothrowNew() {
    gAllocationsBeforeFailure = -1;
}

// Memory comes from the throwing forms, so the ordinary delete and delete[] match it.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (ShouldFail()) {
        return nullptr;
    }
    try {
        return ::operator new(size);
    } catch (...) {
        return nullptr;
    }
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    if (ShouldFail()) {
        return nullptr;
    }
    try {
        return ::operator new[](size);
    } catch (...) {
        return nullptr;
    }
}
