// Throttled diagnostics: at most one line a second, across the wrap of the tick too.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <vector>

#include <unistd.h>

#include "common/base/MSTime.h"
#include "common/base/SysCmd.h"
#include "dataprocess/filters/CRadarDecoderThrottle.h"

namespace {

uint64_t MonotonicMS() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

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
        EXPECT_LT(gap, 1500u) << "line " << i << " (the throttle stuck)";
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

// Runs in a child whose tick starts just below 2^32; see the next test.
TEST(RadarDecoderThrottleChild, DISABLED_HoldsAcrossTheWrap) {
    ASSERT_NE(std::getenv("ZOLT_TICK_OFFSET_MS"), nullptr);
    const uint32_t first = MS_GetTime();
    ASSERT_GT(first, 0xFFFFFFFFu - 60000u) << "the child started too late to see the wrap";
    CRadarDecoderThrottle throttle;
    const std::vector<uint32_t> allowed = AllowedTicks(&throttle, 5000);
    EXPECT_LT(MS_GetTime(), first) << "the tick did not wrap";
    ExpectOnePerSecond(allowed, 3);
}

TEST(RadarDecoderThrottle, HoldsAcrossTheWrapOfTheTick) {
    const uint32_t offset = static_cast<uint32_t>(0x100000000ull - 3000u - (MonotonicMS() & 0xFFFFFFFFu));
    int exitCode = -1;
    ASSERT_EQ(do_syscmd(nullptr, 0, &exitCode,
                        "ZOLT_TICK_OFFSET_MS=%u /proc/%d/exe --gtest_also_run_disabled_tests "
                        "--gtest_filter=RadarDecoderThrottleChild.DISABLED_HoldsAcrossTheWrap",
                        offset, static_cast<int>(getpid())),
              1);
    EXPECT_EQ(exitCode, 0);
}

}  // namespace
