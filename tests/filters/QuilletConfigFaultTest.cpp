// Records the decoder must survive: chip counts out of range, an averaging count of 0, remap
// entries naming no channel, and geometries it cannot hold.
#include <gtest/gtest.h>

#include "common/base/DbgOutput.h"
#include "dataprocess/filters/CRadarDataFilter_Quillet_1DFFT.h"
#include "dataprocess/parameter/RadarParameter.h"
#include "tests/support/DecoderTestRun.h"
#include "tests/support/RadarStreamGenerator.h"

using namespace zolt_test;

namespace {

// Feeds well-formed generated streams to a decoder whose global parameter record has been spoiled,
// and checks what still comes out. ApplyTo writes a good set-up into gRadarParameter first and the
// fault tests overwrite single fields afterwards, because the reverse order would put the good
// values back. Only then is a DecoderTestRun built over the decoder and the stream pushed.
// Outcomes are read as decoded planes, as reports to a listener or as recorded trace lines.
class QuilletConfigFault : public ::testing::Test {
protected:
    RadarStreamGenerator gen{RadarStreamSettings()};
    CRadarDataFilter_Quillet_1DFFT decoder;
    ParseResultListenerFake listener;
    TraceRecorder traces;
};

TEST_F(QuilletConfigFault, ChipCountZeroDecodesOneChip) {
    gen.ApplyTo(&gRadarParameter);
    gRadarParameter.chipConfigInfo.chipCount = 0;
    DecoderTestRun run(decoder);
    run.Push(gen.Bytes(2));
    const std::vector<DecodedFrame> frames = run.Frames(2, 4);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[1].planes, gen.ExpectedFrame(2).planes);
}

TEST_F(QuilletConfigFault, ChipCountNineCountsFourChipsAndRunsClean) {
    RadarStreamSettings s;
    s.chipCount = 2;
    s.newFormat = 1;
    s.chipType = 2;
    RadarStreamGenerator two(s);
    two.ApplyTo(&gRadarParameter);
    gRadarParameter.chipConfigInfo.chipCount = 9;
    // Entries 2 and 3 belong to chips the two-chip generator does not have, so the test sets them
    // itself rather than rely on what the global record happens to hold.
    gRadarParameter.chipConfigInfo.RxChannelBit[2] = 0;
    gRadarParameter.chipConfigInfo.RxChannelBit[3] = 0;
    gRadarParameter.chipConfigInfo.TxUseTDM = 1;
    decoder.Add_RadarDataParseResultListener(&listener, 0);
    DecoderTestRun run(decoder);
    // Four chips in turn: 4 Tx rows; the two-chip stream's chirps land on rows 0 to 3.
    run.Push(two.Bytes(2));
    EXPECT_EQ(listener.Consumed().size(), 1u);
}

TEST_F(QuilletConfigFault, AveragingCountZeroAveragesAsOne) {
    gen.ApplyTo(&gRadarParameter);
    gRadarParameter.bgRemoveInfo.BGChirpAccAvgEnable = 1;
    // A count taken as 1 gives a' = (a x 0 + v) / 1 = v, so the difference sent out is 0 for every
    // sample.
    gRadarParameter.bgRemoveInfo.BGAccAvgCount = 0;
    DecoderTestRun run(decoder);
    run.Push(gen.Bytes(1));
    const std::vector<DecodedFrame> frames = run.Frames(1, 4);
    ASSERT_EQ(frames.size(), 1u);
    for (const std::vector<int16_t>& plane : frames[0].planes)
        EXPECT_EQ(plane, std::vector<int16_t>(plane.size(), 0));  // v - a' with a' = v
}

TEST_F(QuilletConfigFault, RemapEntryBeyondTheRxTotalKeepsTheChannel) {
    gen.ApplyTo(&gRadarParameter);
    gRadarParameter.calibrationInfo.RxNeedRemap = 1;
    // With two receive channels the valid targets are 0 and 1: 7 lies above them and the -1 below
    // lies under them. Both channels must stay in place, so the planes are compared with the
    // generator's frame without remapping.
    gRadarParameter.calibrationInfo.remapRxIndex[0] = 7;
    gRadarParameter.calibrationInfo.remapRxIndex[1] = -1;
    DecoderTestRun run(decoder);
    run.Push(gen.Bytes(1));
    const std::vector<DecodedFrame> frames = run.Frames(1, 4);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].planes, gen.ExpectedFrame(1).planes);
}

TEST_F(QuilletConfigFault, GeometryItCannotHoldDecodesNothingButReportsBlocks) {
    struct Case {
        int chirps;
        int bins;
        const char* trace;
    };
    // The last case would overflow a 32-bit product of chirps and bins, so the size check has to
    // hold for such values too.
    for (const Case& c : {Case{0, 64, "invalid geometry, chirps=0, bins=64"},
                          Case{32, -1, "invalid geometry, chirps=32, bins=-1"},
                          Case{65536, 512, "geometry too large, chirps=65536, bins=512"},
                          Case{2147483647, 2147483647, "geometry too large"}}) {
        SCOPED_TRACE(c.trace);
        traces.Clear();
        gen.ApplyTo(&gRadarParameter);
        gRadarParameter.chipConfigInfo.chirpsPerFrame = c.chirps;
        gRadarParameter.chipConfigInfo.samplesPerChirp = c.bins;
        ParseResultListenerFake reports;
        decoder.Add_RadarDataParseResultListener(&reports, 0);
        {
            DecoderTestRun run(decoder);
            run.Push(gen.Bytes(2), 5000);
            EXPECT_EQ(decoder.GetFrameCounter(), 0u);
            EXPECT_EQ(run.Sink().Count(), 0u);
        }
        // Several blocks are pushed, yet the rejected geometry may be traced only once per run.
        EXPECT_EQ(traces.Count(DBG_LEVEL_WARNING, c.trace), 1);
        EXPECT_EQ(reports.FramesReported(), std::vector<int>(reports.Consumed().size(), 0));
        // Rounds up to whole blocks: 10001 bytes would make (10001 + 4999) / 5000 = 3 reports.
        EXPECT_EQ(reports.Consumed().size(), (gen.Bytes(2).size() + 4999) / 5000);
        // The decoder outlives this pass of the loop but the listener does not, so it must be
        // taken off before it goes out of scope.
        decoder.DelAll_RadarDataParseResultListener();
    }
}

TEST_F(QuilletConfigFault, ChirpsOneMakesAFramePerChirpStep) {
    RadarStreamSettings s;
    s.chirps = 1;
    RadarStreamGenerator one(s);
    one.ApplyTo(&gRadarParameter);
    DecoderTestRun run(decoder);
    // With one chirp per frame, a frame's first chirp is also its last, so no later chirp of the
    // same frame can complete it.
    run.Push(one.Bytes(3));
    const std::vector<DecodedFrame> frames = run.Frames(3, 4);
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[2].planes, one.ExpectedFrame(3).planes);
}

}  // namespace
