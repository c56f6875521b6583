#pragma once
// Makes malloc fail for the sizes a test names, as on a machine without that memory. A program
// that links tests/support/failing_malloc.cc (see tests/support/failing_malloc.cmake) has its
// malloc wrapped, for every library it loads; nothing fails until a FailingMalloc is made.
// Under AddressSanitizer operator new does not go through malloc: only code that calls malloc
// itself (CBaseBuffer, CCircleBuffer, C libraries) meets the failures. Without it, pick sizes no
// container of the test asks for.
#include <cstddef>
#include <cstdint>

namespace zolt_test {

class FailingMalloc {
public:
    // Every malloc of from..to bytes fails while this lives (one at a time).
    FailingMalloc(size_t from, size_t to);
    explicit FailingMalloc(size_t size) : FailingMalloc(size, size) {}
    ~FailingMalloc();
    FailingMalloc(const FailingMalloc&) = delete;
    FailingMalloc& operator=(const FailingMalloc&) = delete;

    // The allocations refused so far.
    uint64_t Refused() const;
};

}  // namespace zolt_test
