#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

#include "dataprocess/registers/CQuilletDRegisterGenerator_internal.h"
#include "dataprocess/registers/RadarRegisterUpdate.h"
#include "tests/registers/RegisterListTestUtil.h"

namespace {

constexpr int kStop = RADAR_REGISTER_LIST_CHIPSTOP;
constexpr int kConfig = RADAR_REGISTER_LIST_CHIPCONFIG;
constexpr int kStart = RADAR_REGISTER_LIST_CHIPSTART;

struct QuilletDTest : ::testing::Test, RecordWithDefaults {
    double start = 0.0;
    double stop = 0.0;
    void Update() { ZOLT_Interface_RadarParameter_UpdateRegister(&record, &start, &stop); }
};

TEST_F(QuilletDTest, DefaultsGiveTheChipsKnownLists) {
    Update();
    EXPECT_EQ(Text(kStop, 0), "40=4207 41=0004 09=E901 01=0000 67=0000 72=0650");
    EXPECT_EQ(Text(kConfig, 0),
              "42=0003 43=0AE8 44=0020 45=0000 46=0FA0 47=1001 48=4820 49=2000 4A=7530 4B=0001 "
              "4C=3DF8 4D=0000 4E=0001 4F=0000 50=0FA0 51=0000 52=3B60 53=09CA 54=AAAB 55=0000 "
              "56=014C 57=FFFF 58=FC5C 59=0000 5A=0000 5B=0022 5C=0022 5D=1919 5E=FF00 "
              "61=02B5 62=02B5 63=02B5 64=02B5 6E=C3FC 66=0F00 6C=9990 6D=9580 70=26A0 76=0021 "
              "02=203C 04=020C 09=6901 0A=C200 0B=C03C 05=0040 06=0122 07=01B2 08=001C 0D=4000 "
              "0E=1000 14=1E03 15=1708 17=0210 "
              "20=0000 21=0000 22=0000 23=1DDC 24=1D5E 25=1CE2 26=1C64 27=17D0 28=16D4 29=15DC "
              "2A=15DC 2B=15DC 2C=15DC 2D=15DC 2E=15DC 2F=15DC");
    EXPECT_EQ(Text(kStart, 0), "72=0793 67=1E40 01=8E24 41=C844 40=0207");
    EXPECT_NEAR(start, 23500000047.68, 0.005);
    EXPECT_NEAR(stop, 27489362955.09, 0.005);
    EXPECT_EQ(Text(RADAR_REGISTER_LIST_MODCALIBRATION, 0), "");
}

struct DEdgeCase {
    const char* name;
    void (*configure)(tagRADAR_CHIPCONFIG_INFO&);
    int chip;
    int kind;
    uint32_t reg;
    int64_t value;
};
void PrintTo(const DEdgeCase& c, std::ostream* out) { *out << c.name; }

const DEdgeCase kDEdgeCases[] = {
    {"CW has no steps", [](auto& c) { c.waveType = RADAR_WAVE_CW; }, 0, kConfig, 0x56, 0x0000},
    {"CW has no down steps", [](auto& c) { c.waveType = RADAR_WAVE_CW; }, 0, kConfig, 0x58, 0x0000},
    {"CW status codes are 0", [](auto& c) { c.waveType = RADAR_WAVE_CW; }, 0, kConfig, 0x47, 0x0001},
    {"TRI_CW writes the up time as down time",
     [](auto& c) { c.waveType = RADAR_WAVE_TRI_CW; }, 0, kConfig, 0x4A, 0x4820},
    {"TRI_CW stop phase status 3", [](auto& c) { c.waveType = RADAR_WAVE_TRI_CW; }, 0, kConfig,
     0x4B, 0x3001},  // T = 20 + 420 + 420 + 407 µs: stop keeps 81400 ticks
    {"two chips without TDM: chip 1 idle slots",
     [](auto& c) { c.chipCount = 2; c.TxUseTDM = 0; }, 1, kConfig, 0x5E, 0x0000},
    {"two chips without TDM: chip 1 follows",
     [](auto& c) { c.chipCount = 2; c.TxUseTDM = 0; }, 1, kStart, 0x41, 0xE844},
    {"two chips with TDM: chip 1 odd slots",
     [](auto& c) { c.chipCount = 2; c.TxUseTDM = 1; }, 1, kConfig, 0x5E, 0x5500},
    {"four chips with TDM: chip 2", [](auto& c) { c.chipCount = 4; }, 2, kConfig, 0x5E, 0x2200},
    {"four chips: n rounded up to a multiple",
     [](auto& c) { c.chipCount = 4; c.chirpsPerFrame = 30; }, 0, kConfig, 0x44, 32},
    {"CW rounds n half away from zero",
     [](auto& c) { c.chipCount = 4; c.chirpsPerFrame = 30; c.waveType = RADAR_WAVE_CW; }, 0,
     kConfig, 0x44, 32},
    {"CW rounds n down below a half",
     [](auto& c) { c.chipCount = 4; c.chirpsPerFrame = 29; c.waveType = RADAR_WAVE_CW; }, 0,
     kConfig, 0x44, 28},
    {"chip other than 0 starts as a follower", [](auto& c) { c.chipCount = 2; }, 1, kStart, 0x72,
     0x0790},
    {"range columns 0: 0x05 gets 256", [](auto& c) { c._1DFFTOutputCols = 0; }, 0, kConfig, 0x05, 256},
    {"range columns 0: 0x0D high byte 1", [](auto& c) { c._1DFFTOutputCols = 0; }, 0, kConfig, 0x0D,
     0x0100},
    {"range columns 300: 0x05 gets 256", [](auto& c) { c._1DFFTOutputCols = 300; }, 0, kConfig, 0x05,
     256},
    {"range columns 300: 0x0D high byte 255", [](auto& c) { c._1DFFTOutputCols = 300; }, 0, kConfig,
     0x0D, 0xFF00},
    {"threshold 5000 is exponent 2, value 1250",
     [](auto& c) { c._2DFFTPeakThreshold[0] = 5000; }, 0, kConfig, 0x20, 0x14E2},
    {"threshold 2047 stays as it is", [](auto& c) { c._2DFFTPeakThreshold[0] = 2047; }, 0, kConfig,
     0x20, 0x07FF},
    {"offset 2000 is limited to 1023 in 0x02", [](auto& c) { c.rawSampleOffset = 2000; }, 0, kConfig,
     0x02, 0x23FF},
    {"offset 2000 is limited to 1023 in 0x0B", [](auto& c) { c.rawSampleOffset = 2000; }, 0, kConfig,
     0x0B, 0xC3FF},
    {"2dfft_peak size code", [](auto& c) { c.dataType = RADAR_DATA_2DFFT_PEAK; }, 0, kConfig, 0x04,
     0x021B},
    {"2dfft_peak mode word", [](auto& c) { c.dataType = RADAR_DATA_2DFFT_PEAK; }, 0, kStart, 0x01,
     0x8E30},
    {"raw data on adc_io", [](auto& c) { c.dataType = RADAR_DATA_RAW; c.dspOutputType = 0; }, 0,
     kStart, 0x01, 0x8220},
    {"low power off on one chip", [](auto& c) { c.enableLowPower = 0; }, 0, kStart, 0x41, 0xC874},
    {"low power off on two chips", [](auto& c) { c.enableLowPower = 0; c.chipCount = 2; }, 0, kStart,
     0x41, 0xC854},
    {"Tx channel 0 off masks 0x70", [](auto& c) { c.TxChannelBit[0] = 2; }, 0, kConfig, 0x70, 0x04A0},
    {"Rx channel 1 only", [](auto& c) { c.RxChannelBit[0] = 2; }, 0, kConfig, 0x6E, 0x43FC},
    {"Rx channel 1 only opens its mixer", [](auto& c) { c.RxChannelBit[0] = 2; }, 0, kStart, 0x67,
     0x0640},
    {"SPI divider 10: h = 6", [](auto& c) { c.SPIClockDiv = 10; }, 0, kConfig, 0x06, 0x0169},
    {"SPI divider 32 sets bit 12", [](auto& c) { c.SPIClockDiv = 40; }, 0, kConfig, 0x06, 0x111F},
    {"SPI merged", [](auto& c) { c.SPIMerged = 1; }, 0, kConfig, 0x06, 0x2122},
    {"UART 0 counts as 115200", [](auto& c) { c.UARTBaudrate = 0; }, 0, kConfig, 0x07, 434},
    {"Tx power 12 dBm is row 0", [](auto& c) { c.TxPOutdBm[0] = 12.0; }, 0, kConfig, 0x6D, 0x9DC0},
    {"Rx gain 19.82 dB is row 3", [](auto& c) { c.RxGaindB[0] = 19.82; }, 0, kConfig, 0x6E, 0xEBB4},
    {"window type 3 is code 0", [](auto& c) { c._1DFFTWindowType = 3; }, 0, kConfig, 0x09, 0x6801},
    {"window type 2 is code 2, FFT 128", [](auto& c) { c._1DFFTWindowType = 2; c._1DFFTCalcSize = 128; },
     0, kConfig, 0x09, 0x6601},
};

class QuilletDEdgeCase : public QuilletDTest, public ::testing::WithParamInterface<DEdgeCase> {};

TEST_P(QuilletDEdgeCase, WritesTheRegister) {
    const DEdgeCase& c = GetParam();
    c.configure(config());
    Update();
    EXPECT_EQ(Value(c.kind, c.chip, c.reg), c.value)
        << std::hex << "register 0x" << c.reg << " in " << Text(c.kind, c.chip);
}

INSTANTIATE_TEST_SUITE_P(Table, QuilletDEdgeCase, ::testing::ValuesIn(kDEdgeCases),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

TEST_F(QuilletDTest, CWReportsTheConfiguredStartAsStop) {
    config().waveType = RADAR_WAVE_CW;
    Update();
    EXPECT_EQ(stop, 23.5e9);
    EXPECT_NEAR(start, 23500000047.68, 0.005);
}

TEST_F(QuilletDTest, IVCMOffsetsMoveTheRxCodesApartWithinTheirFields) {
    // Row 0 codes are 0x02B5: hi 21, lo 21.
    config().RxGaindB[0] = 29.52;
    record.calibrationInfo.IsIVCMCalibration = 1;
    const int offsets[4] = {30, -4, 2, 0};
    std::copy(offsets, offsets + 4, record.calibrationInfo.IVCMOffset);
    Update();
    EXPECT_EQ(Value(kConfig, 0, 0x61), 0 << 5 | 25);   // 21 - 30 -> 0, 21 + 4
    EXPECT_EQ(Value(kConfig, 0, 0x62), 19 << 5 | 21);  // 21 - 2, 21 - 0
    EXPECT_EQ(Value(kConfig, 0, 0x63), 31 << 5 | 17);  // 21 + 30 -> 31, 21 - 4
    EXPECT_EQ(Value(kConfig, 0, 0x64), 23 << 5 | 21);
}

TEST_F(QuilletDTest, ChangesStayInTheObjectForTheNextChip) {
    // The clamp of 0x05 and the TRI_CW down time are made once and seen by chip 1 as well.
    CQuilletDRegisterGenerator gen;
    gen.mWaveType = RADAR_WAVE_TRI_CW;
    gen.mChirpUpTimeUS = 10.0;
    gen.mChirpDownTimeUS = 3.0;
    gen.mRangeOutputCols = 0;
    gen.mChipCount = 2;
    CPtrListCtrl lists[6];
    gen.GenerateChipRegisters(0, &lists[0], &lists[1], &lists[2]);
    EXPECT_EQ(gen.mChirpDownTimeUS, 10.0);
    EXPECT_EQ(gen.mRangeOutputCols, 256);
    gen.GenerateChipRegisters(1, &lists[3], &lists[4], &lists[5]);
    EXPECT_EQ(RegisterValue(&lists[4], 0x05), 256);
    EXPECT_EQ(RegisterValue(&lists[4], 0x4A), 2000);
}

TEST(QuilletDThresholdWord, HalvesUntilElevenBitsRemain) {
    const struct {
        int threshold;
        uint32_t word;
    } cases[] = {{0, 0x0000},      {2047, 0x07FF},   {2048, 0x0C00},  {5000, 0x14E2},
                 {12000, 0x1DDC},  {-5, 0xFFFB},     {INT32_MAX, 0xFFFF & (20u << 11 | 2047u)}};
    for (const auto& c : cases) EXPECT_EQ(QuilletD_ThresholdWord(c.threshold), c.word) << c.threshold;
}

}  // namespace
