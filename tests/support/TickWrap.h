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

}  // namespace zolt_test
