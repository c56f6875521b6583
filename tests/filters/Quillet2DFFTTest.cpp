// The Quillet range-Doppler decoder: planes equal the generator's for a table of set-ups on
// one, byte-dealt and MCU-wrapped streams, and its edge cases and faults.
#include <gtest/gtest.h>

#include <string>

#include "common/base/DbgOutput.h"
#include "dataprocess/filters/CRadarDataFilter_Quillet_2DFFT.h"
#include "dataprocess/parameter/RadarParameter.h"
#include "tests/support/DecoderTestRun.h"
#include "tests/support/PipelineTestKit.h"
#include "tests/support/RadarMapStreamGenerator.h"

using namespace zolt_test;

namespace {

// One row of the table: the settings shape the stream, the expected planes and the decoder's
// parameters alike, frames is how many must come out, and name is the gtest suffix, which allows
// letters, digits and underscores and must not repeat.
struct MapCase {
    std::string name;
    RadarMapSettings settings;
    int frames;
    size_t blockSize;
};

// Two base set-ups, old and fresh, are copied into the cases. Change a case through c.settings; a
// change to a base reaches the cases built from it further down.
std::vector<MapCase> Cases() {
    std::vector<MapCase> cases;
    RadarMapSettings old;
    old.format = RadarMapFormat::QuilletOld;
    // The window is 32 by 32, or 1024 values. The old format takes no packet with 512, as
    // OldFormatWith512ValuesNeverAcceptsAPacket shows.
    old.windowRows = 32;
    old.windowColumns = 32;
    old.dopplerBins = 32;
    old.rangeBins = 32;
    cases.push_back({"OldFormatOneStream", old, 3, 0});
    {
        MapCase c{"OldFormatTwoChipsFourByteDealt", old, 3, 1000};
        c.settings.chipCount = 2;
        c.settings.layout = RadarStreamLayout::ByteDealt;
        cases.push_back(c);
    }
    {
        MapCase c{"OldFormatTwoChipsOneStream", old, 2, 777};
        c.settings.chipCount = 2;
        cases.push_back(c);
    }
    RadarMapSettings fresh;
    cases.push_back({"NewFormatOneStream", fresh, 3, 0});
    {
        MapCase c{"NewFormatTwoChipsMCU", fresh, 3, 500};
        c.settings.chipCount = 2;
        c.settings.chipType = 2;
        c.settings.layout = RadarStreamLayout::MCUWrapped;
        c.settings.mcuChunkBytes = 300;
        cases.push_back(c);
    }
    {
        MapCase c{"NewFormatTwoChipsByteDealtTDM", fresh, 3, 4096};
        c.settings.chipCount = 2;
        c.settings.txUseTDM = 1;
        c.settings.layout = RadarStreamLayout::ByteDealt;
        cases.push_back(c);
    }
    {
        MapCase c{"WindowRowsPastCalcSize", fresh, 2, 0};
        c.settings.startRow = 10;  // rows 10..25 of 16: the last 10 are summed only
        cases.push_back(c);
    }
    {
        // Window row 3 and column 5 land on row 0 and column 0 of the plane. What lies before them
        // is dropped, and the plane's last 3 rows get no data.
        MapCase c{"NegativeOffsets", fresh, 2, 0};
        c.settings.startRow = -3;
        c.settings.startColumn = -5;
        cases.push_back(c);
    }
    {
        MapCase c{"WindowInsidePlane", fresh, 2, 100};
        c.settings.dopplerBins = 20;
        c.settings.rangeBins = 40;
        // Rows 4 to 11 of 20 are written. Columns 30 to 45 meet a plane of 40, so 10 of each row's
        // 16 values are kept.
        c.settings.windowRows = 8;
        c.settings.windowColumns = 16;
        c.settings.startRow = 4;
        c.settings.startColumn = 30;  // columns 40.. dropped
        cases.push_back(c);
    }
    {
        // Gaps on both sides of rows of 20 values (not a whole number of vector steps).
        MapCase c{"WindowWithGapsAroundIt", fresh, 2, 0};
        c.settings.dopplerBins = 20;
        c.settings.rangeBins = 40;
        c.settings.windowRows = 8;
        // Columns 7 to 26 and rows 5 to 12 are written, which leaves cells on all four sides that
        // must not be touched.
        c.settings.windowColumns = 20;
        c.settings.startRow = 5;
        c.settings.startColumn = 7;
        cases.push_back(c);
    }
    {
        MapCase c{"RowsAboveThePlane", fresh, 2, 0};
        c.settings.windowColumns = 24;
        c.settings.startRow = -5;  // the first 5 rows are summed only
        // Columns 8 to 31.
        c.settings.startColumn = 8;
        cases.push_back(c);
    }
    {
        // Four frames against an average count of 3, so one frame follows after the count is full.
        MapCase c{"Averaging", fresh, 4, 0};
        c.settings.averaging = true;
        c.settings.averageCount = 3;
        cases.push_back(c);
    }
    {
        // Entries 0 and 2 swap a channel of the first chip with one of the second, so here the
        // index runs over both chips.
        MapCase c{"RemapTwoChips", fresh, 2, 0};
        c.settings.chipCount = 2;
        c.settings.remap = true;
        c.settings.remapRxIndex[0] = 2;
        c.settings.remapRxIndex[2] = 0;
        c.settings.remapRxIndex[1] = 9;  // outside: kept
        cases.push_back(c);
    }
    {
        // With Rx 0 alone enabled, one map completes a frame.
        MapCase c{"OneRxDisabled", fresh, 3, 0};
        c.settings.rxChannelBit[0] = 1;
        cases.push_back(c);
    }
    return cases;
}

void PrintTo(const MapCase& c, std::ostream* os) { *os << c.name; }

class Quillet2DFFTTable : public ::testing::TestWithParam<MapCase> {};

TEST_P(Quillet2DFFTTable, PlanesEqualTheGenerators) {
    const MapCase& c = GetParam();
    RadarMapStreamGenerator gen(c.settings);
    gen.ApplyTo(&gRadarParameter);
    TraceRecorder traces;
    CRadarDataFilter_Quillet_2DFFT decoder;
    DecoderTestRun run(decoder);
    ExpectGeneratorsFrames(run, gen, c.frames, c.blockSize, gen.ItemsPerFrame(), 2 * static_cast<size_t>(gen.RxCount()));
    // The counter must agree with the number of frames, so a frame decoded twice or lost would
    // show here as well.
    EXPECT_EQ(decoder.GetFrameCounter(), static_cast<uint64_t>(c.frames));
    // Every window's checksum holds, whichever rows it left in the plane.
    EXPECT_EQ(traces.Count(DBG_LEVEL_WARNING, "CRC INVALID"), 0);
}

INSTANTIATE_TEST_SUITE_P(Setups, Quillet2DFFTTable, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<MapCase>& info) { return info.param.name; });

class Quillet2DFFTEdge : public ::testing::Test {
protected:
    // Sets the global parameters from the same settings the returned generator works with. It has
    // to run before the test makes its DecoderTestRun.
    RadarMapStreamGenerator Use(const RadarMapSettings& s) {
        RadarMapStreamGenerator gen(s);
        gen.ApplyTo(&gRadarParameter);
        return gen;
    }
    // The smallest change from the defaults that the old format accepts in these tests: window and
    // plane are both 32 by 32, so each map fills its plane without gaps.
    static RadarMapSettings Old1024() {
        RadarMapSettings s;
        s.format = RadarMapFormat::QuilletOld;
        s.windowRows = 32;
        s.windowColumns = 32;
        s.dopplerBins = 32;
        s.rangeBins = 32;
        return s;
    }
    CRadarDataFilter_Quillet_2DFFT decoder;
    TraceRecorder traces;
};

TEST_F(Quillet2DFFTEdge, OldNibblesBAndFFillColumnsZeroAndOne) {
    const RadarMapStreamGenerator gen = Use(Old1024());
    std::vector<RadarMapPacket> packets = gen.MakeFramePackets(1);
    // One packet for each of the two receive channels; the nibbles set below decide which column
    // each one fills.
    ASSERT_EQ(packets.size(), 2u);
    packets[0].channelNibble = 0xB;
    packets[1].channelNibble = 0xF;
    DecoderTestRun run(decoder);
    // Pushed alone to see the state between two maps: no frame is counted yet, and GetLastIndex
    // holds 0 for the map that waits.
    run.Push(gen.Encode({packets[0]}));
    EXPECT_EQ(decoder.GetFrameCounter(), 0u);
    EXPECT_EQ(decoder.GetLastIndex(0), 0);
    run.Push(gen.Encode({packets[1]}));
    const std::vector<DecodedFrame> frames = run.Frames(1, 4);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].planes, gen.ExpectedFrame(1).planes);
    // Back to -1 once the frame is out, so the next map starts a new frame.
    EXPECT_EQ(decoder.GetLastIndex(0), -1);
}

TEST_F(Quillet2DFFTEdge, OldNibbles3And7NameColumnsThisSetUpLacks) {
    const RadarMapStreamGenerator gen = Use(Old1024());
    std::vector<RadarMapPacket> packets = gen.MakeFramePackets(1);
    // These are the nibbles 0xB and 0xF of the test above with the top bit clear.
    packets[0].channelNibble = 0x3;
    packets[1].channelNibble = 0x7;
    DecoderTestRun run(decoder);
    run.Push(gen.Encode(packets));
    EXPECT_EQ(decoder.GetFrameCounter(), 0u);
    EXPECT_EQ(traces.Count(DBG_LEVEL_INFO, "nChannelTag invalid"), 1);  // throttled
    // The refused packets are consumed and not left in the cache, where they would hold up the
    // data behind them.
    EXPECT_EQ(decoder.GetCacheLength(0), 0u);
}

TEST_F(Quillet2DFFTEdge, OldFormatWith512ValuesNeverAcceptsAPacket) {
    RadarMapSettings s = Old1024();
    // 16 rows of 32 columns make the 512 values.
    s.windowRows = 16;
    const RadarMapStreamGenerator gen = Use(s);
    DecoderTestRun run(decoder);
    run.Push(gen.Bytes(6), 2052);
    EXPECT_EQ(decoder.GetFrameCounter(), 0u);
    // With no packet accepted the cache fills until it is judged too large, and that is the one
    // line traced.
    EXPECT_EQ(traces.Count(DBG_LEVEL_INFO, "RadarDataFilter_Quillet_2DFFT: Cache Buffer[0] Size too large"), 1);
    // Silence on these shows that no stretch of bytes got as far as a tail, channel or checksum
    // complaint.
    for (const char* other : {"tailer", "nChannelTag", "CRC", "invalid"}) EXPECT_EQ(traces.Messages(other).size(), 0u);
}

TEST_F(Quillet2DFFTEdge, ChecksumMismatchIsTracedAndTheValuesKept) {
    const RadarMapStreamGenerator gen = Use(RadarMapSettings());
    std::vector<RadarMapPacket> packets = gen.MakePackets(1, 2);
    // These are Rx 1 of frame 1 and Rx 0 of frame 2. Two wrong sums in different frames give a
    // single warning, because repeats are held back.
    packets[1].checksumDelta = 1;
    packets[2].checksumDelta = 1;
    DecoderTestRun run(decoder);
    run.Push(gen.Encode(packets));
    const std::vector<DecodedFrame> frames = run.Frames(2, gen.ItemsPerFrame());
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].planes, gen.ExpectedFrame(1).planes);
    EXPECT_EQ(traces.Count(DBG_LEVEL_WARNING, "CRC INVALID"), 1);
}

TEST_F(Quillet2DFFTEdge, Chip0CounterUnlikeTheIndexIsTracedAndUsed) {
    RadarMapSettings s;
    s.chipType = 0;
    const RadarMapStreamGenerator gen = Use(s);
    std::vector<RadarMapPacket> packets = gen.MakeFramePackets(1);
    // 0x25 is the 37 in the expected trace. The tail still carries 0, so the two counters disagree
    // for this packet.
    packets[0].index = 0x25;
    DecoderTestRun run(decoder);
    run.Push(gen.Encode(packets));
    // The frame still comes out, so the mismatch is reported without costing the map.
    EXPECT_EQ(run.Frames(1, gen.ItemsPerFrame()).size(), 1u);
    EXPECT_EQ(traces.Count(DBG_LEVEL_INFO,
                           "tailer nCounter invalid, nChannel=3, Header nCounter = 37, Tailer nCounter = 0"),
              1);
}

TEST_F(Quillet2DFFTEdge, GarbageFalseHeadersAndBadTailsBetweenPacketsChangeNoPlane) {
    const RadarMapStreamGenerator gen = Use(RadarMapSettings());
    std::vector<RadarMapPacket> packets = gen.MakePackets(1, 3);
    packets[1].garbageBefore = PatternBytes(333, 7);
    packets[2].garbageBefore = std::vector<uint8_t>(100, 0xAA);
    packets[3].garbageBefore = {0xAA, 0xC0, 0x00, 0x00, 0xAA, 0x40, 0x02, 0x01, 0x12};
    RadarMapPacket bad = packets[4];
    bad.badTail = true;
    // Filled with one value unlike the real map, so that a plane painted from this packet would
    // differ from the expected one. It goes in right before the intact map it was copied from.
    bad.iq.assign(bad.iq.size(), 1234);
    packets.insert(packets.begin() + 4, bad);
    DecoderTestRun run(decoder);
    run.Push(gen.Encode(packets), 1500);
    const std::vector<DecodedFrame> frames = run.Frames(3, gen.ItemsPerFrame());
    const std::vector<RadarExpectedFrame> expected = gen.ExpectedFrames(3);
    ASSERT_EQ(frames.size(), 3u);
    for (int f = 0; f < 3; ++f) EXPECT_EQ(frames[f].planes, expected[f].planes) << f;
    EXPECT_LE(traces.Count(DBG_LEVEL_INFO, "tailer tag invalid"), 1);
}

TEST_F(Quillet2DFFTEdge, PlanesAreNotClearedAfterAFrame) {
    // Rx 1 is not counted but sends once: its map stays in every later frame.
    RadarMapSettings s;
    s.rxChannelBit[0] = 1;
    const RadarMapStreamGenerator gen = Use(s);
    RadarMapSettings both;
    // Makes packets for both channels but is not applied: the decoder runs with gen's parameters
    // and counts Rx 0 alone.
    const RadarMapStreamGenerator all(both);
    std::vector<RadarMapPacket> packets = all.MakeFramePackets(1);
    std::vector<RadarMapPacket> later = gen.MakePackets(2, 2);
    // Rx 1 has to go first. Rx 0's map completes the frame at once, so in the other order frame 1
    // would leave before Rx 1's map was in its planes.
    std::vector<RadarMapPacket> sent = {packets[1], packets[0]};
    sent.insert(sent.end(), later.begin(), later.end());
    DecoderTestRun run(decoder);
    run.Push(gen.Encode(sent));
    const std::vector<DecodedFrame> frames = run.Frames(3, gen.ItemsPerFrame());
    ASSERT_EQ(frames.size(), 3u);
    const RadarExpectedFrame first = all.ExpectedFrame(1);
    // Planes 2 and 3 belong to Rx 1. They must equal its one map in all three frames, though
    // nothing rewrote them after the first.
    for (const DecodedFrame& f : frames) {
        EXPECT_EQ(f.planes[2], first.planes[2]);
        EXPECT_EQ(f.planes[3], first.planes[3]);
    }
    // Rx 0's plane moves on to frame 3, so the planes above are kept while others are rewritten.
    EXPECT_EQ(frames[2].planes[0], gen.ExpectedFrame(3).planes[0]);
}

TEST_F(Quillet2DFFTEdge, BadGeometryDecodesNothingWithOneLine) {
    struct Bad {
        int calc, bins, rows, cols;
    };
    // A zero or negative size in each of the four fields, then products that are too large: 2^13 *
    // 2^12 = 2^25 cells, once for the plane and once for the window.
    for (const Bad& b : {Bad{0, 32, 16, 32}, Bad{16, 0, 16, 32}, Bad{16, 32, 0, 32}, Bad{16, 32, 16, -1},
                         Bad{1 << 13, 1 << 12, 1, 1}, Bad{16, 32, 1 << 13, 1 << 12}}) {
        RadarMapSettings s;
        s.dopplerBins = b.calc;
        s.rangeBins = b.bins;
        s.windowRows = b.rows;
        s.windowColumns = b.cols;
        RadarMapStreamGenerator(s).ApplyTo(&gRadarParameter);
        traces.Clear();
        // The decoder is the fixture's and has refused the earlier set-ups already, yet each new
        // one must be traced again, and just once.
        DecoderTestRun run(decoder);
        run.Push(PatternBytes(5000, 3));
        EXPECT_EQ(decoder.GetFrameCounter(), 0u);
        EXPECT_EQ(traces.Count(DBG_LEVEL_WARNING, "RadarDataFilter_Quillet_2DFFT"), 1)
            << b.calc << " " << b.bins << " " << b.rows << " " << b.cols;
    }
}

TEST_F(Quillet2DFFTEdge, LostMapNeverPairsTwoFramesInTheNewFormat) {
    for (RadarStreamLayout layout : {RadarStreamLayout::OneStream, RadarStreamLayout::ByteDealt}) {
        // The two losses differ. Without Rx 1, frame 2's Rx 0 map waits until frame 3's Rx 0 map
        // takes its place. Without Rx 0, frame 2's Rx 1 map waits and frame 3's Rx 0 map would
        // complete a mixed frame if the counter were not compared.
        for (int lostRx : {0, 1}) {
            SCOPED_TRACE(::testing::Message() << "rx " << lostRx);
            RadarMapSettings s;
            s.layout = layout;
            s.windowRows = 4;
            s.dopplerBins = 4;
            const RadarMapStreamGenerator gen = Use(s);
            std::vector<RadarMapPacket> packets;
            for (RadarMapPacket p : gen.MakePackets(1, 5)) {
                // Lost on the link: its bytes arrive, but no packet in them.
                if (p.frame == 2 && p.rx == lostRx) p.badTail = true;
                packets.push_back(p);
            }
            DecoderTestRun run(decoder);
            run.Push(gen.Encode(packets), 300);
            const std::vector<DecodedFrame> frames = run.Frames(4, gen.ItemsPerFrame());
            ASSERT_EQ(frames.size(), 4u);
            // Frame 2 is dropped whole, so the third frame sent is the second to come out.
            const int sent[] = {1, 3, 4, 5};
            for (int f = 0; f < 4; ++f) EXPECT_EQ(frames[f].planes, gen.ExpectedFrame(sent[f]).planes) << f;
        }
    }
}

TEST_F(Quillet2DFFTEdge, OldFormatCarriesNoCounterAndPairsWhatArrived) {
    // Documented limit: without a counter, a lost map of Rx 0 pairs Rx 1's older map.
    const RadarMapStreamGenerator gen = Use(Old1024());
    std::vector<RadarMapPacket> packets;
    for (const RadarMapPacket& p : gen.MakePackets(1, 3)) {
        // What is sent is frame 1 with both maps, frame 2 with Rx 1 alone, then frame 3 with both.
        // Frame 2's Rx 1 map waits and frame 3's Rx 0 map completes it. Frame 3's Rx 1 map is left
        // waiting, which is why two frames come out.
        if (p.frame == 2 && p.rx == 0) continue;
        packets.push_back(p);
    }
    DecoderTestRun run(decoder);
    run.Push(gen.Encode(packets));
    const std::vector<DecodedFrame> frames = run.Frames(2, gen.ItemsPerFrame());
    ASSERT_EQ(frames.size(), 2u);
    // Plane 0 is Rx 0's and comes from frame 3; plane 2 is Rx 1's and comes from frame 2.
    EXPECT_EQ(frames[1].planes[0], gen.ExpectedFrame(3).planes[0]);
    EXPECT_EQ(frames[1].planes[2], gen.ExpectedFrame(2).planes[2]);
}

}  // namespace
