/*
 * Feeds timed sequences of gesture codes to a CGestureCombiner and compares what each call returns
 * with a table. ManualGestureClock supplies the time and is advanced before each code, so a gap
 * limit can be tested one millisecond to either side. Each sequence gets a fresh combiner, because
 * the combiner's history carries from call to call.
 */
#include "dataprocess/algorithms/CGestureCombiner.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "ManualGestureClock.h"

namespace {
struct Step {
    uint32_t afterMs;  // since the previous step
    int code;
    int combined;
};

struct CombinerCase {
    const char* name;
    // The wrap case starts 256 ms before the 32-bit tick overflows: its second code lands at
    // 0xFFFFFFC8 and its third at 144, yet the gaps must still count as 200 ms.
    uint32_t start;
    std::vector<Step> steps;
};

const CombinerCase kCases[] = {
    {"sideways back and forth", 1000, {{0, 1, 0}, {200, 2, 0}, {200, 1, 1}}},
    {"repeated code counts once", 1000, {{0, 1, 0}, {100, 1, 0}, {100, 2, 0}, {100, 1, 1}}},
    {"2, 1, 2", 1000, {{0, 2, 0}, {100, 1, 0}, {100, 2, 1}}},
    {"sideways gap 1499", 1000, {{0, 1, 0}, {100, 2, 0}, {1399, 1, 1}}},
    {"sideways gap 1500", 1000, {{0, 1, 0}, {100, 2, 0}, {1400, 1, 0}}},
    {"sideways gap counted from the refreshed record", 1000, {{0, 1, 0}, {900, 1, 0}, {100, 2, 0}, {1399, 1, 1}}},
    {"in then out", 1000, {{0, 4, 0}, {300, 3, 3}}},
    {"pair gap 999", 1000, {{0, 4, 0}, {999, 3, 3}}},
    {"pair gap 1000", 1000, {{0, 4, 0}, {1000, 3, 0}}},
    {"out then in is no pair", 1000, {{0, 3, 0}, {300, 4, 0}}},
    {"four steps", 1000, {{0, 4, 0}, {300, 3, 3}, {300, 4, 0}, {300, 3, 4}}},
    {"four steps, middle gap 1499", 1000, {{0, 4, 0}, {300, 3, 3}, {1499, 4, 0}, {300, 3, 4}}},
    {"four steps, middle gap 1500", 1000, {{0, 4, 0}, {300, 3, 3}, {1500, 4, 0}, {300, 3, 3}}},
    {"across the tick wrap", 0xFFFFFF00u, {{0, 1, 0}, {200, 2, 0}, {200, 1, 1}, {100, 4, 0}, {300, 3, 3}}},
    {"other codes change nothing", 1000, {{0, 1, 0}, {100, 2, 0}, {10, 0, 0}, {10, 5, 0}, {10, -1, 0}, {10, 1, 1}}},
};

TEST(CGestureCombiner, CodeSequences) {
    ManualGestureClock clock;
    for (const CombinerCase& c : kCases) {
        SCOPED_TRACE(c.name);
        CGestureCombiner combiner;
        clock.Set(c.start);
        for (size_t i = 0; i < c.steps.size(); ++i) {
            clock.Advance(c.steps[i].afterMs);
            EXPECT_EQ(c.steps[i].combined, combiner.CombineGesture(c.steps[i].code)) << "step " << i;
        }
    }
}

TEST(CGestureCombiner, ClearForgetsTheHistory) {
    ManualGestureClock clock;
    clock.Set(5000);
    CGestureCombiner combiner;
    combiner.CombineGesture(1);
    combiner.CombineGesture(2);
    combiner.Clear();
    // Without the Clear, the sequence 1, 2, 1 would return 1 here; likewise 4 then 3 would return
    // 3 below.
    EXPECT_EQ(0, combiner.CombineGesture(1));
    combiner.CombineGesture(4);
    combiner.Clear();
    EXPECT_EQ(0, combiner.CombineGesture(3));
}
}  // namespace
