// Throttled diagnostics: at most one line a second, across the wrap of the tick too.
#include <gtest/gtest.h>

#include <vector>

#include "common/base/MSTime.h"
#include "dataprocess/filters/CRadarDecoderThrottle.h"
#include "tests/support/TickWrap.h"

namespace {

// Asks the throttle every 5 ms for the given time; returns the ticks it allowed.
std::vector<uint32_t> AllowedTicks(CRadarDecoderThrottle* throttle, uint32_t forMs) {
    std::vector<uint32_t> allowed;
    const uint32_t start = MS_GetTime();
    while (static_cast<uint32_t>(MS_GetTime() - start) < forMs) {
        if (throttle->Allow()) allowed.push_back(MS_GetTime());
        MS_Sleep(5);
    }
    return allowed;
}

void ExpectOnePerSecond(const std::vector<uint32_t>& allowed, size_t atLeast) {
    ASSERT_GE(allowed.size(), atLeast);
    for (size_t i = 1; i < allowed.size(); ++i) {
        const uint32_t gap = allowed[i] - allowed[i - 1];
        EXPECT_GT(gap, 1000u) << "line " << i;
        EXPECT_LT(gap, 3000u) << "line " << i << " (the throttle stuck)";
    }
}

TEST(RadarDecoderThrottle, FirstLineAtOnceThenOneASecondAndClearLetsTheNextThrough) {
    CRadarDecoderThrottle throttle;
    EXPECT_TRUE(throttle.Allow());
    EXPECT_FALSE(throttle.Allow());
    throttle.Clear();
    EXPECT_TRUE(throttle.Allow());
    ExpectOnePerSecond(AllowedTicks(&throttle, 2300), 2);
}

// The tick is moved to just below its wrap in this process (a child started under load could
// miss the wrap); the throttle must keep one line a second across it.
TEST(RadarDecoderThrottle, HoldsAcrossTheWrapOfTheTick) {
    zolt_test::ScopedTickOffset tick;
    tick.PlaceBeforeWrap(1500);
    const uint32_t first = MS_GetTime();
    ASSERT_GT(first, 0xFFFFFFFFu - 60000u);
    CRadarDecoderThrottle throttle;
    const std::vector<uint32_t> allowed = AllowedTicks(&throttle, 4000);
    EXPECT_LT(MS_GetTime(), first) << "the tick did not wrap";
    ExpectOnePerSecond(allowed, 3);
}

}  // namespace
