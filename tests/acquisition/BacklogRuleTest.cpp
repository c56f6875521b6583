#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <future>
#include <thread>

#include "common/base/DbgOutput.h"
#include "common/base/MSTime.h"
#include "dataprocess/parameter/RadarParameter.h"
#include "tests/support/PipelineTestKit.h"
#include "tests/support/ThreadState.h"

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

// Replay: a queue spanning too long holds the producer until the forward thread has taken it back
// within the rule; the space event left by Start lets nothing through.
class ReplayBacklog : public BacklogRule {
protected:
    void SetUp() override {
        BacklogRule::SetUp();
        gRadarParameter.fileReplayMode = 1;
        PushSpanningList(10, 1000);
        producer = std::thread([&] {
            producerTid = CurrentThreadId();
            PushOne(15, 2000);
            done = true;
        });
        // A stop or release before the producer waits would test nothing (and a stopped root
        // refuses the push).
        ASSERT_TRUE(WaitUntilSeenAsleep([&] { return ThreadSleeps(producerTid); }));
    }
    void TearDown() override {
        // A test that ended early leaves the producer waiting: the stop lets it go.
        root.PrepareStop();
        if (producer.joinable()) producer.join();
        BacklogRule::TearDown();
    }
    std::atomic<bool> done{false};
    std::atomic<pid_t> producerTid{0};
    std::thread producer;
};

TEST_F(ReplayBacklog, BlocksTheProducerUntilTheQueueIsWithinTheRule) {
    EXPECT_FALSE(done.load());
    gate.Release();  // the forward thread drains the queue, signalling space per take
    producer.join();
    EXPECT_TRUE(done.load());
    ASSERT_TRUE(gate.WaitForCount(7));
    std::vector<tagDATAFOLLOWBUFFER> got = gate.Items();
    for (size_t i = 1; i < got.size(); ++i) EXPECT_EQ(got[i].frameIndex, 9 + i);
}

TEST_F(ReplayBacklog, ProducerIsReleasedByPrepareStop) {
    EXPECT_FALSE(done.load());
    root.PrepareStop();
    producer.join();
    EXPECT_TRUE(done.load());
}

// A child that takes 2 ms per item under a replay producer that never rests: frames of many items,
// stamped 10 ms apart, so the rule holds the queue to 51 frames. Blocks come from a pool that
// grows only while queued items hold all of its blocks, so resident memory follows the queue.
class SlowChild : public CBaseDataFollowPushOutput {
public:
    SlowChild() { SetName("Slow"); }
    void ProcessData(tagDATAFOLLOWBUFFER*) override {
        MS_Sleep(2);
        ++taken;
    }
    std::atomic<int64_t> taken{0};
};

TEST(ReplayBacklogUnderASlowChild, QueueStaysWithinTheRuleAndMemoryFlat) {
    constexpr int kItemsPerFrame = 8;
    constexpr size_t kBlockBytes = 8192;
    constexpr uint32_t kFramePeriodMs = 10;
    // Frames whose stamps lie within the rule's 500 ms, plus the one added past it.
    constexpr int64_t kBoundItems = (500 / kFramePeriodMs + 1 + 1) * kItemsPerFrame + 1;
    gRadarParameter.fileReplayMode = 1;
    SlowChild child;
    TestRootNode root("Root");
    root.AddOutput(&child);
    root.Start();
    std::vector<CSmartPtr<CBaseBuffer>> pool;
    auto block = [&]() {
        for (CSmartPtr<CBaseBuffer>& b : pool)
            if (b.IsOnlyHandle()) return b;
        pool.push_back(MakeBlock(PatternBytes(kBlockBytes, static_cast<uint32_t>(pool.size()))));
        return pool.back();
    };
    int64_t produced = 0;
    int64_t maxQueued = 0;
    int64_t residentAtWarm = 0;
    const uint32_t start = MS_GetTime();
    for (uint64_t frame = 1; MS_GetTime() - start < 2000; ++frame) {
        if (residentAtWarm == 0 && MS_GetTime() - start >= 500) residentAtWarm = ResidentMemoryBytes();
        CDataFollowBufferList list;
        for (int i = 0; i < kItemsPerFrame; ++i) {
            tagDATAFOLLOWBUFFER item;
            item.frameIndex = frame;
            item.timeStamp = frame * kFramePeriodMs;
            item.data = block();
            list.AddCopy(item);
        }
        ASSERT_EQ(root.OutputDataList(frame, &list), 1);
        produced += kItemsPerFrame;
        maxQueued = std::max(maxQueued, produced - child.taken.load());
    }
    const int64_t residentGrowth = ResidentMemoryBytes() - residentAtWarm;
    StopTree(root);
    gRadarParameter.fileReplayMode = 0;
    std::printf("slow child: queue peak %lld items (bound %lld), %zu blocks, resident +%.1f MB after warm-up\n",
                static_cast<long long>(maxQueued), static_cast<long long>(kBoundItems), pool.size(),
                residentGrowth / 1048576.0);
    EXPECT_LE(maxQueued, kBoundItems);
    // Besides the queue: the item in the child, one being freed and the frame being built.
    EXPECT_LE(pool.size(), static_cast<size_t>(kBoundItems + 2 * kItemsPerFrame));
    // Without the rule the queue's blocks alone grow by about 3500 items (28 MB) a second.
    EXPECT_LT(residentGrowth, 16 * 1024 * 1024);
}

}  // namespace
