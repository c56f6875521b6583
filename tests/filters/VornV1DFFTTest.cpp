// The VornV chirp decoder: planes equal the generator's for a table of set-ups on one,
// byte-dealt and MCU-wrapped streams; counter rules, channel sets and faults.
#include <gtest/gtest.h>

#include <string>

#include "common/base/DbgOutput.h"
#include "dataprocess/filters/CRadarDataFilter_VornV_1DFFT.h"
#include "dataprocess/parameter/RadarParameter.h"
#include "tests/support/DecoderTestRun.h"
#include "tests/support/PipelineTestKit.h"
#include "tests/support/RadarVornVStreamGenerator.h"

using namespace zolt_test;

namespace {

// One row of the table. The name also becomes part of the test's name, so it must be unique and
// hold only letters and digits.
struct VornVCase {
    std::string name;
    RadarVornVSettings settings;
    int frames;
    size_t blockSize;
};

// Each block starts from the default settings and changes only the fields its case is about, so
// that a failure points to them.
std::vector<VornVCase> Cases() {
    std::vector<VornVCase> cases;
    RadarVornVSettings s;
    cases.push_back({"FFTOneStream", s, 3, 0});
    {
        // Three frames in blocks of 1000 bytes, so that packets are cut by block borders.
        VornVCase c{"Raw128Bins", s, 3, 1000};
        c.settings.dataType = 0;
        c.settings.bins = 128;
        cases.push_back(c);
    }
    {
        // An odd block size ends a block in the middle of a byte pair: of 999 bytes one stream
        // gets 500 and the other 499, and the decoder must remember whose turn is next.
        VornVCase c{"TwoStreamsByteDealt", s, 3, 999};
        c.settings.layout = RadarStreamLayout::ByteDealt;
        cases.push_back(c);
    }
    {
        VornVCase c{"FourStreamsMCU", s, 3, 700};
        c.settings.chipCount = 2;
        c.settings.layout = RadarStreamLayout::MCUWrapped;
        c.settings.mcuChunkBytes = 100;
        cases.push_back(c);
    }
    {
        VornVCase c{"DSRate2With64Chirps", s, 3, 0};
        c.settings.chirps = 64;
        c.settings.dsRate = 2;
        cases.push_back(c);
    }
    {
        VornVCase c{"ThreeTxRows", s, 2, 0};
        // 7 is binary 111: three transmit bits and so three rows.
        c.settings.txChannelBit1 = 7;
        c.settings.bins = 16;
        cases.push_back(c);
    }
    {
        VornVCase c{"TxMask101GivesTwoRows", s, 2, 0};
        // 5 is binary 101: bits 0 and 2 are set, yet the rows are numbered 0 and 1 without a gap.
        c.settings.txChannelBit1 = 5;
        cases.push_back(c);
    }
    {
        VornVCase c{"OneReceiveChannel", s, 2, 0};
        // Mask 1 leaves receive channel 0 alone, which halves the items of a frame.
        c.settings.rxChannelBit[1] = 1;
        cases.push_back(c);
    }
    {
        VornVCase c{"Averaging", s, 4, 0};
        c.settings.averaging = true;
        // Four frames against a count of three, so the count is both reached and passed.
        c.settings.averageCount = 3;
        c.settings.bins = 16;
        cases.push_back(c);
    }
    {
        VornVCase c{"RemapSwapsReceiveChannels", s, 2, 0};
        c.settings.remap = true;
        // The two entries swap channels 0 and 1; a decoder that ignored the table would deliver
        // the planes in the wrong order.
        c.settings.remapRxIndex[0] = 1;
        c.settings.remapRxIndex[1] = 0;
        cases.push_back(c);
    }
    {
        VornVCase c{"CounterWrapsPast15", s, 4, 0};
        // Starting at 14, the four frames carry the counter past 15, which must not look like a
        // jump.
        c.settings.firstFrameCounter = 14;
        c.settings.chirps = 4;
        cases.push_back(c);
    }
    return cases;
}

// GoogleTest finds this through argument-dependent lookup and prints the case's name instead of
// its raw bytes.
void PrintTo(const VornVCase& c, std::ostream* os) { *os << c.name; }

class VornV1DFFTTable : public ::testing::TestWithParam<VornVCase> {};

TEST_P(VornV1DFFTTable, PlanesEqualTheGenerators) {
    const VornVCase& c = GetParam();
    RadarVornVStreamGenerator gen(c.settings);
    gen.ApplyTo(&gRadarParameter);
    CRadarDataFilter_VornV_1DFFT decoder;
    DecoderTestRun run(decoder);
    ExpectGeneratorsFrames(run, gen, c.frames, c.blockSize, gen.ItemsPerFrame(), 2 * static_cast<size_t>(gen.RxCount()));
}

// The lambda names each test after its case instead of its position, so adding a case does not
// rename the others.
INSTANTIATE_TEST_SUITE_P(Setups, VornV1DFFTTable, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<VornVCase>& info) { return info.param.name; });

// Single-fault tests, each on a stream edited packet by packet. A test calls Use before it builds
// its DecoderTestRun, so that the decoder starts with the right geometry.
class VornV1DFFTEdge : public ::testing::Test {
protected:
    // Returns the generator by value, so a test can keep it as a const local and ask it for both
    // the stream and the expected planes.
    RadarVornVStreamGenerator Use(const RadarVornVSettings& s) {
        RadarVornVStreamGenerator gen(s);
        gen.ApplyTo(&gRadarParameter);
        return gen;
    }
    // Eight chirps keep packet positions easy to work out: with one Tx row and one receive
    // channel, packet n is chirp n % 8 of frame n / 8 + 1.
    static RadarVornVSettings Small() {
        RadarVornVSettings s;
        s.chirps = 8;
        s.bins = 8;
        return s;
    }
    CRadarDataFilter_VornV_1DFFT decoder;
    TraceRecorder traces;
};

TEST_F(VornV1DFFTEdge, RawPacketLayout) {
    RadarVornVSettings s;
    s.dataType = 0;
    s.bins = 128;
    const RadarVornVStreamGenerator gen(s);
    const std::vector<uint8_t> bytes = gen.EncodePacket(gen.MakeFramePackets(1)[0]);
    // 128 samples of two bytes are 256 bytes; the header and the tail add four each.
    ASSERT_EQ(bytes.size(), 264u);
    // The count field is eleven bits wide, the low three of byte 2 and all of byte 3. Raw samples
    // count in pairs, less one: 128 / 2 - 1 = 63.
    EXPECT_EQ((bytes[2] & 7) << 8 | bytes[3], 63);
    RadarVornVSettings f;
    f.bins = 64;
    const RadarVornVStreamGenerator fft(f);
    RadarVornVPacket p = fft.MakeFramePackets(1)[0];
    p.rx = 1;
    p.chirp = 5;
    const std::vector<uint8_t> header = fft.EncodePacket(p);
    // The cast comes first because 0xAA shifted by 24 does not fit a signed int. The low eleven
    // bits are 0x03F again, here as 64 bins less one.
    EXPECT_EQ(static_cast<uint32_t>(header[0]) << 24 | header[1] << 16 | header[2] << 8 | header[3], 0xAA60503Fu);
}

TEST_F(VornV1DFFTEdge, TheDevicesFrameWithCounterZeroIsNotEmitted) {
    RadarVornVSettings s = Small();
    s.firstFrameCounter = 0;
    const RadarVornVStreamGenerator gen = Use(s);
    DecoderTestRun run(decoder);
    run.Push(gen.Bytes(3));
    const std::vector<DecodedFrame> frames = run.Frames(2, gen.ItemsPerFrame());
    ASSERT_EQ(frames.size(), 2u);
    // The index counts emitted frames, so the device's second frame is delivered as frame 1.
    EXPECT_EQ(frames[0].frameIndex, 1u);
    EXPECT_EQ(frames[0].planes, gen.ExpectedFrame(2).planes);
    EXPECT_EQ(frames[1].planes, gen.ExpectedFrame(3).planes);
}

TEST_F(VornV1DFFTEdge, TxIndexOutsideTheRowsIsConsumedWithoutEffect) {
    RadarVornVSettings s = Small();
    s.txChannelBit1 = 5;  // rows 0 and 1
    const RadarVornVStreamGenerator gen = Use(s);
    std::vector<RadarVornVPacket> packets = gen.MakePackets(1, 2);
    RadarVornVPacket stray = packets[3];
    stray.tx = 2;
    // A constant 77 would show in the planes if the packet were written to any row.
    stray.values.assign(stray.values.size(), 77);
    packets.insert(packets.begin() + 4, stray);
    DecoderTestRun run(decoder);
    run.Push(gen.Encode(packets));
    const std::vector<DecodedFrame> frames = run.Frames(2, gen.ItemsPerFrame());
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].planes.size(), 8u);
    EXPECT_EQ(frames[0].planes, gen.ExpectedFrame(1).planes);
    // The packet is well formed, so it is swallowed whole and nothing is reported as invalid.
    EXPECT_EQ(traces.Messages("invalid").size(), 0u);
}

TEST_F(VornV1DFFTEdge, ChirpJumpDropsTheChannelUntilTheNextFrame) {
    RadarVornVSettings s = Small();
    s.rxChannelBit[1] = 1;
    const RadarVornVStreamGenerator gen = Use(s);
    std::vector<RadarVornVPacket> packets = gen.MakePackets(1, 2);
    packets.erase(packets.begin() + 3);  // frame 1: chirps 0, 1, 2, 4, ...
    DecoderTestRun run(decoder);
    run.Push(gen.Encode(packets));
    const std::vector<DecodedFrame> frames = run.Frames(1, gen.ItemsPerFrame());
    ASSERT_EQ(frames.size(), 1u);
    // The dropped frame uses up no index: the device's frame 2 comes out as the first.
    EXPECT_EQ(frames[0].frameIndex, 1u);
    EXPECT_EQ(frames[0].planes, gen.ExpectedFrame(2).planes);
    // The brackets show the chirp expected and the chirp received, 3 and 4; frame jumps show the
    // last counter and the new one instead.
    EXPECT_EQ(traces.Count(DBG_LEVEL_ERROR, "Channel[T0]: frame[1] chirp index jump[3->4]"), 1);
    EXPECT_EQ(traces.Messages("chirp index jump").size(), 1u);  // throttled
}

TEST_F(VornV1DFFTEdge, CounterStepFrom3To5IsTracedOnceAndContinuesAsFrame5) {
    RadarVornVSettings s = Small();
    s.rxChannelBit[1] = 1;
    s.firstFrameCounter = 2;
    const RadarVornVStreamGenerator gen = Use(s);
    std::vector<RadarVornVPacket> packets = gen.MakePackets(1, 2);  // counters 2, 3
    // The first counter is 2, so frame n carries n + 1: frames 4 and 5 carry 5 and 6, and counter
    // 4 is never sent.
    std::vector<RadarVornVPacket> later = gen.MakePackets(4, 2);    // counters 5, 6
    packets.insert(packets.end(), later.begin(), later.end());
    DecoderTestRun run(decoder);
    run.Push(gen.Encode(packets));
    const std::vector<DecodedFrame> frames = run.Frames(4, gen.ItemsPerFrame());
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_EQ(frames[2].planes, gen.ExpectedFrame(4).planes);
    EXPECT_EQ(traces.Count(DBG_LEVEL_ERROR, "Channel[T0_R0] Invalid: frame index jump[3->5]"), 1);
    // This is the counter from the header of the last frame, 6, not the number of frames emitted,
    // 4.
    EXPECT_EQ(decoder.GetFrameIndex(0, 0), 6u);
}

TEST_F(VornV1DFFTEdge, CountKindTailAndChannelFaults) {
    RadarVornVSettings s = Small();
    s.rxChannelBit[1] = 1;
    const RadarVornVStreamGenerator gen = Use(s);
    std::vector<RadarVornVPacket> packets = gen.MakePackets(1, 3);
    // Four copies of chirp 2 follow, each wrong in a single field, so each check has to reject its
    // own copy.
    RadarVornVPacket wrongKind = packets[2];
    wrongKind.kind = 0;
    RadarVornVPacket wrongCount = packets[2];
    wrongCount.countDelta = 1;
    RadarVornVPacket wrongTail = packets[2];
    wrongTail.badTail = true;
    RadarVornVPacket wrongRx = packets[2];
    wrongRx.rx = 1;  // R' is 1
    // The damaged copies come before the intact packet. Had one of them advanced the chirp count,
    // the intact chirp 2 would be taken for a jump and frame 1 would be lost.
    packets.insert(packets.begin() + 2, {wrongKind, wrongCount, wrongTail, wrongRx});
    DecoderTestRun run(decoder);
    run.Push(gen.Encode(packets));
    const std::vector<DecodedFrame> frames = run.Frames(3, gen.ItemsPerFrame());
    ASSERT_EQ(frames.size(), 3u);
    for (int f = 0; f < 3; ++f) EXPECT_EQ(frames[f].planes, gen.ExpectedFrame(f + 1).planes);
    // The skipped kind leaves its payload to skip, traced first; one throttled line a second.
    const size_t lines = traces.Messages("invalid DATA HEADER").size() +
                         traces.Messages("sample count invalid, actual 9, expect 8").size() +
                         traces.Messages("tailer tag invalid").size() + traces.Messages("channel index 1 invalid").size();
    EXPECT_GE(lines, 1u);
    EXPECT_LE(lines, 2u);
}

TEST_F(VornV1DFFTEdge, TheFirstFaultAfterAFrameIsTraced) {
    RadarVornVSettings s = Small();
    s.rxChannelBit[1] = 1;
    const RadarVornVStreamGenerator gen = Use(s);
    std::vector<RadarVornVPacket> packets = gen.MakePackets(1, 3);
    packets[1].checksumDelta = 1;   // frame 1
    // Packet 10 is chirp 2 of frame 2, since each frame has eight packets.
    packets[10].checksumDelta = 1;  // frame 2, after a completed frame
    DecoderTestRun run(decoder);
    run.Push(gen.Encode(packets));
    // A wrong checksum is only traced; the packet is still used, and all three frames come out.
    EXPECT_EQ(run.Frames(3, gen.ItemsPerFrame()).size(), 3u);
    // The frame completed in between lets the second warning through, however soon it follows the
    // first.
    EXPECT_EQ(traces.Count(DBG_LEVEL_WARNING, "CRC INVALID"), 2);
}

TEST_F(VornV1DFFTEdge, LostChirpPacketNeverPairsTwoFrames) {
    // Byte-dealt, the channels arrive over two streams, so a gap in one must not let the other run
    // ahead into the next frame.
    for (RadarStreamLayout layout : {RadarStreamLayout::OneStream, RadarStreamLayout::ByteDealt}) {
        RadarVornVSettings s = Small();
        // Mask 3 gives two Tx rows, and with two receive channels a frame is complete only when
        // four channels are.
        s.txChannelBit1 = 3;
        s.layout = layout;
        const RadarVornVStreamGenerator gen = Use(s);
        std::vector<RadarVornVPacket> packets;
        for (RadarVornVPacket p : gen.MakePackets(1, 6)) {
            // Frame 2 loses the last chirp of (T1, R0); frame 4 the first of (T0, R1). The
            // bytes still arrive (the streams keep their timing), but hold no packet.
            if (p.frame == 2 && p.tx == 1 && p.rx == 0 && p.chirp == 7) p.badTail = true;
            if (p.frame == 4 && p.tx == 0 && p.rx == 1 && p.chirp == 0) p.badTail = true;
            packets.push_back(p);
        }
        DecoderTestRun run(decoder);
        run.Push(gen.Encode(packets), 1000);
        const std::vector<DecodedFrame> frames = run.Frames(4, gen.ItemsPerFrame());
        ASSERT_EQ(frames.size(), 4u);
        // The sent frames that come out, in order. Frames 2 and 4 each lack a chirp and are
        // dropped whole; none of their rows may turn up in frame 3 or 5.
        const int sent[] = {1, 3, 5, 6};
        for (int f = 0; f < 4; ++f) EXPECT_EQ(frames[f].planes, gen.ExpectedFrame(sent[f]).planes) << f;
    }
}

TEST_F(VornV1DFFTEdge, BadGeometryDecodesNothingWithOneLine) {
    struct Bad {
        int chirps, bins, tx, rx;
    };
    // In order: no chirps, no bins, no Tx bit, only Tx bit 3, no receive channel, and a plane of
    // 2^13 * 2^12 = 33554432 values.
    for (const Bad& b : {Bad{0, 8, 1, 3}, Bad{8, 0, 1, 3}, Bad{8, 8, 0, 3}, Bad{8, 8, 8, 3}, Bad{8, 8, 1, 0},
                         Bad{1 << 13, 1 << 12, 1, 3}}) {
        RadarVornVSettings s = Small();
        s.chirps = b.chirps;
        s.bins = b.bins;
        s.txChannelBit1 = b.tx;
        s.rxChannelBit[1] = b.rx;
        // Here the generator only sets the parameters; no stream is asked of it.
        RadarVornVStreamGenerator(s).ApplyTo(&gRadarParameter);
        // Each case must give its own single line, so those of the case before are removed.
        traces.Clear();
        DecoderTestRun run(decoder);
        run.Push(PatternBytes(3000, 5));
        EXPECT_EQ(decoder.GetFrameCounter(), 0u);
        EXPECT_EQ(traces.Count(DBG_LEVEL_WARNING, "RadarDataFilter_VornV_1DFFT"), 1) << b.chirps << " " << b.tx;
    }
}

}  // namespace
