#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "common/base/DbgOutput.h"
#include "common/base/MSTime.h"
#include "dataprocess/parameter/RadarParameter.h"
#include "tests/support/PipelineTestKit.h"

using namespace zolt_test;

namespace {

// Root -> Gate: the gate holds the forward thread on the first item, so whatever the test
// pushes next stays in the root's queue, with the stamps the test chose.
class BacklogRule : public ::testing::Test {
protected:
    void SetUp() override {
        gRadarParameter.fileReplayMode = 0;
        root.AddOutput(&gate);
        root.Start();
        root.Push(MakeItem({0}, 1));
        ASSERT_TRUE(gate.WaitEntered());
    }
    void TearDown() override {
        StopTree(root);
        gRadarParameter.fileReplayMode = 0;
    }
    // Frames first..first+4 stamped base, base+1, ..., the last at base+501: they span 4
    // frames and 501 ms, which the next push finds too old.
    void PushSpanningList(uint64_t first, uint32_t base) {
        CDataFollowBufferList list;
        for (uint64_t i = 0; i < 5; ++i)
            list.AddCopy(MakeStampedItem({static_cast<uint8_t>(first + i)}, first + i,
                                         base + (i == 4 ? 501 : static_cast<uint32_t>(i))));
        ASSERT_EQ(root.OutputDataList(first, &list), 1);
    }
    void PushOne(uint64_t frame, uint32_t stamp) {
        CDataFollowBufferList list;
        list.AddCopy(MakeStampedItem({static_cast<uint8_t>(frame)}, frame, stamp));
        ASSERT_EQ(root.OutputDataList(frame, &list), 1);
    }

    BlockingNode gate{"Gate"};
    TestRootNode root{"Root"};
};

TEST_F(BacklogRule, LiveTwoTriggersWithinASecondGiveOneLineAndTwoDrops) {
    TraceRecorder traces;
    PushSpanningList(10, 1000);
    PushOne(15, 2000);  // drops 10-14
    PushSpanningList(16, 3000);
    PushOne(21, 4000);  // drops 15-20
    EXPECT_EQ(traces.Count(DBG_LEVEL_INFO, "Root:Stream Cache OOM, Buffer Count = "), 1);
    EXPECT_TRUE(traces.Has(DBG_LEVEL_INFO, "Root:Stream Cache OOM, Buffer Count = 5\r\n"));
    gate.Release();
    ASSERT_TRUE(gate.WaitForCount(2));
    ASSERT_TRUE(WaitUntil([&] { return root.HasIncompleteData() == 0; }, 20000));
    std::vector<tagDATAFOLLOWBUFFER> got = gate.Items();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].frameIndex, 1u);
    EXPECT_EQ(got[1].frameIndex, 21u);
}

TEST_F(BacklogRule, SpanOfThreeFramesIsNeverDroppedHoweverOld) {
    CDataFollowBufferList list;
    for (uint64_t frame = 10; frame <= 13; ++frame)
        list.AddCopy(MakeStampedItem({1}, frame, static_cast<uint32_t>(frame) * 100000u));
    ASSERT_EQ(root.OutputDataList(10, &list), 1);
    PushOne(13, 9000000);
    gate.Release();
    EXPECT_TRUE(gate.WaitForCount(6));
}

// Replay: a queue spanning too long holds the producer of the next push. The space event set at
// Start lets the first too-long push through; the one after it waits.
class ReplayBacklog : public BacklogRule {
protected:
    void SetUp() override {
        BacklogRule::SetUp();
        gRadarParameter.fileReplayMode = 1;
        PushSpanningList(10, 1000);
        PushOne(15, 2000);
        producer = std::thread([&] {
            PushOne(16, 3000);
            done = true;
        });
        MS_Sleep(200);
    }
    void TearDown() override {
        if (producer.joinable()) producer.join();
        BacklogRule::TearDown();
    }
    std::atomic<bool> done{false};
    std::thread producer;
};

TEST_F(ReplayBacklog, BlocksTheProducerUntilTheNextTake) {
    EXPECT_FALSE(done.load());
    gate.Release();  // the forward thread takes the next item and signals space
    producer.join();
    EXPECT_TRUE(done.load());
    ASSERT_TRUE(gate.WaitForCount(8));
    std::vector<tagDATAFOLLOWBUFFER> got = gate.Items();
    for (size_t i = 1; i < got.size(); ++i) EXPECT_EQ(got[i].frameIndex, 9 + i);
}

TEST_F(ReplayBacklog, ProducerIsReleasedByPrepareStop) {
    EXPECT_FALSE(done.load());
    root.PrepareStop();
    producer.join();
    EXPECT_TRUE(done.load());
}

}  // namespace
