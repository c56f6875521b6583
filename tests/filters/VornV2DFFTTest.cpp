// The VornV range-Doppler decoder: planes equal the generator's for a table of set-ups on one,
// byte-dealt and MCU-wrapped streams, and its edge cases.
#include <gtest/gtest.h>

#include <string>

#include "common/base/DbgOutput.h"
#include "dataprocess/filters/CRadarDataFilter_VornV_2DFFT.h"
#include "dataprocess/parameter/RadarParameter.h"
#include "tests/support/DecoderTestRun.h"
#include "tests/support/PipelineTestKit.h"
#include "tests/support/RadarMapStreamGenerator.h"

using namespace zolt_test;

namespace {

// Common base of the map cases. Format and chip type are set together because the generator
// encodes by the one and the other goes with it into the parameters.
RadarMapSettings VornV() {
    RadarMapSettings s;
    s.format = RadarMapFormat::VornV;
    s.chipType = 6;
    return s;
}

struct VornVMapCase {
    std::string name;
    RadarMapSettings settings;
    int frames;
    size_t blockSize;
};

// Each case changes a few fields of the common base; the expected planes come from the generator,
// so a new case needs no numbers of its own.
std::vector<VornVMapCase> Cases() {
    std::vector<VornVMapCase> cases;
    cases.push_back({"OneStream", VornV(), 3, 0});
    {
        VornVMapCase c{"OnlyReceiveChannel0Counts", VornV(), 3, 0};
        c.settings.rxChannelBit[1] = 1;
        cases.push_back(c);
    }
    {
        // With an odd block size of 1111 bytes, one of the two streams is a byte ahead at the end
        // of each odd-numbered block.
        VornVMapCase c{"TwoStreamsByteDealt", VornV(), 3, 1111};
        c.settings.layout = RadarStreamLayout::ByteDealt;
        cases.push_back(c);
    }
    {
        VornVMapCase c{"FourStreamsMCU", VornV(), 3, 600};
        c.settings.chipCount = 2;
        c.settings.layout = RadarStreamLayout::MCUWrapped;
        cases.push_back(c);
    }
    {
        VornVMapCase c{"ThreeTxRows", VornV(), 2, 0};
        c.settings.txChannelBit1 = 7;
        cases.push_back(c);
    }
    {
        VornVMapCase c{"NegativeOffsets", VornV(), 2, 0};
        // Negative starts put the window's origin before that of the plane, so the offsets must be
        // read as signed numbers and the cells outside skipped.
        c.settings.startRow = -4;
        c.settings.startColumn = -31;
        cases.push_back(c);
    }
    {
        VornVMapCase c{"WindowPastThePlane", VornV(), 2, 0};
        // The opposite case: the window starts inside the plane and runs past its end, and its
        // surplus cells must neither wrap around nor be written.
        c.settings.startRow = 12;
        c.settings.startColumn = 20;
        cases.push_back(c);
    }
    {
        VornVMapCase c{"Averaging", VornV(), 4, 0};
        c.settings.averaging = true;
        // Four frames against a count of two, so averaging goes on after the count is first
        // reached.
        c.settings.averageCount = 2;
        cases.push_back(c);
    }
    {
        VornVMapCase c{"Remap", VornV(), 2, 0};
        c.settings.remap = true;
        c.settings.remapRxIndex[0] = 1;
        c.settings.remapRxIndex[1] = 0;
        cases.push_back(c);
    }
    return cases;
}

void PrintTo(const VornVMapCase& c, std::ostream* os) { *os << c.name; }

class VornV2DFFTTable : public ::testing::TestWithParam<VornVMapCase> {};

TEST_P(VornV2DFFTTable, PlanesEqualTheGenerators) {
    const VornVMapCase& c = GetParam();
    RadarMapStreamGenerator gen(c.settings);
    gen.ApplyTo(&gRadarParameter);
    // Declared before the decoder, so it also records what is traced while the decoder is being
    // built and set up.
    TraceRecorder traces;
    CRadarDataFilter_VornV_2DFFT decoder;
    DecoderTestRun run(decoder);
    ExpectGeneratorsFrames(run, gen, c.frames, c.blockSize, gen.ItemsPerFrame(), 2 * static_cast<size_t>(gen.RxCount()));
    // Every window's checksum holds, whichever rows it left in the plane.
    EXPECT_EQ(traces.Count(DBG_LEVEL_WARNING, "CRC INVALID"), 0);
}

INSTANTIATE_TEST_SUITE_P(Setups, VornV2DFFTTable, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<VornVMapCase>& info) { return info.param.name; });

// Edge cases on hand-edited packets; Use must run before the DecoderTestRun is built.
class VornV2DFFTEdge : public ::testing::Test {
protected:
    RadarMapStreamGenerator Use(const RadarMapSettings& s) {
        RadarMapStreamGenerator gen(s);
        gen.ApplyTo(&gRadarParameter);
        return gen;
    }
    CRadarDataFilter_VornV_2DFFT decoder;
    TraceRecorder traces;
};

TEST_F(VornV2DFFTEdge, ChannelOutsideTheSetAndBadTailsChangeNothing) {
    RadarMapSettings s = VornV();
    s.rxChannelBit[1] = 1;  // R' = 1
    const RadarMapStreamGenerator gen = Use(s);
    std::vector<RadarMapPacket> packets = gen.MakePackets(1, 2);
    RadarMapPacket stray = packets[0];
    stray.rx = 1;
    // The fill values 99 and 55 differ, so a wrong plane tells which of the two packets got
    // through.
    stray.iq.assign(stray.iq.size(), 99);
    RadarMapPacket bad = packets[1];
    bad.badTail = true;
    bad.iq.assign(bad.iq.size(), 55);
    // Both sit right after the first good packet, so the decoder must find its way back to the
    // next good one.
    packets.insert(packets.begin() + 1, {stray, bad});
    DecoderTestRun run(decoder);
    run.Push(gen.Encode(packets));
    const std::vector<DecodedFrame> frames = run.Frames(2, gen.ItemsPerFrame());
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].planes, gen.ExpectedFrame(1).planes);
    EXPECT_EQ(frames[1].planes, gen.ExpectedFrame(2).planes);
    // Only the bad tail is traced under this text, and only once; the packet of the foreign
    // channel does not add to it.
    EXPECT_EQ(traces.Count(DBG_LEVEL_ERROR, "tailer tag invalid"), 1);
    EXPECT_EQ(decoder.GetFrameCounter(), 2u);
}

TEST_F(VornV2DFFTEdge, LastIndexFollowsTheHeaderUntilTheFrameIsOut) {
    const RadarMapStreamGenerator gen = Use(VornV());
    std::vector<RadarMapPacket> packets = gen.MakeFramePackets(1);
    // An arbitrary index, chosen apart from the -1 that stands for no index yet.
    packets[0].index = 0x5C;
    DecoderTestRun run(decoder);
    run.Push(gen.Encode({packets[0]}));
    EXPECT_EQ(decoder.GetLastIndex(0), 0x5C);
    // The first packet sets only entry 0, and the frame still lacks its second packet.
    EXPECT_EQ(decoder.GetLastIndex(1), -1);
    run.Push(gen.Encode({packets[1]}));
    EXPECT_EQ(run.Frames(1, gen.ItemsPerFrame()).size(), 1u);
    // Completing the frame puts the entry back to -1, so the next frame cannot be checked against
    // an old index.
    EXPECT_EQ(decoder.GetLastIndex(0), -1);
}

}  // namespace
