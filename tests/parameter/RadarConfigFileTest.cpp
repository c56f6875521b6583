/*
 * Tests the text format of the radar configuration: which keys and words a load accepts, how it
 * corrects values, what it traces, and what a save writes. A table of LoadCase entries drives the
 * parsing rules through one parameterised test, while separate tests cover versions, null
 * arguments, round trips and rounding. Each load starts from the defaults, but the gain level and
 * code stores are shared by the process and survive from one load to the next. Tests that touch
 * those stores therefore depend on what ran before, and the last one puts them back to zero.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "dataprocess/parameter/RadarDataRate.h"
#include "dataprocess/parameter/RadarGainTable.h"
#include "radar_config_test_util.h"

namespace {

// One input text with the checks on the loaded record and the trace lines expected from it. The
// name becomes part of the test name, so it may hold only letters and digits and must be unique.
struct LoadCase {
    const char* name;
    std::string text;
    std::function<void(tagRADARPARAMETER&)> check;
    std::vector<std::string> traces;  // each must appear exactly once
};

// The block a load needs to return 1; without it the values are still applied but the result is 0.
const std::string kVersion = Block({"[VERSION]", "ver=1.1.4"});

std::vector<LoadCase> LoadCases() {
    return {
        {"LowerCaseProtocolTwin",
         Block({"[protocal]", "supportversion = 3"}),
         [](tagRADARPARAMETER& p) { EXPECT_EQ(p.protocolInfo.SupportVersion, 3); },
         {}},
        {"BlanksVanishInsideValues",
         Block({"[DATASAVE]", "\t= 5", "dataPath = /tmp/My Data"}),
         [](tagRADARPARAMETER& p) { EXPECT_STREQ(p.dataSaveInfo.dataPath, "/tmp/MyData"); },
         {"Unknown tag in [DATASAVE] Field!\r\n"}},
        {"VendorIdIsAlwaysHex",
         Block({"[PERIPHERALDEVICE]", "USBVID = 1155", "USBPID = 0XABCD", "qtb_baudrate = 19200"}),
         [](tagRADARPARAMETER& p) {
             // The text says 1155 without a prefix, and it is still read as hex: 0x1155, which is
             // 4437 in decimal. The baud rate in the same section stays decimal.
             EXPECT_EQ(p.peripheralDeviceInfo.USBVID, 0x1155);
             EXPECT_EQ(p.peripheralDeviceInfo.USBPID, 0xABCD);
             EXPECT_EQ(p.peripheralDeviceInfo.QTB_Baudrate, 19200);
         },
         {}},
        {"RemapFlagTakesAnyNumber",
         Block({"[CALIBRATIONINFO]", "RxNeedRemap = 10"}),
         [](tagRADARPARAMETER& p) { EXPECT_EQ(p.calibrationInfo.RxNeedRemap, 10); },
         {}},
        {"WindowAndAverageMinimums",
         Block({"[GESTURE]", "moveWinLen = 1"}) + Block({"[BGREMOVE]", "BGAccAvgCount = 8"}),
         [](tagRADARPARAMETER& p) {
             // Values below the minimum are raised, not refused: 1 becomes 2 here, and 8 becomes
             // 32 for the average count.
             EXPECT_EQ(p.gestureInfo.moveWinLen, 2);
             EXPECT_EQ(p.bgRemoveInfo.BGAccAvgCount, 32);
         },
         {}},
        {"MissingRowsFollowChirps",
         Block({"[CHIPCONFIGINFO]", "chirpsPerFrame = 48"}),
         [](tagRADARPARAMETER& p) {
             // With no row key in the text, the row count copies chirpsPerFrame and the start row
             // is 0.
             EXPECT_EQ(p.chipConfigInfo._1DFFTOutputRows, 48);
             EXPECT_EQ(p.chipConfigInfo._1DFFTOutputStartRow, 0);
         },
         {}},
        // Rows follow the chirp count as the record keeps it, so the saved file reloads alike.
        {"ZeroChirpsBecomeOne",
         Block({"[CHIPINFO]", "chirpsPerFrame = 0", "1DFFTOutputStartRow = 5"}),
         [](tagRADARPARAMETER& p) {
             EXPECT_EQ(p.chipConfigInfo._1DFFTOutputRows, 1);
             EXPECT_EQ(p.chipConfigInfo.chirpsPerFrame, 1);
             EXPECT_EQ(p.chipConfigInfo._1DFFTOutputStartRow, 5);
         },
         {}},
        {"NegativeChirpsBecomeOneBeforeTheRowsFollow",
         Block({"[CHIPCONFIGINFO]", "chirpsPerFrame = -5", "1DFFTOutputRows = 3"}),
         [](tagRADARPARAMETER& p) {
             // The order matters: -5 is first raised to 1, then the rows take that 1 in place of
             // the 3 in the text. Copying before the correction would leave -5 rows.
             EXPECT_EQ(p.chipConfigInfo.chirpsPerFrame, 1);
             EXPECT_EQ(p.chipConfigInfo._1DFFTOutputRows, 1);
         },
         {}},
        {"GainKeysOnChipType0",
         Block({"[CHIPCONFIGINFO]", "TxGainLevel = Special", "TxGainCode = 2"}),
         [](tagRADARPARAMETER& p) { EXPECT_DOUBLE_EQ(p.chipConfigInfo.TxPOutdBm[0], 1.5); },
         {}},
        {"GainKeysRefusedOffChipType0",
         Block({"[CHIPCONFIGINFO]", "chipType = Sensor_VornIV", "TxGainLevel = Special", "TxGainCode = 2"}),
         [](tagRADARPARAMETER& p) { EXPECT_EQ(p.chipConfigInfo.chipType, 5); },
         {"Unknown tag in [CHIPCONFIGINFO] Field!\r\n", "Unknown tag in [CHIPCONFIGINFO] Field!\r\n"}},
        {"PhaseLinesAccumulate",
         Block({"[OSTREL_CONFIG_INFO]", "channelPhase = 1.5, 2.5, 3.5, 4.5,", "channelPhase = 9;inf"}),
         [](tagRADARPARAMETER& p) {
             // Each channelPhase line appends four items to the list instead of replacing it, so
             // two lines give 8. The second line holds 9 and inf: inf becomes 0, and the two
             // missing places are filled with 0.
             const std::vector<uint64_t> items = ListItems(p.ostrelConfigInfo.channelPhase);
             ASSERT_EQ(items.size(), 8u);
             std::vector<double> phases;
             for (int i = 0; i < 8; ++i)
                 phases.push_back(RadarParameter_ItemToPhase(p.ostrelConfigInfo.channelPhase.GetAt(i)));
             EXPECT_EQ(phases, (std::vector<double>{1.5, 2.5, 3.5, 4.5, 9.0, 0.0, 0.0, 0.0}));
         },
         {}},
        {"RxTypeThenChannelMask",
         Block({"[CHIPCONFIGINFO]", "chipType = Sensor_VornIV", "chipCount = 2", "RxType = Rx_ALL"}),
         [](tagRADARPARAMETER& p) {
             // Rx_ALL gives this chip type its three channels, mask 7, on the 2 chips that
             // chipCount covers. The third entry keeps its default.
             EXPECT_EQ(p.chipConfigInfo.RxChannelBit[0], 7);
             EXPECT_EQ(p.chipConfigInfo.RxChannelBit[1], 7);
             EXPECT_EQ(p.chipConfigInfo.RxChannelBit[2], 3);  // 3 kept to its low 3 bits
         },
         {}},
        {"OlderKeys",
         Block({"[CHIPCONFIGINFO]", "cascadingMode = 4chip", "TxType = TxOFF", "txOff = 0", "DSInterval = 4",
                "rawSampleStep = 3", "1DFFTOutputSize = 32", "COMPort = 7"}),
         [](tagRADARPARAMETER& p) {
             // Older key names land in the fields that newer names fill: DSInterval in DSRate,
             // rawSampleStep in rawSampleRate, 1DFFTOutputSize in the column count. COMPort is
             // accepted in the chip section but stored with the peripheral device settings.
             const tagRADAR_CHIPCONFIG_INFO& c = p.chipConfigInfo;
             EXPECT_EQ(c.chipCount, 4);
             EXPECT_EQ(c.TxChannelBit[0], 1);
             EXPECT_EQ(c.TxChannelBit[3], 0);
             EXPECT_EQ(c.DSRate, 4);
             EXPECT_EQ(c.rawSampleRate, 3);
             EXPECT_EQ(c._1DFFTOutputCols, 32);
             EXPECT_EQ(p.peripheralDeviceInfo.COMPort, 7);
         },
         {}},
        {"ArrayOverwritesOnlyGivenEntries",
         Block(
             {"[CHIPCONFIGINFO]", "TxChannelBit = 5, 6, 7, 8", "TxChannelBit = 9,", "chipAddr = 0x30;0x31"}),
         [](tagRADARPARAMETER& p) {
             // The second TxChannelBit line holds one value, so 5 becomes 9 while 6 and 8 stay
             // from the first line. In the same way chipAddr[2] keeps its default 0x21 after a
             // list of two.
             const tagRADAR_CHIPCONFIG_INFO& c = p.chipConfigInfo;
             EXPECT_EQ(c.TxChannelBit[0], 9);
             EXPECT_EQ(c.TxChannelBit[1], 6);
             EXPECT_EQ(c.TxChannelBit[3], 8);
             EXPECT_EQ(c.chipAddr[0], 0x30);
             EXPECT_EQ(c.chipAddr[1], 0x31);
             EXPECT_EQ(c.chipAddr[2], 0x21);
         },
         {}},
        {"WordsFallBack",
         Block({"[CHIPCONFIGINFO]", "dataType = HAS_RDM", "sourceType = nowhere", "waveType = ?"}),
         [](tagRADARPARAMETER& p) {
             // Words match without regard to case, so HAS_RDM gives 6. A word that matches nothing
             // doesn't stop the load; both fields here end at 1.
             EXPECT_EQ(p.chipConfigInfo.dataType, 6);
             EXPECT_EQ(p.chipConfigInfo.sourceType, 1);
             EXPECT_EQ(p.chipConfigInfo.waveType, 1);
         },
         {}},
        {"NonFiniteAndHugeNumbers",
         Block({"[CHIPCONFIGINFO]", "idleFreq = inf", "topFreq = nan", "frameTimeUS = 1e999",
                "chirpUpTimeUS = 0x1p3", "bytesPerFrame = 99999999999", "samplesPerChirp = -99999999999",
                "TxPOutdBm = 1e999, nan, 2.5"}),
         [](tagRADARPARAMETER& p) {
             // Infinity, NaN, overflow and hex floats such as 0x1p3 all read as 0, so no such
             // number reaches later arithmetic. Integers are held to the int range instead:
             // 99999999999 becomes INT_MAX. In a list each item is judged alone, so 2.5 survives
             // behind two bad ones.
             const tagRADAR_CHIPCONFIG_INFO& c = p.chipConfigInfo;
             EXPECT_EQ(c.idleFreq, 0.0);
             EXPECT_EQ(c.topFreq, 0.0);
             EXPECT_EQ(c.frameTimeUS, 0.0);
             EXPECT_EQ(c.chirpUpTimeUS, 0.0);
             EXPECT_EQ(c.bytesPerFrame, INT_MAX);
             EXPECT_EQ(c.TxPOutdBm[0], 0.0);
             EXPECT_EQ(c.TxPOutdBm[1], 0.0);
             EXPECT_EQ(c.TxPOutdBm[2], 2.5);
         },
         {}},
        {"ChipCountAboveFour",
         Block({"[CHIPCONFIGINFO]", "chipCount = 9", "TxType = Tx1", "RxGainCode = 1,1,1,1"}),
         [](tagRADARPARAMETER& p) {
             // The count is brought down from 9 to 4, and TxType then reaches chip 3, the last one
             // the per-chip arrays hold here.
             EXPECT_EQ(p.chipConfigInfo.chipCount, 4);
             EXPECT_EQ(p.chipConfigInfo.TxChannelBit[3], -1);
         },
         {"chipCount 9 out of range, set to 4\r\n"}},
        {"ChipCountBelowOne",
         Block({"[CHIPCONFIGINFO]", "chipCount = -3", "TxType = TxOFF"}),
         [](tagRADARPARAMETER& p) {
             EXPECT_EQ(p.chipConfigInfo.chipCount, 1);
             EXPECT_EQ(p.chipConfigInfo.TxChannelBit[0], 1);
         },
         {"chipCount -3 out of range, set to 1\r\n"}},
        {"UnknownKeysAndComments",
         Block({"[NETDATA]", "# a comment", "Bogus = 1", "noequals", "ServerAddr = 10.1.2.3"}),
         [](tagRADARPARAMETER& p) { EXPECT_STREQ(p.netDataInfo.ServerAddr, "10.1.2.3"); },
         {"Unknown tag in [NETDATA] Field!\r\n", "Unknown tag in [NETDATA] Field!\r\n"}},
        {"LongTextIsCut",
         Block({"[NETDATA]", "ServerAddr = 0123456789012345678901234567890123456789"}),
         [](tagRADARPARAMETER& p) {
             // 31 of the 40 characters are kept, and the result is still terminated.
             EXPECT_STREQ(p.netDataInfo.ServerAddr, "0123456789012345678901234567890");
         },
         {}},
        {"StartColumnsOfTheRangeDopplerMap",
         Block({"[CHIPCONFIGINFO]", "chipType = Sensor_VornIV", "dataType = has_rdm", "1DFFTCalcSize = 64",
                "1DFFTOutputCols = 16", "1DFFTOutputStartCol = 100", "2DFFTOutputCols = 128",
                "2DFFTOutputStartCol = 5"}),
         [](tagRADARPARAMETER& p) {
             // The start column moves back until the output fits: 64 calculated columns less 16
             // written ones leaves 48 as the last possible start, so 100 becomes 48.
             EXPECT_EQ(p.chipConfigInfo._1DFFTOutputStartCol, 48);
             EXPECT_EQ(p.chipConfigInfo._2DFFTOutputStartCol, 0);
         },
         {}},
        {"RangeGatesWithinColumns",
         Block({"[OBJECTDETECT]", "rangeGateCount = 500", "rangeGateMax = 400"}) +
             Block({"[CHIPCONFIGINFO]", "1DFFTOutputCols = 20"}),
         [](tagRADARPARAMETER& p) {
             // The column count comes in a later block than the gate values, so the limits must
             // use the final record and not the state while [OBJECTDETECT] is read. With 20
             // columns the count is at most 20 and the highest gate index 19.
             EXPECT_EQ(p.objectDetectInfo.rangeGateCount, 20);
             EXPECT_EQ(p.objectDetectInfo.rangeGateMax, 19);
         },
         {}},
        {"WindowSubRange",
         Block({"[CHIPCONFIGINFO]", "1DFFTCalcSize = 128", "1DFFTWinCoefEnable = 1", "1DFFTWinCoefSize = 128",
                "1DFFTWinCoefStart = 2147483647"}),
         [](tagRADARPARAMETER& p) {
             // A start of 2147483647 plus 128 coefficients lies far outside the 128-point FFT, and
             // the sum doesn't even fit an int. The window is switched off and its start set to 0.
             EXPECT_EQ(p.chipConfigInfo._1DFFTWinCoefEnable, 0);
             EXPECT_EQ(p.chipConfigInfo._1DFFTWinCoefStart, 0);
         },
         {}},
        {"EmptyVersionBlockIsSkipped",
         "[VERSION]\r\n\r\n" + Block({"[GESTURE]", "moveWinLen = 5"}),
         [](tagRADARPARAMETER& p) { EXPECT_EQ(p.gestureInfo.moveWinLen, 5); },
         {}},
    };
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// LoadCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const LoadCase& c, std::ostream* out) { *out << c.name; }

class RadarConfigLoad : public ::testing::TestWithParam<LoadCase> {};

TEST_P(RadarConfigLoad, AppliesTheRules) {
    const LoadCase& c = GetParam();
    auto p = NewRecord();
    std::vector<std::string> lines;
    {
        // The capture covers the load alone; its lines are copied out before the scope ends, and
        // the checks run afterwards.
        TraceCapture capture;
        Load(c.text, *p);
        lines = capture.Lines();
    }
    c.check(*p);
    // Whole lists are compared, so order, repeats and extra lines matter. A case with an empty
    // list demands that the load trace nothing, and one that lists a line twice expects it twice.
    EXPECT_EQ(lines, c.traces);
}

INSTANTIATE_TEST_SUITE_P(Cases, RadarConfigLoad, ::testing::ValuesIn(LoadCases()),
                         [](const ::testing::TestParamInfo<LoadCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(RadarConfigFile, VersionDecidesTheResult) {
    auto p = NewRecord();
    TraceCapture capture;
    EXPECT_EQ(Load(kVersion, *p), 1);
    // Section and key match in any case, and a comment line inside the block doesn't disturb the
    // version.
    EXPECT_EQ(Load(Block({"[version]", "# note", "VER = 1.1.4"}), *p), 1);
    EXPECT_EQ(Load(Block({"[GESTURE]", "moveWinLen = 5"}), *p), 0);
    EXPECT_EQ(p->gestureInfo.moveWinLen, 5);
    // A missing version gives 0 silently; the mismatch trace is kept for a version that is present
    // but different.
    EXPECT_EQ(capture.Count("version mismatch"), 0);
    // A wrong version changes the result and adds two traces, but the blocks after it are still
    // applied.
    EXPECT_EQ(Load(Block({"[VERSION]", "ver=1.1.3"}) + Block({"[GESTURE]", "moveWinLen = 6"}), *p), 0);
    EXPECT_EQ(p->gestureInfo.moveWinLen, 6);
    EXPECT_EQ(capture.Count("Unknown tag in [VERSION] Field!\r\n"), 1);
    EXPECT_EQ(capture.Count("config file version mismatch!\r\n"), 1);
    // A later mismatching block leaves an earlier match standing.
    EXPECT_EQ(Load(kVersion + Block({"[VERSION]", "ver=2"}), *p), 1);
}

TEST(RadarConfigFile, LineFeedsAloneLoadNothing) {
    auto p = NewRecord();
    auto defaults = LoadedDefaults();
    std::string text = Save(*NewRecord());
    std::string lf;
    for (char c : text)
        if (c != '\r') lf += c;
    // The text is changed to 40 because unchanged defaults would load to the same record whether
    // or not any line was read. The replaced part is exactly 15 characters long.
    const size_t at = lf.find("moveWinLen = 12");
    ASSERT_NE(at, std::string::npos);
    lf.replace(at, 15, "moveWinLen = 40");
    EXPECT_EQ(Load(lf, *p), 0);
    EXPECT_TRUE(SameRecord(*p, *defaults));
}

TEST(RadarConfigFile, LoadStartsFromTheDefaults) {
    // A number, a list item and a flag are set beforehand, so the comparison would show a reset
    // that missed one of these kinds of state.
    auto p = NewRecord();
    p->gestureInfo.moveWinLen = 99;
    p->ostrelConfigInfo.channelPhase.AddData(RadarParameter_PhaseToItem(1.0));
    p->fileReplayMode = 1;
    Load("", *p);
    auto defaults = LoadedDefaults();
    EXPECT_TRUE(SameRecord(*p, *defaults));
}

TEST(RadarConfigFile, NullArguments) {
    auto p = NewRecord();
    p->gestureInfo.moveWinLen = 99;
    // A null text still resets the record, as 99 going back to 12 shows, although the length says
    // 10.
    EXPECT_EQ(ZOLT_Interface_RadarParameter_LoadFromBuffer(nullptr, 10, p.get()), 0);
    EXPECT_EQ(p->gestureInfo.moveWinLen, 12);
    EXPECT_EQ(ZOLT_Interface_RadarParameter_LoadFromBuffer(kVersion.c_str(), -1, nullptr), 0);
    EXPECT_EQ(ZOLT_Interface_RadarParameter_LoadFromFile(nullptr, nullptr), 0);
    CBaseStringA text("kept");
    // With either argument null, a save must return without touching the text. The final call has
    // nothing to compare; it only has to return.
    ZOLT_Interface_RadarParameter_SaveToBuffer(&text, nullptr);
    ZOLT_Interface_RadarParameter_SaveToBuffer(nullptr, p.get());
    EXPECT_STREQ(text.GetString(), "kept");
    ZOLT_Interface_RadarParameter_SaveToFile(nullptr, p.get());
}

TEST(RadarConfigFile, TerminatedTextWithLengthMinusOne) {
    auto p = NewRecord();
    const std::string text = kVersion + Block({"[GESTURE]", "moveWinLen = 7"});
    EXPECT_EQ(ZOLT_Interface_RadarParameter_LoadFromBuffer(text.c_str(), -1, p.get()), 1);
    EXPECT_EQ(p->gestureInfo.moveWinLen, 7);
    // A shorter length cuts the text.
    EXPECT_EQ(ZOLT_Interface_RadarParameter_LoadFromBuffer(text.c_str(), 5, p.get()), 0);
    EXPECT_EQ(p->gestureInfo.moveWinLen, 12);
}

TEST(RadarConfigFile, DefaultsSurviveSaveAndLoad) {
    auto defaults = NewRecord();
    auto p = NewRecord();
    TraceCapture capture;
    EXPECT_EQ(Load(Save(*defaults), *p), 1);
    EXPECT_EQ(capture.Count("Unknown tag"), 0);
    EXPECT_EQ(p->chipConfigInfo._2DFFTCalcSize, 32);
    EXPECT_EQ(p->chipConfigInfo._2DFFTOutputCols, 32);
    EXPECT_EQ(p->chipConfigInfo._2DFFTOutputRows, 32);
    // The data type 1dfft gives the Doppler sizes from chirpsPerFrame; nothing else changes.
    EXPECT_TRUE(SameRecord(*p, *LoadedDefaults()));
}

TEST(RadarConfigFile, SaveAppends) {
    auto p = NewRecord();
    CBaseStringA text("front\r\n");
    ZOLT_Interface_RadarParameter_SaveToBuffer(&text, p.get());
    const std::string saved(text.GetString());
    // Searching backwards from position 0 can match only at the very start, so this checks the
    // prefix. It shows that a save adds to the caller's text and doesn't clear it.
    EXPECT_EQ(saved.rfind("front\r\n[VERSION]\r\nver=1.1.4\r\n\r\n[PROTOCOL]\r\n", 0), 0u);
    // The last 24 characters are the 20 of the heading and two line ends: an empty register list
    // still gets its section.
    EXPECT_EQ(saved.substr(saved.size() - 24), "[FPGACONFIGREGISTER]\r\n\r\n");
}

TEST(RadarConfigFile, PhaseRemainderIsNotWritten) {
    auto p = NewRecord();
    // Nine phases from 0.0 to 4.0 make two full lines of four. The ninth, 4.0, has no full line
    // and is left out.
    for (int i = 0; i < 9; ++i) p->ostrelConfigInfo.channelPhase.AddData(RadarParameter_PhaseToItem(i * 0.5));
    const std::string text = Save(*p);
    EXPECT_NE(text.find("phaseShiftEnable = 0\r\nchannelPhase = 0.00, 0.50, 1.00, 1.50, \r\n"
                        "channelPhase = 2.00, 2.50, 3.00, 3.50, \r\n\r\n"),
              std::string::npos);
}

// K = Tx x Rx x chipCount values, at most what the array holds.
TEST(RadarConfigFile, ChannelValueCounts) {
    auto p = NewRecord();
    p->chipConfigInfo.chipCount = 4;  // chip type 0, TDM: 4 x 2 x 4 = 32
    const std::string text = Save(*p);
    // remapRxIndex has room for 16 values, so it stops there although K is 32; horzAngleRxIndex
    // holds all 32.
    std::string sixteen = "remapRxIndex = ";
    for (int i = 0; i < 16; ++i) sixteen += "-1, ";
    EXPECT_NE(text.find(sixteen + "\r\n"), std::string::npos);
    std::string horz = "horzAngleRxIndex = ";
    for (int i = 0; i < 32; ++i) horz += "-1, ";
    EXPECT_NE(text.find(horz + "\r\n"), std::string::npos);
    EXPECT_NE(text.find("TxChannelBit = 1, 1, 1, 1, \r\n"), std::string::npos);

    // Counts outside the record write only the chips that exist.
    p->chipConfigInfo.chipCount = 1000000;
    const std::string huge = Save(*p);
    EXPECT_NE(huge.find("TxChannelBit = 1, 1, 1, 1, \r\n"), std::string::npos);
    // Chips are numbered from 0, so a section ending in 4 would belong to a fifth chip.
    EXPECT_EQ(huge.find("[CHIPSTARTREGISTER4]"), std::string::npos);
    // With no chips the keys are still written, each with an empty value.
    p->chipConfigInfo.chipCount = 0;
    const std::string none = Save(*p);
    EXPECT_NE(none.find("TxChannelBit = \r\nRxChannelBit = \r\n"), std::string::npos);
    EXPECT_NE(none.find("remapRxIndex = \r\n"), std::string::npos);
}

TEST(RadarConfigFile, LossyFormatsStayStable) {
    auto p = NewRecord();
    p->chipConfigInfo.idleFreq = 24.0125e9;
    p->chipConfigInfo.chipCount = 2;
    p->chipConfigInfo.TxChannelBit[2] = 5;
    p->chipConfigInfo.chipType = 99;
    p->chipConfigInfo.sourceType = 99;
    p->chipConfigInfo.waveType = 99;
    const std::string text = Save(*p);
    // Five significant digits are written. 24.0125e9 lies exactly halfway, and rounding to the
    // even digit gives 2.4012 rather than 2.4013.
    EXPECT_NE(text.find("idleFreq = 2.4012e+10\r\n"), std::string::npos);
    // The 5 set for the third chip is dropped, since only the 2 chips within chipCount are
    // written.
    EXPECT_NE(text.find("TxChannelBit = 1, 1, \r\n"), std::string::npos);
    EXPECT_NE(text.find("chipType = Unknown\r\n"), std::string::npos);
    EXPECT_NE(text.find("sourceType = unknown\r\n"), std::string::npos);
    EXPECT_NE(text.find("waveType = SAW_CW\r\n"), std::string::npos);
    auto q = NewRecord();
    Load(text, *q);
    // The reloaded value is the rounded one, so a further save would give the same digits. The
    // words written for type and source 99 name no known value and load as 0 and 1.
    EXPECT_EQ(q->chipConfigInfo.idleFreq, 2.4012e10);
    EXPECT_EQ(q->chipConfigInfo.chipType, 0);
    EXPECT_EQ(q->chipConfigInfo.sourceType, 1);
}

}  // namespace

namespace {

TEST(RadarConfigFile, RegisterListsOfFourChipsSurvive) {
    auto p = NewRecord();
    p->chipConfigInfo.chipCount = 4;
    // Each item packs an address in its upper 32 bits and a value in the lower 32, carried in a
    // pointer, so this needs 64-bit pointers. List 15 gets address 0xF0000000 + 15 = 0xF000000F.
    // Both halves have their top bit set, which would reveal signed parsing or sign extension.
    for (int k = 0; k < tagRADAR_REGISTER_INFO::LIST_COUNT; ++k)
        for (uint64_t i = 0; i < 3; ++i)
            p->registerInfo.GetList(k)->AddData(
                reinterpret_cast<const void*>((uint64_t(0xF0000000u + k) << 32) | (0x80000000u + i)));
    const std::string text = Save(*p);
    EXPECT_NE(text.find("[CHIPSTARTREGISTER3]\r\n0xF000000F = 0x80000000\r\n"), std::string::npos);
    auto q = NewRecord();
    EXPECT_EQ(Load(text, *q), 1);
    for (int k = 0; k < tagRADAR_REGISTER_INFO::LIST_COUNT; ++k)
        EXPECT_EQ(ListItems(*q->registerInfo.GetList(k)), ListItems(*p->registerInfo.GetList(k))) << k;

    // Chips at or above chipCount are not written, so their lists come back empty.
    p->chipConfigInfo.chipCount = 2;
    // q still holds three items in each list here; the load clears them, so a list without a
    // section ends empty.
    Load(Save(*p), *q);
    EXPECT_EQ(q->registerInfo.GetList(1)->GetCount(), 3);
    EXPECT_EQ(q->registerInfo.GetList(2)->GetCount(), 0);
    // The FPGA list belongs to no chip, so lowering chipCount doesn't drop it.
    EXPECT_EQ(q->registerInfo.fpgaConfigRegister.GetCount(), 3);
}

}  // namespace

namespace {

// Zero divisors reach the timing code only through a file; it must stay defined.
TEST(RadarConfigFile, ZeroDivisorsFromAFile) {
    // Each pair is appended to the zeroed settings below to lead the timing code through a
    // different data type, output type or chip type.
    const char* const lines[][2] = {
        {"DSRate = 0", "rawSampleRate = 0"},          {"frameTimeUS = 0", "dataType = 3"},
        {"dataType = raw", "dspOutputType = adc_io"}, {"rawSampleRate = 0", "chipType = Sensor_Gen2"},
        {"SPIClockDiv = 0", "chirpsPerFrame = 1"},
    };
    for (const auto& pair : lines) {
        auto p = NewRecord();
        Load(Block({"[CHIPCONFIGINFO]", "DSRate = 0", "rawSampleRate = 0", "chirpStartTimeUS = 0",
                    "chirpUpTimeUS = 0", "chirpDownTimeUS = 0", "chirpStopTimeUS = 0", "frameNOPTimeUS = 0",
                    "framePreTimeUS = 0", pair[0], pair[1]}),
             *p);
        // Confirms that the load keeps the zero instead of raising it, so the calls below really
        // meet a zero divisor.
        EXPECT_EQ(p->chipConfigInfo.DSRate, 0);
        ZOLT_Interface_RadarParameter_UpdateSampleSpeedInfo(p.get());
        double rate = -1, time = -1;
        ZOLT_Interface_RadarParameter_CalcChirpTranferTime(p.get(), &rate, &time);
        EXPECT_EQ(p->chipConfigInfo.frameTimeUS, 0.0) << pair[0];
        EXPECT_GE(p->chipConfigInfo.bytesPerFrame, 0) << pair[0];
    }
}

}  // namespace

namespace {

// The gain stores are shared by every load in the process; loads on several threads must
// each end with one of the powers their own lines allow.
TEST(RadarConfigFile, GainKeysOnSeveralThreads) {
    // The row is the first row of the level plus the code: Special starts at row 25, so code 2 is
    // row 27. Professional starts at row 0.
    const double special2 = GetTxGainConfig(0, 27)->POutdBm;
    const double professional0 = GetTxGainConfig(0, 0)->POutdBm;
    std::vector<std::thread> threads;
    std::atomic<int> unexpected{0};
    // t is captured by value because the loop changes it while threads run; the rest is shared by
    // reference and must outlive the join below.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            auto p = NewRecord();
            const std::string text =
                t % 2 == 0 ? Block({"[CHIPCONFIGINFO]", "TxGainLevel = Special", "TxGainCode = 2"})
                           : Block({"[CHIPCONFIGINFO]", "TxGainLevel = Professional", "TxGainCode = 0"});
            for (int i = 0; i < 200; ++i) {
                Load(text, *p);
                const double power = p->chipConfigInfo.TxPOutdBm[0];
                // Threads may mix one text's level with the other's code, for example Special with
                // code 0 at row 25. So the power of any table row is accepted, and a value from no
                // row counts as an error.
                bool known = false;
                for (int row = 0; row < GetTxGainConfigCount(0); ++row)
                    known = known || GetTxGainConfig(0, row)->POutdBm == power;
                if (!known) ++unexpected;
            }
        });
    // Joining first makes the counter final and keeps the threads from being destroyed while still
    // joinable, which would end the program.
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(unexpected.load(), 0);
    // Alone, each text gives its own power again.
    auto p = NewRecord();
    Load(Block({"[CHIPCONFIGINFO]", "TxGainLevel = Special", "TxGainCode = 2"}), *p);
    EXPECT_EQ(p->chipConfigInfo.TxPOutdBm[0], special2);
    Load(Block({"[CHIPCONFIGINFO]", "TxGainLevel = Professional", "TxGainCode = 0"}), *p);
    EXPECT_EQ(p->chipConfigInfo.TxPOutdBm[0], professional0);
}

// The stores outlive loads and Init: a code line alone reuses the level an earlier load left.
TEST(RadarConfigFile, GainStoresOutliveLoads) {
    auto p = NewRecord();
    // Leaves Recommended stored for the first chip and Special for the second.
    Load(Block({"[CHIPCONFIGINFO]", "TxGainLevel = Recommended, Special", "TxGainCode = 0, 1"}), *p);
    ZOLT_Interface_RadarParameter_Init(p.get());
    Load(Block({"[CHIPCONFIGINFO]", "chipCount = 2", "TxGainCode = 3, 4"}), *p);
    // The text names no level, so the stored ones apply: Recommended starts at row 13, giving 13 +
    // 3 = 16, and Special at 25, giving 25 + 4 = 29.
    EXPECT_EQ(p->chipConfigInfo.TxPOutdBm[0], GetTxGainConfig(0, 13 + 3)->POutdBm);
    EXPECT_EQ(p->chipConfigInfo.TxPOutdBm[1], GetTxGainConfig(0, 25 + 4)->POutdBm);
    // A code far past the table, or one whose row would overflow, reads row 0.
    Load(Block({"[CHIPCONFIGINFO]", "TxGainLevel = Special", "TxGainCode = 2147483647", "RxGainCode = -5"}),
         *p);
    EXPECT_EQ(p->chipConfigInfo.TxPOutdBm[0], GetTxGainConfig(0, 0)->POutdBm);
    EXPECT_EQ(p->chipConfigInfo.RxGaindB[0], GetRxGainConfig(0, 0)->GaindB);
    // Leaves the shared stores at level 0 and code 0 for the tests that follow.
    Load(Block({"[CHIPCONFIGINFO]", "TxGainLevel = Professional,Professional,Professional,Professional",
                "TxGainCode = 0,0,0,0", "RxGainCode = 0,0,0,0"}),
         *p);
}

}  // namespace
