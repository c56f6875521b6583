#pragma once
// For a child process that tests code across the millisecond tick's wrap. Its parent passes
// ZOLT_TICK_OFFSET_MS so that the child's tick starts some seconds before the wrap; a child that
// started later than that (a large parent forks slowly on a busy machine) would find the wrap
// behind it and wait 49 days for the next one.
#include <cstdint>

namespace zolt_test {

// Leaves the tick alone when the wrap is between minAheadMs and a minute ahead; otherwise moves
// it to placeAheadMs before the wrap.
void KeepTickWrapAhead(uint32_t minAheadMs, uint32_t placeAheadMs);

// Moves the process's tick for one test and puts it back when the test ends, failed or not, so
// the next test in the program sees the real tick.
class ScopedTickOffset {
public:
    ScopedTickOffset() = default;
    ~ScopedTickOffset();
    ScopedTickOffset(const ScopedTickOffset&) = delete;
    ScopedTickOffset& operator=(const ScopedTickOffset&) = delete;

    // The tick from now on: the real one plus offsetMs.
    void Set(uint32_t offsetMs);
    // The tick from now on: aheadMs before its wrap.
    void PlaceBeforeWrap(uint32_t aheadMs);
};

}  // namespace zolt_test
