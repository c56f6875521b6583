// Chip type 0 on one stream carries no frame counter: frames are told apart by the chirp index
// falling back. Bytes lost anywhere (a gap the decoder sees: it must skip bytes, or a channel's
// chirp does not follow) never join chirps of two frames: every emitted frame is a generated
// one, and decoding is back from the second frame after the gap.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "dataprocess/filters/CRadarDataFilter_Quillet_1DFFT.h"
#include "dataprocess/parameter/RadarParameter.h"
#include "tests/support/DecoderTestRun.h"
#include "tests/support/RadarStreamGenerator.h"

using namespace zolt_test;

namespace {

constexpr int kGapFrames = 10;
constexpr size_t kGapBlockBytes = 999;

struct ByteGap {
    size_t begin;
    size_t length;
};

struct ByteGapTable {
    const char* label;
    int chips;
    bool wholePackets;  // gaps of whole packets, cut at packet boundaries
};

void PrintTo(const ByteGapTable& t, std::ostream* os) { *os << t.label; }

// Random gaps of 1 byte to 2 frames inside frames 2..7, none a whole number of frames long
// (such a gap leaves the stream looking whole: the decoder cannot see it), after a fixed one.
std::vector<ByteGap> RandomByteGaps(unsigned seed, size_t frameBytes, size_t packetBytes, bool wholePackets,
                                    int count) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<size_t> begin(frameBytes, 6 * frameBytes);
    std::uniform_int_distribution<size_t> length(1, 2 * frameBytes);
    std::vector<ByteGap> gaps;
    if (!wholePackets) {
        // From inside a packet to one packet short of the same place a frame later: the parser
        // resumes at the next chirp of the later frame on every channel.
        gaps.push_back({3 * frameBytes + 5 * packetBytes + 10, frameBytes - packetBytes});
    }
    while (static_cast<int>(gaps.size()) < count) {
        ByteGap gap{begin(random), length(random)};
        if (wholePackets) {
            gap.begin -= gap.begin % packetBytes;
            gap.length = (gap.length + packetBytes - 1) / packetBytes * packetBytes;
        }
        if (gap.length % frameBytes == 0) continue;
        gaps.push_back(gap);
    }
    return gaps;
}

class QuilletByteGap : public ::testing::TestWithParam<ByteGapTable> {};

TEST_P(QuilletByteGap, NoFrameSpansTheGap) {
    const ByteGapTable& table = GetParam();
    RadarStreamSettings s;
    s.chipType = 0;
    s.newFormat = 0;
    s.chipCount = table.chips;
    s.layout = RadarStreamLayout::OneStream;
    s.chirps = 16;
    s.bins = 16;
    RadarStreamGenerator gen(s);
    const std::vector<uint8_t> bytes = gen.Bytes(kGapFrames);
    const size_t frameBytes = bytes.size() / kGapFrames;
    const size_t packetBytes = 8 + 4 * static_cast<size_t>(s.bins);
    ASSERT_EQ(frameBytes % packetBytes, 0u);
    const size_t items = static_cast<size_t>(gen.TxCount()) * 2 * gen.RxTotal();
    std::vector<RadarExpectedFrame> expected;
    for (int f = 1; f <= kGapFrames; ++f) expected.push_back(gen.ExpectedFrame(f));

    for (const ByteGap& gap : RandomByteGaps(table.chips * 100 + table.wholePackets, frameBytes, packetBytes,
                                             table.wholePackets, 40)) {
        SCOPED_TRACE(::testing::Message() << "gap of " << gap.length << " bytes at " << gap.begin);
        std::vector<uint8_t> damaged(bytes.begin(), bytes.begin() + gap.begin);
        damaged.insert(damaged.end(), bytes.begin() + gap.begin + gap.length, bytes.end());
        gen.ApplyTo(&gRadarParameter);
        CRadarDataFilter_Quillet_1DFFT decoder;
        DecoderTestRun run(decoder);
        run.Push(damaged, kGapBlockBytes);
        run.Sink().WaitForCount(items * decoder.GetFrameCounter());
        std::vector<int> sent;
        for (const DecodedFrame& frame : run.Frames()) {
            int match = 0;
            for (int f = 1; f <= kGapFrames && match == 0; ++f)
                if (frame.planes == expected[f - 1].planes) match = f;
            ASSERT_NE(match, 0) << "emitted frame " << frame.frameIndex << " joins chirps of several frames";
            sent.push_back(match);
        }
        const int gapFrame = static_cast<int>(gap.begin / frameBytes) + 1;
        const int firstAfter = static_cast<int>((gap.begin + gap.length + frameBytes - 1) / frameBytes) + 1;
        std::vector<int> wanted, seen;
        for (int f = 1; f <= kGapFrames; ++f)
            if (f < gapFrame || f > firstAfter) wanted.push_back(f);
        for (int f : sent)
            if (f < gapFrame || f > firstAfter) seen.push_back(f);
        ASSERT_EQ(seen, wanted);
    }
}

INSTANTIATE_TEST_SUITE_P(Gaps, QuilletByteGap,
                         ::testing::Values(ByteGapTable{"OneChipAnyBytes", 1, false},
                                           ByteGapTable{"TwoChipsAnyBytes", 2, false},
                                           ByteGapTable{"OneChipWholePackets", 1, true},
                                           ByteGapTable{"TwoChipsWholePackets", 2, true}),
                         [](const ::testing::TestParamInfo<ByteGapTable>& info) {
                             return std::string(info.param.label);
                         });

}  // namespace
