/*
 * Checks the text report and the record fields that the two SocPatGen parsers derive from a
 * register list. The lists come either from a generator's calibration run or from words packed by
 * hand, so a test can also build chains and indexes it needs for an edge case. In a hand-written
 * list the data words come before the command that files them, and contents are written apart from
 * the items that play them. The parser then walks the items from index 0 along their next fields
 * and prints the contents of each item it visits.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "dataprocess/registers/CSocPatGen_Generator_internal.h"
#include "dataprocess/registers/CSocPatGen_Parser_internal.h"
#include "dataprocess/registers/RadarRegisterParser.h"
#include "tests/registers/RegisterParserTestUtil.h"

namespace {

constexpr double kClock = 100.0;
// A report starts with this line even when there is nothing to list, so the tests for rejected
// input compare against it alone.
const std::string kHeader = "item/content description info:\r\n";

// Both generator versions run with the same pattern settings, so the V1 and V2 tests differ in
// chip type and layout but not in the requested sweep. The chip type and the clock are set before
// the call that builds the pattern.
template <class Generator>
void Calibration(CPtrCtrl& list, int chipType, double returnTime) {
    Generator gen;
    gen.mChipType = chipType;
    gen.mRefClockMHz = kClock;
    gen.GenerateCalibration(23400.0, 16384.0, 100000.0, 144000.0, returnTime, 240, &list);
}

std::string ParseV1(CPtrCtrl& list, int chipType = RADAR_CHIP_SENSOR_SARVO, tagRADARPARAMETER* record = nullptr,
                    double clock = kClock) {
    // The text starts empty, so the returned string is exactly what the parser appended.
    CBaseStringA text;
    ParserRegister_SocPatGen_V1(static_cast<eRADAR_CHIP_TYPE>(chipType), &list, &text, clock, record, 0);
    return Text(text);
}

TEST(SocPatGenParser, SarvoCalibrationSequence) {
    CPtrListCtrl list;
    Calibration<CSocPatGen_Generator_V1>(list, RADAR_CHIP_SENSOR_SARVO, 200.0);
    RecordWithDefaults r;
    const std::string text = ParseV1(list, RADAR_CHIP_SENSOR_SARVO, &r.record);
    const std::string expectedStart =
        kHeader +
        "item[0], rpt=1, content[0~2], next=1\r\n"
        "content[0], T0, wait=(0, 1), fheader=0, cheader=0, status=00000101, start_freq=23400.00MHz, "
        "stop_freq=23400.00MHz, time=100000.00us, stepmode=0, stepwidth=10000000\r\n"
        "content[1], T1, wait=(0, 1), fheader=0, cheader=0, status=00000111, start_freq=23400.00MHz, "
        "stop_freq=26387.50MHz, time=144000.00us, stepmode=0, stepwidth=60000\r\n";
    EXPECT_EQ(text.substr(0, expectedStart.size()), expectedStart);
    EXPECT_NE(text.find("\r\n\r\nitem[1], rpt=1, content[3~3], next=1\r\ncontent[3], T3, "), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 4), "\r\n\r\n");
    // Item 1 names itself as next. The search begins one character past its start, so it would
    // find a second visit but not the first one again.
    EXPECT_EQ(text.find("item[", text.find("item[1]") + 1), std::string::npos);  // the walk stops
    // Calibration contents never reach the record.
    EXPECT_EQ(r.config().chirpUpTimeUS, RecordWithDefaults().config().chirpUpTimeUS);
    EXPECT_EQ(r.config().idleFreq, RecordWithDefaults().config().idleFreq);
}

// Hand-written descriptors: the staging words, then the commands.
void WriteContent(CPtrCtrl& list, int index, const uint32_t (&words)[5], uint32_t base = 0x6000F000) {
    // The first four words go to offsets 0x110 to 0x11C and are filed by the 0x0101 command. The
    // fifth reuses offset 0x110 and is filed by 0x0201, so it has to follow the first command or
    // it would overwrite word 0 of the block.
    for (int k = 0; k < 4; ++k) RadarRegister_AppendItem(&list, base + 0x110 + 4 * k, words[k]);
    RadarRegister_AppendItem(&list, base + 0x104, 0x01010000u | static_cast<uint32_t>(index));
    RadarRegister_AppendItem(&list, base + 0x110, words[4]);
    RadarRegister_AppendItem(&list, base + 0x104, 0x02010000u | static_cast<uint32_t>(index));
}
// Packs repeat from bit 16, first from bit 10, count from bit 5 and next from bit 0. Nothing is
// masked, so a count or next above 31 would spill into the neighbouring field. Repeat 1, first 0,
// count 7, next 0 gives 0x000100E0.
void WriteItem(CPtrCtrl& list, int index, int repeat, int first, int count, int next) {
    RadarRegister_AppendItem(&list, 0x6000F110,
                             static_cast<uint32_t>(repeat) << 16 | static_cast<uint32_t>(first) << 10 |
                                 static_cast<uint32_t>(count) << 5 | static_cast<uint32_t>(next));
    RadarRegister_AppendItem(&list, 0x6000F104, 0x10010000u | static_cast<uint32_t>(index));
}

// A V1 content: N points, step code, start code, width, tag (position 1, chirp kind).
void V1Content(CPtrCtrl& list, int index, uint32_t n, uint32_t step, uint32_t start, uint32_t width,
               uint32_t tag = 0x8008) {
    // The step is cut to 28 bits, which lets a negative code be passed in two's complement:
    // 0x0FFFFFFF is -1. The width is stored before the start code, the reverse of the argument
    // order. The tag fills the upper half of the last word.
    WriteContent(list, index, {n, step & 0x0FFFFFFF, width, start, tag << 16});
}

TEST(SocPatGenParser, NegativeStepCodeGoesDown) {
    CPtrListCtrl list;
    // Three points with step -1 run from code 1000 to 998. Both ends print as 0.76 MHz; a step
    // read as unsigned would put the stop near 409600 MHz instead.
    V1Content(list, 0, 3, 0x0FFFFFFF, 1000, 10);
    WriteItem(list, 0, 1, 0, 1, 0);
    // Frequency of one code in MHz: 2^20 codes span eight times the clock.
    const double unit = kClock * 8 / 1048576.0;
    char expected[64];
    std::snprintf(expected, sizeof expected, "start_freq=%.2fMHz, stop_freq=%.2fMHz", 1000 * unit,
                  1000 * unit - 2 * unit);
    const std::string text = ParseV1(list, RADAR_CHIP_SENSOR_SARVO);
    EXPECT_NE(text.find(expected), std::string::npos) << text;
}

TEST(SocPatGenParser, FrequencyFactorByChipType) {
    CPtrListCtrl list;
    V1Content(list, 0, 101, 100, 3000000, 4);
    WriteItem(list, 0, 1, 0, 1, 0);
    const double unit = kClock * 8 / 1048576.0;
    const double start = 3000000 * unit;
    // 101 points make 100 steps, hence the outer factor 100; the inner one is the step code.
    const double stop = 100 * ((100 * unit * 1e6) / 1e6) + start;
    for (int chipType : {RADAR_CHIP_SENSOR_SARVO, RADAR_CHIP_SENSOR_VORNIV, RADAR_CHIP_SENSOR_VORNV}) {
        // Sarvo frequencies are taken as coded, about 2288.82 MHz for the start, while the other
        // two chip types report three times that, about 6866.46 MHz.
        const double factor = chipType == RADAR_CHIP_SENSOR_SARVO ? 1.0 : 3.0;
        RecordWithDefaults r;
        const std::string text = ParseV1(list, chipType, &r.record);
        char expected[64];
        std::snprintf(expected, sizeof expected, "start_freq=%.2fMHz, stop_freq=%.2fMHz", factor * start,
                      factor * stop);
        EXPECT_NE(text.find(expected), std::string::npos) << chipType << text;
        // The record holds Hz while the text shows MHz. The factor applies to both.
        EXPECT_DOUBLE_EQ(r.config().idleFreq, start * 1e6 * factor) << chipType;
        EXPECT_DOUBLE_EQ(r.config().topFreq, stop * 1e6 * factor) << chipType;
        // The time does not take the frequency factor: 101 points of 4 ticks at 100 MHz are 4.04
        // us for each chip type.
        EXPECT_DOUBLE_EQ(r.config().chirpUpTimeUS, 101 * 4 / kClock) << chipType;
    }
}

TEST(SocPatGenParser, CollectionRules) {
    // Index 40 is beyond the slots; 0x...F120 fills staging word 0 like 0x...F110; the address
    // above the low 12 bits does not matter.
    CPtrListCtrl list;
    V1Content(list, 0, 5, 0, 100, 2);
    // Data word for item 0: repeat 1, first 0, count 1, next 0. The command after it carries
    // another upper address and must still file it.
    RadarRegister_AppendItem(&list, 0x6000F120, 1u << 16 | 0u << 10 | 1u << 5 | 0u);
    RadarRegister_AppendItem(&list, 0x1234F104, 0x10010000u | 0);
    RadarRegister_AppendItem(&list, 0x6000F110, 7u << 16 | 1u << 5);
    RadarRegister_AppendItem(&list, 0x6000F104, 0x10010000u | 40);
    RadarRegister_AppendItem(&list, 0x6000F104, 0x10010000u | 0x10028);  // index 40 in the low 16 bits only
    const std::string text = ParseV1(list);
    EXPECT_EQ(text.substr(0, kHeader.size() + 38), kHeader + "item[0], rpt=1, content[0~0], next=0\r\n");
    // An item with index 40 that was wrapped or clamped onto slot 0 would replace the good one and
    // print rpt=7.
    EXPECT_EQ(text.find("rpt=7"), std::string::npos);
}

TEST(SocPatGenParser, EmptyForeignOrBadClockGivesTheHeaderOnly) {
    CPtrListCtrl empty;
    EXPECT_EQ(ParseV1(empty), kHeader);
    CBaseStringA text("before\r\n");
    // A null list still gets the header, appended behind the text that was already there.
    ParserRegister_SocPatGen_V2(RADAR_CHIP_SENSOR_VORNV, nullptr, &text, kClock, nullptr, 0);
    EXPECT_EQ(Text(text), "before\r\n" + kHeader);

    CPtrListCtrl list;
    Calibration<CSocPatGen_Generator_V1>(list, RADAR_CHIP_SENSOR_SARVO, 200.0);
    // Zero, negative, infinite and NaN clocks cannot turn ticks into a time, so a list that is
    // otherwise valid yields no items.
    for (double clock : {0.0, -100.0, std::numeric_limits<double>::infinity(),
                         std::numeric_limits<double>::quiet_NaN()}) {
        RecordWithDefaults r;
        EXPECT_EQ(ParseV1(list, RADAR_CHIP_SENSOR_SARVO, &r.record, clock), kHeader) << clock;
    }
    ParserRegister_SocPatGen_V1(RADAR_CHIP_SENSOR_SARVO, &list, nullptr, kClock, nullptr, 0);  // no text: nothing
}

TEST(SocPatGenParser, LoopingChainEndsAtTheFirstRepeat) {
    CPtrListCtrl list;
    V1Content(list, 0, 1, 0, 100, 2);
    // The chain runs 0, 2, 5 and back to 2. Item 5 is still printed with its next field, and the
    // walk ends there because item 2 has been visited. All three items play content 0.
    WriteItem(list, 0, 1, 0, 1, 2);
    WriteItem(list, 2, 1, 0, 1, 5);
    WriteItem(list, 5, 1, 0, 1, 2);
    const std::string text = ParseV1(list);
    EXPECT_NE(text.find("item[5], rpt=1, content[0~0], next=2\r\n"), std::string::npos);
    EXPECT_EQ(text.find("item[", text.find("item[5]") + 1), std::string::npos);
}

TEST(SocPatGenParser, RecordByTagPosition) {
    CPtrListCtrl list;
    // Positions 0..5 as chirp contents, then a transition (kind 2) at position 1 that must not count.
    const uint32_t widths[6] = {10, 20, 30, 40, 50, 60};
    // The position sits in the tag from bit 3 and the kind in the bits below. With 100 points at
    // 100 MHz the time in us equals the width, so each field checked below shows directly which
    // content filled it.
    for (int p = 0; p < 6; ++p) V1Content(list, p, 100, 0, 100, widths[p], 0x8000u | uint32_t(p) << 3);
    // Written last and played last, so if its kind were ignored chirpUpTimeUS would no longer be
    // 20.
    V1Content(list, 6, 100, 0, 100, 999, 0x8000u | 1u << 3 | 2u);
    // Count 7 makes the item play contents 0 to 6, the transition included.
    WriteItem(list, 0, 1, 0, 7, 0);
    RecordWithDefaults r;
    ParseV1(list, RADAR_CHIP_SENSOR_SARVO, &r.record);
    const tagRADAR_CHIPCONFIG_INFO& c = r.config();
    EXPECT_DOUBLE_EQ(c.chirpStartTimeUS, 10.0);
    EXPECT_DOUBLE_EQ(c.chirpUpTimeUS, 20.0);
    EXPECT_DOUBLE_EQ(c.chirpDownTimeUS, 30.0);
    EXPECT_DOUBLE_EQ(c.chirpStopTimeUS, 40.0);
    EXPECT_DOUBLE_EQ(c.framePreTimeUS, 50.0);
    EXPECT_DOUBLE_EQ(c.frameNOPTimeUS, 60.0);
}

TEST(SocPatGenParser, WideTimeProductIn64Bits) {
    CPtrListCtrl list;
    // The product of two full 32-bit values is just below 2^64, so it fits an unsigned 64-bit
    // integer but neither a 32-bit nor a signed 64-bit one. Tag 0x8000 is position 0, which is
    // read back as chirpStartTimeUS.
    V1Content(list, 0, 0xFFFFFFFF, 0, 100, 0xFFFFFFFF, 0x8000);
    WriteItem(list, 0, 1, 0, 1, 0);
    RecordWithDefaults r;
    ParseV1(list, RADAR_CHIP_SENSOR_SARVO, &r.record);
    EXPECT_DOUBLE_EQ(r.config().chirpStartTimeUS, 4294967295.0 * 4294967295.0 / kClock);
}

TEST(SocPatGenParser, V2CalibrationAndLayout) {
    CPtrListCtrl list;
    Calibration<CSocPatGen_Generator_V2>(list, RADAR_CHIP_SENSOR_VORNV, 200.0);
    CBaseStringA text;
    ParserRegister_SocPatGen_V2(RADAR_CHIP_SENSOR_VORNV, &list, &text, kClock, nullptr, 0);
    const std::string t = Text(text);
    // The V2 report keeps the V1 line layout but splits the status into two and eight digits. The
    // 70200 MHz are three times the 23400 MHz given to the generator.
    EXPECT_NE(t.find("item[0], rpt=1, content[0~2], next=1\r\n"), std::string::npos) << t;
    EXPECT_NE(t.find("content[0], T0, wait=(0, 1), fheader=0, cheader=0, status=01_00000000, "
                     "start_freq=70200.00MHz, stop_freq=70200.00MHz, time=100000.00us, stepmode=0, "
                     "stepwidth=10000000\r\n"),
              std::string::npos)
        << t;
    EXPECT_NE(t.find("content[1], T1, wait=(0, 1), fheader=0, cheader=0, status=11_00000000, "),
              std::string::npos)
        << t;
}

TEST(SocPatGenParser, NullRecordOnlyAppendsText) {
    CPtrListCtrl list;
    V1Content(list, 0, 100, 0, 100, 10, 0x8008);
    WriteItem(list, 0, 1, 0, 1, 0);
    CBaseStringA text("x");
    ParserRegister_SocPatGen_V1(RADAR_CHIP_SENSOR_SARVO, &list, &text, kClock, nullptr, 0);
    EXPECT_EQ(Text(text).substr(0, 1 + kHeader.size()), "x" + kHeader);
}

}  // namespace
