/*
 * Runs the platform clock, sleep, tick offset and file-kind functions against the real system.
 * Real time passes between calls, so timing results are bracketed by two readings or given a
 * margin instead of being compared for equality. The tick offset outlives a call, so the test that
 * sets it also puts it back to 0.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>

#include "common/base/MSTime.h"
#include "common/platform/clock_posix.h"
#include "common/platform/deadline_posix.h"
#include "common/platform/file_system.h"
#include "common/platform/process_wide/tick_count.h"

namespace {
int64_t Nanoseconds(const timespec& ts) { return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec; }
}  // namespace

class DeadlineAfterMS : public testing::TestWithParam<uint32_t> {};

TEST_P(DeadlineAfterMS, IsNowPlusTheMillisecondsNormalised) {
    const uint32_t ms = GetParam();
    timespec before;
    clock_gettime(CLOCK_MONOTONIC, &before);
    const timespec deadline = PlatformDeadlineAfterMS(CLOCK_MONOTONIC, ms);
    timespec after;
    clock_gettime(CLOCK_MONOTONIC, &after);
    EXPECT_GE(deadline.tv_nsec, 0);
    // Seconds must be carried out of tv_nsec: 1999 ms after a clock at 0.5 s is 2 s and 499000000
    // ns.
    EXPECT_LT(deadline.tv_nsec, 1000000000L);
    const int64_t wanted = static_cast<int64_t>(ms) * 1000000;
    // The deadline's own clock reading falls between before and after, so both bounds hold however
    // long the thread is delayed.
    EXPECT_GE(Nanoseconds(deadline) - Nanoseconds(before), wanted);
    EXPECT_LE(Nanoseconds(deadline) - Nanoseconds(after), wanted);
}

INSTANTIATE_TEST_SUITE_P(Milliseconds, DeadlineAfterMS,
                         testing::Values(0u, 1u, 999u, 1000u, 1999u, 4294967295u),
                         [](const testing::TestParamInfo<uint32_t>& info) {
                             return "ms" + std::to_string(info.param);
                         });

TEST(PlatformSleepMS, WaitsAtLeastTheTime) {
    const uint64_t start = PlatformMonotonicUS();
    PlatformSleepMS(25);
    EXPECT_GE(PlatformMonotonicUS() - start, 25000u);
}

TEST(PlatformTickOffset, ShiftsMSGetTimeAndWrapsIn32Bits) {
    const uint32_t plain = MS_GetTime();
    PlatformSetTickOffsetMS(0x80000000u);
    const uint32_t shifted = MS_GetTime();
    PlatformSetTickOffsetMS(0xFFFFF000u);  // a negative offset, as ZOLT_TICK_OFFSET_MS=-4096
    const uint32_t below = MS_GetTime();
    PlatformSetTickOffsetMS(0);
    const uint32_t back = MS_GetTime();
    EXPECT_LT(static_cast<uint32_t>(shifted - plain - 0x80000000u), 1000u);
    // 0xFFFFF000 is 2^32 - 4096, so adding 4096 modulo 2^32 leaves just the milliseconds that
    // passed between the readings.
    EXPECT_LT(static_cast<uint32_t>(below - plain + 4096u), 1000u);
    EXPECT_LT(static_cast<uint32_t>(back - plain), 1000u);
}

TEST(PlatformGetOpenFileKind, TellsFilesFromFolders) {
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(PlatformGetOpenFileKind(file), PlatformPathKind::File);
    std::fclose(file);
    // A folder opens for reading on Linux; reading it then fails.
    std::FILE* folder = std::fopen(testing::TempDir().c_str(), "rb");
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(PlatformGetOpenFileKind(folder), PlatformPathKind::Folder);
    std::fclose(folder);
    EXPECT_EQ(PlatformGetOpenFileKind(nullptr), PlatformPathKind::Missing);
}
