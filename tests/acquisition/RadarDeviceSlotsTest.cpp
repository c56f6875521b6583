/*
 * Checks how the read block size is derived from the bytes per frame, first as a plain calculation
 * over a table of cases, then through the getter that takes its input from the global parameter
 * record. The last test covers the shared slot bodies, which accept differing argument lists and
 * give a fixed result.
 */
#include <gtest/gtest.h>

#include <string>

#include "dataprocess/acquisition/devices/RadarDeviceSlots_internal.h"
#include "dataprocess/parameter/RadarParameter.h"

namespace {

struct BlockSizeCase {
    const char* name;
    int bytesPerFrame;
    int blockSize;
};

class ReadBlockSize : public testing::TestWithParam<BlockSizeCase> {};

TEST_P(ReadBlockSize, FollowsTheRule) {
    EXPECT_EQ(RadarDevice_ReadBlockSizeOf(GetParam().bytesPerFrame), GetParam().blockSize);
}

// The size is rounded up to a multiple of 1024 and held between 4096 and 102400: 4097 is one past
// 4 * 1024, so it becomes 5 * 1024 = 5120.
INSTANTIATE_TEST_SUITE_P(
    BytesPerFrame, ReadBlockSize,
    testing::Values(BlockSizeCase{"Zero", 0, 4096}, BlockSizeCase{"Negative", -5, 4096},
                    BlockSizeCase{"JustBelowMinimum", 4095, 4096}, BlockSizeCase{"Minimum", 4096, 4096},
                    BlockSizeCase{"OneAboveMinimum", 4097, 5120}, BlockSizeCase{"RoundedUp", 5000, 5120},
                    BlockSizeCase{"Maximum", 102400, 102400},
                    BlockSizeCase{"OneAboveMaximum", 102401, 102400},
                    BlockSizeCase{"Huge", 1000000000, 102400}),
    [](const testing::TestParamInfo<BlockSizeCase>& info) { return std::string(info.param.name); });

TEST(ReadBlockSize, ReadsTheRecordAtEveryCall) {
    const int saved = gRadarParameter.chipConfigInfo.bytesPerFrame;
    gRadarParameter.chipConfigInfo.bytesPerFrame = 5000;
    EXPECT_EQ(RadarDevice_GetReadBlockSize(), 5120);
    // Already 20 * 1024, so it passes unchanged; a value cached by the first call would still give
    // 5120.
    gRadarParameter.chipConfigInfo.bytesPerFrame = 20480;
    EXPECT_EQ(RadarDevice_GetReadBlockSize(), 20480);
    gRadarParameter.chipConfigInfo.bytesPerFrame = saved;
}

TEST(RadarDeviceSlot, SharedBodiesIgnoreTheirArguments) {
    uint32_t value = 7;
    RadarDeviceSlot_Nothing(1u, &value);
    EXPECT_EQ(value, 7u);
    EXPECT_EQ(RadarDeviceSlot_One(), 1);
    EXPECT_EQ(RadarDeviceSlot_One(2, 0, uint16_t{3}, 4u, &value), 1);
    EXPECT_EQ(RadarDeviceSlot_Zero(), 0);
    EXPECT_EQ(RadarDeviceSlot_Zero(2, uint16_t{3}, &value, &value, 5), 0);
}

}  // namespace
