/*
 * Checks how gain, phase and enable settings become 16-bit register words. A requested value is
 * matched to the nearest row of a value table, the row supplies four words, and index arrays say
 * where those words and the five enable words go in a channel's block. The tests cover the
 * lookups, the words of single rows, whole channel blocks, and the call that fills four blocks
 * plus the global words. The value tables are shared and writable, so a test that changes them
 * must put the old values back.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "dataprocess/parameter/OstrelTable.h"

namespace {

using Block = std::array<uint16_t, OSTREL_CHANNEL_REGISTER_COUNT>;

// The block for an enabled channel at gain 0 and phase 0, which pick gain row 10 and phase row 54.
// Other tests derive their expectations from it.
const Block kEnabledZeroBlock = {0x8007, 0x8008, 0xA00C, 0x0049, 0x000F, 0xB4B6, 0x0280, 0x0000, 0x0090,
                                 0x3000, 0x0E40, 0x8096, 0x0001, 0x0100, 0x0000, 0x0000, 0x0000, 0x0000};

// Pre-fills the block with a marker, so a register the call leaves unwritten breaks a comparison
// of whole blocks.
Block ChannelBlock(int enable, double gain, double phase) {
    Block block;
    block.fill(0xDEAD);
    OstrelTable_GetChannelRegisterInfo(2, enable, gain, phase, block.data());
    return block;
}

// Searches the shared table returned by the library, so it sees any value a test has written
// there.
int GainRowOf(double gain) {
    int count = 0;
    const double* values = OstrelTable_GetGainValueTable(count);
    return OstrelTable_GetGainIndex(values, count, gain);
}

int PhaseRowOf(double phase) {
    int count = 0;
    const double* values = OstrelTable_GetPhaseValueTable(count);
    return OstrelTable_GetPhaseIndex(values, count, phase);
}

}  // namespace

TEST(OstrelTable, TablesAndIndexArrays) {
    int count = 0;
    double* gains = OstrelTable_GetGainValueTable(count);  // host code takes them as double*
    ASSERT_EQ(count, 16);
    EXPECT_DOUBLE_EQ(gains[0], 21.18300056);
    EXPECT_DOUBLE_EQ(gains[10], 0.908218622);
    EXPECT_DOUBLE_EQ(gains[15], -9.35751915);

    double* phases = OstrelTable_GetPhaseValueTable(count);
    ASSERT_EQ(count, 64);
    EXPECT_DOUBLE_EQ(phases[0], -56.26563644);
    EXPECT_DOUBLE_EQ(phases[23], 177.4502869);
    EXPECT_DOUBLE_EQ(phases[54], 1.621573567);
    EXPECT_DOUBLE_EQ(phases[63], -49.97596359);

    // The three arrays do not overlap: enable words go to 0 to 3 and 9, gain words to 6, 8, 10 and
    // 11, phase words to 4, 5, 7 and 13.
    EXPECT_EQ(std::vector<int>(gEnableRegisterIndex, gEnableRegisterIndex + 5), (std::vector<int>{0, 1, 2, 3, 9}));
    EXPECT_EQ(std::vector<int>(gGainRegisterIndex, gGainRegisterIndex + 4), (std::vector<int>{6, 8, 10, 11}));
    EXPECT_EQ(std::vector<int>(gPhaseRegisterIndex, gPhaseRegisterIndex + 4), (std::vector<int>{4, 5, 7, 13}));
}

TEST(OstrelTable, WritingTheReturnedTablesLeavesTheRegisterWordsAlone) {
    const Block before = ChannelBlock(1, 0.0, 0.0);
    int count = 0;
    double* gains = OstrelTable_GetGainValueTable(count);
    double* phases = OstrelTable_GetPhaseValueTable(count);
    const double gain10 = gains[10];
    const double phase54 = phases[54];
    // 99.0 moves the rows that gain 0 and phase 0 normally pick far away. The block must still
    // come out the same, so building it may not depend on the writable tables.
    gains[10] = 99.0;
    phases[54] = 99.0;
    EXPECT_EQ(ChannelBlock(1, 0.0, 0.0), before);
    EXPECT_EQ(OstrelTable_GetGainValueTable(count), gains) << "one table for the library's life";
    // Restored because the tables live as long as the library; otherwise a later search for 0 dB
    // would no longer find row 10.
    gains[10] = gain10;
    phases[54] = phase54;
}

TEST(OstrelTable, NearestRows) {
    struct Case {
        const char* what;
        bool gain;
        double x;
        int row;
    };
    const Case cases[] = {
        {"gain 21 dB", true, 21.0, 0},
        {"gain above the table", true, 100.0, 0},
        {"gain below the table", true, -50.0, 15},
        {"gain 0 dB", true, 0.0, 10},
        {"phase 0 degrees", false, 0.0, 54},
        // Plain difference, not the circle: row 22 (-177.02) would be nearer on the circle.
        {"phase 181 degrees", false, 181.0, 23},
        {"phase -181 degrees", false, -181.0, 22},
        {"phase exactly row 40", false, 80.94631195, 40},
    };
    // Distance is the plain absolute difference. For 181 degrees, row 23 at 177.45 is 3.55 away,
    // while row 22 at -177.02 counts as 358.02 away although it is only 1.98 away on the circle.
    for (const Case& c : cases) EXPECT_EQ(c.gain ? GainRowOf(c.x) : PhaseRowOf(c.x), c.row) << c.what;
}

TEST(OstrelTable, NearestIndexEdges) {
    const double values[] = {5.0, 1.0, 3.0, 1.0};
    // A null table or a count of 1 or less gives index 0, so 0 does not prove that a match was
    // found.
    EXPECT_EQ(OstrelTable_GetGainIndex(values, 1, 1.0), 0) << "a count of 1 gives 0 whatever the value";
    EXPECT_EQ(OstrelTable_GetGainIndex(values, 0, 1.0), 0);
    EXPECT_EQ(OstrelTable_GetGainIndex(values, -3, 1.0), 0);
    EXPECT_EQ(OstrelTable_GetGainIndex(nullptr, 4, 1.0), 0);
    EXPECT_EQ(OstrelTable_GetGainIndex(values, 4, 1.0), 1) << "the first of equal values wins";
    // 2.0 is exactly 1.0 away from both index 1 and index 2, and the lower index is kept.
    EXPECT_EQ(OstrelTable_GetGainIndex(values, 4, 2.0), 1) << "the first of equally near values wins";
    EXPECT_EQ(OstrelTable_GetPhaseIndex(values, 4, 4.5), 0);
}

TEST(OstrelTable, RowWordsClampAndReverseLookup) {
    uint16_t words[4];
    // Row numbers outside the table are clamped to the nearest end: 200 gives phase row 63 and -1
    // gives row 0.
    OstrelTable_GetPhaseRegisterInfo(200, words);
    EXPECT_EQ((std::array<uint16_t, 4>{words[0], words[1], words[2], words[3]}),
              (std::array<uint16_t, 4>{0x000F, 0xB4B6, 0x1FF0, 0x0100}));
    OstrelTable_GetPhaseRegisterInfo(-1, words);
    EXPECT_EQ((std::array<uint16_t, 4>{words[0], words[1], words[2], words[3]}),
              (std::array<uint16_t, 4>{0x0000, 0x0002, 0x0000, 0x0000}));
    // The gain table has 16 rows, so 16 is clamped to the last row, 15.
    OstrelTable_GetGainRegisterInfo(16, words);
    EXPECT_EQ((std::array<uint16_t, 4>{words[0], words[1], words[2], words[3]}),
              (std::array<uint16_t, 4>{0x03C0, 0x0010, 0x0E80, 0x8096}));
    OstrelTable_GetGainRegisterInfo(-7, words);
    EXPECT_EQ(words[0], 0x0000);
    EXPECT_EQ(words[1], 0x0010);

    // The rows are distinct, so every row finds itself.
    for (int row = 0; row < OSTREL_GAIN_ROW_COUNT; ++row) {
        OstrelTable_GetGainRegisterInfo(row, words);
        EXPECT_EQ(OstrelTable_GetGainIndexByRegisterInfo(words), row);
    }
    for (int row = 0; row < OSTREL_PHASE_ROW_COUNT; ++row) {
        OstrelTable_GetPhaseRegisterInfo(row, words);
        EXPECT_EQ(OstrelTable_GetPhaseIndexByRegisterInfo(words), row);
    }

    const uint16_t foreign[4] = {0x0000, 0x0010, 0x0E80, 0x8096};  // gain row 0 with row 15's last word
    EXPECT_EQ(OstrelTable_GetGainIndexByRegisterInfo(foreign), -1);
    // Phase row 63 with only its last word changed from 0x0100 to 0x0000: one differing word is
    // enough for -1, so the reverse lookup needs all four to match.
    const uint16_t phaseForeign[4] = {0x000F, 0xB4B6, 0x1FF0, 0x0000};
    EXPECT_EQ(OstrelTable_GetPhaseIndexByRegisterInfo(phaseForeign), -1);
    EXPECT_EQ(OstrelTable_GetGainIndexByRegisterInfo(nullptr), -1);
    EXPECT_EQ(OstrelTable_GetPhaseIndexByRegisterInfo(nullptr), -1);
}

TEST(OstrelTable, ChannelBlocks) {
    EXPECT_EQ(ChannelBlock(1, 0.0, 0.0), kEnabledZeroBlock);

    Block disabled = kEnabledZeroBlock;
    // Disabling changes just the five enable positions 0, 1, 2, 3 and 9; gain and phase words are
    // still written as for an enabled channel.
    disabled[0] = 0x0006;
    disabled[1] = 0x0006;
    disabled[2] = 0x0008;
    disabled[3] = 0x0027;
    disabled[9] = 0x0000;
    EXPECT_EQ(ChannelBlock(0, 0.0, 0.0), disabled);

    // Any non-zero enable counts as enabled; gain row 15 and phase row 23 land at their positions.
    const Block block = ChannelBlock(-5, -50.0, 181.0);
    EXPECT_EQ(block[0], 0x8007);
    EXPECT_EQ(block[6], 0x03C0);
    EXPECT_EQ(block[8], 0x0010);
    EXPECT_EQ(block[10], 0x0E80);
    EXPECT_EQ(block[11], 0x8096);
    EXPECT_EQ(block[4], 0x000F);
    EXPECT_EQ(block[5], 0x96F6);
    EXPECT_EQ(block[7], 0x0010);
    EXPECT_EQ(block[13], 0x0000);

    // Reads the state back from a finished block, whatever its gain and phase. A null block counts
    // as disabled.
    EXPECT_EQ(OstrelTable_IsChannelEnable(ChannelBlock(1, 3.0, 40.0).data()), 1);
    EXPECT_EQ(OstrelTable_IsChannelEnable(ChannelBlock(0, 3.0, 40.0).data()), 0);
    EXPECT_EQ(OstrelTable_IsChannelEnable(nullptr), 0);

    uint16_t enableWords[5];
    // The five words come back packed in the order of gEnableRegisterIndex, so the fifth, 0x3000,
    // is the one that lands at position 9 of a block.
    OstrelTable_GetEnableRegisterInfo(1, enableWords);
    EXPECT_EQ((std::array<uint16_t, 5>{enableWords[0], enableWords[1], enableWords[2], enableWords[3], enableWords[4]}),
              (std::array<uint16_t, 5>{0x8007, 0x8008, 0xA00C, 0x0049, 0x3000}));
    OstrelTable_GetEnableRegisterInfo(0, enableWords);
    EXPECT_EQ((std::array<uint16_t, 5>{enableWords[0], enableWords[1], enableWords[2], enableWords[3], enableWords[4]}),
              (std::array<uint16_t, 5>{0x0006, 0x0006, 0x0008, 0x0027, 0x0000}));
}

TEST(OstrelTable, AllChannelsAndGlobalWords) {
    const int enable[4] = {1, 0, 1, 1};
    const double gain[4] = {0.0, 0.0, 21.0, -50.0};
    const double phase[4] = {0.0, 0.0, 181.0, 0.0};
    uint16_t blocks[4][OSTREL_CHANNEL_REGISTER_COUNT] = {};
    uint16_t global[4] = {};

    OstrelTable_GetRegisterInfo(0, enable, gain, phase, blocks, global);
    for (int c = 0; c < 4; ++c) {
        Block actual;
        std::copy(blocks[c], blocks[c] + OSTREL_CHANNEL_REGISTER_COUNT, actual.begin());
        // ChannelBlock passes 2 as its first argument every time, so this also requires that a
        // block does not depend on which of the four channels it belongs to.
        EXPECT_EQ(actual, ChannelBlock(enable[c], gain[c], phase[c])) << "channel " << c;
    }
    EXPECT_EQ((std::array<uint16_t, 4>{global[0], global[1], global[2], global[3]}),
              (std::array<uint16_t, 4>{0x0000, 0x8B08, 0xFFFF, 0xFFFF}));

    // Changing the first argument from 0 to 1 alters only the last two global words.
    OstrelTable_GetRegisterInfo(1, enable, gain, phase, blocks, global);
    EXPECT_EQ((std::array<uint16_t, 4>{global[0], global[1], global[2], global[3]}),
              (std::array<uint16_t, 4>{0x0000, 0x8B08, 0x1122, 0x4488}));
}

TEST(OstrelTable, NullArraysWriteNothing) {
    const int enable[4] = {1, 1, 1, 1};
    const double zero[4] = {};
    uint16_t blocks[4][OSTREL_CHANNEL_REGISTER_COUNT] = {};
    uint16_t global[4] = {7, 7, 7, 7};
    // One missing array cancels the whole call, including outputs that were supplied. The checks
    // after the four calls would catch this: a write would leave 0x8007 in blocks[0][0] or 0x1122
    // in global[2].
    OstrelTable_GetRegisterInfo(1, enable, zero, nullptr, blocks, global);
    OstrelTable_GetRegisterInfo(1, nullptr, zero, zero, blocks, global);
    OstrelTable_GetRegisterInfo(1, enable, zero, zero, blocks, nullptr);
    OstrelTable_GetRegisterInfo(1, enable, zero, zero, nullptr, global);
    EXPECT_EQ(blocks[0][0], 0);
    EXPECT_EQ(global[2], 7);

    // Null outputs are simply ignored.
    OstrelTable_GetChannelRegisterInfo(0, 1, 0.0, 0.0, nullptr);
    OstrelTable_GetGainRegisterInfo(0, nullptr);
    OstrelTable_GetPhaseRegisterInfo(0, nullptr);
    OstrelTable_GetEnableRegisterInfo(1, nullptr);
}
