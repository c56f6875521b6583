/*
 * Feeds short lists of address and value pairs to the Vorn V parser and checks the report, the
 * messages, the merged register items and the record. The parser starts from a set of default
 * registers that the list then overrides, so one pair is enough for a full report. Data path
 * settings follow the list, whereas chirp timing, frequencies and gains are expected at their
 * defaults. Tests that need the message, the settings or the items use the parser class directly,
 * since the plain function hands back the report and the record alone.
 */
#include <gtest/gtest.h>

#include <string>

#include "dataprocess/registers/CVornVRegisterParser_internal.h"
#include "dataprocess/registers/RadarRegisterParser.h"
#include "tests/registers/RegisterParserTestUtil.h"

namespace {

// Pairs are appended in the given order, which matters when an address occurs twice. Without a
// record the parser just writes the report.
std::string ParseV(RegisterPairs pairs, tagRADARPARAMETER* record = nullptr, int chip = 0) {
    CPtrListCtrl list;
    AppendPairs(list, pairs);
    CBaseStringA report;
    ParserRegister_VornV(RADAR_CHIP_SENSOR_VORNV, &list, &report, record, chip);
    return Text(report);
}

// The key picks one line out of the report, and the whole line has to match, so a wrong unit or
// number format fails too.
struct VReportCase {
    const char* name;
    RegisterPairs pairs;
    const char* key;
    const char* line;
};

// The pair {0x1234, 1} matches no decoded register. It is there to make the list non-empty,
// because an empty one produces no report at all, and so it brings out the defaults.
TEST(VornVRegisterParser, EdgeCases) {
    // Sizes are stored minus one: 0x0004000F means start row 4 and 15 + 1 = 16 rows. The raw
    // offset is stored in units of the rate, so the 5 in 0x000500FF at rate 4 is 20 samples. On
    // the FFT path the rate register holds the rate minus one: 5 means 6, and offset 10 with value
    // 1 is 10 * 2 = 20. The FFT size is 2 to the power of the low byte plus 6, so 0x0103 gives
    // 512. With two data bits set, raw wins and the IIR flag stays on.
    const VReportCase cases[] = {
        {"two data bits: raw kept", {{0x60001000, 3}}, "dataType", "dataType = raw"},
        {"two data bits: IIR kept", {{0x60001000, 3}}, "IIREnable", "IIREnable = 1"},
        {"Doppler output start row", {{0x600050F8, 0x0004000F}}, "2DFFTOutputStartRow", "2DFFTOutputStartRow = 4"},
        {"Doppler output rows", {{0x600050F8, 0x0004000F}}, "2DFFTOutputRows", "2DFFTOutputRows = 16"},
        {"bit 0: raw without IIR", {{0x60001000, 1}}, "IIREnable", "IIREnable = 0"},
        {"bit 2: 1dfft", {{0x60001000, 4}}, "dataType", "dataType = 1dfft"},
        {"bit 3: 2dfft", {{0x60001000, 8}}, "dataType", "dataType = 2dfft"},
        {"raw without IIR: raw size register", {{0x60001000, 1}, {0x60005054, 0x000500FF}}, "rawSampleSize",
         "rawSampleSize = 256"},
        {"raw without IIR: raw offset", {{0x60001000, 1}, {0x60005054, 0x000500FF}, {0x60005040, 0x101}},
         "rawSampleOffset", "rawSampleOffset = 20"},
        {"FFT path: size is the FFT size", {{0x60001000, 4}, {0x60005094, 0x0103}}, "rawSampleSize",
         "rawSampleSize = 512"},
        {"rate code without bit 8", {{0x60001000, 4}, {0x60005040, 2}}, "rawSampleRate", "rawSampleRate = 8"},
        {"rate of the FFT path", {{0x60001000, 4}, {0x60005064, 5}}, "rawSampleRate", "rawSampleRate = 6"},
        {"FFT path offset", {{0x60001000, 2}, {0x60005060, 10}, {0x60005064, 1}}, "rawSampleOffset",
         "rawSampleOffset = 20"},
        {"range window", {{0x60005094, 0x0002}}, "1DFFTWinType", "1DFFTWinType = Blackman"},
        {"range output columns", {{0x600050E4, 0x0003007F}}, "1DFFTOutputCols", "1DFFTOutputCols = 128"},
        {"range output start", {{0x600050E4, 0x0003007F}}, "1DFFTOutputStartCol", "1DFFTOutputStartCol = 3"},
        {"Doppler input rows", {{0x600050C8, 0x001F003F}}, "m2DFFTInputRows", "m2DFFTInputRows = 64"},
        {"Doppler input columns", {{0x600050C8, 0x001F003F}}, "m2DFFTInputCols", "m2DFFTInputCols = 32"},
        {"ROI off", {{0x600050F0, 1}}, "2DFFTROIEnable", "2DFFTROIEnable = FALSE"},
        {"default start frequency", {{0x1234, 1}}, "freqStart", "freqStart = 2850.0MHz"},
        {"default stop frequency", {{0x1234, 1}}, "freqStop", "freqStop = 3183.3MHz"},
        {"default up time", {{0x1234, 1}}, "chirpUpTimeUS", "chirpUpTimeUS = 400.00"},
        {"default NOP time with 7 ticks", {{0x1234, 1}}, "T_NopTimeUS", "T_NopTimeUS = 108800.28"},
        {"default baud", {{0x1234, 1}}, "UARTBaudrate", "UARTBaudrate = 115200"},
        {"default SPI speed", {{0x1234, 1}}, "SPISpeed", "SPISpeed = 9.537M"},
        {"gains not decoded", {{0x1234, 1}}, "nTxGain", "nTxGain = 8.5 dBm"},
    };
    for (const auto& c : cases) EXPECT_EQ(ReportLine(ParseV(c.pairs), c.key), c.line) << c.name;
}

TEST(VornVRegisterParser, DataTypeMessages) {
    // One message covers both two data bits and none at all. Bit 4 alone gets a different one and
    // is read as the bist flag. A single valid data bit leaves the message empty.
    const struct {
        uint32_t mode;
        const char* message;
    } cases[] = {
        {3, "Multi-Data format, 0x60001000=0x00000003!!\r\n"},
        {0, "Multi-Data format, 0x60001000=0x00000000!!\r\n"},
        {0x10, "no valid data type, 0x60001000=0x00000010!!\r\n"},
        {4, ""},
    };
    for (const auto& c : cases) {
        CPtrListCtrl list;
        AppendPairs(list, {{0x60001000, c.mode}});
        CBaseStringA report;
        // A new parser for every mode, so no message or bist flag carries over from the case
        // before.
        CVornVRegisterParser parser(RADAR_CHIP_SENSOR_VORNV);
        parser.Parse(&list, &report, nullptr, 0);
        EXPECT_EQ(Text(CBaseStringA(parser.GetMessage())), c.message) << c.mode;
        EXPECT_EQ(parser.GetSettings().bistData, c.mode == 0x10 ? 1 : 0) << c.mode;
    }
}

TEST(VornVRegisterParser, LaterWritesReplaceAndNewAddressesAppend) {
    CPtrListCtrl list;
    // 0x60001000 is among the defaults and 0x60009999 is not, and each is written twice, so
    // replacing a default and replacing an appended item are both covered.
    AppendPairs(list, {{0x60001000, 4}, {0x60009999, 7}, {0x60001000, 8}, {0x60009999, 9}});
    CBaseStringA report;
    CVornVRegisterParser parser(RADAR_CHIP_SENSOR_VORNV);
    parser.Parse(&list, &report, nullptr, 0);
    CPtrCtrl& items = parser.GetItems();
    // 16 default registers plus one new address. The fatal check stops the test before items are
    // read by index.
    ASSERT_EQ(items.GetCount(), 17);
    // The later value 8 replaced the earlier 4 in place, so the register kept its position at the
    // front.
    EXPECT_EQ(RadarRegister_GetItem(&items, 0), RadarRegister_MakeItem(0x60001000, 8));
    // The new address went behind the defaults, and its second write changed that item instead of
    // adding another.
    EXPECT_EQ(RadarRegister_GetItem(&items, 16), RadarRegister_MakeItem(0x60009999, 9));
    EXPECT_EQ(ReportLine(Text(report), "dataType"), "dataType = 2dfft");
}

TEST(VornVRegisterParser, RecordGetsTheDefaultChirpWhateverTheList) {
    RecordWithDefaults r;
    // Chip 3 selects the entry of the per-chip gain arrays checked below. In 0x0201 the low byte 1
    // gives FFT size 2^7 = 128 and the high byte is window type 2. In 0x0004000F the start row is
    // 4 and the row count 16.
    ParseV({{0x60001000, 4}, {0x600050F8, 0x0004000F}, {0x60005094, 0x0201}, {0x600050C4, 1}}, &r.record, 3);
    const tagRADAR_CHIPCONFIG_INFO& c = r.config();
    EXPECT_EQ(c.idleFreq, 2.85e9);
    // The stop frequency is compared with its rounded report value, hence the tolerance of 0.1
    // MHz.
    EXPECT_NEAR(c.topFreq, 3183.3e6, 0.1e6);
    EXPECT_EQ(c.chirpsPerFrame, 32);
    EXPECT_EQ(c.chirpUpTimeUS, 400.0);
    EXPECT_EQ(c.chirpStartTimeUS, 2048.0);
    EXPECT_EQ(c.chirpStopTimeUS, 352.0);
    EXPECT_EQ(c.framePreTimeUS, 108800.0);
    EXPECT_EQ(c.frame2PDTimeUS, 0.0);
    EXPECT_EQ(c.enableLowPower, 0);
    EXPECT_EQ(c.SPIClockDiv, 5);
    EXPECT_EQ(c.dspOutputType, RADAR_DSP_OUTPUT_DSP_SPI);
    EXPECT_EQ(c.TxPOutdBm[3], 12.6);
    EXPECT_EQ(c.RxGaindB[3], 28.5);
    // The data path is decoded.
    EXPECT_EQ(c.dataType, RADAR_DATA_1DFFT);
    EXPECT_EQ(c._1DFFTCalcSize, 128);
    EXPECT_EQ(c._1DFFTWindowType, 2);
    EXPECT_EQ(c._2DFFTWindowType, 1);
    EXPECT_EQ(c._2DFFTOutputStartRow, 4);
    EXPECT_EQ(c._2DFFTOutputRows, 16);
    EXPECT_EQ(c._2DFFTCalcSize, 32);
}

TEST(VornVRegisterParser, ReportOrderAndEnd) {
    // The added line break puts the first key behind a newline like the others.
    const std::string text = "\n" + ParseV({{0x60001000, 4}});
    ExpectKeysInOrder(text, {
        "nTxGain", "nRxGain", "SPIMerged", "SPISpeed", "UARTBaudrate", "dspOutputType", "dataType", "IIREnable",
        "freqStart", "freqStop", "enableLowPower", "chirpsPerFrame", "T_PreTimeUS", "T_NopTimeUS", "T_2pdTimeUS",
        "chirpsTimeUS", "chirpStartTimeUS", "chirpUpTimeUS", "chirpDownTimeUS", "chirpStopTimeUS",
        "rawSampleOffset", "rawSampleRate", "rawSampleSize", "1DFFTWinType", "1DFFTCalcSize", "1DFFTROIEnable",
        "1DFFTOutputStartCol", "1DFFTOutputCols", "2DFFTWinType", "2DFFTROIEnable", "m2DFFTInputRows",
        "m2DFFTInputCols", "2DFFTOutputStartCol", "2DFFTOutputCols", "2DFFTOutputStartRow", "2DFFTOutputRows"});
    // The last line's own end is followed by two blank lines.
    EXPECT_EQ(text.substr(text.size() - 6), "\r\n\r\n\r\n");
}

TEST(VornVRegisterParser, EmptyOrNullArgumentsChangeNothing) {
    RecordWithDefaults r;
    CBaseStringA report("kept");
    CPtrListCtrl empty;
    // An empty list, a null list and a null report each make the call return before it touches the
    // report or the record. The text and the record's data type are checked once after all three
    // calls.
    ParserRegister_VornV(RADAR_CHIP_SENSOR_VORNV, &empty, &report, &r.record, 0);
    ParserRegister_VornV(RADAR_CHIP_SENSOR_VORNV, nullptr, &report, &r.record, 0);
    CPtrListCtrl list;
    AppendPairs(list, {{0x60001000, 4}});
    ParserRegister_VornV(RADAR_CHIP_SENSOR_VORNV, &list, nullptr, &r.record, 0);
    EXPECT_EQ(Text(report), "kept");
    EXPECT_EQ(r.config().dataType, RecordWithDefaults().config().dataType);
    // With chip 7 the data path is still stored in the record, while the gain entry of chip 0
    // keeps its default, so the call does not fall back to the first entry.
    ParserRegister_VornV(RADAR_CHIP_SENSOR_VORNV, &list, &report, &r.record, 7);
    EXPECT_EQ(r.config().dataType, RADAR_DATA_1DFFT);
    EXPECT_EQ(r.config().TxPOutdBm[0], RecordWithDefaults().config().TxPOutdBm[0]);
}

}  // namespace
