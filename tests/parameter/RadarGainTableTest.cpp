/*
 * Checks the per-chip-type tables of transmit power and receive gain, together with the lookups
 * built on them. Rows are ordered from the highest level down; a caller finds the nearest row for
 * a wanted level and then fetches it by index to get its register codes. GetAntennaIsolation
 * combines both lookups into one figure. The tests pin the table contents first, then the answers
 * for rows and chip types outside the tables, ties and non-finite input, and the separation
 * between the rows handed to callers and those the library reads itself.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "dataprocess/parameter/RadarGainTable.h"
#include "dataprocess/parameter/RadarGainTable_internal.h"

namespace {

// Describes a transmit or a receive table by its first row, its last row and a sum over all codes.
// A deliberate change to a code in any row has to be carried into codeSum as well.
struct TableShape {
    int chipType;
    int rows;
    int codes;     // codes the family uses
    double first;  // power or gain of row 0
    std::vector<uint32_t> firstCodes;
    double last;
    std::vector<uint32_t> lastCodes;
    uint64_t codeSum;  // all codes of all rows: a mistyped code changes it
};

// clang-format off
const TableShape kTxTables[] = {
    {0, 35, 2, 12.0, {0x9DC0, 0x3EA0}, -2.0, {0x9740, 0x26A0}, 0x1AA0A0},
    {1, 41, 4, 12.6, {0x8880, 0x9BC0, 0x3E20, 0x3200}, -1.0, {0x8860, 0x9B00, 0x2E20, 0x0200}, 0x39DF60},
    {2, 41, 4, 12.6, {0x8880, 0x9BC0, 0x3E20, 0x3200}, -1.0, {0x8860, 0x9B00, 0x2E20, 0x0200}, 0x39DF60},
    {3, 41, 4, 12.6, {0x8880, 0x9BC0, 0x3E20, 0x3200}, -1.0, {0x8860, 0x9B00, 0x2E20, 0x0200}, 0x39DF60},
    {4, 12, 2, 12.0, {0x0104, 0x0108}, 0.0, {0x0100, 0x0126}, 0x18C1},
    {5, 13, 5, 12.0, {0x544F, 0x5351, 0x0531, 0x7163, 0x01A6}, 0.0, {0x5449, 0x5351, 0x0231, 0x7120, 0x0111}, 0xE834C},
    {6, 13, 5, 12.0, {0x544F, 0x5351, 0x0531, 0x7163, 0x01A6}, 0.0, {0x5449, 0x5351, 0x0231, 0x7120, 0x0111}, 0xE834C},
};

// The sum is easy to follow for chip type 5: 0x0120 + 0x0020 = 0x140. Chip type 3 has a single
// row, so its first and last entries describe the same row.
const TableShape kRxTables[] = {
    {0, 4, 5, 29.52, {0x02B5, 0x02B5, 0x02B5, 0x02B5, 0xC3FC}, 19.82, {0x10EF, 0x10EF, 0x10EF, 0x10EF, 0xEBB4}, 0x3960C},
    {1, 3, 2, 28.5, {0x5555, 0xC3FC}, 23.0, {0x0000, 0xC3D8}, 0x2B236},
    {2, 3, 2, 28.5, {0x5555, 0xC3FC}, 23.0, {0x0000, 0xC3D8}, 0x2B236},
    {3, 1, 2, 28.5, {0x5555, 0xC390}, 28.5, {0x5555, 0xC390}, 0x118E5},
    {4, 3, 2, 41.0, {0x0752, 0xD490}, 27.0, {0x0752, 0x0484}, 0xF38A},
    {5, 2, 1, 31.9, {0x0120}, 25.5, {0x0020}, 0x140},
    {6, 2, 1, 31.9, {0x0120}, 25.5, {0x0020}, 0x140},
};

// clang-format on

template <typename Row>
std::vector<uint32_t> UsedCodes(const Row* row, int codes) {
    return std::vector<uint32_t>(row->code, row->code + codes);
}

template <typename Row>
void ExpectUnusedCodesZero(const Row* row, int codes) {
    // With codes equal to RADAR_GAIN_CODE_COUNT the loop does not run, as there is no unused slot.
    for (int k = codes; k < RADAR_GAIN_CODE_COUNT; ++k) EXPECT_EQ(row->code[k], 0u) << "code " << k;
}

}  // namespace

TEST(RadarGainTable, TxTablesHoldTheirRows) {
    for (const TableShape& t : kTxTables) {
        SCOPED_TRACE(testing::Message() << "chip type " << t.chipType);
        // ASSERT, because t.rows bounds everything below. With a shorter table the reads past its
        // end would not fail by themselves; they would quietly return row 0.
        ASSERT_EQ(GetTxGainConfigCount(t.chipType), t.rows);
        const tagTXGAINCONFIG* first = GetTxGainConfig(t.chipType, 0);
        const tagTXGAINCONFIG* last = GetTxGainConfig(t.chipType, t.rows - 1);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->POutdBm, t.first);
        EXPECT_EQ(UsedCodes(first, t.codes), t.firstCodes);
        EXPECT_EQ(last->POutdBm, t.last);
        EXPECT_EQ(UsedCodes(last, t.codes), t.lastCodes);

        uint64_t sum = 0;
        for (int r = 0; r < t.rows; ++r) {
            const tagTXGAINCONFIG* row = GetTxGainConfig(t.chipType, r);
            if (r > 0) {
                // Strictly falling order also rules out two rows of equal power; with such a pair
                // the lookup by own power below would stop at the earlier one.
                EXPECT_LT(row->POutdBm, GetTxGainConfig(t.chipType, r - 1)->POutdBm) << "row " << r;
            }
            for (uint32_t code : UsedCodes(row, t.codes)) sum += code;
            ExpectUnusedCodesZero(row, t.codes);
            // Each row's own power finds that row.
            EXPECT_EQ(GetMatchTxGainConfigIndexByPOut(t.chipType, row->POutdBm), r);
        }
        EXPECT_EQ(sum, t.codeSum);
    }
}

TEST(RadarGainTable, RxTablesHoldTheirRows) {
    for (const TableShape& t : kRxTables) {
        SCOPED_TRACE(testing::Message() << "chip type " << t.chipType);
        ASSERT_EQ(GetRxGainConfigCount(t.chipType), t.rows);
        const tagRXGAINCONFIG* first = GetRxGainConfig(t.chipType, 0);
        const tagRXGAINCONFIG* last = GetRxGainConfig(t.chipType, t.rows - 1);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->GaindB, t.first);
        EXPECT_EQ(UsedCodes(first, t.codes), t.firstCodes);
        EXPECT_EQ(last->GaindB, t.last);
        EXPECT_EQ(UsedCodes(last, t.codes), t.lastCodes);

        uint64_t sum = 0;
        for (int r = 0; r < t.rows; ++r) {
            const tagRXGAINCONFIG* row = GetRxGainConfig(t.chipType, r);
            if (r > 0) {
                EXPECT_LT(row->GaindB, GetRxGainConfig(t.chipType, r - 1)->GaindB) << "row " << r;
            }
            for (uint32_t code : UsedCodes(row, t.codes)) sum += code;
            ExpectUnusedCodesZero(row, t.codes);
            EXPECT_EQ(GetMatchRxGainConfigIndexByGain(t.chipType, row->GaindB), r);
        }
        EXPECT_EQ(sum, t.codeSum);
    }
}

TEST(RadarGainTable, RxSecondValuesAndIsolationTerms) {
    // Each pair is the secondValue and the isolationTerm of one row of chip type 0, in row order.
    const double kQuilletD[4][2] = {{10.08, -27.5}, {11.07, -24.5}, {15.24, -22.0}, {18.98, -17.0}};
    for (int r = 0; r < 4; ++r) {
        EXPECT_EQ(GetRxGainConfig(0, r)->secondValue, kQuilletD[r][0]);
        EXPECT_EQ(GetRxGainConfig(0, r)->isolationTerm, kQuilletD[r][1]);
    }
    const double kQuilletE[3] = {-26.0, -23.0, -21.0};
    for (int r = 0; r < 3; ++r) EXPECT_EQ(GetRxGainConfig(1, r)->isolationTerm, kQuilletE[r]);
    EXPECT_EQ(GetRxGainConfig(3, 0)->isolationTerm, -26.0);
    EXPECT_EQ(GetRxGainConfig(4, 1)->isolationTerm, 0.0);
    EXPECT_EQ(GetRxGainConfig(5, 1)->secondValue, 0.0);
}

TEST(RadarGainTable, RowsOutsideTheTableGiveRowZero) {
    struct Case {
        int chipType;
        int row;
    };
    // Index 35 is the first one past the 35 rows of chip type 0. The smallest int is written as a
    // subtraction because 2147483648 itself does not fit an int.
    const Case cases[] = {{0, 35}, {0, -1}, {1, 41}, {4, 12}, {5, 1000}, {6, -2147483647 - 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "chip type " << c.chipType << " row " << c.row);
        // Compares addresses, not contents: an outside index has to yield the very same row object
        // as index 0.
        EXPECT_EQ(GetTxGainConfig(c.chipType, c.row), GetTxGainConfig(c.chipType, 0));
    }
    EXPECT_EQ(GetTxGainConfig(0, 35)->POutdBm, 12.0);
    EXPECT_EQ(GetRxGainConfig(0, 4), GetRxGainConfig(0, 0));
    EXPECT_EQ(GetRxGainConfig(3, 1), GetRxGainConfig(3, 0));
    EXPECT_EQ(GetRxGainConfig(2, -1)->GaindB, 28.5);
}

// Host code takes rows as writable pointers; what it writes must not reach the library's own
// lookups (the isolation figure, the registers the generators pick codes from).
TEST(RadarGainTable, CallersMayWriteTheRowsTheyGet) {
    tagTXGAINCONFIG* tx = GetTxGainConfig(0, 1);
    tagRXGAINCONFIG* rx = GetRxGainConfig(0, 0);
    ASSERT_NE(tx, nullptr);
    ASSERT_NE(rx, nullptr);
    // Saved by value before the writes and put back at the end. Later calls return the same
    // writable row, so without the restore other tests in the process would read -99.0 and 0xFFFF
    // from it.
    const tagTXGAINCONFIG savedTx = *tx;
    const tagRXGAINCONFIG savedRx = *rx;
    const double isolation = GetAntennaIsolation(0, 5.0, 29.52);

    tx->POutdBm = -99.0;
    tx->code[0] = 0xFFFF;
    rx->isolationTerm = 1000.0;
    EXPECT_EQ(GetTxGainConfig(0, 1)->POutdBm, -99.0);  // the caller's copy keeps what it wrote
    EXPECT_EQ(RadarGainTable_TxRow(0, 1)->POutdBm, savedTx.POutdBm);
    EXPECT_EQ(RadarGainTable_TxRow(0, 1)->code[0], savedTx.code[0]);
    EXPECT_EQ(RadarGainTable_RxRow(0, 0)->isolationTerm, savedRx.isolationTerm);
    // Had the calculation used the caller's row, the result would be 5.0 - 1000.0 + 2.0 = -993.0
    // and not the 34.5 from before the write.
    EXPECT_EQ(GetAntennaIsolation(0, 5.0, 29.52), isolation);

    *tx = savedTx;
    *rx = savedRx;
}

TEST(RadarGainTable, ChipTypesWithoutTables) {
    for (int chipType : {7, 8, 9, 100, -1, -2147483647 - 1}) {
        SCOPED_TRACE(testing::Message() << "chip type " << chipType);
        EXPECT_EQ(GetTxGainConfigCount(chipType), 0);
        EXPECT_EQ(GetTxGainConfig(chipType, 0), nullptr);
        // Index 0 comes back even though there is no row 0, so the index alone does not show that
        // a table exists; the count or the null row does.
        EXPECT_EQ(GetMatchTxGainConfigIndexByPOut(chipType, 5.0), 0);
        EXPECT_EQ(GetRxGainConfigCount(chipType), 0);
        EXPECT_EQ(GetRxGainConfig(chipType, 0), nullptr);
        EXPECT_EQ(GetMatchRxGainConfigIndexByGain(chipType, 29.0), 0);
        EXPECT_EQ(GetAntennaIsolation(chipType, 5.0, 29.52), 0.0);
    }
}

TEST(RadarGainTable, NearestRowTakesTheFirstOfEquals) {
    struct Case {
        bool tx;
        int chipType;
        double x;
        int row;
    };
    // Rows fall in value, so the first of two equally near rows is the higher one: 9.75 picks 10.0
    // in row 10 over 9.5. A NaN compares false with everything, which leaves the starting index 0.
    // Minus infinity also ends at row 0, whereas the finite -50.0 reaches the last row, 34.
    const Case cases[] = {
        {true, 0, 9.75, 10},  // 10.0 and 9.5 equally near
        {true, 0, 100.0, 0},
        {true, 0, -50.0, 34},
        {true, 1, 5.5, 33},  // 6.0 and 5.0 equally near
        {true, 4, 3.0, 8},   // 4.0 and 2.0 equally near
        {true, 5, 6.4, 6},
        {false, 1, 40.0, 0},
        {false, 0, 26.0, 1},
        {false, 4, 30.0, 1},  // 33.0 and 27.0 equally near
        {false, 3, -100.0, 0},
        {true, 0, std::numeric_limits<double>::quiet_NaN(), 0},
        {true, 0, -std::numeric_limits<double>::infinity(), 0},  // no distance below DBL_MAX
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.tx ? "tx " : "rx ") << c.chipType << " at " << c.x);
        const int row = c.tx ? GetMatchTxGainConfigIndexByPOut(c.chipType, c.x)
                             : GetMatchRxGainConfigIndexByGain(c.chipType, c.x);
        EXPECT_EQ(row, c.row);
    }
}

TEST(RadarGainTable, DefaultsPerChipType) {
    const double kTx[] = {5.0, 9.4, 9.4, 9.4, 12.0, 12.0, 12.0, 0.0, 0.0};
    const double kRx[] = {29.52, 28.4, 28.4, 28.4, 41.0, 31.9, 31.9, 0.0, 0.0};
    // The chip type indexes both arrays, so each needs an entry for 0 to 8; types 7 and 8 have no
    // table and default to 0.0.
    for (int chipType = 0; chipType <= 8; ++chipType) {
        SCOPED_TRACE(testing::Message() << "chip type " << chipType);
        EXPECT_EQ(GetDefaultTxGainPOutdBm(chipType), kTx[chipType]);
        EXPECT_EQ(GetDefaultRxGainGaindB(chipType), kRx[chipType]);
    }
    EXPECT_EQ(GetDefaultTxGainPOutdBm(-1), 0.0);
    // 28.4 is held by no row of chip types 1 to 3; the lookup settles on 28.5.
    EXPECT_EQ(GetRxGainConfig(1, GetMatchRxGainConfigIndexByGain(1, GetDefaultRxGainGaindB(1)))->GaindB,
              28.5);
}

TEST(RadarGainTable, AntennaIsolation) {
    struct Case {
        int chipType;
        double power;
        double gain;
        double isolation;
    };
    // The result is the nearest row's power minus the nearest gain row's isolationTerm plus 2.0.
    // For chip type 3, power -1.0 and gain 10.0 give -1.0 + 26.0 + 2.0 = 27.0, since its only gain
    // row matches however far off the gain is. Chip types 4 to 6 yield a plain 0.0, not 12.0 + 0.0
    // + 2.0.
    const Case cases[] = {
        {0, 5.0, 29.52, 34.5},  // 5.0 + 27.5 + 2.0
        {0, 12.3, 19.0, 31.0},  // nearest rows 12.0 and 19.82: 12.0 + 17.0 + 2.0
        {1, 9.4, 28.4, 37.4},   // 9.4 + 26.0 + 2.0
        {2, 0.0, 23.0, 23.0},  {3, -1.0, 10.0, 27.0}, {4, 12.0, 41.0, 0.0},
        {5, 12.0, 31.9, 0.0},  {6, 12.0, 31.9, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "chip type " << c.chipType);
        EXPECT_DOUBLE_EQ(GetAntennaIsolation(c.chipType, c.power, c.gain), c.isolation);
    }
}
