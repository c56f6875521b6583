#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>

#include <unistd.h>

#include "common/base/MSTime.h"
#include "common/base/SysCmd.h"
#include "tests/support/TickWrap.h"

namespace {
uint64_t MonotonicMS() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

// A tick reading bracketed by two readings of the reference clock.
struct Bracketed {
    uint64_t before;
    uint32_t tick;
    uint64_t after;
};
Bracketed ReadTick() {
    Bracketed r;
    r.before = MonotonicMS();
    r.tick = MS_GetTime();
    r.after = MonotonicMS();
    return r;
}

// The ticks' difference lies between the reference's shortest and longest span of the two
// readings (1 ms either way for the cut to whole milliseconds), however long the thread was held
// between them on a busy machine.
void ExpectTicksFollowTheReference(const Bracketed& first, const Bracketed& second) {
    const uint64_t elapsed = static_cast<uint32_t>(second.tick - first.tick);
    EXPECT_GE(elapsed + 1, second.before - first.after);
    EXPECT_LE(elapsed, second.after - first.before + 1);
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
    const Bracketed first = ReadTick();
    MS_Sleep(20);
    ExpectTicksFollowTheReference(first, ReadTick());
}

// Runs in a child whose tick starts just below 2^32 (ZOLT_TICK_OFFSET_MS); see the next test.
TEST(MSTimeChild, DISABLED_DifferenceAcrossTheWrapIsTheElapsedTime) {
    ASSERT_NE(std::getenv("ZOLT_TICK_OFFSET_MS"), nullptr);
    zolt_test::KeepTickWrapAhead(1000, 3000);
    const Bracketed first = ReadTick();
    ASSERT_GT(first.tick, 0xFFFFFFFFu - 60000u) << "the child started too late to see the wrap";
    while (MS_GetTime() >= first.tick) MS_Sleep(20);
    const Bracketed second = ReadTick();
    EXPECT_LT(second.tick, first.tick);  // it did wrap
    ExpectTicksFollowTheReference(first, second);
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
