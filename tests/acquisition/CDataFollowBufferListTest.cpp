/*
 * Drives the follow-buffer queue through random reads, shared blocks, clearing and the span rule.
 * Items go in with AddCopy and bytes come out with PopData, while the byte total is checked
 * against what went in. Queued items refer to the caller's data block instead of duplicating it,
 * so several tests hold the caller's item beside the queue and look at both. The span cases queue
 * one or two stamped items and compare SpansBeyond with a table.
 */
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <ostream>
#include <random>

#include "dataprocess/acquisition/CDataFollowBufferList.h"
#include "tests/support/PipelineTestKit.h"

using zolt_test::MakeItem;
using zolt_test::MakeStampedItem;
using zolt_test::PatternBytes;

namespace {

TEST(CDataFollowBufferList, PopDataInRandomSizesEqualsAByteDequeModel) {
    std::mt19937 random(20);
    for (int round = 0; round < 20; ++round) {
        CDataFollowBufferList list;
        std::deque<uint8_t> model;
        for (int step = 0; step < 200; ++step) {
            if (random() % 2 == 0) {
                std::vector<uint8_t> bytes = PatternBytes(random() % 300, random());
                list.AddCopy(MakeItem(bytes, step));
                model.insert(model.end(), bytes.begin(), bytes.end());
            } else {
                // The request runs from -50 to 649 bytes, so it covers zero and negative sizes as
                // well as requests larger than one item or than the whole queue.
                const int n = static_cast<int>(random() % 700) - 50;
                // At least one byte is allocated, so the pointer stays valid when n is zero or
                // negative; PopData must then return 0.
                std::vector<uint8_t> out(n > 0 ? n : 1, 0xEE);
                const int got = list.PopData(out.data(), n);
                const int expected = n <= 0 ? 0 : static_cast<int>(std::min<size_t>(n, model.size()));
                ASSERT_EQ(got, expected);
                for (int i = 0; i < got; ++i) {
                    ASSERT_EQ(out[i], model.front());
                    model.pop_front();
                }
            }
            ASSERT_EQ(list.GetTotalBytes(), static_cast<int64_t>(model.size()));
        }
    }
}

TEST(CDataFollowBufferList, PartlyReadItemKeepsItsFieldsAndLeavesSharedBlocksAlone) {
    CDataFollowBufferList list;
    tagDATAFOLLOWBUFFER item = MakeItem({1, 2, 3, 4, 5}, 77, 3, 6);
    item.timeStamp = 12345;
    list.AddCopy(item);
    uint8_t out[2];
    ASSERT_EQ(list.PopData(out, 2), 2);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[1], 2);
    // Popping 2 of 5 bytes leaves the same item at the head with 3 bytes, starting at value 3.
    tagDATAFOLLOWBUFFER* rest = list.GetHead();
    ASSERT_NE(rest, nullptr);
    EXPECT_EQ(rest->timeStamp, 12345u);
    EXPECT_EQ(rest->frameIndex, 77u);
    EXPECT_EQ(rest->channel, 3);
    EXPECT_EQ(rest->subIndex, 6);
    ASSERT_EQ(rest->GetLength(), 3u);
    EXPECT_EQ(rest->data->GetBuffer()[0], 3);
    // The original block is shared with the caller's item and must not change.
    EXPECT_EQ(item.GetLength(), 5u);
    EXPECT_EQ(item.data->GetBuffer()[0], 1);
    EXPECT_EQ(list.GetTotalBytes(), 3);
}

// Counts destructor runs, which shows when the last reference to a block is dropped.
struct CountedBuffer : CBaseBuffer {
    static int sDestroyed;
    ~CountedBuffer() override { ++sDestroyed; }
};
int CountedBuffer::sDestroyed = 0;

TEST(CDataFollowBufferList, ClearAndDestructionReleaseEveryBlockReference) {
    CountedBuffer::sDestroyed = 0;
    {
        tagDATAFOLLOWBUFFER item;
        item.data = CSmartPtr<CBaseBuffer>(new CountedBuffer());
        item.data->SetBuffer("ab", 2);
        CDataFollowBufferList list;
        list.AddCopy(item);
        list.AddCopy(item);
        EXPECT_EQ(list.GetTotalBytes(), 4);
        list.Clear();
        EXPECT_EQ(list.GetCount(), 0);
        EXPECT_EQ(list.GetTotalBytes(), 0);
        list.AddCopy(item);
        // The caller's item and the queue both still hold the block here, so Clear must have
        // dropped only its own references. The count reaches 1 after both leave scope.
        EXPECT_EQ(CountedBuffer::sDestroyed, 0);
    }
    EXPECT_EQ(CountedBuffer::sDestroyed, 1);
}

struct SpanCase {
    const char* name;
    uint64_t firstFrame;
    uint32_t firstStamp;
    uint64_t lastFrame;
    uint32_t lastStamp;
    int expected;
};
void PrintTo(const SpanCase& c, std::ostream* out) { *out << c.name; }

class SpansBeyond : public ::testing::TestWithParam<SpanCase> {};

TEST_P(SpansBeyond, FollowsTheFrameAndAgeRule) {
    const SpanCase& c = GetParam();
    CDataFollowBufferList list;
    list.AddCopy(MakeStampedItem({1}, c.firstFrame, c.firstStamp));
    // SingleItem has equal first and last values, so only one item is queued for it.
    if (c.lastFrame != c.firstFrame || c.lastStamp != c.firstStamp)
        list.AddCopy(MakeStampedItem({1}, c.lastFrame, c.lastStamp));
    EXPECT_EQ(list.SpansBeyond(500), c.expected);
}

// Both limits are strict: the frames must differ by more than 3 and the stamps by more than 500
// ms. Across the wrap, 0xFFFFFF00 to 0x1F6 is 256 + 502 = 758 ms, which counts as old. A stamp
// running backwards from 5000 to 1000 must not turn into a huge unsigned age.
const SpanCase kSpanCases[] = {
    {"Frames10To13_NeverHoweverOld", 10, 0, 13, 4000000000u, 0},
    {"Frames10To14_Over501ms", 10, 1000, 14, 1501, 1},
    {"Frames10To14_Exactly500ms", 10, 1000, 14, 1500, 0},
    {"Frames10To14_AcrossTheTickWrap", 10, 0xFFFFFF00u, 14, 0x000001F6u, 1},
    {"LastFrameBelowFirst", 14, 0, 10, 5000, 0},
    {"StampsBackwards", 10, 5000, 20, 1000, 0},
    {"SingleItem", 10, 0, 10, 0, 0},
};

INSTANTIATE_TEST_SUITE_P(Table, SpansBeyond, ::testing::ValuesIn(kSpanCases),
                         [](const ::testing::TestParamInfo<SpanCase>& info) { return info.param.name; });

TEST(CDataFollowBufferList, EmptyQueueNeverSpans) {
    CDataFollowBufferList list;
    EXPECT_EQ(list.SpansBeyond(0), 0);
}

}  // namespace
