// Linked against the shared libraries, never the static ones: one process, ZOLT_Common.so and a
// ZOLT_DataProcess built from its own objects. State set through ZOLT_Common must be what the
// data-processing code reads, or that library holds a second copy.
#include <gtest/gtest.h>

#include <cstdint>
#include <thread>

#include "common/base/MSTime.h"
#include "common/platform/process_wide/last_error.h"
#include "common/platform/process_wide/tick_count.h"

extern "C" uint32_t ProbeDataProcessTickCountMS();
extern "C" uint32_t ProbeDataProcessLastError();

TEST(ProcessWideState, TickOffsetSetThroughCommonMovesTheDataProcessTick) {
    for (uint32_t offset : {0x80000000u, 0x12345678u, 0xFFFFF000u, 0u}) {
        PlatformSetTickOffsetMS(offset);
        const uint32_t common = MS_GetTime();
        const uint32_t dataProcess = ProbeDataProcessTickCountMS();
        // Read a moment apart: equal up to the time between the two calls.
        EXPECT_LT(static_cast<uint32_t>(dataProcess - common), 1000u) << "offset " << offset;
    }
}

TEST(ProcessWideState, LastErrorSetThroughCommonIsReadByDataProcessOnTheSameThread) {
    PlatformSetLastError(1234);
    EXPECT_EQ(ProbeDataProcessLastError(), 1234u);
    std::thread([] {
        EXPECT_EQ(ProbeDataProcessLastError(), 0u);  // one value per thread
        PlatformSetLastError(87);
        EXPECT_EQ(ProbeDataProcessLastError(), 87u);
    }).join();
    EXPECT_EQ(ProbeDataProcessLastError(), 1234u);
    PlatformSetLastError(0);
    EXPECT_EQ(ProbeDataProcessLastError(), 0u);
}
