// The 1-D FFT decoder's edge cases: partial packets, checksums, chirp steps, count fields,
// channel codes, the cache limit and a frame refused by a stopped filter.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "common/base/DbgOutput.h"
#include "dataprocess/filters/CRadarDataFilter_Quillet_1DFFT.h"
#include "dataprocess/filters/CRadarDecoderFrame.h"
#include "dataprocess/parameter/RadarParameter.h"
#include "tests/support/DecoderTestRun.h"
#include "tests/support/RadarStreamGenerator.h"

using namespace zolt_test;

namespace {

// Drives the decoder with packets altered one at a time and checks the planes, the cache length
// and the trace lines that result. A test calls Use() first, which sets the generator and the
// global parameters together, then builds a DecoderTestRun over the fixture's decoder and pushes
// encoded bytes. Damage is put in either on RadarPacket fields before Encode or on the encoded
// bytes after it. The averaging tests at the end stand apart: they call CRadarDecoderFrame's
// static functions directly, with no stream.
class QuilletEdge : public ::testing::Test {
protected:
    // Swaps the generator before writing its settings to the global record, so expected frames and
    // decoder set-up agree. Call it before the run is built; a second call replaces the first
    // set-up.
    void Use(const RadarStreamSettings& s) {
        gen = RadarStreamGenerator(s);
        gen.ApplyTo(&gRadarParameter);
    }
    // Sink items per whole frame, which the tests pass to run.Frames(). The default set-up gives 1
    // x 2 x 2 = 4; it follows the current generator, so ask for it after Use().
    size_t Items() const { return static_cast<size_t>(gen.TxCount()) * 2 * gen.RxTotal(); }
    std::vector<uint8_t> Encode(const std::vector<RadarPacket>& packets) const { return gen.Encode(packets); }

    RadarStreamGenerator gen{RadarStreamSettings()};
    CRadarDataFilter_Quillet_1DFFT decoder;
    TraceRecorder traces;
};

TEST_F(QuilletEdge, TwoAndAHalfPacketsLeaveTheHalfForTheNextBlock) {
    Use(RadarStreamSettings());
    DecoderTestRun run(decoder);
    const std::vector<uint8_t> bytes = gen.Bytes(1);
    const size_t packet = 8 + 4 * 64;
    // A packet is 264 bytes, so this block holds 660: two packets are parsed and 132 bytes must
    // wait in the cache.
    run.Push(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 2 * packet + packet / 2));
    EXPECT_EQ(decoder.GetCacheLength(0), packet / 2);
    run.Push(std::vector<uint8_t>(bytes.begin() + 2 * packet + packet / 2, bytes.end()));
    EXPECT_EQ(decoder.GetCacheLength(0), 0u);
    const std::vector<DecodedFrame> frames = run.Frames(1, Items());
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].planes, gen.ExpectedFrame(1).planes);
    EXPECT_EQ(traces.Count(DBG_LEVEL_INFO, "Receive First Frame"), 1);
}

TEST_F(QuilletEdge, BadChecksumIsTracedOnceAndTheFrameStillGoesOut) {
    Use(RadarStreamSettings());
    std::vector<RadarPacket> packets = gen.MakePackets(1, 2);
    packets[5].checksumDelta = 1;
    packets[7].checksumDelta = 3;  // within the same second: throttled
    DecoderTestRun run(decoder);
    run.Push(Encode(packets));
    const std::vector<DecodedFrame> frames = run.Frames(2, Items());
    ASSERT_EQ(frames.size(), 2u);
    // Packet 5 belongs to frame 1, whose planes are still complete: a wrong checksum is reported
    // but does not discard the packet's samples.
    EXPECT_EQ(frames[0].planes, gen.ExpectedFrame(1).planes);
    EXPECT_EQ(traces.Count(DBG_LEVEL_WARNING, "CRC INVALID"), 1);
}

TEST_F(QuilletEdge, ChirpStepZeroOneThreeLosesTheFrameForThatColumn) {
    Use(RadarStreamSettings());
    std::vector<RadarPacket> packets = gen.MakePackets(1, 2);
    // Frame 1, Rx 1, chirp 2 is lost: 0, 1, 3 on that column.
    packets.erase(packets.begin() + 2 * 2 + 1);
    DecoderTestRun run(decoder);
    run.Push(Encode(packets));
    const std::vector<DecodedFrame> frames = run.Frames(1, Items());
    ASSERT_EQ(frames.size(), 1u);
    // The frame index counts frames sent out, not frames generated: generated frame 2 is the first
    // to leave and so gets index 1.
    EXPECT_EQ(frames[0].frameIndex, 1u);
    EXPECT_EQ(frames[0].planes, gen.ExpectedFrame(2).planes);
    EXPECT_EQ(traces.Count(DBG_LEVEL_ERROR, "Frame0, Tx0, Rx1 counter expect:3, actual:3, last counter:1"), 0);
    // The last chirp seen on this column was 1, so 1 + 1 = 2 was due and 3 arrived. The check
    // above makes sure that the expected value is not taken from the arriving chirp.
    EXPECT_EQ(traces.Count(DBG_LEVEL_ERROR, "Frame0, Tx0, Rx1 counter expect:2, actual:3, last counter:1"), 1);
}

TEST_F(QuilletEdge, CountFieldZeroReads511For1DFFTData) {
    RadarStreamSettings s;
    s.bins = 511;
    s.chirps = 2;
    Use(s);
    std::vector<RadarPacket> packets = gen.MakePackets(1, 1);
    // The field holds the sample count plus one: 511 + 1 - 512 = 0.
    for (RadarPacket& p : packets) p.countDelta = -512;  // field 0
    DecoderTestRun run(decoder);
    run.Push(Encode(packets));
    const std::vector<DecodedFrame> frames = run.Frames(1, Items());
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].planes, gen.ExpectedFrame(1).planes);
}

TEST_F(QuilletEdge, CountFieldZeroIsWrongForRawData) {
    RadarStreamSettings s;
    s.bins = 511;
    s.chirps = 2;
    s.dataType = 0;
    Use(s);
    std::vector<RadarPacket> packets = gen.MakePackets(1, 1);
    for (RadarPacket& p : packets) p.countDelta = -512;
    DecoderTestRun run(decoder);
    run.Push(Encode(packets));
    EXPECT_EQ(decoder.GetFrameCounter(), 0u);
    // Raw data gets no special reading of 0, so the count is 0 - 1 = -1. All four packets carry
    // the fault, yet one line is traced.
    EXPECT_EQ(traces.Count(DBG_LEVEL_ERROR, "sample count invalid, actual -1, expect 511"), 1);
}

TEST_F(QuilletEdge, NewFormatChip1Nibble2IsColumn2) {
    RadarStreamSettings s;
    s.newFormat = 1;
    s.chipType = 2;
    s.chipCount = 2;
    Use(s);
    std::vector<uint8_t> bytes;
    for (const RadarPacket& p : gen.MakeFramePackets(1)) {
        std::vector<uint8_t> one = gen.EncodePacket(p);
        if (p.rx == 2) {
            // These two checks pin down where the encoder puts the channel code and the chip
            // number, so the overwrite below is known to hit the channel code of a chip 1 packet.
            ASSERT_EQ(one[1] >> 4, 0x3);
            ASSERT_EQ(one[one.size() - 2] & 3, 1);  // chip 1
            // Only the high nibble changes; the low one keeps its encoded bits. The chip number in
            // the tail still says 1, so code 2 must land on the same column as code 3.
            one[1] = static_cast<uint8_t>(0x20 | (one[1] & 0x0F));
        }
        bytes.insert(bytes.end(), one.begin(), one.end());
    }
    DecoderTestRun run(decoder);
    run.Push(bytes);
    const std::vector<DecodedFrame> frames = run.Frames(1, Items());
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].planes, gen.ExpectedFrame(1).planes);
}

TEST_F(QuilletEdge, UnknownChannelCodeIsDropped) {
    Use(RadarStreamSettings());
    std::vector<uint8_t> bytes = gen.EncodePacket(gen.MakeFramePackets(1)[0]);
    bytes[1] = static_cast<uint8_t>(0xF0 | (bytes[1] & 0x0F));
    DecoderTestRun run(decoder);
    run.Push(bytes);
    EXPECT_EQ(traces.Count(DBG_LEVEL_ERROR, "RxIndex invalid"), 1);
    // The packet is used up although its channel is unknown; left in the cache, it would be met
    // again with the next block.
    EXPECT_EQ(decoder.GetCacheLength(0), 0u);
}

TEST_F(QuilletEdge, ChirpIndexBeyondTheFrameIsTracedEveryTime) {
    RadarStreamSettings s;
    s.chirps = 64;
    Use(s);
    // The packets are made under the 64-chirp set-up, then the decoder is switched to 32 chirps,
    // whose valid indexes are 0 to 31.
    std::vector<RadarPacket> packets = {gen.MakeFramePackets(1)[0], gen.MakeFramePackets(1)[0]};
    s.chirps = 32;
    Use(s);
    packets[0].chirp = 40;
    // Two different indexes give two different texts, so a count of one for each shows that this
    // trace is not throttled.
    packets[1].chirp = 41;
    for (RadarPacket& p : packets) p.iq.resize(2 * 64);
    DecoderTestRun run(decoder);
    run.Push(Encode(packets));
    EXPECT_EQ(traces.Count(DBG_LEVEL_ERROR, "Chirp Index(40) > nChirpsPerFrame(32)"), 1);
    EXPECT_EQ(traces.Count(DBG_LEVEL_ERROR, "Chirp Index(41) > nChirpsPerFrame(32)"), 1);
}

TEST_F(QuilletEdge, StoppedDuringABlockRefusesTheFrameAndTrimsTheCacheToItsLimit) {
    Use(RadarStreamSettings());
    ParseResultListenerFake listener;
    // The hook runs when the decoder asks about a frame, that is inside Push, so the stop arrives
    // while later frames of the same block are still unparsed.
    listener.SetFrameHook([this](uint64_t, int*) { decoder.PrepareStop(); });
    decoder.Add_RadarDataParseResultListener(&listener, 0);
    DecoderTestRun run(decoder);
    run.Push(gen.Bytes(3));
    // Frame 1 alone is asked about: after the stop the decoder must not go on to frames 2 and 3.
    EXPECT_EQ(listener.AskedFrames(), (std::vector<uint64_t>{1}));
    EXPECT_EQ(run.Sink().Count(), 0u);
    // Two frames were left unparsed: more than 20 x (64 + 2) bytes, so the cache was emptied.
    EXPECT_EQ(decoder.GetCacheLength(0), 0u);
    EXPECT_EQ(traces.Count(DBG_LEVEL_INFO, "RadarDataFilter_Quillet_1DFFT: Cache Buffer[0] Size too large"), 1);
    // A block cut short by the stop is not reported as consumed.
    EXPECT_TRUE(listener.Consumed().empty());
}

// Chip type 2 sends a frame counter; on chip type 0 skipped bytes drop the frame in progress, as
// they might hide a loss.
RadarStreamSettings WithFrameCounter() {
    RadarStreamSettings s;
    s.chipType = 2;
    return s;
}

TEST_F(QuilletEdge, GarbageBeforeAndBetweenPacketsChangesNoPlane) {
    Use(WithFrameCounter());
    std::vector<RadarPacket> packets = gen.MakePackets(1, 3);
    std::vector<uint8_t> noise(700);
    uint32_t x = 12345;
    for (uint8_t& b : noise) {
        // A fixed linear congruential sequence makes the same noise on every run. Bits 16 to 23
        // are used because the low bits of such a generator repeat after short periods.
        x = x * 1103515245u + 12345u;
        b = static_cast<uint8_t>(x >> 16);
    }
    packets[0].garbageBefore = noise;
    packets[10].garbageBefore = std::vector<uint8_t>(300, 0xAA);
    // A false header whose tail is wrong: a whole packet's length, one byte short of a tailer.
    std::vector<uint8_t> fake = gen.EncodePacket(packets[20]);
    fake.back() = 0x00;
    packets[20].garbageBefore = fake;
    packets[100].garbageBefore = {0xAA, 0xAA, 0x30, 0x28};
    DecoderTestRun run(decoder);
    // Blocks of 333 bytes spread the 700 bytes of leading noise over the first three blocks, so
    // the search for a header must carry on across block ends.
    run.Push(Encode(packets), 333);
    const std::vector<DecodedFrame> frames = run.Frames(3, Items());
    const std::vector<RadarExpectedFrame> expected = gen.ExpectedFrames(3);
    ASSERT_EQ(frames.size(), 3u);
    for (int f = 0; f < 3; ++f) EXPECT_EQ(frames[f].planes, expected[f].planes);
    // All within one second: one throttled line, and after each good frame the next fault.
    EXPECT_GE(traces.Count(DBG_LEVEL_ERROR, "invalid DATA HEADER"), 1);
    // The messages are summed because the test does not fix which check a run of garbage fails.
    // Packets 0, 10 and 20 lie in frame 1 and packet 100 in frame 2, which allows one line for
    // each of the two frames.
    EXPECT_LE(traces.Count(DBG_LEVEL_ERROR, "invalid DATA HEADER") + traces.Count(DBG_LEVEL_ERROR, "tailer tag invalid") +
                  traces.Count(DBG_LEVEL_ERROR, "sample count invalid"),
              2);
}

TEST_F(QuilletEdge, TheFirstFaultAfterAGoodFrameIsTraced) {
    Use(WithFrameCounter());
    std::vector<RadarPacket> packets = gen.MakePackets(1, 3);
    const size_t perFrame = packets.size() / 3;
    packets[3].garbageBefore = {0x01};                 // frame 1: traced
    packets[5].garbageBefore = {0x02};                 // frame 1: throttled
    packets[perFrame + 3].garbageBefore = {0x03};      // frame 2: traced again
    packets[2 * perFrame + 3].garbageBefore = {0x04};  // frame 3: traced again
    DecoderTestRun run(decoder);
    run.Push(Encode(packets));
    run.Frames(3, Items());
    // Four faults give three lines: the second fault of frame 1 is throttled, and each completed
    // frame lets the next fault be traced again.
    EXPECT_EQ(traces.Count(DBG_LEVEL_ERROR, "invalid DATA HEADER"), 3);
}

TEST_F(QuilletEdge, ResetDataDropsTheHalfFrameAndKeepsTheFrameCounter) {
    Use(RadarStreamSettings());
    DecoderTestRun run(decoder);
    const std::vector<uint8_t> one = gen.Bytes(1);
    run.Push(one);
    // Half of frame 2, then a reset: the next whole frame decodes on its own and is frame 2.
    const std::vector<uint8_t> two = gen.Encode(gen.MakeFramePackets(2));
    // Half a frame ends on a packet boundary; the 7 extra bytes also leave the start of a packet
    // in the cache, so the reset has both kinds of leftover to clear.
    run.Push(std::vector<uint8_t>(two.begin(), two.begin() + two.size() / 2 + 7));
    decoder.OnResetData();
    EXPECT_EQ(decoder.GetCacheLength(0), 0u);
    run.Push(gen.Encode(gen.MakeFramePackets(3)));
    const std::vector<DecodedFrame> frames = run.Frames(2, Items());
    ASSERT_EQ(frames.size(), 2u);
    // The reset keeps the count of frames already sent, so generated frame 3 leaves with index 2.
    EXPECT_EQ(frames[1].frameIndex, 2u);
    EXPECT_EQ(frames[1].planes, gen.ExpectedFrame(3).planes);
}

TEST(RadarDecoderAverage, RunningAverageOf32) {
    int16_t average = 0;
    std::vector<int> out;
    // With a' = (a x 31 + v) / 32 truncated: 100 / 32 = 3 sends 97, then (93 + 100) / 32 = 6 sends
    // 94, then (186 - 100) / 32 = 2 sends -102.
    for (int16_t v : {100, 100, -100}) out.push_back(CRadarDecoderFrame::AverageSample(&average, v, 32));
    EXPECT_EQ(out, (std::vector<int>{97, 94, -102}));
}

TEST(RadarDecoderAverage, WrapsLikeInt16AndCountsBelowOneAsOne) {
    int16_t average = -32768;
    // a' = (-32768 x 2 + 32767) / 3 = -10923; v - a' = 43690 wraps to -21846.
    EXPECT_EQ(CRadarDecoderFrame::AverageSample(&average, 32767, 3), -21846);
    EXPECT_EQ(average, -10923);
    average = 5;
    // A count of 0 works as 1: the average becomes the sample itself, 1234, and the old value 5
    // has no weight.
    EXPECT_EQ(CRadarDecoderFrame::AverageSample(&average, 1234, 0), 0);
    EXPECT_EQ(average, 1234);
}

// The row form gives AverageSample's values bit for bit, at the ends of the int16 range and of
// the counts (where a sum reaches 2^31 and where n divides it exactly).
TEST(RadarDecoderAverage, RowMatchesTheSampleFormAtTheEdges) {
    std::vector<int16_t> edges = {-32768, -32767, -16384, -1, 0, 1, 2, 16383, 32766, 32767};
    std::mt19937 random(7);
    for (int k = 0; k < 40; ++k) edges.push_back(static_cast<int16_t>(random() & 0xFFFF));
    // With n = 65537 and an average of -32768 the weighted part is -32768 x 65536 = -2^31, so a
    // negative sample takes the sum below the 32-bit range. At 2^20 the sum goes far beyond it.
    for (int n : {0, 1, 2, 3, 7, 16, 255, 1000, 32768, 65535, 65536, 65537, 1 << 20}) {
        std::vector<int16_t> rowValues, rowAverages, sampleValues, sampleAverages;
        // Pairs every average with every sample: 50 x 50 = 2500 entries, before the 20 added
        // below.
        for (int16_t a : edges) {
            for (int16_t v : edges) {
                rowAverages.push_back(a);
                rowValues.push_back(v);
            }
        }
        // The exact multiples of n and their neighbours, where a truncated quotient could slip.
        for (int16_t a : {int16_t(-32768), int16_t(32767), int16_t(-3), int16_t(3)}) {
            for (int v = -2; v <= 2; ++v) {
                rowAverages.push_back(a);
                // Adding a to the sample makes the sum a x (n - 1) + a + v = a x n + v. With a = 3
                // and n = 7, v = 0 gives 21 / 7 = 3 exactly, while v = -1 gives 20 / 7, which must
                // truncate to 2.
                rowValues.push_back(static_cast<int16_t>(v + (n > 1 ? a : 0)));
            }
        }
        // Both forms overwrite their samples and averages in place, so the copies must be taken
        // before either one runs.
        sampleValues = rowValues;
        sampleAverages = rowAverages;
        for (size_t k = 0; k < sampleValues.size(); ++k)
            sampleValues[k] = CRadarDecoderFrame::AverageSample(&sampleAverages[k], sampleValues[k], n);
        CRadarDecoderFrame::AverageRow(rowValues.data(), rowAverages.data(), static_cast<int>(rowValues.size()), n);
        ASSERT_EQ(rowValues, sampleValues) << "n " << n;
        ASSERT_EQ(rowAverages, sampleAverages) << "n " << n;
    }
}

}  // namespace
