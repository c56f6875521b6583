/*
 * Drives the register update on records with default settings and checks which lists it empties,
 * fills or leaves alone and which start and stop frequencies it returns. The fixture tests plant a
 * marker in the lists and a sentinel in both outputs, change the configuration, call Update, and
 * then read the lists back as text or single values. Three tables cover the sample window mask,
 * the FPGA list and out-of-range input, each row on records of its own. The configuration has to
 * be complete before the update runs, since the lists are generated from it at that moment.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "common/base/CPtrListCtrl.h"
#include "common/base/DbgOutput.h"
#include "dataprocess/registers/RadarRegisterDriver_internal.h"
#include "dataprocess/registers/RadarRegisterUpdate.h"
#include "tests/registers/RegisterListTestUtil.h"

namespace {

constexpr int kMod = RADAR_REGISTER_LIST_MODCALIBRATION;
constexpr int kStop = RADAR_REGISTER_LIST_CHIPSTOP;
constexpr int kConfig = RADAR_REGISTER_LIST_CHIPCONFIG;
constexpr int kStart = RADAR_REGISTER_LIST_CHIPSTART;
// No expected frequency is negative, so an output still holding this value was not written.
constexpr double kUntouched = -12345.0;
// The text form of the single item that MarkAllLists appends, register 0x7777 with value 1; the
// two have to change together.
const std::string kMarker = "7777=0001";

// Marks all 17 lists, so a test sees which ones the update emptied or filled.
void MarkAllLists(tagRADARPARAMETER& record) {
    for (int k = 0; k < tagRADAR_REGISTER_INFO::LIST_COUNT; ++k) {
        CPtrListCtrl* list = record.registerInfo.GetList(k);
        list->DeleteAll();
        RadarRegister_AppendItem(list, 0x7777, 1);
    }
}

// The base class fills in the defaults before the constructor body marks the lists, so the markers
// survive. After Update a list reading as the marker was left alone, an empty one was cleared and
// not refilled, and other content was generated.
struct UpdateTest : ::testing::Test, RecordWithDefaults {
    double start = kUntouched;
    double stop = kUntouched;
    UpdateTest() { MarkAllLists(record); }
    void Update() { ZOLT_Interface_RadarParameter_UpdateRegister(&record, &start, &stop); }
    std::string Fpga() { return RegisterListText(&record.registerInfo.fpgaConfigRegister); }
    // Value returns -1 when a register is not in the list. The marker list has no 0x42, so an
    // untouched chip counts as not generated.
    bool Generated(int chip) { return Value(kConfig, chip, 0x42) >= 0; }
};

// Collects warning lines while it lives.
struct TraceCapture {
    std::vector<std::string> lines;
    // The callback is registered as a plain function pointer, so it is static and gets its object
    // back through self.
    static void Collect(void* self, int level, const char* line, int) {
        if (level == DBG_LEVEL_WARNING) static_cast<TraceCapture*>(self)->lines.push_back(line);
    }
    TraceCapture() { DbgOutputAddCallback(&Collect, this); }
    // Unregisters before the lines are destroyed; otherwise later debug output would reach a dead
    // object.
    ~TraceCapture() { DbgOutputDelCallback(&Collect); }
    int Count(const std::string& text) const {
        int n = 0;
        // Adds one for each line that contains the text, however often the text occurs in that
        // line.
        for (const auto& line : lines) n += line.find(text) != std::string::npos;
        return n;
    }
};

// A chip below the count but with address 0 has its four lists cleared and nothing generated, so
// the result is empty text and not the marker. Chip 0 is generated as usual, and its calibration
// list is cleared too.
TEST_F(UpdateTest, ChipWithoutAddressEndsWithEmptyLists) {
    config().chipCount = 2;
    config().chipAddr[1] = 0;
    Update();
    for (int kind : {kMod, kStop, kConfig, kStart}) EXPECT_EQ(Text(kind, 1), "") << kind;
    EXPECT_TRUE(Generated(0));
    EXPECT_EQ(Text(kMod, 0), "");
}

// With a count of 2, chips 2 and 3 are not even cleared. Lists of an earlier update would
// therefore stay in place for them.
TEST_F(UpdateTest, ChipsAtOrAboveTheCountKeepTheirLists) {
    config().chipCount = 2;
    Update();
    EXPECT_TRUE(Generated(1));
    for (int kind : {kMod, kStop, kConfig, kStart}) {
        EXPECT_EQ(Text(kind, 2), kMarker);
        EXPECT_EQ(Text(kind, 3), kMarker);
    }
}

// An unknown type has to leave all lists and both outputs as they were, without clearing anything
// first.
TEST_F(UpdateTest, UnknownChipTypeTouchesNothing) {
    config().chipType = 9;
    Update();
    for (int k = 0; k < tagRADAR_REGISTER_INFO::LIST_COUNT; ++k)
        EXPECT_EQ(RegisterListText(record.registerInfo.GetList(k)), kMarker) << k;
    EXPECT_EQ(start, kUntouched);
    EXPECT_EQ(stop, kUntouched);
}

TEST_F(UpdateTest, ChipType7WritesItsFixedLists) {
    config().chipType = RADAR_CHIP_SENSOR_TREVIS;
    Update();
    EXPECT_EQ(Text(kConfig, 0), "84D8=0306 8460=2345 8404=0160 44=0305 4044=0305");
    for (int kind : {kMod, kStop, kStart}) EXPECT_EQ(Text(kind, 0), "");
    for (int kind : {kMod, kStop, kConfig, kStart}) EXPECT_EQ(Text(kind, 1), kMarker);
    EXPECT_EQ(Fpga(), "60006000=000C 60006008=000A 6000600C=0010 60006020=0310 6000A008=0000");
    // This type leaves the outputs alone. That differs from an update that finds no chip to
    // generate, which returns the configured frequencies.
    EXPECT_EQ(start, kUntouched);
    EXPECT_EQ(stop, kUntouched);
    EXPECT_EQ(config().chipAddr[0], 0x20);
}

TEST_F(UpdateTest, ChipType6WithOneChipGeneratesTheFrontChipOnly) {
    config().chipType = RADAR_CHIP_SENSOR_VORNV;
    config().chipCount = 1;
    config().TxChannelBit[1] = 0x7;
    Update();
    EXPECT_EQ(Value(kConfig, 0, 0x44), 0x7C00 | 96);  // chip type 2 form, 32 chirps × 3 Tx
    EXPECT_EQ(Value(kStart, 0, 0x72), 0x02D0);         // automatic boot-up
    EXPECT_EQ(Value(kConfig, 0, 0x3E), 1024 | 0x1000);  // raw data, 1024 samples
    EXPECT_EQ(Value(kStart, 0, 0x01), 0x84A2);        // adc_io, raw, boot-up with both Rx
    EXPECT_EQ(Text(kConfig, 1), kMarker);
    // The Vorn V part generated no chip: the configured frequencies.
    EXPECT_EQ(start, 23.5e9);
    EXPECT_EQ(stop, 27.5e9);
    // Empty text here means the FPGA list was cleared, since the fixture had put the marker into
    // it.
    EXPECT_EQ(Fpga(), "");
}

TEST_F(UpdateTest, NullOutputsAndNullRecordAreAllowed) {
    ZOLT_Interface_RadarParameter_UpdateRegister(&record, nullptr, nullptr);
    EXPECT_TRUE(Generated(0));
    // A null record ends the call before the outputs are written, although both pointers are
    // valid.
    ZOLT_Interface_RadarParameter_UpdateRegister(nullptr, &start, &stop);
    EXPECT_EQ(start, kUntouched);
}

TEST_F(UpdateTest, OutputsComeFromTheLastChipGenerated) {
    config().chipCount = 2;
    config().chipAddr[1] = 0;
    Update();
    EXPECT_NEAR(start, 23500000047.68, 0.005);
    config().chipAddr[0] = 0;
    // Resets both outputs so that values left from the first update cannot satisfy the checks.
    start = stop = kUntouched;
    Update();
    EXPECT_EQ(start, 23.5e9);  // no chip generated: the configured frequencies
    EXPECT_EQ(stop, 27.5e9);
}

// The window runs from offset to offset + rate * size, in samples at samplesPerSecond. Mask bits 0
// to 3 stand for the start, up, down and stop phases of the chirp.
struct MaskCase {
    const char* name;
    int samplesPerSecond;
    int offset, rate, size;
    uint8_t mask;
};
// gtest finds this overload by argument-dependent lookup and prints the case name in messages;
// without it the struct would appear as raw bytes.
void PrintTo(const MaskCase& c, std::ostream* out) { *out << c.name; }

// Phase ends at 2.5 samples/µs: 50, 1100, 1475, 2492.5.
const MaskCase kMaskCases[] = {
    {"defaults", 2500000, 60, 4, 256, 0x02},
    {"up into down", 2500000, 60, 4, 300, 0x06},
    {"start to stop", 2500000, 0, 1, 2000, 0x0F},
    {"start only", 2500000, 0, 1, 40, 0x01},
    {"ends exactly on a phase end", 2500000, 0, 1, 50, 0x03},
    {"after the chirp", 2500000, 2500, 1, 10, 0x00},
    {"runs past the chirp", 2500000, 100, 4, 1000, 0x00},
    {"no sample rate", 0, 0, 1, 10, 0x00},
    {"window past int", 2500000, 100, 1 << 30, 1 << 30, 0x00},
};

class SampleWaveMask : public ::testing::TestWithParam<MaskCase> {};

// With the defaults the window is 60 to 60 + 4 * 256 = 1084, inside the up phase (50 to 1100), so
// the mask is 0x02. With size 300 it ends at 1260 and touches the down phase too, 0x06. An end
// exactly on a phase end also counts the next phase: 0 to 50 gives 0x03. A window that ends beyond
// 2492.5, such as 100 + 4000 = 4100, gives 0 and not a partial mask.
TEST_P(SampleWaveMask, MarksThePhasesTheWindowOverlaps) {
    const MaskCase& c = GetParam();
    RecordWithDefaults r;
    r.config().samplesPerSecond = c.samplesPerSecond;
    r.config().rawSampleOffset = c.offset;
    r.config().rawSampleRate = c.rate;
    r.config().rawSampleSize = c.size;
    EXPECT_EQ(RadarRegister_CalcSampleWaveMask(r.config()), c.mask);
}

INSTANTIATE_TEST_SUITE_P(Table, SampleWaveMask, ::testing::ValuesIn(kMaskCases),
                         [](const auto& info) {
                             // gtest allows only letters, digits and underscores in these names,
                             // so "up into down" becomes "up_into_down". Names have to stay
                             // distinct after the replacement, as duplicates are rejected.
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

// In these rows dspOutputType 0 is adc_io, 1 is dsp_spi and 2 is dsp_uart, and items is the whole
// expected list as text. An empty string demands a cleared list.
struct FpgaCase {
    const char* name;
    int chipType, sourceType, dspOutputType, rxBits, rawSampleRate;
    const char* items;
};
void PrintTo(const FpgaCase& c, std::ostream* out) { *out << c.name; }

// In the Vorn IV adc_io rows 60006000 is the default offset 60 divided by the rate: 60 / 4 = 0x0F,
// 60 / 2 = 0x1E, and 60 / 1 = 0x3C for rate 0. Register 60006020 follows the lowest enabled of Rx
// 0 to 2, so bits 3 give 0110, bits 2 give 0210 and bits 4 give 0310; bits 8 enable none of them
// and give 0410.
const FpgaCase kFpgaCases[] = {
    {"Quillet D", 0, RADAR_SOURCE_DEVKX2, 1, 3, 4, ""},
    {"Quillet E", 2, RADAR_SOURCE_DEVKX4, 1, 3, 4, ""},
    {"Sarvo on devkx2", 4, RADAR_SOURCE_DEVKX2, 1, 3, 4, "6000A008=0001"},
    {"Sarvo on devkx4", 4, RADAR_SOURCE_DEVKX4, 0, 3, 4, "6000A008=0001"},
    {"Sarvo on tty", 4, RADAR_SOURCE_TTY, 1, 3, 4, ""},
    {"Vorn IV adc_io Rx 0", 5, RADAR_SOURCE_DEVKX2, 0, 3, 4,
     "60006000=000F 60006004=0100 60006008=0004 6000600C=0000 60006020=0110 6000A008=0000"},
    {"Vorn IV adc_io Rx 1", 5, RADAR_SOURCE_DEVKX4, 0, 2, 2,
     "60006000=001E 60006004=0100 60006008=0002 6000600C=0000 60006020=0210 6000A008=0000"},
    {"Vorn IV adc_io Rx 2", 5, RADAR_SOURCE_DEVKX4, 0, 4, 4,
     "60006000=000F 60006004=0100 60006008=0004 6000600C=0000 60006020=0310 6000A008=0000"},
    {"Vorn IV adc_io no Rx", 5, RADAR_SOURCE_DEVKX4, 0, 8, 4,
     "60006000=000F 60006004=0100 60006008=0004 6000600C=0000 60006020=0410 6000A008=0000"},
    {"Vorn IV adc_io rate 0", 5, RADAR_SOURCE_DEVKX2, 0, 1, 0,
     "60006000=003C 60006004=0100 60006008=0000 6000600C=0000 60006020=0110 6000A008=0000"},
    {"Vorn IV dsp_spi", 5, RADAR_SOURCE_DEVKX2, 1, 3, 4, "6000A008=0001"},
    {"Vorn IV dsp_uart", 5, RADAR_SOURCE_DEVKX2, 2, 3, 4, "6000A008=0000"},
    {"Vorn IV on libusb", 5, RADAR_SOURCE_LIBUSB, 0, 3, 4, ""},
    {"Vorn V", 6, RADAR_SOURCE_DEVKX2, 0, 3, 4, ""},
};

class FpgaList : public ::testing::TestWithParam<FpgaCase> {};

TEST_P(FpgaList, FollowsChipTypeSourceAndOutput) {
    const FpgaCase& c = GetParam();
    RecordWithDefaults r;
    // The marker makes the rows with empty items meaningful: the update has to remove it even when
    // it writes no FPGA item.
    MarkAllLists(r.record);
    r.config().chipType = c.chipType;
    r.config().sourceType = c.sourceType;
    r.config().dspOutputType = c.dspOutputType;
    r.config().RxChannelBit[0] = c.rxBits;
    r.config().rawSampleRate = c.rawSampleRate;
    ZOLT_Interface_RadarParameter_UpdateRegister(&r.record, nullptr, nullptr);
    EXPECT_EQ(RegisterListText(&r.record.registerInfo.fpgaConfigRegister), c.items);
}

INSTANTIATE_TEST_SUITE_P(Table, FpgaList, ::testing::ValuesIn(kFpgaCases),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

// The Sarvo function gets no source type and writes its item regardless. The empty list for Sarvo
// on tty in the table above is therefore decided outside this function.
TEST(GenerateFPGARegister, SeriesFunctionsIgnoreTheSourceType) {
    CPtrListCtrl list;
    // An item from before the call, which the series functions have to clear and not append to.
    RadarRegister_AppendItem(&list, 1, 2);
    GenerateFPGARegister_Sarvo_Series(&list);
    EXPECT_EQ(RegisterListText(&list), "6000A008=0001");
    GenerateFPGARegister_Quillet_Series(RADAR_SOURCE_DEVKX2, &list);
    EXPECT_EQ(list.GetCount(), 0);
    // Both functions accept a null list; returning without a crash is the whole check.
    GenerateFPGARegister_Sarvo_Series(nullptr);
    GenerateFPGARegister_Quillet_Series(RADAR_SOURCE_TTY, nullptr);
}

// Input that the chips cannot take must still run clean under the sanitizers.
TEST_F(UpdateTest, ChipCountAboveFourGeneratesFourChips) {
    // Each kind has four lists, found at kind * 4 + chip, so a chip number of 4 would land on chip
    // 0 of the next kind. The count therefore has to be limited before the lists are reached.
    config().chipCount = 7;
    Update();
    for (int chip = 0; chip < 4; ++chip) EXPECT_TRUE(Generated(chip)) << chip;
    EXPECT_EQ(Value(kConfig, 3, 0x5E), 0x1100);  // the four-chip pattern of chip 3
}

// A negative count acts like zero chips: the lists keep their content and the outputs take the
// configured frequencies.
TEST_F(UpdateTest, NegativeChipCountGeneratesNothing) {
    config().chipCount = -1;
    Update();
    EXPECT_EQ(Text(kConfig, 0), kMarker);
    EXPECT_EQ(start, 23.5e9);
}

TEST_F(UpdateTest, ThreeChipsUseThePatternWithoutTDMAndSayItOnce) {
    for (int chipType : {0, 1}) {
        // Created anew in each pass, so the count covers one chip type only. The expected 1 means
        // one warning per update, not one for each of the three chips.
        TraceCapture trace;
        config().chipType = chipType;
        config().chipCount = 3;
        Update();
        EXPECT_EQ(Value(kConfig, 0, 0x5E) >> 8, 0xFF) << chipType;
        EXPECT_EQ(Value(kConfig, 1, 0x5E) >> 8, 0x00) << chipType;
        EXPECT_EQ(Value(kStart, 2, 0x41) >> 8, 0xE8) << chipType;
        const std::string name = chipType ? "CQuilletERegisterGenerator" : "CQuilletDRegisterGenerator";
        EXPECT_EQ(trace.Count(name + ": chipCount 3 has no Tx slot pattern, using the pattern without TDM\r\n"), 1);
    }
}

TEST_F(UpdateTest, UnknownWaveTypeUsesSawAndSaysItOnce) {
    for (int chipType : {0, 2}) {
        // The reference record keeps the default wave type, so the comparison depends on that
        // default being the saw wave that the warning names.
        RecordWithDefaults saw;
        saw.config().chipType = chipType;
        saw.config().chipCount = 2;
        ZOLT_Interface_RadarParameter_UpdateRegister(&saw.record, nullptr, nullptr);

        TraceCapture trace;
        config().chipType = chipType;
        config().chipCount = 2;
        config().waveType = 9;
        Update();
        for (int chip = 0; chip < 2; ++chip)
            EXPECT_EQ(Text(kConfig, chip), saw.Text(kConfig, chip)) << chipType;
        const std::string name = chipType ? "CQuilletERegisterGenerator" : "CQuilletDRegisterGenerator";
        EXPECT_EQ(trace.Count(name + ": waveType 9 unknown, using SAW_CW\r\n"), 1);
    }
}

// Only the divisor is replaced: 77 / 1 = 77 goes to 60006000, while 60006008 still carries the
// configured rate of 0.
TEST_F(UpdateTest, VornIVWithoutRateDividesByOne) {
    config().chipType = RADAR_CHIP_SENSOR_VORNIV;
    config().sourceType = RADAR_SOURCE_DEVKX2;
    config().dspOutputType = RADAR_DSP_OUTPUT_ADC_IO;
    config().rawSampleRate = 0;
    config().rawSampleOffset = 77;
    Update();
    EXPECT_EQ(RegisterValue(&record.registerInfo.fpgaConfigRegister, 0x60006000), 77);
    EXPECT_EQ(RegisterValue(&record.registerInfo.fpgaConfigRegister, 0x60006008), 0);
}

// One tick is 0.005 µs for chip type 0 and 0.04 µs for type 1. A ramp of one tick spans no
// interval to divide by, so the step count is held at 0x7FFF and 0xFFFF in its two registers,
// together 0x7FFFFFFF, the largest signed 32-bit value.
TEST_F(UpdateTest, OneTickRampSaturatesItsStepCount) {
    for (int chipType : {0, 1}) {
        config().chipType = chipType;
        config().chirpUpTimeUS = chipType ? 0.04 : 0.005;  // one tick: u - 1 = 0
        Update();
        EXPECT_EQ(Value(kConfig, 0, 0x55), 0x7FFF) << chipType;
        EXPECT_EQ(Value(kConfig, 0, 0x56), 0xFFFF) << chipType;
        EXPECT_EQ(stop, start) << chipType;  // the ramp spans u - 1 = 0 ticks
    }
}

// The functions capture nothing, which lets the lambdas in the table convert to this plain
// function pointer.
struct BadInput {
    const char* name;
    void (*configure)(tagRADARPARAMETER&);
};
void PrintTo(const BadInput& c, std::ostream* out) { *out << c.name; }

tagRADAR_CHIPCONFIG_INFO& C(tagRADARPARAMETER& p) { return p.chipConfigInfo; }

const BadInput kBadInputs[] = {
    {"huge chirp times", [](auto& p) {
         C(p).chirpStartTimeUS = C(p).chirpUpTimeUS = C(p).chirpDownTimeUS = C(p).chirpStopTimeUS = 1e300;
         C(p).framePreTimeUS = C(p).frameNOPTimeUS = C(p).frame2PDTimeUS = 1e300;
     }},
    {"negative chirp times", [](auto& p) {
         C(p).chirpStartTimeUS = C(p).chirpUpTimeUS = -1e300;
         C(p).frameNOPTimeUS = -5;
     }},
    {"NaN times", [](auto& p) { C(p).chirpUpTimeUS = C(p).frame2PDTimeUS = std::nan(""); }},
    {"negative frequencies", [](auto& p) { C(p).idleFreq = -24e9; C(p).topFreq = -1e300; }},
    {"infinite frequencies", [](auto& p) { C(p).idleFreq = -INFINITY; C(p).topFreq = INFINITY; }},
    {"NaN frequencies", [](auto& p) { C(p).idleFreq = std::nan(""); }},
    {"extreme counts", [](auto& p) {
         // Both integer limits occur because they fail in different ways: INT32_MAX overflows when
         // something is added or multiplied, while INT32_MIN has no positive counterpart when
         // negated.
         C(p).chirpsPerFrame = INT32_MAX;
         C(p).rawSampleOffset = INT32_MIN;
         C(p).rawSampleSize = INT32_MAX;
         C(p).rawSampleRate = INT32_MIN;
         C(p)._2DFFTOutputCols = C(p)._2DFFTOutputRows = INT32_MAX;
         C(p)._2DFFTPeakThreshold[3] = INT32_MAX;
         C(p)._2DFFTPeakThreshold[4] = INT32_MIN;
         C(p).IIRCoef = -1;
         C(p).UARTBaudrate = -1;
         C(p).SPIClockDiv = INT32_MIN;
         C(p)._1DFFTWinCoefStart = INT32_MAX;
         C(p)._1DFFTWinCoefSize = INT32_MIN;
         C(p)._1DFFTWinCoefEnable = 1;
         C(p).samplesPerSecond = INT32_MAX;
         p.calibrationInfo.IsIVCMCalibration = 1;
         p.calibrationInfo.IVCMOffset[0] = INT32_MIN;
         p.calibrationInfo.IVCMOffset[1] = INT32_MAX;
     }},
    {"huge powers", [](auto& p) { C(p).TxPOutdBm[0] = 1e300; C(p).RxGaindB[0] = -INFINITY; }},
};

class UpdateBadInput : public ::testing::TestWithParam<BadInput> {};

// Runs each bad input through nine chip types, three chip counts and three wave types, 81 updates
// in all. The values written are not checked; what matters is that the calls return and the
// sanitizers stay silent.
TEST_P(UpdateBadInput, RunsCleanForEveryFamily) {
    for (int chipType = 0; chipType <= 8; ++chipType) {
        for (int chipCount : {1, 2, 4}) {
            RecordWithDefaults r;
            // Applied first, so that the chip type, count, source and output set below win over
            // the bad input.
            GetParam().configure(r.record);
            r.config().chipType = chipType;
            r.config().chipCount = chipCount;
            r.config().sourceType = RADAR_SOURCE_DEVKX2;
            r.config().dspOutputType = RADAR_DSP_OUTPUT_ADC_IO;
            // The record is shared by the three wave types, so the second and third update also
            // replace lists that are already filled.
            for (int wave : {0, 1, 2}) {
                r.config().waveType = wave;
                double start = 0.0;
                double stop = 0.0;
                ZOLT_Interface_RadarParameter_UpdateRegister(&r.record, &start, &stop);
                // Chip types 0 to 3 still have to generate a configuration for chip 0 from bad
                // input; giving up with an empty list would be a failure.
                if (chipType < 4) {
                    EXPECT_GT(r.record.registerInfo.chipConfigRegister[0].GetCount(), 0);
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Table, UpdateBadInput, ::testing::ValuesIn(kBadInputs),
                         [](const auto& info) {
                             // Same replacement as in the tables above, so "NaN times" runs as
                             // "NaN_times".
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

}  // namespace
