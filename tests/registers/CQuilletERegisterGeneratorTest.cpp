#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>

#include "dataprocess/registers/CQuilletERegisterGenerator_internal.h"
#include "dataprocess/registers/RadarRegisterUpdate.h"
#include "tests/registers/RegisterListTestUtil.h"

namespace {

constexpr int kConfig = RADAR_REGISTER_LIST_CHIPCONFIG;
constexpr int kStart = RADAR_REGISTER_LIST_CHIPSTART;

struct QuilletETest : ::testing::Test, RecordWithDefaults {
    QuilletETest() { config().chipType = RADAR_CHIP_SENSOR_GEN2; }
    void Update() { ZOLT_Interface_RadarParameter_UpdateRegister(&record, nullptr, nullptr); }
};

TEST_F(QuilletETest, ChipType1DefaultsGiveTheChipsKnownWords) {
    Update();
    const struct {
        uint32_t reg;
        int64_t value;
    } expected[] = {{0x43, 0x615D}, {0x44, 0x0C20}, {0x46, 0x01F4}, {0x47, 0x1000}, {0x48, 0x2904},
                    {0x4A, 0x0EA6}, {0x4C, 0x27BF}, {0x50, 0x01F4}, {0x52, 0x0765}, {0x53, 0x4E55},
                    {0x54, 0x5556}, {0x56, 0x533A}, {0x58, 0x16EC}, {0x5D, 0x0601}, {0x5E, 0xFF12}};
    for (const auto& e : expected)
        EXPECT_EQ(Value(kConfig, 0, e.reg), e.value) << std::hex << "register 0x" << e.reg;
    EXPECT_EQ(Text(RADAR_REGISTER_LIST_CHIPSTOP, 0),
              "40=4207 41=0000 09=E901 01=0000 67=0000 72=0650 3A=8410 77=3200");
    EXPECT_EQ(Text(kStart, 0), "72=02D3 41=C844 00=2000 01=8C64 40=0207");
}

TEST_F(QuilletETest, RegisterThreeCIsWrittenTwiceInItsPlaces) {
    Update();
    CPtrCtrl* list = ChipList(record, kConfig, 0);
    int firstAt = -1;
    int secondAt = -1;
    for (int i = 0; i < list->GetCount(); ++i) {
        if ((RadarRegister_GetItem(list, i) >> 32) != 0x3C) continue;
        (firstAt < 0 ? firstAt : secondAt) = i;
    }
    // Wave 30 and gain 13 items come first; 0x3C is the 16th and the 23rd data-path item.
    EXPECT_EQ(firstAt, 30 + 13 + 15);
    EXPECT_EQ(secondAt, 30 + 13 + 22);
    EXPECT_EQ(Value(kConfig, 0, 0x3C, 0), 0x0004);
    EXPECT_EQ(Value(kConfig, 0, 0x3C, 1), 0x1008);
    EXPECT_EQ(list->GetCount(), 30 + 13 + 23);
}

struct EEdgeCase {
    const char* name;
    void (*configure)(tagRADARPARAMETER&);
    int chip;
    int kind;
    uint32_t reg;
    int64_t value;
};
void PrintTo(const EEdgeCase& c, std::ostream* out) { *out << c.name; }

tagRADAR_CHIPCONFIG_INFO& C(tagRADARPARAMETER& p) { return p.chipConfigInfo; }

const EEdgeCase kEEdgeCases[] = {
    {"type 1: 0x44 with 0x0C00", [](auto& p) { C(p).chipType = 1; }, 0, kConfig, 0x44, 0x0C20},
    {"type 2: 0x44 with 0x7C00", [](auto& p) { C(p).chipType = 2; }, 0, kConfig, 0x44, 0x7C20},
    {"type 3: 0x44 with 0x7C00", [](auto& p) { C(p).chipType = 3; }, 0, kConfig, 0x44, 0x7C20},
    {"type 1: 0x35 is the window's last and first index",
     [](auto& p) { C(p)._1DFFTWinCoefStart = 10; C(p)._1DFFTWinCoefSize = 100; }, 0, kConfig, 0x35,
     0x6D0A},
    {"type 2: 0x35 off", [](auto& p) { C(p).chipType = 2; C(p)._1DFFTWinCoefSize = 100; }, 0, kConfig,
     0x35, 0x0000},
    {"type 2: 0x35 enabled",
     [](auto& p) {
         C(p).chipType = 2;
         C(p)._1DFFTWinCoefEnable = 1;
         C(p)._1DFFTWinCoefStart = 10;
         C(p)._1DFFTWinCoefSize = 100;
     },
     0, kConfig, 0x35, 0x080A},
    {"type 3: 0x35 enabled with 128 coefficients",
     [](auto& p) {
         C(p).chipType = 3;
         C(p)._1DFFTWinCoefEnable = 1;
         C(p)._1DFFTWinCoefStart = 200;
         C(p)._1DFFTWinCoefSize = 128;
     },
     0, kConfig, 0x35, 0x0980},  // start pulled back to 256 - 128
    {"type 2: coefficients as large as the FFT are off",
     [](auto& p) {
         C(p).chipType = 2;
         C(p)._1DFFTWinCoefEnable = 1;
         C(p)._1DFFTWinCoefSize = 256;
     },
     0, kConfig, 0x35, 0x0000},
    {"offset 4 at rate 4 is o = 1: 0x02", [](auto& p) { C(p).rawSampleOffset = 4; }, 0, kConfig, 0x02,
     0x0000},
    {"offset 4 at rate 4 is o = 1: 0x0B", [](auto& p) { C(p).rawSampleOffset = 4; }, 0, kConfig, 0x0B,
     0x0C00},
    {"offset 6 at rate 4 rounds half away", [](auto& p) { C(p).rawSampleOffset = 6; }, 0, kConfig, 0x02,
     0x0002},
    {"rate 3 is rate 1", [](auto& p) { C(p).rawSampleRate = 3; }, 0, kConfig, 0x02, 60},
    {"one chip keeps IIR on", [](auto& p) { (void)p; }, 0, kConfig, 0x3A, 0xA418},
    {"two chips with TDM switch IIR off", [](auto& p) { C(p).chipCount = 2; }, 0, kConfig, 0x3A,
     0xA618},
    {"IIR stays off for chip 1", [](auto& p) { C(p).chipCount = 2; }, 1, kConfig, 0x3A, 0xA618},
    {"two chips without TDM keep IIR", [](auto& p) { C(p).chipCount = 2; C(p).TxUseTDM = 0; }, 1,
     kConfig, 0x3A, 0xA418},
    {"rate 2 adds nothing to 0x3A", [](auto& p) { C(p).rawSampleRate = 2; }, 0, kConfig, 0x3A, 0xA408},
    {"rate 8 in 0x3A", [](auto& p) { C(p).rawSampleRate = 8; }, 0, kConfig, 0x3A, 0xA428},
    {"rate 1 in 0x3A", [](auto& p) { C(p).rawSampleRate = 1; }, 0, kConfig, 0x3A, 0xA448},
    {"ADC overflow threshold 64 is k = 3", [](auto& p) { C(p).AdcOvfDetectThreshold = 64; }, 0, kConfig,
     0x3F, 0x05B0},
    {"ADC overflow threshold 100 adds nothing", [](auto& p) { C(p).AdcOvfDetectThreshold = 100; }, 0,
     kConfig, 0x3F, 0x0580},
    {"bist data and threshold 512", [](auto& p) {
         C(p).bistData = 1;
         C(p).AdcOvfDetectThreshold = 512;
         C(p).AdcOvfDetectEnable = 0;
     }, 0, kConfig, 0x3F, 0x0501},
    {"boot-up: 0x72", [](auto& p) { C(p).registerAutoBootupEnable = 1; }, 0, kStart, 0x72, 0x02D0},
    {"boot-up: 0x66", [](auto& p) { C(p).registerAutoBootupEnable = 1; }, 0, kConfig, 0x66, 0x0000},
    {"boot-up: 0x67", [](auto& p) { C(p).registerAutoBootupEnable = 1; }, 0, kConfig, 0x67, 0x0000},
    {"boot-up: 0x6C", [](auto& p) { C(p).registerAutoBootupEnable = 1; }, 0, kConfig, 0x6C, 0x8660},
    {"boot-up: 0x6E", [](auto& p) { C(p).registerAutoBootupEnable = 1; }, 0, kConfig, 0x6E, 0x03FC},
    {"boot-up: 0x3A", [](auto& p) { C(p).registerAutoBootupEnable = 1; }, 0, kConfig, 0x3A, 0x8418},
    {"boot-up: mode word opens both Rx", [](auto& p) { C(p).registerAutoBootupEnable = 1; }, 0, kStart,
     0x01, 0x8EE4},
    {"boot-up: 0x41", [](auto& p) { C(p).registerAutoBootupEnable = 1; }, 0, kStart, 0x41, 0x4004},
    {"Rx enables stay within 16 bits", [](auto& p) { (void)p; }, 0, kConfig, 0x6E, 0xC3FC},
    {"Rx 1 only over a code with both bits",
     [](auto& p) { C(p).RxChannelBit[0] = 2; C(p).RxGaindB[0] = 23.0; }, 0, kConfig, 0x6E, 0xC3D8},
    {"no boot-up: 0x66", [](auto& p) { (void)p; }, 0, kConfig, 0x66, 0x0F00},
    {"one chip without low power: 0x5D", [](auto& p) { C(p).enableLowPower = 0; }, 0, kConfig, 0x5D,
     0x0101},
    {"one chip without low power: 0x5E", [](auto& p) { C(p).enableLowPower = 0; }, 0, kConfig, 0x5E,
     0xFF13},
    {"CFAR index 1 not below index 2",
     [](auto& p) { C(p).CFarCoef1Index = 9; C(p).CFarCoef2Index = 9; }, 0, kConfig, 0x36, 9 << 5 | 8},
    {"CFAR indices clamped", [](auto& p) { C(p).CFarCoef1Index = -3; C(p).CFarCoef2Index = 50; }, 0,
     kConfig, 0x36, 31 << 5 | 0},
    {"CFAR values clamped", [](auto& p) { C(p).CFarCoef2Value = -1; C(p).CFarCoef3Value = 300; }, 0,
     kConfig, 0x37, 0xFF00},
    {"range columns 0 become 1", [](auto& p) { C(p)._1DFFTOutputCols = 0; }, 0, kConfig, 0x05, 1},
    {"range columns 300 become 256", [](auto& p) { C(p)._1DFFTOutputCols = 300; }, 0, kConfig, 0x05, 256},
    {"2dfft: 0x0D takes the Doppler size", [](auto& p) { C(p).dataType = RADAR_DATA_2DFFT; }, 0, kConfig,
     0x0D, 0x4010},
    {"1dfft: 0x0D takes the range rows", [](auto& p) { (void)p; }, 0, kConfig, 0x0D, 0x4020},
    {"2dfft: 0x3E is the map size", [](auto& p) { C(p).dataType = RADAR_DATA_2DFFT; }, 0, kConfig, 0x3E,
     0x1000 | 1024},
    {"2dfft: old data format", [](auto& p) { C(p).dataType = RADAR_DATA_2DFFT; }, 0, kConfig, 0x31,
     0x0700},
    {"new data format carries the chip", [](auto& p) { C(p).newDataFormat = 1; C(p).chipCount = 2; },
     1, kConfig, 0x31, 0x0100},
    {"more than 255 rows from row 0", [](auto& p) { C(p)._1DFFTOutputRows = 256; }, 0, kConfig, 0x31,
     0x2400},
    {"2dfft_peak: 0x04", [](auto& p) { C(p).dataType = RADAR_DATA_2DFFT_PEAK; }, 0, kConfig, 0x04, 0x0208},
    {"2dfft_peak: 0x00", [](auto& p) { C(p).dataType = RADAR_DATA_2DFFT_PEAK; }, 0, kStart, 0x00, 0x0000},
    {"SPI divider 2", [](auto& p) { C(p).SPIClockDiv = 1; }, 0, kConfig, 0x06, 0x0101},
    {"SPI divider 128", [](auto& p) { C(p).SPIClockDiv = 500; }, 0, kConfig, 0x06, 0x011F},
    {"SPI divider 128 in 0x31", [](auto& p) { C(p).SPIClockDiv = 500; }, 0, kConfig, 0x31, 0x0470},
    {"dsp_uart mode word", [](auto& p) { C(p).dspOutputType = RADAR_DSP_OUTPUT_DSP_UART; }, 0, kStart,
     0x01, 0x8C25},
    {"Tx channel 0 off", [](auto& p) { C(p).TxChannelBit[0] = 0; }, 0, kConfig, 0x70, 0x11A0},
};

class QuilletEEdgeCase : public QuilletETest, public ::testing::WithParamInterface<EEdgeCase> {};

TEST_P(QuilletEEdgeCase, WritesTheRegister) {
    const EEdgeCase& c = GetParam();
    c.configure(record);
    Update();
    EXPECT_EQ(Value(c.kind, c.chip, c.reg), c.value)
        << std::hex << "register 0x" << c.reg << " in " << Text(c.kind, c.chip);
}

INSTANTIATE_TEST_SUITE_P(Table, QuilletEEdgeCase, ::testing::ValuesIn(kEEdgeCases),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

// FindSampleEndPhase over the quantized phases 20 / 420 / 150 / 407 µs.
TEST(QuilletEFindSampleEndPhase, LocatesTheEndOfTheWindow) {
    const struct {
        int offset, rate, size;
        int a, b, phase;
    } cases[] = {
        {60, 4, 256, 6, 1, 2},    // ends at 433.6 µs, past 163 µs into the up phase: down, r = 0
        {0, 1, 100, 31, 32, 1},   // ends at 40 µs: 20 µs into the up phase; a kept within S
        {0, 1, 40, 31, 25, 0},    // ends at 16 µs, inside the start phase
        {0, 4, 500, 31, 255, 3},  // ends at 800 µs: 210 µs into the stop phase, b capped
        {10, 1, 20, 30, 19, 0},   // ends at 12 µs, after the start phase's wait began
        {100, 1, 4000, 6, 255, 3},  // ends after the chirp: r = t
    };
    for (const auto& c : cases) {
        CQuilletERegisterGenerator gen;
        gen.mRawSampleOffset = c.offset;
        gen.mRawSampleRate = c.rate;
        gen.mRawSampleSize = c.size;
        int a = 0, b = 0, phase = -1;
        gen.FindSampleEndPhase(20.0, 420.0, 150.0, 407.0, a, b, phase);
        EXPECT_EQ(a, c.a) << c.offset << "/" << c.rate << "/" << c.size;
        EXPECT_EQ(b, c.b) << c.offset << "/" << c.rate << "/" << c.size;
        EXPECT_EQ(phase, c.phase) << c.offset << "/" << c.rate << "/" << c.size;
    }
}

TEST(QuilletEFindSampleEndPhase, WindowCoefficientsEndTheWindowOutsideRawData) {
    CQuilletERegisterGenerator gen;
    gen.mRawSampleOffset = 0;
    gen.mRawSampleRate = 1;
    gen.mRawSampleSize = 2000;
    gen.mWinCoefEnable = 1;
    gen.mWinCoefStart = 10;
    gen.mWinCoefSize = 90;  // ends at sample 100, 40 µs
    int a = 0, b = 0, phase = -1;
    gen.mDataType = RADAR_DATA_1DFFT;
    gen.FindSampleEndPhase(20.0, 420.0, 150.0, 407.0, a, b, phase);
    EXPECT_EQ(phase, 1);
    EXPECT_EQ(b, 32);
    gen.mDataType = RADAR_DATA_RAW;  // raw data keeps the whole window
    gen.FindSampleEndPhase(20.0, 420.0, 150.0, 407.0, a, b, phase);
    EXPECT_EQ(phase, 3);
}

}  // namespace
