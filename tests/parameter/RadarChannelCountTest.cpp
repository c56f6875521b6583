/*
 * Checks how many transmit and receive channels a radar record stands for, given its chip type,
 * chip count, data source and channel masks. Each table test builds a fresh record per case
 * through Record, sets the fields under test and compares one count. The tables also fix the
 * limits: a chip count is held to 0 to 4, and mask bits above a chip's own channels add nothing.
 */
#include <gtest/gtest.h>

#include <memory>

#include "dataprocess/parameter/RadarChannelCount.h"

namespace {

// Init runs before the three fields are set, so whatever a case leaves alone holds its initial
// value. The caller owns the record.
std::unique_ptr<tagRADARPARAMETER> Record(int chipType, int chipCount, int sourceType = RADAR_SOURCE_TTY) {
    auto p = std::make_unique<tagRADARPARAMETER>();
    ZOLT_Interface_RadarParameter_Init(p.get());
    p->chipConfigInfo.chipType = chipType;
    p->chipConfigInfo.chipCount = chipCount;
    p->chipConfigInfo.sourceType = sourceType;
    return p;
}

}  // namespace

TEST(RadarChannelCount, TxChannels) {
    struct Case {
        int chipType;
        int chipCount;
        int tdm;
        int ostrel;
        int tx;
    };
    // With TDM the chips add up: type 6 with 2 chips gives 3 x 2 = 6, and without it 3 chips still
    // give 3. The two useOstrel rows give 4 for different chips.
    const Case cases[] = {
        {0, 2, 1, 0, 2}, {0, 2, 0, 0, 1},  {6, 2, 1, 0, 6}, {6, 3, 0, 0, 3}, {4, 4, 1, 0, 4},
        {0, 7, 1, 0, 4}, {6, -1, 1, 0, 0}, {0, 2, 1, 1, 4}, {6, 4, 1, 1, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "chip type " << c.chipType << " count " << c.chipCount);
        auto p = Record(c.chipType, c.chipCount);
        p->chipConfigInfo.TxUseTDM = c.tdm;
        p->ostrelConfigInfo.useOstrel = c.ostrel;
        EXPECT_EQ(RadarParameter_GetTxChannelCount(p.get()), c.tx);
    }
}

TEST(RadarChannelCount, RxChannelsPerChip) {
    const int expected[] = {2, 2, 2, 2, 4, 3, 2, 2, 2};
    for (int chipType = 0; chipType <= 8; ++chipType) {
        EXPECT_EQ(RadarParameter_GetRxChannelCountPerChip(Record(chipType, 1).get()), expected[chipType]);
    }
    EXPECT_EQ(RadarParameter_GetRxChannelCountPerChip(Record(-1, 1).get()), 2);
}

TEST(RadarChannelCount, EnabledRxChannels) {
    struct Case {
        const char* what;
        int chipType;
        int chipCount;
        int sourceType;
        int bits[4];
        int enabled;
    };
    // In the first row 0xF keeps 2 bits on a type 0 chip and the second mask adds 1, so 3. Source
    // types 3 and 4 ignore the masks of Quillet chips, so 3 chips with empty masks give 6.
    const Case cases[] = {
        {"only the chip's own channels count", 0, 2, 1, {0xF, 1, 0, 0}, 3},
        {"Sarvo has four", 4, 2, 1, {0xF, 0x1F, 0, 0}, 8},
        {"Vorn IV has three", 5, 1, 1, {0xF, 0, 0, 0}, 3},
        {"chips beyond the count do not", 6, 1, 1, {3, 3, 3, 3}, 2},
        {"USB board: 2 per Quillet chip", 0, 3, 3, {0, 0, 0, 0}, 6},
        {"Ethernet board: 2 per Quillet chip", 3, 2, 4, {1, 0xF, 0, 0}, 4},
        {"the board rule is for Quillet chips", 4, 1, 3, {1, 0, 0, 0}, 1},
        {"a negative mask", 4, 1, 1, {-1, 0, 0, 0}, 4},
        {"chip count 7 counts 4 chips", 0, 7, 1, {1, 3, 2, 3}, 6},
        {"chip count 7 on the board", 0, 7, 3, {0, 0, 0, 0}, 8},
        {"chip count -1 counts none", 0, -1, 3, {3, 3, 3, 3}, 0},
        {"chip count 0", 4, 0, 1, {0xF, 0xF, 0xF, 0xF}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto p = Record(c.chipType, c.chipCount, c.sourceType);
        for (int i = 0; i < 4; ++i) p->chipConfigInfo.RxChannelBit[i] = c.bits[i];
        EXPECT_EQ(RadarParameter_GetEnabledRxChannelCount(p.get()), c.enabled);
    }
}

TEST(RadarChannelCount, NullRecordCountsZero) {
    EXPECT_EQ(RadarParameter_GetTxChannelCount(nullptr), 0);
    EXPECT_EQ(RadarParameter_GetRxChannelCountPerChip(nullptr), 0);
    EXPECT_EQ(RadarParameter_GetEnabledRxChannelCount(nullptr), 0);
}
