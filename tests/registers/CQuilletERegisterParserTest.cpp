/*
 * Feeds small sets of register address/value pairs to the Quillet E parser and checks the text
 * report, the filled radar record and the collected messages. Most tests go through ParseE, which
 * runs the free function and hands back the report; the last test drives the parser object itself,
 * because the messages are read from it. Registers that a test leaves out take reset values, so an
 * expected number may come from a register that is not listed.
 */
#include <gtest/gtest.h>

#include <string>

#include "dataprocess/registers/CQuilletERegisterParser_internal.h"
#include "dataprocess/registers/RadarRegisterParser.h"
#include "tests/registers/RegisterParserTestUtil.h"

namespace {

// Builds a new list and report for each call, so no case sees the state of another. chipType is a
// plain int, cast below, which lets cases pass values such as -1 and 8 that have no gain tables. A
// test that passes a record also picks the slot for the gains through chip.
std::string ParseE(int chipType, RegisterPairs pairs, tagRADARPARAMETER* record = nullptr, int chip = 0) {
    CPtrListCtrl list;
    AppendPairs(list, pairs);
    CBaseStringA report;
    ParserRegister_QuilletE(static_cast<eRADAR_CHIP_TYPE>(chipType), &list, &report, record, chip);
    return Text(report);
}

// key selects one line of the report and line is the whole text expected there, so a changed unit
// or number of decimals fails as well as a wrong value.
struct EReportCase {
    const char* name;
    int chipType;
    RegisterPairs pairs;
    const char* key;
    const char* line;
};

TEST(QuilletERegisterParser, EdgeCases) {
    // 0xA608 has bits 9 and 10 set and bits 4 to 6 clear: IIR off, IIR placed at 1dfft, sample
    // rate 2.
    const RegisterPairs modeAndIIR = {{0x01, 0x0064}, {0x3A, 0xA608}};
    // The same 0x3A value must have no effect while the mode register 0x01 is absent: the expected
    // lines become IIR on, 2dfft and rate 1. Bit 10 of 0x31 depends on 0x01 in the same way.
    const RegisterPairs iirOnly = {{0x3A, 0xA608}};
    // Bit 6 of 0x3A overrides the rate in bits 4-5: 0x0030 gives 8, but 0x0070 gives 1. The offset
    // scales with the rate, 2 x 5 = 10. The NOP time is (18 + 7) ticks of 40 ns = 1.00 us. The
    // Doppler column count is the high byte of 0x34 plus one, 0x0F + 1 = 16.
    const EReportCase cases[] = {
        {"mode 0x0064: 1dfft", 1, modeAndIIR, "dataType", "dataType = 1dfft"},
        {"mode 0x0064: dsp_spi", 1, modeAndIIR, "dspOutputType", "dspOutputType = dsp_spi"},
        {"0x3A bit 9: IIR off", 1, modeAndIIR, "IIREnable", "IIREnable = 0"},
        {"0x3A bit 10: IIR at 1dfft", 1, modeAndIIR, "IIRPosition", "IIRPosition = 1dfft"},
        {"0x3A bits 4-5 = 0: rate 2", 1, modeAndIIR, "rawSampleRate", "rawSampleRate = 2"},
        {"offset is rate x unit", 1, modeAndIIR, "rawSampleOffset", "rawSampleOffset = 10"},
        {"without 0x01: IIR on", 1, iirOnly, "IIREnable", "IIREnable = 1"},
        {"without 0x01: IIR at 2dfft", 1, iirOnly, "IIRPosition", "IIRPosition = 2dfft"},
        {"without 0x01: rate 1", 1, iirOnly, "rawSampleRate", "rawSampleRate = 1"},
        {"without 0x01: new format 1", 1, {{0x31, 0x0400}}, "newDataFormat", "newDataFormat = 1"},
        {"0x31 bit 10: old format", 1, {{0x01, 0x0064}, {0x31, 0x0400}}, "newDataFormat", "newDataFormat = 0"},
        {"IIR coefficient", 1, {{0x01, 0x0064}, {0x3F, 0x0300}}, "IIRCoef", "IIRCoef = 2^3"},
        {"bit 6 of 0x3A: rate 1", 1, {{0x01, 0x0064}, {0x3A, 0x0070}}, "rawSampleRate", "rawSampleRate = 1"},
        {"bits 4-5 = 3: rate 8", 1, {{0x01, 0x0064}, {0x3A, 0x0030}}, "rawSampleRate", "rawSampleRate = 8"},
        {"raw on adc_io", 1, {{0x01, 0x0022}}, "dspOutputType", "dspOutputType = adc_io"},
        {"raw", 1, {{0x01, 0x0022}}, "dataType", "dataType = raw"},
        {"2dfft on uart", 1, {{0x01, 0x1021}}, "dspOutputType", "dspOutputType = dsp_uart"},
        {"2dfft peak", 1, {{0x01, 0x0030}}, "dataType", "dataType = 2dfft_peak"},
        {"multi format keeps 1dfft", 1, {{0x01, 0x1032}}, "dataType", "dataType = 1dfft"},
        {"SPI divider from 0x31 and 0x06", 1, {{0x31, 0x0010}, {0x06, 0x0003}}, "SPISpeed", "SPISpeed = 2.384M"},
        {"range window Hanning", 1, {{0x09, 0x6A01}}, "1DFFTWinType", "1DFFTWinType = Hanning"},
        {"Doppler window code 3", 1, {{0x0D, 0xC020}}, "2DFFTWinType", "2DFFTWinType = Rectangle(No-window)"},
        {"range ROI off", 1, {{0x31, 0x2000}}, "1DFFTROIEnable", "1DFFTROIEnable = FALSE"},
        {"Doppler ROI on", 1, {{0x32, 0x0000}}, "2DFFTROIEnable", "2DFFTROIEnable = TRUE"},
        {"Doppler output columns", 1, {{0x34, 0x0F02}}, "2DFFTOutputCols", "2DFFTOutputCols = 16"},
        {"Doppler rows = FFT size", 1, {{0x0D, 0x0040}}, "2DFFTCalcSize", "2DFFTCalcSize = 64"},
        {"NOP time adds 7 ticks", 1, {{0x51, 0}, {0x52, 18}}, "T_NopTimeUS", "T_NopTimeUS = 1.00"},
        {"full 16-bit frequency word", 1, {{0x53, 0xF000}, {0x54, 0}}, "freqStart", "freqStart = 72000.0MHz"},
        {"chip type 1 Tx row 0", 1, {{0x6C, 0x0080}, {0x6D, 0x9BC0}, {0x70, 0x3E20}, {0x77, 0x3200}}, "nTxGain",
         "nTxGain = 12.6 dBm"},
        {"chip type 1 Rx row 2", 1, {{0x65, 0x0000}, {0x6E, 0xC3D8}}, "nRxGain", "nRxGain = 23.0 dB"},
        {"Rx low byte bits 0-1 ignored", 1, {{0x65, 0x1111}, {0x6E, 0x00FF}}, "nRxGain", "nRxGain = 25.5 dB"},
        {"chip type 3 Rx table", 3, {{0x65, 0x5555}, {0x6E, 0x0090}}, "nRxGain", "nRxGain = 28.5 dB"},
        {"chip type 4 Rx", 4, {{0x65, 0x0752}, {0x6E, 0x0084}}, "nRxGain", "nRxGain = 27.0 dB"},
        {"chip type 4 Tx: two codes", 4, {{0x6C, 0x0000}, {0x6D, 0x0108}, {0x70, 0}, {0x77, 0}}, "nTxGain",
         "nTxGain = 12.0 dBm"},
        {"chip type 5 Rx: one code", 5, {{0x65, 0x0020}, {0x6E, 0xC300}}, "nRxGain", "nRxGain = 25.5 dB"},
        {"chip type 5 Tx", 5, {{0x6C, 0x0040}, {0x6D, 0x5351}, {0x70, 0x0331}, {0x77, 0x3000}}, "nTxGain",
         "nTxGain = 5.0 dBm"},
        {"chip type 0 Rx row 3", 0, {{0x65, 0x10EF}, {0x6E, 0x00EC}}, "nRxGain", "nRxGain = 19.8 dB"},
        {"chip type 7: no tables", 7, {{0x65, 0x5555}, {0x6E, 0xC3FC}}, "nRxGain", "nRxGain = 29.5 dB"},
        {"chip type -1: no tables", -1, {{0x6C, 0x0080}, {0x6D, 0x9BC0}, {0x70, 0x3E20}, {0x77, 0x3200}}, "nTxGain",
         "nTxGain = 8.5 dBm"},
        {"chip type 8: no tables", 8, {{0x65, 0x5555}}, "nTxGain", "nTxGain = 8.5 dBm"},
    };
    for (const auto& c : cases) EXPECT_EQ(ReportLine(ParseE(c.chipType, c.pairs), c.key), c.line) << c.name;
}

TEST(QuilletERegisterParser, ReportOrderAndEnd) {
    // The newline in front gives the first key the same line start as the later ones.
    const std::string text = "\n" + ParseE(1, {{0x01, 0x0064}});
    ExpectKeysInOrder(text, {
        "nTxGain", "nRxGain", "SPIMerged", "SPISpeed", "UARTBaudrate", "IIREnable", "IIRCoef", "IIRPosition",
        "dspOutputType", "dataType", "newDataFormat", "freqStart", "freqStop", "enableLowPower", "chirpsPerFrame",
        "T_PreTimeUS", "T_NopTimeUS", "T_2pdTimeUS", "chirpsTimeUS", "chirpStartTimeUS", "chirpUpTimeUS",
        "chirpDownTimeUS", "chirpStopTimeUS", "rawSampleOffset", "rawSampleRate", "rawSampleSize", "1DFFTWinType",
        "1DFFTCalcSize", "1DFFTROIEnable", "1DFFTOutputStartCol", "1DFFTOutputCols", "1DFFTOutputStartRow",
        "1DFFTOutputRows", "2DFFTWinType", "2DFFTCalcSize", "2DFFTROIEnable", "2DFFTOutputStartCol",
        "2DFFTOutputCols", "2DFFTOutputStartRow", "2DFFTOutputRows"});
    // The first CRLF ends the last line and the other two are blank lines. With fewer than six
    // characters the unsigned position would wrap and substr would throw.
    EXPECT_EQ(text.substr(text.size() - 6), "\r\n\r\n\r\n");
}

// Both gains are checked in every row, so a row that selects only one of them expects the row 0
// value for the other.
struct EGainCase {
    const char* name;
    int chipType;
    RegisterPairs pairs;
    double tx;  // what the record receives
    double rx;
};

TEST(QuilletERegisterParser, RecordGainsComeFromTheQuilletETables) {
    // Row 0 is the fallback, 12.6 for Tx and 28.5 for Rx. The record can differ from the report
    // for the same registers: the type 5 Tx set prints 5.0 dBm in the report but stores 11.2, and
    // the type 0 pair 0x10EF/0x00EC prints 19.8 dB but stores 28.5.
    const EGainCase cases[] = {
        {"nothing matched: row 0", 1, {{0x65, 0x1234}, {0x6C, 0}}, 12.6, 28.5},
        {"type 1 rows 0 and 1", 1, {{0x6C, 0x0080}, {0x6D, 0x9BC0}, {0x70, 0x3E20}, {0x77, 0x3200}, {0x65, 0x1111}},
         12.6, 25.5},
        {"type 5 row 7 stores Quillet E row 7", 5,
         {{0x6C, 0x0040}, {0x6D, 0x5351}, {0x70, 0x0331}, {0x77, 0x3000}, {0x65, 0x0020}, {0x6E, 0xC300}}, 11.2, 25.5},
        {"type 4 Rx row 2", 4, {{0x65, 0x0752}, {0x6E, 0x0084}}, 12.6, 23.0},
        {"type 0 Rx row 3 stores row 0", 0, {{0x65, 0x10EF}, {0x6E, 0x00EC}}, 12.6, 28.5},
        {"type 0 Rx row 2", 0, {{0x65, 0x03EF}, {0x6E, 0x00EC}}, 12.6, 23.0},
        {"type 7 matches nothing", 7, {{0x65, 0x1111}}, 12.6, 28.5},
    };
    for (const auto& c : cases) {
        RecordWithDefaults r;
        // Chip 1 rather than 0, so a parser that ignored the index and wrote to slot 0 would fail.
        ParseE(c.chipType, c.pairs, &r.record, 1);
        EXPECT_DOUBLE_EQ(r.config().TxPOutdBm[1], c.tx) << c.name;
        EXPECT_DOUBLE_EQ(r.config().RxGaindB[1], c.rx) << c.name;
    }
}

TEST(QuilletERegisterParser, RecordReceivesWindowsAndDataPath) {
    RecordWithDefaults r;
    // 0x3A = 0x0410 has bits 4 and 10 set and bit 9 clear: IIR on, rate 4, offset 4 x 5 = 20. 0x0D
    // = 0x4040 carries window code 1 in its top two bits and size 0x40 below. 0x34 = 0x1F02 means
    // start 2 and 0x1F + 1 = 32 columns; 0x33 = 0x0701 means start 1 and 8 rows.
    ParseE(2,
           {{0x01, 0x0064}, {0x3A, 0x0410}, {0x3F, 0x0300}, {0x0B, 0xC005}, {0x09, 0x6A01}, {0x0D, 0x4040},
            {0x0E, 0x0203}, {0x05, 0x0080}, {0x34, 0x1F02}, {0x33, 0x0701}},
           &r.record, 0);
    const tagRADAR_CHIPCONFIG_INFO& c = r.config();
    EXPECT_EQ(c.dataType, RADAR_DATA_1DFFT);
    EXPECT_EQ(c.IIREnable, 1);
    // The record keeps the bare exponent, while the report prints the same register value as 2^3.
    EXPECT_EQ(c.IIRCoef, 3);
    EXPECT_EQ(c.rawSampleRate, 4);
    EXPECT_EQ(c.rawSampleOffset, 20);
    EXPECT_EQ(c._1DFFTCalcSize, 256);
    EXPECT_EQ(c._1DFFTWindowType, 2);
    EXPECT_EQ(c._2DFFTWindowType, 1);
    EXPECT_EQ(c._1DFFTOutputStartCol, 2);
    EXPECT_EQ(c._1DFFTOutputStartRow, 3);
    EXPECT_EQ(c._1DFFTOutputCols, 0x80);
    EXPECT_EQ(c._1DFFTOutputRows, 0x40);
    EXPECT_EQ(c._2DFFTCalcSize, 0x40);
    EXPECT_EQ(c._2DFFTOutputStartCol, 2);
    EXPECT_EQ(c._2DFFTOutputCols, 32);
    EXPECT_EQ(c._2DFFTOutputStartRow, 1);
    EXPECT_EQ(c._2DFFTOutputRows, 8);
    EXPECT_EQ(c.newDataFormat, 0);  // reset 0x31 has bit 10 set
    // No NOP register is listed, so the reset count 0x298100 applies, with the same 7 extra ticks
    // of 40 ns.
    EXPECT_DOUBLE_EQ(c.frameNOPTimeUS, (0x298100 + 7) * 40 / 1000.0);
}

TEST(QuilletERegisterParser, ChipOutsideTheRecordStoresNoGains) {
    RecordWithDefaults r;
    RecordWithDefaults fresh;
    // Index 4 is one past the four gain slots. Only the gains are skipped; the data type must
    // still be stored.
    ParseE(1, {{0x01, 0x0022}}, &r.record, 4);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(r.config().TxPOutdBm[k], fresh.config().TxPOutdBm[k]);
    EXPECT_EQ(r.config().dataType, RADAR_DATA_RAW);
}

TEST(QuilletERegisterParser, MessagesCollectUnknownRegistersAndWarnings) {
    CPtrListCtrl list;
    // 0x12 is a register the parser does not know, and 0x0101 is 257, one above the largest output
    // size of 256.
    AppendPairs(list, {{0x12, 1}, {0x01, 0x0064}, {0x05, 0x0101}});
    CBaseStringA report;
    CQuilletERegisterParser parser(1);
    parser.Parse(&list, &report, nullptr, 0);
    EXPECT_STREQ(parser.GetMessage(),
                 "Invalid Register [0x00000012]\r\n1dfft need enable fft channel\r\ninvalid fft output size: 257 > "
                 "256\r\n");
}

}  // namespace
