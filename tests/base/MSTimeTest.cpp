#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>

#include <unistd.h>

#include "common/base/MSTime.h"
#include "common/base/SysCmd.h"

namespace {
uint64_t MonotonicMS() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}
}  // namespace

TEST(MS_Sleep, ZeroAndNegativeReturnAtOnceNonZero) {
    EXPECT_NE(MS_Sleep(0), 0);
    EXPECT_NE(MS_Sleep(-1), 0);  // would wait for ever if taken as an unlimited wait
    EXPECT_NE(MS_Sleep(-100000), 0);
}

TEST(MS_Sleep, WaitsAtLeastTheTime) {
    uint64_t start = MonotonicMS();
    EXPECT_NE(MS_Sleep(30), 0);
    EXPECT_GE(MonotonicMS() - start, 30u);
}

TEST(MS_BusyDelay, ReturnsTheElapsedNanosecondTicks) {
    uint64_t ticks = MS_BusyDelay(3);
    EXPECT_GE(ticks, 2999999u);  // single-precision arithmetic may stop a hair early
    EXPECT_LT(MS_BusyDelay(0), 1000000000u);  // nothing to wait for: the first reading ends it
}

TEST(MS_GetTime, FollowsTheMonotonicClock) {
    uint32_t t0 = MS_GetTime();
    uint64_t m0 = MonotonicMS();
    MS_Sleep(20);
    uint32_t t1 = MS_GetTime();
    uint64_t m1 = MonotonicMS();
    EXPECT_NEAR(static_cast<double>(static_cast<uint32_t>(t1 - t0)), static_cast<double>(m1 - m0), 2.0);
}

// Runs in a child whose tick starts just below 2^32 (ZOLT_TICK_OFFSET_MS); see the next test.
TEST(MSTimeChild, DISABLED_DifferenceAcrossTheWrapIsTheElapsedTime) {
    ASSERT_NE(std::getenv("ZOLT_TICK_OFFSET_MS"), nullptr);
    uint32_t t0 = MS_GetTime();
    uint64_t m0 = MonotonicMS();
    ASSERT_GT(t0, 0xFFFFFFFFu - 60000u) << "the child started too late to see the wrap";
    while (MS_GetTime() >= t0) MS_Sleep(20);
    uint32_t t1 = MS_GetTime();
    uint64_t m1 = MonotonicMS();
    EXPECT_LT(t1, t0);  // it did wrap
    EXPECT_NEAR(static_cast<double>(static_cast<uint32_t>(t1 - t0)), static_cast<double>(m1 - m0), 2.0);
}

TEST(MS_GetTime, DifferenceAcrossTheWrapIsTheElapsedTime) {
    // The tick the child sees at start is about 2^32 - 3000 ms.
    uint32_t offset = static_cast<uint32_t>(0x100000000ull - 3000u - (MonotonicMS() & 0xFFFFFFFFu));
    int exitCode = -1;
    ASSERT_EQ(do_syscmd(nullptr, 0, &exitCode,
                        "ZOLT_TICK_OFFSET_MS=%u /proc/%d/exe --gtest_also_run_disabled_tests "
                        "--gtest_filter=MSTimeChild.DISABLED_DifferenceAcrossTheWrapIsTheElapsedTime",
                        offset, static_cast<int>(getpid())),
              1);
    EXPECT_EQ(exitCode, 0);
}
