// A stream decodes the same however it is cut into blocks; the listener sees every block with
// the frames it completed.
#include <gtest/gtest.h>

#include <numeric>
#include <random>

#include "dataprocess/filters/CRadarDataFilter_Quillet_1DFFT.h"
#include "dataprocess/parameter/RadarParameter.h"
#include "tests/support/DecoderTestRun.h"
#include "tests/support/RadarStreamGenerator.h"

using namespace zolt_test;

namespace {

// Small frames keep the stream short enough to try each offset, so the cut falls inside headers,
// samples and trailers as well as between packets and frames.
TEST(QuilletStreamCut, CutInTwoAtEveryOffset) {
    RadarStreamSettings s;
    s.chirps = 4;
    s.bins = 4;
    RadarStreamGenerator gen(s);
    const std::vector<uint8_t> bytes = gen.Bytes(3);
    const std::vector<RadarExpectedFrame> expected = gen.ExpectedFrames(3);
    const size_t items = 4;
    // One decoder serves all the cuts, so anything left over from one pass would show up as wrong
    // frames in the next.
    CRadarDataFilter_Quillet_1DFFT decoder;
    for (size_t cut = 1; cut < bytes.size(); ++cut) {
        SCOPED_TRACE(::testing::Message() << "cut at " << cut);
        gen.ApplyTo(&gRadarParameter);
        ParseResultListenerFake listener;
        // The listener lives for one pass only, while the decoder lives on. It is declared outside
        // the run's scope to outlast the run, and is unregistered at the end of the pass so that
        // the decoder keeps no pointer to it.
        decoder.Add_RadarDataParseResultListener(&listener, 0);
        {
            DecoderTestRun run(decoder);
            run.PushCut(bytes, {cut});
            const std::vector<DecodedFrame> frames = run.Frames(3, items);
            ASSERT_EQ(frames.size(), 3u);
            for (int f = 0; f < 3; ++f) ASSERT_EQ(frames[f].planes, expected[f].planes);
            // Each block is reported with its full size, in order, even when it ends in the middle
            // of a packet.
            ASSERT_EQ(listener.Consumed(), (std::vector<int>{static_cast<int>(cut), static_cast<int>(bytes.size() - cut)}));
            const std::vector<int> reported = listener.FramesReported();
            ASSERT_EQ(std::accumulate(reported.begin(), reported.end(), 0), 3);
            // The first block holds cut bytes: it completed every frame that ends inside it.
            ASSERT_EQ(reported[0], static_cast<int>(cut / (bytes.size() / 3)));
        }
        decoder.DelAll_RadarDataParseResultListener();
    }
}

TEST(QuilletStreamCut, RandomBlocksOfOneTo4096Bytes) {
    RadarStreamSettings s;
    s.chipCount = 2;
    RadarStreamGenerator gen(s);
    const std::vector<uint8_t> bytes = gen.Bytes(3);
    const std::vector<RadarExpectedFrame> expected = gen.ExpectedFrames(3);
    CRadarDataFilter_Quillet_1DFFT decoder;
    // Fixed seeds make a failing set of cuts repeatable, and the trace names the seed.
    for (unsigned seed : {1u, 2u, 3u, 4u, 5u}) {
        SCOPED_TRACE(::testing::Message() << "seed " << seed);
        std::mt19937 random(seed);
        std::uniform_int_distribution<size_t> size(1, 4096);
        std::vector<size_t> cuts;
        // Cuts are running sums of the block sizes: sizes 1000 and 3000 give cuts at 1000 and
        // 4000. Stopping before the end of the stream leaves a last block that is never empty,
        // hence the cuts.size() + 1 blocks expected below.
        for (size_t pos = size(random); pos < bytes.size(); pos += size(random)) cuts.push_back(pos);
        gen.ApplyTo(&gRadarParameter);
        ParseResultListenerFake listener;
        decoder.Add_RadarDataParseResultListener(&listener, 0);
        {
            DecoderTestRun run(decoder);
            run.PushCut(bytes, cuts);
            // With two chips a frame has eight planes, against four in the test above.
            const std::vector<DecodedFrame> frames = run.Frames(3, 8);
            ASSERT_EQ(frames.size(), 3u);
            for (int f = 0; f < 3; ++f) EXPECT_EQ(frames[f].planes, expected[f].planes);
            EXPECT_EQ(listener.Consumed().size(), cuts.size() + 1);
            const std::vector<int> reported = listener.FramesReported();
            // Only the sum is checked here: each frame must be reported once, whichever block
            // completed it.
            EXPECT_EQ(std::accumulate(reported.begin(), reported.end(), 0), 3);
        }
        decoder.DelAll_RadarDataParseResultListener();
    }
}

}  // namespace
