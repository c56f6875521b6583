/*
 * Checks the register lists built for Vorn V chips at two levels. One test runs the full update on
 * a record, then reads back the calibration, stop, configuration and start lists and decodes the
 * chirp pattern inside them. The table test skips the record: it sets members on a generator,
 * appends the data path registers and looks up one address. The pattern words have to be filtered
 * out of a list before decoding, because the decoder treats other registers as errors.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "CSocPatGen_TestSupport.h"
#include "RegisterListTestUtil.h"
#include "dataprocess/registers/CVornVRegisterGenerator_internal.h"
#include "dataprocess/registers/RadarRegisterUpdate.h"

namespace {

// Keeps the command register and the four data words in their original order, on which decoding
// depends.
std::vector<uint64_t> PatternPart(CPtrCtrl* list) {
    std::vector<uint64_t> regs;
    for (uint64_t item : ListItems(*list)) {
        const uint32_t address = uint32_t(item >> 32);
        if (address == 0x6000F104 || (address >= 0x6000F110 && address <= 0x6000F11C)) regs.push_back(item);
    }
    return regs;
}

TEST(CVornVRegisterGenerator, ListsOfTheVornVChips) {
    auto holder = std::make_unique<RecordWithDefaults>();
    tagRADARPARAMETER& record = holder->record;
    record.chipConfigInfo.chipType = RADAR_CHIP_SENSOR_VORNV;
    record.chipConfigInfo.chipCount = 2;
    double start = 0.0, stop = 0.0;
    // Builds the chip lists inside the record and returns the frequency range through the two
    // pointers, so it has to run before any list is fetched.
    ZOLT_Interface_RadarParameter_UpdateRegister(&record, &start, &stop);

    CPtrCtrl* modCal = ChipList(record, RADAR_REGISTER_LIST_MODCALIBRATION, 1);
    EXPECT_EQ(modCal->GetCount(), 74);
    EXPECT_EQ(RegisterValue(modCal, 0x6000F050), 0x009AC000);
    // The last of the 74 items carries the value 205, and the record must report the same number
    // as its calibration delay.
    EXPECT_EQ(RadarRegister_GetItem(modCal, 73), RegisterItem(0xFFFFFFFF, 205));
    EXPECT_EQ(record.chipConfigInfo.ModCalibrationDelayTimeMS, 205);
    const auto calibration = DecodePattern(PatternPart(modCal));
    // The five 32-bit words of the first content. Word 2 is the same value that register
    // 0x6000F050 holds above.
    const uint32_t content0[] = {0x00000001, 0x00000000, 0x009AC000, 0x000F4240, 0x81000001};
    for (int w = 0; w < 5; ++w)
        EXPECT_EQ(calibration.Field(0, 32 * w, 32 * w + 31), content0[w]) << "word " << w;

    CPtrCtrl* stopList = ChipList(record, RADAR_REGISTER_LIST_CHIPSTOP, 1);
    // Stopping is a single write of 0 to 0x60005000, the register that the start list sets with
    // its last item.
    EXPECT_EQ(RegisterListText(stopList), "60005000=0000");

    CPtrCtrl* config = ChipList(record, RADAR_REGISTER_LIST_CHIPCONFIG, 1);
    const auto pattern = PatternPart(config);
    EXPECT_EQ(pattern.size(), 102u);
    // 16 data path registers, then 102 pattern words, then one closing register at index 118. The
    // 16 is the count the table test below expects as well.
    EXPECT_EQ(config->GetCount(), 16 + 102 + 1);
    EXPECT_EQ(RadarRegister_GetItem(config, 16 + 102), RegisterItem(0x6000F160, 0x0002E9AE));
    EXPECT_EQ(RegisterValue(config, 0x60001000), 4);  // 1dfft
    const auto p = DecodePattern(pattern);
    // Bit 124 is bit 28 of word 3, just above the 28-bit width field read in the next check.
    EXPECT_EQ(p.Field(4, 124, 124), 1u) << "the prologue of a Vorn V chip waits";
    // The 76 us NOP is 1 us shorter on every Vorn V chip.
    EXPECT_EQ(p.Field(9, 96, 123), 7500u);
    EXPECT_EQ(record.chipConfigInfo.PhaseCalibrationTimeUS, 630);

    CPtrCtrl* startList = ChipList(record, RADAR_REGISTER_LIST_CHIPSTART, 1);
    EXPECT_EQ(startList->GetCount(), 20);
    EXPECT_EQ(RadarRegister_GetItem(startList, 19), RegisterItem(0x60005000, 0x00010110));

    // The start may lie up to 1 kHz below a third of 23.5 GHz, but above it by no more than a
    // rounding margin of 0.001 Hz.
    EXPECT_LT(start, 23.5e9 / 3 + 1e-3);
    EXPECT_GT(start, 23.5e9 / 3 - 1e3);
}

// The setter is a plain function pointer, so the lambdas in the table cannot capture anything.
struct DataPathCase {
    const char* name;
    void (*set)(CVornVRegisterGenerator&);
    uint32_t address;
    uint32_t value;
};

TEST(CVornVRegisterGenerator, DataPath) {
    const DataPathCase cases[] = {
        {"FFT 256, window code 1",
         [](CVornVRegisterGenerator& g) {
             // The low byte is the base-2 logarithm of the size minus 6, so 256 gives 8 - 6 = 2.
             // The window code goes to bit 8 and up.
             g.mRangeFFTSize = 256;
             g.mRangeWindowCode = CVornVRegisterGenerator::WindowCode(1);
         },
         0x60005094, 0x00000102},
        {"FFT 1024, Blackman",
         [](CVornVRegisterGenerator& g) {
             // Size 1024 gives 10 - 6 = 4, and window type 3 maps to code 0, so the upper part
             // stays empty.
             g.mRangeFFTSize = 1024;
             g.mRangeWindowCode = CVornVRegisterGenerator::WindowCode(3);
         },
         0x60005094, 0x00000004},
        {"FFT size 0 has no log", [](CVornVRegisterGenerator& g) { g.mRangeFFTSize = 0; }, 0x60005094, 0},
        {"FFT size beyond 1024", [](CVornVRegisterGenerator& g) { g.mRangeFFTSize = 1 << 20; }, 0x60005094,
         4},
        {"Tx 0b101, 1dfft, 64 rows",
         [](CVornVRegisterGenerator& g) {
             // Two of the Tx bits are set, so the register holds 2 * 64 - 1 = 127: the last row,
             // not the number of rows.
             g.mTxChannelBit = 5;
             g.mDataType = RADAR_DATA_1DFFT;
             g.mRangeOutputRows = 64;
         },
         0x600050E8, 127},
        {"Tx 0b111, 2dfft",
         [](CVornVRegisterGenerator& g) {
             // For 2dfft the Doppler size takes the place of the output rows: three Tx bits give 3
             // * 32 - 1 = 95, with the start row in the upper half.
             g.mTxChannelBit = 7;
             g.mDataType = RADAR_DATA_2DFFT;
             g.mRangeOutputStartRow = 2;
             g.mDopplerFFTSize = 32;
         },
         0x600050E8, 2 << 16 | 95},
        {"rate 1", [](CVornVRegisterGenerator& g) { g.mRawSampleRate = 1; }, 0x60005040, 0x100},
        {"rate 8", [](CVornVRegisterGenerator& g) { g.mRawSampleRate = 8; }, 0x60005040, 2},
        {"raw without IIR", [](CVornVRegisterGenerator& g) { g.mDataType = RADAR_DATA_RAW; }, 0x60001000, 1},
        {"raw with IIR",
         [](CVornVRegisterGenerator& g) {
             g.mDataType = RADAR_DATA_RAW;
             g.mIIREnable = 1;
         },
         0x60001000, 2},
        {"bist data", [](CVornVRegisterGenerator& g) { g.mBistData = 1; }, 0x60001000, 0x10},
        {"2dfft", [](CVornVRegisterGenerator& g) { g.mDataType = RADAR_DATA_2DFFT; }, 0x60001000, 8},
        {"has_fft", [](CVornVRegisterGenerator& g) { g.mDataType = RADAR_DATA_HAS_FFT; }, 0x60001000, 0},
        {"raw window",
         [](CVornVRegisterGenerator& g) {
             // The offset is stored in units of the sample rate, 100 / 4 = 25, in the upper half.
             // The lower half holds the size minus one.
             g.mRawSampleOffset = 100;
             g.mRawSampleRate = 4;
             g.mRawSampleSize = 256;
         },
         0x60005054, 25 << 16 | 255},
        {"channels",
         [](CVornVRegisterGenerator& g) {
             // Rx 0x7 lands in the upper nibble, while the lower one is expected as 3 although Tx
             // is 0xF.
             g.mTxChannelBit = 0xF;
             g.mRxChannelBit = 0x7;
         },
         0x60001004, 0x73},
    };
    for (const DataPathCase& c : cases) {
        // A new generator per case keeps the defaults for whatever the setter leaves alone.
        CVornVRegisterGenerator g;
        c.set(g);
        CPtrListCtrl list;
        g.AppendDataPathRegisters(&list);
        // The count does not depend on the settings: a register whose value comes out as 0 is
        // still written.
        EXPECT_EQ(list.GetCount(), 16) << c.name;
        EXPECT_EQ(RegisterValue(&list, c.address), int64_t{c.value}) << c.name;
    }
}

TEST(CVornVRegisterGenerator, WindowCodes) {
    // Types 1, 2 and 3 have codes of their own. Type 0, the negative one and the one past the end
    // share code 3.
    const int expected[][2] = {{0, 3}, {1, 1}, {2, 2}, {3, 0}, {4, 3}, {-1, 3}};
    for (const auto& e : expected) EXPECT_EQ(CVornVRegisterGenerator::WindowCode(e[0]), e[1]) << e[0];
}

}  // namespace
