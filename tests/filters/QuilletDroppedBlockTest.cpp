// A block the source drops on its way to a decoder that deals the stream byte by byte over one
// stream per receive channel (old packet format: the chip is the stream's). The source keeps
// its drops in whole dealing rounds, so whatever the dropped length, no byte lands in another
// stream: every emitted frame is a generated one, and decoding goes on after the gap.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "dataprocess/acquisition/StreamDropAligner_internal.h"
#include "dataprocess/filters/CRadarDataFilter_Quillet_1DFFT.h"
#include "dataprocess/parameter/RadarParameter.h"
#include "tests/support/DecoderTestRun.h"
#include "tests/support/PipelineTestKit.h"
#include "tests/support/RadarStreamGenerator.h"

using namespace zolt_test;

namespace {

constexpr int kDropFrames = 8;
constexpr size_t kDropBlockBytes = 999;

// (chips, bytes past 1000 that the dropped block holds)
class QuilletDroppedBlock : public ::testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(QuilletDroppedBlock, KeepsEveryByteInItsStream) {
    const int chips = std::get<0>(GetParam());
    const size_t gap = 1000 + static_cast<size_t>(std::get<1>(GetParam()));
    RadarStreamSettings s;
    s.chipType = 2;
    s.newFormat = 0;
    s.chipCount = chips;
    s.layout = RadarStreamLayout::ByteDealt;
    s.chirps = 16;
    s.bins = 16;
    RadarStreamGenerator gen(s);
    ASSERT_EQ(gen.StreamCount(), 2 * chips);
    gen.ApplyTo(&gRadarParameter);
    const std::vector<uint8_t> bytes = gen.Bytes(kDropFrames);
    const size_t frameBytes = bytes.size() / kDropFrames;
    const size_t gapBegin = 3 * frameBytes + 500;
    const size_t gapEnd = gapBegin + gap;

    CRadarDataFilter_Quillet_1DFFT decoder;
    DecoderTestRun run(decoder);
    StreamDropAligner aligner;
    auto push = [&](size_t begin, size_t end) {
        for (size_t pos = begin; pos < end; pos += kDropBlockBytes) {
            const size_t stop = std::min(end, pos + kDropBlockBytes);
            tagDATAFOLLOWBUFFER item =
                MakeItem(std::vector<uint8_t>(bytes.begin() + pos, bytes.begin() + stop), 0);
            item.subIndex = -1;
            if (aligner.Align(&item)) decoder.PushData(&item, 0);
        }
    };
    push(0, gapBegin);
    aligner.Dropped(gap);
    push(gapEnd, bytes.size());

    const size_t items = static_cast<size_t>(gen.TxCount()) * 2 * gen.RxTotal();
    run.Sink().WaitForCount(items * decoder.GetFrameCounter());
    const std::vector<DecodedFrame> frames = run.Frames();
    std::vector<int> sent;
    for (const DecodedFrame& frame : frames) {
        int match = 0;
        for (int f = 1; f <= kDropFrames && match == 0; ++f)
            if (frame.planes == gen.ExpectedFrame(f).planes) match = f;
        ASSERT_NE(match, 0) << "emitted frame " << frame.frameIndex << " is no generated frame";
        if (!sent.empty()) { ASSERT_GT(match, sent.back()); }
        sent.push_back(match);
    }
    // The frames before the gap, and those from the second one that starts after it.
    std::vector<int> wanted = {1, 2, 3};
    const int firstAfter = static_cast<int>((gapEnd + frameBytes - 1) / frameBytes) + 1;
    for (int f = firstAfter + 1; f <= kDropFrames; ++f) wanted.push_back(f);
    std::vector<int> seen;
    for (int f : sent)
        if (f <= 3 || f > firstAfter) seen.push_back(f);
    EXPECT_EQ(seen, wanted);
}

INSTANTIATE_TEST_SUITE_P(GapSizes, QuilletDroppedBlock,
                         ::testing::Combine(::testing::Values(1, 2), ::testing::Range(0, 8)),
                         [](const ::testing::TestParamInfo<std::tuple<int, int>>& info) {
                             return std::to_string(2 * std::get<0>(info.param)) + "Streams_1000Plus" +
                                    std::to_string(std::get<1>(info.param));
                         });

}  // namespace
