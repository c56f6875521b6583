#include <gtest/gtest.h>

#include <string>

#include "dataprocess/registers/CQuilletDRegisterParser_internal.h"
#include "dataprocess/registers/RadarRegisterParser.h"
#include "dataprocess/registers/RadarRegisterUpdate.h"
#include "tests/registers/RegisterParserTestUtil.h"

namespace {

std::string ParseD(RegisterPairs pairs, tagRADARPARAMETER* record = nullptr, int chip = 0) {
    CPtrListCtrl list;
    AppendPairs(list, pairs);
    CBaseStringA report;
    ParserRegister_QuilletD(&list, &report, record, chip);
    return Text(report);
}

TEST(QuilletDRegisterParser, InitDefaultsReadBackFromTheUpdatedLists) {
    RecordWithDefaults defaults;
    ZOLT_Interface_RadarParameter_UpdateRegister(&defaults.record, nullptr, nullptr);
    CPtrListCtrl list;
    AppendChipLists(defaults.record, 0, list);
    CBaseStringA report;
    ParserRegister_QuilletD(&list, &report, nullptr, 0);
    const std::string text = Text(report);

    const char* const expected[][2] = {
        {"nTxGain", "nTxGain = 5.0 dBm"},       {"nRxGain", "nRxGain = 29.5 dB"},
        {"SPISpeed", "SPISpeed = 15.89M"},      {"UARTBaudrate", "UARTBaudrate = 115200"},
        {"freqStart", "freqStart = 23500.0MHz"}, {"freqStop", "freqStop = 27489.4MHz"},
        {"chirpsTimeUS", "chirpsTimeUS = 997.00"}, {"chirpStartTimeUS", "chirpStartTimeUS = 20.00"},
        {"chirpUpTimeUS", "chirpUpTimeUS = 420.00"}, {"chirpDownTimeUS", "chirpDownTimeUS = 150.00"},
        {"chirpStopTimeUS", "chirpStopTimeUS = 407.00"}, {"T_PreTimeUS", "T_PreTimeUS = 20.00"},
        {"T_NopTimeUS", "T_NopTimeUS = 76.00"},   {"T_2pdTimeUS", "T_2pdTimeUS = 22.00"},
        {"chirpsPerFrame", "chirpsPerFrame = 32"},
    };
    for (const auto& line : expected) EXPECT_EQ(ReportLine(text, line[0]), line[1]) << line[0];
    const std::string tail =
        "2DFFTPeakThreshold = 0, 0, 0, 12000, 10992, 10000, 8992, 8000, 6992, 6000, 6000, 6000, 6000, 6000, 6000, "
        "6000, \r\n\r\n";
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    EXPECT_EQ(text.rfind("nTxGain = ", 0), 0u);
}

TEST(QuilletDRegisterParser, ReportLinesInOrder) {
    const std::string text = ParseD({{0x41, 0xC814}});
    ExpectKeysInOrder(text, {
        "nTxGain", "nRxGain", "SPIMerged", "SPISpeed", "UARTBaudrate", "freqStart", "freqStop", "enableLowPower",
        "dspOutputType", "dataType", "chirpsPerFrame", "T_PreTimeUS", "T_NopTimeUS", "T_2pdTimeUS",
        "chirpsTimeUS", "chirpStartTimeUS", "chirpUpTimeUS", "chirpDownTimeUS", "chirpStopTimeUS",
        "rawSampleOffset", "rawSampleRate", "rawSampleSize", "1DFFTCalcSize", "1DFFTOutputCols", "2DFFTCalcSize",
        "2DFFTInputStartCol", "2DFFTInputCols", "2DFFTPeakDetectGateMin", "2DFFTPeakDetectGateMax",
        "2DFFTPeakDetectVelocityMin", "2DFFTPeakDetectVelocityMax", "2DFFTPeakActiveFrameCount",
        "2DFFTPeakInactiveFrameCount", "2DFFTPeakThreshold"});
}

struct DReportCase {
    const char* name;
    RegisterPairs pairs;
    const char* key;
    const char* line;
};

TEST(QuilletDRegisterParser, EdgeCases) {
    const DReportCase cases[] = {
        {"0x41 alone: low power off", {{0x41, 0xC814}}, "enableLowPower", "enableLowPower = 0"},
        {"reset 0x41: low power on", {{0x40, 0x0207}}, "enableLowPower", "enableLowPower = 1"},
        {"reset mode word has bit 5 clear: 1dfft", {{0x41, 0xC814}}, "dataType", "dataType = 1dfft"},
        {"reset mode word: dsp_spi", {{0x41, 0xC814}}, "dspOutputType", "dspOutputType = dsp_spi"},
        {"unknown size code keeps 256", {{0x04, 0x050C}}, "rawSampleSize", "rawSampleSize = 256"},
        {"size code 4", {{0x04, 0x040C}}, "rawSampleSize", "rawSampleSize = 1024"},
        {"fft size code 3 keeps 256", {{0x09, 0x6C01}}, "1DFFTCalcSize", "1DFFTCalcSize = 256"},
        {"fft size code 1", {{0x09, 0x6401}}, "1DFFTCalcSize", "1DFFTCalcSize = 128"},
        {"2dfft on uart", {{0x01, 0x9021}}, "dspOutputType", "dspOutputType = dsp_uart"},
        {"2dfft", {{0x01, 0x9020}}, "dataType", "dataType = 2dfft"},
        {"2dfft peak", {{0x01, 0x0030}}, "dataType", "dataType = 2dfft_peak"},
        {"raw", {{0x01, 0x0022}}, "dataType", "dataType = raw"},
        {"raw rate from 0x02", {{0x01, 0x0022}, {0x02, 0x3005}}, "rawSampleRate", "rawSampleRate = 8"},
        {"raw offset from 0x02", {{0x01, 0x0022}, {0x02, 0x3005}}, "rawSampleOffset", "rawSampleOffset = 5"},
        {"1dfft rate from 0x0A", {{0x01, 0x0C24}, {0x0A, 0x8200}}, "rawSampleRate", "rawSampleRate = 3"},
        {"no format: raw on adc_io", {{0x01, 0x0020}}, "dspOutputType", "dspOutputType = adc_io"},
        {"multi format decodes nothing", {{0x01, 0x1026}}, "dataType", "dataType = 1dfft"},
        {"UART divider and fraction 0: baud 0", {{0x07, 0}, {0x08, 0}}, "UARTBaudrate", "UARTBaudrate = 0"},
        {"SPI divider 32", {{0x06, 0x100F}}, "SPISpeed", "SPISpeed = 1.49M"},
        {"Tx row 0 matched", {{0x6D, 0x9DC0}, {0x70, 0x3EA0}}, "nTxGain", "nTxGain = 12.0 dBm"},
        {"no Tx row: 8.5 dBm", {{0x6D, 0x1234}}, "nTxGain", "nTxGain = 8.5 dBm"},
        {"no Rx row: 29.52 dB", {{0x61, 0x1234}}, "nRxGain", "nRxGain = 29.5 dB"},
        {"frame 2PD rounds up", {{0x5B, 3}}, "T_2pdTimeUS", "T_2pdTimeUS = 2.00"},
    };
    for (const auto& c : cases) EXPECT_EQ(ReportLine(ParseD(c.pairs), c.key), c.line) << c.name;
}

TEST(QuilletDRegisterParser, ThresholdsFormedIn64Bits) {
    const std::string text = ParseD({{0x20, 0xFFFF}, {0x21, 0x7FFF}, {0x22, 0x0FFF}, {0x23, 0x0801}});
    EXPECT_EQ(text.substr(text.find("2DFFTPeakThreshold = "), 70),
              "2DFFTPeakThreshold = 4395899027456, 67076096, 4094, 2, 10992, 10000, 8");
}

TEST(QuilletDRegisterParser, UnknownRegisterLeavesTheImageAndIsNoted) {
    const std::string without = ParseD({{0x41, 0xC814}});
    EXPECT_EQ(ParseD({{0x41, 0xC814}, {0x60, 0x1234}}), without);
    EXPECT_EQ(ParseD({{0x41, 0xC814}, {0x141, 0x1234}}), without);

    CPtrListCtrl list;
    AppendPairs(list, {{0x60, 0x1234}, {0x04, 0x050C}});
    CBaseStringA report;
    CQuilletDRegisterParser parser;
    parser.Parse(&list, &report, nullptr, 0);
    EXPECT_STREQ(parser.GetMessage(), "Invalid Register [0x00000060]\r\ninvalid raw sample size\r\n");
}

TEST(QuilletDRegisterParser, EmptyOrNullArgumentsChangeNothing) {
    RecordWithDefaults r;
    CBaseStringA report("kept");
    CPtrListCtrl empty;
    ParserRegister_QuilletD(&empty, &report, &r.record, 0);
    ParserRegister_QuilletD(nullptr, &report, &r.record, 0);
    EXPECT_EQ(Text(report), "kept");

    CPtrListCtrl list;
    AppendPairs(list, {{0x41, 0xC814}});
    ParserRegister_QuilletD(&list, nullptr, &r.record, 0);
    EXPECT_EQ(r.config().enableLowPower, RecordWithDefaults().config().enableLowPower);
    EXPECT_EQ(r.config().chirpsPerFrame, 32);

    ParserRegister_QuilletD(&list, &report, nullptr, 0);
    EXPECT_EQ(ReportLine(Text(report), "enableLowPower"), "enableLowPower = 0");
}

TEST(QuilletDRegisterParser, RecordReceivesTheDecodedSettings) {
    RecordWithDefaults r;
    ParseD({{0x41, 0xC814}, {0x6D, 0x1234}, {0x05, 0x0040}, {0x0D, 0x4003}, {0x0E, 0x1000}, {0x07, 0}, {0x08, 0}},
           &r.record, 2);
    const tagRADAR_CHIPCONFIG_INFO& c = r.config();
    EXPECT_EQ(c.enableLowPower, 0);
    EXPECT_EQ(c.dataType, RADAR_DATA_1DFFT);
    EXPECT_EQ(c.dspOutputType, RADAR_DSP_OUTPUT_DSP_SPI);
    EXPECT_EQ(c.UARTBaudrate, 0);
    EXPECT_EQ(c._1DFFTOutputCols, 0x40);
    EXPECT_EQ(c._1DFFTOutputStartCol, 3);
    EXPECT_EQ(c._2DFFTOutputCols, 0x40);
    EXPECT_EQ(c._2DFFTCalcSize, 0x10);
    EXPECT_EQ(c.SPIClockDiv, 5);
    EXPECT_EQ(c.chirpsPerFrame, 32);
    EXPECT_DOUBLE_EQ(c.chirpUpTimeUS, 0x2710 * 5 / 1000.0);
    EXPECT_DOUBLE_EQ(c.frameNOPTimeUS, 0x298100 * 5 / 1000.0);
    // No Tx row matched: the record gets row 0 (12 dBm), the report shows 8.5.
    EXPECT_DOUBLE_EQ(c.TxPOutdBm[2], 12.0);
    EXPECT_DOUBLE_EQ(c.TxPOutdBm[0], RecordWithDefaults().config().TxPOutdBm[0]);
}

TEST(QuilletDRegisterParser, ChipOutsideTheRecordStoresNoGains) {
    for (int chip : {-1, 4, 100}) {
        RecordWithDefaults r;
        RecordWithDefaults fresh;
        ParseD({{0x6D, 0x9DC0}, {0x70, 0x3EA0}, {0x41, 0xC814}}, &r.record, chip);
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(r.config().TxPOutdBm[k], fresh.config().TxPOutdBm[k]) << chip;
            EXPECT_EQ(r.config().RxGaindB[k], fresh.config().RxGaindB[k]) << chip;
        }
        EXPECT_EQ(r.config().enableLowPower, 0) << chip;
    }
}

}  // namespace
