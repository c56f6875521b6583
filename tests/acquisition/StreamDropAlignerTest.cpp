// The source's drops, with the front cuts of the blocks that follow, always add up to whole
// rounds of 1 to 4 dealt streams, cutting no more than that takes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "dataprocess/acquisition/StreamDropAligner_internal.h"
#include "tests/support/PipelineTestKit.h"

using namespace zolt_test;

namespace {

// A step: a positive count is dropped, a negative one is a block of that many bytes handed on.
struct AlignCase {
    const char* label;
    std::vector<int64_t> steps;
    std::vector<uint32_t> cuts;  // per block
};

// clang-format off
const AlignCase kAlignCases[] = {
    {"NothingDropped", {-100, -7}, {0, 0}},
    {"WholeRounds", {-5, 24, -5, 1200, -9}, {0, 0, 0}},
    {"OneByte", {1, -100, -100}, {11, 0}},
    {"PastAThousand", {1011, -100}, {9}},
    {"DropsAddUp", {5, 3, -100, 7, -100}, {4, 5}},
    {"ShortBlocksCarryTheRest", {1, -4, -4, -4, -4}, {4, 4, 3, 0}},
    {"OddBlockAfterDrop", {1003, -1, -50}, {1, 4}},
};
// clang-format on

void PrintTo(const AlignCase& c, std::ostream* os) { *os << c.label; }

class StreamDropAlignerCases : public ::testing::TestWithParam<AlignCase> {};

TEST_P(StreamDropAlignerCases, CutsTheFrontsUpToWholeRounds) {
    const AlignCase& c = GetParam();
    StreamDropAligner aligner;
    std::vector<uint32_t> cuts;
    uint64_t lost = 0;
    for (int64_t step : c.steps) {
        if (step > 0) {
            aligner.Dropped(static_cast<uint64_t>(step));
            lost += static_cast<uint64_t>(step);
            continue;
        }
        std::vector<uint8_t> bytes(static_cast<size_t>(-step));
        for (size_t k = 0; k < bytes.size(); ++k) bytes[k] = static_cast<uint8_t>(k);
        tagDATAFOLLOWBUFFER item = MakeItem(bytes, 0);
        const bool kept = aligner.Align(&item);
        const uint32_t left = item.GetLength();
        const uint32_t cut =
            kept ? static_cast<uint32_t>(bytes.size()) - left : static_cast<uint32_t>(bytes.size());
        cuts.push_back(cut);
        lost += cut;
        if (kept) {
            // The block's rest, in place and in order.
            const std::vector<uint8_t> rest(bytes.begin() + cut, bytes.end());
            EXPECT_EQ(std::vector<uint8_t>(item.data->GetBuffer(), item.data->GetBuffer() + left), rest);
        }
    }
    EXPECT_EQ(cuts, c.cuts);
    // Whole rounds once a block has been handed on after the last drop.
    if (c.steps.back() < 0 && cuts.back() < static_cast<uint32_t>(-c.steps.back())) {
        EXPECT_EQ(lost % StreamDropAligner::kRoundBytes, 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Steps, StreamDropAlignerCases, ::testing::ValuesIn(kAlignCases),
                         [](const ::testing::TestParamInfo<AlignCase>& info) {
                             return std::string(info.param.label);
                         });

TEST(StreamDropAligner, ResetForgetsTheOpenRound) {
    StreamDropAligner aligner;
    aligner.Dropped(5);
    aligner.Reset();
    EXPECT_EQ(aligner.CutFrom(100), 0u);
}

}  // namespace
