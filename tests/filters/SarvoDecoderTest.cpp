// The Sarvo decoder: byte orders, sample words, chips, waves, the chirp and slot rules and
// frames that must never mix two frame counters.
#include <gtest/gtest.h>


#include "common/base/DbgOutput.h"
#include "dataprocess/filters/CRadarDataFilter_Sarvo.h"
#include "dataprocess/parameter/RadarParameter.h"
#include "tests/support/DecoderSetupCases.h"
#include "tests/support/DecoderTestRun.h"
#include "tests/support/RadarSarvoStreamGenerator.h"
#include "tests/support/RadarStreamGenerator.h"

using namespace zolt_test;

namespace {

// Each test gets its own generator, decoder and trace recorder, but gRadarParameter is shared by
// the process. Tests that loop over cases run the same decoder again, so these also check that a
// new run starts without leftovers.
class SarvoDecoder : public ::testing::Test {
protected:
    // Call this before the DecoderTestRun is created, so that the run starts with the parameters
    // that match the generated stream.
    void Use(const SarvoStreamSettings& s) {
        gen = RadarSarvoStreamGenerator(s);
        gen.ApplyTo(&gRadarParameter);
    }
    // Frame indices must count 1, 2, 3 by output order, whatever number the generator gave the
    // frame. A wrong count ends only this helper, not the calling test.
    void ExpectFrames(const std::vector<DecodedFrame>& got, const std::vector<SarvoExpectedFrame>& want) {
        ASSERT_EQ(got.size(), want.size());
        for (size_t f = 0; f < want.size(); ++f) {
            SCOPED_TRACE(::testing::Message() << "frame " << f + 1 << " (generated " << want[f].frame << ")");
            EXPECT_EQ(got[f].frameIndex, f + 1);
            EXPECT_EQ(got[f].planes, want[f].planes);
        }
    }

    RadarSarvoStreamGenerator gen{SarvoStreamSettings()};
    CRadarDataFilter_Sarvo decoder;
    TraceRecorder traces;
};

TEST_F(SarvoDecoder, FramesEqualTheGeneratorsPlanes) {
    for (const auto& c : SarvoDecodeCases()) {
        SCOPED_TRACE(c.first);
        Use(c.second);
        DecoderTestRun run(decoder);
        run.Push(gen.Bytes(4));
        // The generator says how many frames to expect, since wave settings can make it fewer than
        // the four sent.
        const std::vector<SarvoExpectedFrame> want = gen.ExpectedFrames(4);
        ExpectFrames(run.Frames(want.size(), gen.Items()), want);
    }
}

TEST_F(SarvoDecoder, HeaderAndSampleWords) {
    // Pins the bit layout by itself: 5 and 7 appear as the two low bytes, and 2 and 1 share one
    // hex digit, 2 * 4 + 1 = 9.
    EXPECT_EQ(RadarSarvoStreamGenerator::HeaderWord(2, 1, 5, 7), 0xFF900507u);
    struct Case {
        const char* name;
        int dataType, dspOutputType;
        uint8_t word[4];
        int16_t i, q;
    };
    // FF 0F read low byte first is 0x0FFF. As a 12-bit sample its top bit is the sign, which gives
    // -1; as a 16-bit sample it is 4095. Raw samples have no second part, so q is 0, while FFT
    // words fill both i and q.
    const Case cases[] = {
        {"FF 0F, 12-bit", RADAR_DATA_RAW, 0, {0xFF, 0x0F, 0x00, 0x00}, -1, 0},
        {"FF 0F, 16-bit", RADAR_DATA_HAS_RAW, 0, {0xFF, 0x0F, 0x00, 0x00}, 4095, 0},
        {"big-endian raw reads bytes 2..3", RADAR_DATA_HAS_RAW, 1, {0x11, 0x11, 0x12, 0x34}, 0x1234, 0},
        {"12 34 56 78, big-endian FFT", RADAR_DATA_HAS_FFT, 1, {0x12, 0x34, 0x56, 0x78}, 0x1234, 0x5678},
        {"12 34 56 78, little-endian FFT", RADAR_DATA_HAS_FFT, 0, {0x12, 0x34, 0x56, 0x78}, 0x3412, 0x7856},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SarvoStreamSettings s;
        s.dataType = c.dataType;
        s.dspOutputType = c.dspOutputType;
        // One chirp, one bin and one channel make a single packet a complete frame.
        s.chirps = 1;
        s.bins = 1;
        s.rxChannelBit[0] = 1;
        Use(s);
        const uint32_t header = RadarSarvoStreamGenerator::HeaderWord(0, 0, 0, 1);
        // The header goes out with its highest byte first in each case; only the four sample bytes
        // follow the byte order set by dspOutputType.
        const std::vector<uint8_t> packet = {static_cast<uint8_t>(header >> 24), static_cast<uint8_t>(header >> 16),
                                             static_cast<uint8_t>(header >> 8), static_cast<uint8_t>(header),
                                             c.word[0], c.word[1], c.word[2], c.word[3], 0, 0, 0, 0xAA};
        DecoderTestRun run(decoder);
        run.Push(packet);
        const std::vector<DecodedFrame> frames = run.Frames(1, 8);
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0].planes[0], std::vector<int16_t>{c.i});
        EXPECT_EQ(frames[0].planes[1], std::vector<int16_t>{c.q});
    }
}

TEST_F(SarvoDecoder, AWrongHeaderChipIsTracedAndStoredAsTheStreams) {
    SarvoStreamSettings s;
    s.chipCount = 2;
    Use(s);
    std::vector<SarvoPacket> packets = gen.MakePackets(1, 2);
    // Only the number in the header changes. The packets still travel in the stream of chip 1, and
    // the unchanged expected frames show that the stream decides where samples are stored.
    for (SarvoPacket& p : packets)
        if (p.chip == 1) p.headerChip = 0;
    DecoderTestRun run(decoder);
    run.Push(gen.Encode(packets));
    const std::vector<SarvoExpectedFrame> want = gen.ExpectedFrames(2);
    ExpectFrames(run.Frames(2, gen.Items()), want);
    // Every chip-1 packet is wrong; within a second only one line (frames clear the tick).
    EXPECT_LE(traces.Count(DBG_LEVEL_ERROR, "ChipIndex != nParallelIndex"), 2);
    EXPECT_GE(traces.Count(DBG_LEVEL_ERROR, "ChipIndex != nParallelIndex"), 1);
}

TEST_F(SarvoDecoder, WaveExamples) {
    // Two waves by frame, wave index 0 (w = 1): frames with an even frame index are taken.
    SarvoStreamSettings frames;
    frames.extraWaveCount = 1;
    frames.frameAlternate = 1;
    Use(frames);
    {
        DecoderTestRun run(decoder);
        // Of the frames 1 to 5 only 2 and 4 have an even index, so two frames come out.
        run.Push(gen.Bytes(5));
        const std::vector<DecodedFrame> got = run.Frames(2, gen.Items());
        ASSERT_EQ(got.size(), 2u);
        EXPECT_EQ(got[0].planes, gen.FramePlanes(2));
        EXPECT_EQ(got[1].planes, gen.FramePlanes(4));
    }
    // Chirp by chirp, w = 1, 64 chirps: chirp 5 lands in slot 2, the last slot is 31.
    SarvoStreamSettings chirps;
    chirps.extraWaveCount = 1;
    chirps.chirps = 64;
    chirps.bins = 2;
    chirps.rxChannelBit[0] = 1;
    Use(chirps);
    DecoderTestRun run(decoder);
    run.Push(gen.Bytes(1));
    const std::vector<DecodedFrame> got = run.Frames(1, gen.Items());
    ASSERT_EQ(got.size(), 1u);
    // A plane holds the slots one after another with two bins each, so slot 2 starts at 2 * 2.
    // Chirp 5 gets there as 5 / 2 = 2, and chirp 63 as 63 / 2 = 31.
    EXPECT_EQ(got[0].planes[0][2 * 2], RadarStreamGenerator::SampleValue(1, 5, 0, 0, 0));
    EXPECT_EQ(got[0].planes[0][31 * 2], RadarStreamGenerator::SampleValue(1, 63, 0, 0, 0));
}

TEST_F(SarvoDecoder, ASlotOutOfStepMakesTheChannelWaitForALaterFrame) {
    SarvoStreamSettings s;
    s.rxChannelBit[0] = 1;
    Use(s);
    // Frame 1 breaks off after slot 1: frame 2's slot 0 does not follow slot 1, so the channel
    // drops it and waits; frame 2 is lost and frame 3 comes out whole.
    std::vector<SarvoPacket> packets = gen.MakePackets(1, 4);
    // With one channel a frame is eight packets. This removes indices 2 to 7, so slot 1 of frame 1
    // is followed directly by slot 0 of frame 2.
    packets.erase(packets.begin() + 2, packets.begin() + 8);
    DecoderTestRun run(decoder);
    run.Push(gen.Encode(packets));
    const std::vector<DecodedFrame> got = run.Frames(2, gen.Items());
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].planes, gen.FramePlanes(3));
    EXPECT_EQ(got[1].planes, gen.FramePlanes(4));
}

TEST_F(SarvoDecoder, ALostPacketNeverMixesTwoFrameCounters) {
    SarvoStreamSettings s;
    s.rxChannelBit[0] = 0x3;
    Use(s);
    // The positions cover the first packets, the middle and the end of a frame, where a missing
    // packet is most easily made up from the next frame.
    for (size_t lost : {0u, 1u, 5u, 14u, 15u}) {
        SCOPED_TRACE(::testing::Message() << "packet " << lost << " of frame 2 lost");
        gen.ApplyTo(&gRadarParameter);
        std::vector<SarvoPacket> packets = gen.MakePackets(1, 6);
        const size_t perFrame = gen.MakeFramePackets(1).size();
        // Frame 1 takes the indices below perFrame, so this offset falls in frame 2.
        packets.erase(packets.begin() + static_cast<long>(perFrame + lost));
        DecoderTestRun run(decoder);
        run.Push(gen.Encode(packets));
        // How many frames survive depends on which packet is lost, so the decoder's own counter
        // says how many to fetch.
        const std::vector<DecodedFrame> got = run.Frames(decoder.GetFrameCounter(), gen.Items());
        ASSERT_GE(got.size(), 3u);
        // Every emitted frame is one whole generated frame; frame 1 and the last ones come out.
        std::vector<int> sources;
        // Each frame is compared with all six generated ones. No match leaves source at 0, which
        // means that its samples come from more than one frame.
        for (const DecodedFrame& f : got) {
            int source = 0;
            for (int g = 1; g <= 6; ++g)
                if (f.planes == gen.FramePlanes(g)) source = g;
            ASSERT_NE(source, 0) << "frame " << f.frameIndex << " mixes frames";
            sources.push_back(source);
        }
        EXPECT_EQ(sources.front(), 1);
        EXPECT_EQ(sources.back(), 6);
        // Frame 2 lacks a packet and so can never be complete.
        EXPECT_EQ(std::count(sources.begin(), sources.end(), 2), 0);
    }
}

TEST_F(SarvoDecoder, WaveSettingsThatSelectNothing) {
    struct Case {
        const char* name;
        int waves, waveIndex, combine, chirps;
    };
    // In the first case 3 chirps split over 4 waves give 3 / 4 = 0 chirps per wave. In the others,
    // index 0 means wave 1, so index 2 asks for wave 3 of 2 and index -2 lies below the first.
    const Case cases[] = {
        {"chirp blocks with fewer chirps than waves", 4, 0, 1, 3},
        {"wave index past the waves", 2, 2, 0, 8},
        {"wave index below the first", 2, -2, 0, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SarvoStreamSettings s;
        s.extraWaveCount = c.waves - 1;
        s.waveIndex = c.waveIndex;
        s.chirpCombineMode = c.combine;
        s.chirps = c.chirps;
        Use(s);
        // The recorder lives as long as the test, so without this the count would include the
        // warnings of earlier cases.
        traces.Clear();
        DecoderTestRun run(decoder);
        run.Push(gen.Bytes(2));
        EXPECT_EQ(decoder.GetFrameCounter(), 0u);
        // Rejected data must not pile up in the cache either, and the warning comes once for the
        // run, not for each packet.
        EXPECT_EQ(decoder.GetCacheLength(0), 0u);
        EXPECT_EQ(traces.Count(DBG_LEVEL_WARNING, "cannot be selected"), 1);
    }
}

TEST_F(SarvoDecoder, GarbageAndDamagedPacketsAreSkipped) {
    SarvoStreamSettings s;
    s.chipCount = 2;
    Use(s);
    std::vector<SarvoPacket> packets = gen.MakePackets(1, 3);
    // The garbage contains 0xFF and 0xAA, the bytes that begin a header and end a packet, so the
    // decoder has to check more than one byte before it accepts a packet.
    packets[0].garbageBefore = {0xFF, 0x00, 0xAA, 0x13};
    packets[9].garbageBefore.assign(50, 0xFF);
    SarvoPacket broken = packets[20];
    broken.badTag = true;
    // The damaged copy goes in front of the good packet, so no data is missing. All three frames
    // are expected whole, which fails if the copy is taken as a packet and its slot then arrives
    // twice.
    packets.insert(packets.begin() + 20, broken);
    DecoderTestRun run(decoder);
    run.Push(gen.Encode(packets), 33);
    ExpectFrames(run.Frames(3, gen.Items()), gen.ExpectedFrames(3));
    EXPECT_GE(traces.Count(DBG_LEVEL_INFO, "ParallelIndex="), 1);
}

TEST_F(SarvoDecoder, OtherDataKindsPassThroughUnchanged) {
    SarvoStreamSettings s;
    s.dataType = RADAR_DATA_1DFFT;
    Use(s);
    DecoderTestRun run(decoder);
    const std::vector<uint8_t> bytes = PatternBytes(1000, 4);
    run.Push(bytes, 300);
    // 1000 bytes in pieces of 300 make four pushes (300, 300, 300 and 100), and each has to arrive
    // at the sink before the bytes are compared.
    ASSERT_TRUE(run.Sink().WaitForCount(4));
    EXPECT_EQ(run.Sink().Bytes(), bytes);
}

}  // namespace
