// Network output clients that misbehave: slow, stalled, vanishing or coming and going. None of
// them may cost the other clients or the host's own listeners a byte, nor leave anything behind.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "common/base/DbgOutput.h"
#include "common/base/MSTime.h"
#include "dataprocess/acquisition/CRadarOutputFilter_Net.h"
#include "dataprocess/acquisition/RadarNetBacklog_internal.h"
#include "dataprocess/parameter/RadarParameter.h"
#include "tests/support/NetOutputTestKit.h"
#include "tests/support/PipelineTestKit.h"

using namespace zolt_test;

namespace {

std::vector<std::vector<uint8_t>> MakeBlocks(int count, size_t bytes, uint32_t seed) {
    std::vector<std::vector<uint8_t>> blocks;
    for (int i = 0; i < count; ++i) blocks.push_back(PatternBytes(bytes, seed + static_cast<uint32_t>(i)));
    return blocks;
}

std::vector<uint8_t> Join(const std::vector<std::vector<uint8_t>>& blocks) {
    std::vector<uint8_t> bytes;
    for (const std::vector<uint8_t>& block : blocks) bytes.insert(bytes.end(), block.begin(), block.end());
    return bytes;
}

// The longest pause between two blocks as the source made them.
int64_t SourceLongestGapMs(const std::vector<tagDATAFOLLOWBUFFER>& items) {
    int64_t longest = 0;
    for (size_t i = 1; i < items.size(); ++i)
        longest = std::max<int64_t>(longest, static_cast<uint32_t>(items[i].timeStamp - items[i - 1].timeStamp));
    return longest;
}

// The filter first under the source, then a sink standing for the host's own listeners.
struct Tree {
    Tree() : servers(&net) {
        src.AddOutput(&net);
        src.AddOutput(&host);
    }
    ~Tree() {
        src.Stop();
        src.DelAllOutput();
    }
    void Script(const std::vector<std::vector<uint8_t>>& blocks, int pauseMs) {
        for (const std::vector<uint8_t>& block : blocks) {
            src.AddBlock(block);
            if (pauseMs > 0) src.AddPause(pauseMs);
        }
    }
    // The source's writer may still hold the last block between its queue and the outputs.
    bool Drained(size_t blocks) {
        return src.WaitScriptDone(120000) && WaitUntil(
                                                 [&] {
                                                     return src.HasIncompleteData() == 0 && host.Count() == blocks &&
                                                            net.HasUnprocessedData() == 0;
                                                 },
                                                 120000);
    }
    std::vector<std::string> PeerArgs(const std::vector<std::string>& extra) {
        std::vector<std::string> args = {Python3(), NetOutputPeerScript(), "raw", std::to_string(servers.DataPort())};
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    }
    CapturingSink host{"Host"};
    CRadarOutputFilter_Net net;
    NetOutputServers servers;
    ScriptedSource src{"Src"};
};

class NetOutputClients : public ::testing::Test {
protected:
    void SetUp() override {
        // The process must live with SIGPIPE at its default action.
        struct sigaction current {};
        sigaction(SIGPIPE, nullptr, &current);
        ASSERT_EQ(current.sa_handler, SIG_DFL);
        gRadarParameter.fileReplayMode = 1;
    }
    void TearDown() override { ZOLT_Interface_RadarParameter_Init(&gRadarParameter); }
};

TEST_F(NetOutputClients, VanishingClientsLeaveTheOthersStreaming) {
    Tree tree;
    ASSERT_TRUE(tree.servers.Ready());
    const std::vector<std::vector<uint8_t>> blocks = MakeBlocks(600, 8192, 40);
    const std::vector<uint8_t> all = Join(blocks);
    RawDataClient keeper(tree.servers.DataPort());
    RawDataClient closer(tree.servers.DataPort());
    RawDataClient resetter(tree.servers.DataPort());
    PeerProcess peer(tree.PeerArgs({}));
    ASSERT_EQ(peer.ReadLine(), "connected");
    ASSERT_TRUE(WaitUntil([&] { return tree.net.GetDataClientCount() == 4; }, 10000));
    tree.Script(blocks, 2);
    tree.src.Start();

    ASSERT_TRUE(keeper.WaitForBytes(all.size() / 5));
    closer.Close();
    ASSERT_TRUE(keeper.WaitForBytes(all.size() * 2 / 5));
    resetter.Close(true);
    ASSERT_TRUE(keeper.WaitForBytes(all.size() * 3 / 5));
    peer.Kill(SIGKILL);

    ASSERT_TRUE(tree.Drained(blocks.size()));
    ASSERT_TRUE(keeper.WaitForBytes(all.size()));
    EXPECT_TRUE(keeper.Bytes() == all);
    EXPECT_TRUE(tree.host.Bytes() == all);
    EXPECT_TRUE(WaitUntil([&] { return tree.net.GetDataClientCount() == 1; }, 10000));
}

TEST_F(NetOutputClients, ComingAndGoingLeavesNoDescriptorNorThread) {
    Tree tree;
    ASSERT_TRUE(tree.servers.Ready());
    // An endless stream while the clients come and go.
    for (int i = 0; i < 4000; ++i) {
        tree.src.AddBlock(PatternBytes(2048, static_cast<uint32_t>(i)));
        tree.src.AddPause(1);
    }
    tree.src.Start();
    auto cycle = [&](int i) {
        RawDataClient client(i % 2 == 0 ? tree.servers.DataPort() : tree.servers.CmdPort());
        if (i % 3 == 0) WaitUntil([&] { return client.Count() > 0; }, 200);
        client.Close(i % 4 == 1);
    };
    // Counted before any client: a closed client's socket goes a moment after it stops counting.
    ASSERT_TRUE(WaitUntil([&] { return tree.host.Count() > 0; }, 10000));
    const int fds = OpenFdCount();
    const int threads = ProcessThreadCount();
    for (int i = 0; i < 200; ++i) cycle(i);
    ASSERT_TRUE(WaitUntil([&] { return tree.net.GetDataClientCount() == 0 && tree.net.GetCmdClientCount() == 0; },
                          20000));
    // Fewer threads is no leak: one that was still ending when counted may be gone since.
    EXPECT_TRUE(WaitUntil([&] { return OpenFdCount() == fds && ProcessThreadCount() <= threads; }, 10000))
        << "descriptors " << OpenFdCount() << " (were " << fds << "), threads " << ProcessThreadCount() << " (were "
        << threads << ")";
}

TEST_F(NetOutputClients, AClientThatNeverReadsIsDroppedByTheSendBoundAndTheOthersGetEverything) {
    Tree tree;
    ASSERT_TRUE(tree.servers.Ready());
    const std::vector<std::vector<uint8_t>> blocks = MakeBlocks(400, 65536, 7);
    const std::vector<uint8_t> all = Join(blocks);
    RawDataClient keeper(tree.servers.DataPort());
    RawDataClient stalled(tree.servers.DataPort(), 4096, false);
    ASSERT_TRUE(WaitUntil([&] { return tree.net.GetDataClientCount() == 2; }, 10000));
    TraceRecorder traces;
    tree.Script(blocks, 0);
    tree.src.Start();
    ASSERT_TRUE(tree.Drained(blocks.size()));
    ASSERT_TRUE(keeper.WaitForBytes(all.size()));
    EXPECT_TRUE(keeper.Bytes() == all);
    EXPECT_TRUE(tree.host.Bytes() == all);
    EXPECT_EQ(traces.Count(DBG_LEVEL_INFO, "send data failed"), 1);
    // What the stalled client had in its buffers, then the end of the stream.
    stalled.SetReading(true);
    EXPECT_TRUE(stalled.WaitForPeerClose(20000));
    EXPECT_LT(stalled.Count(), all.size());
    EXPECT_EQ(tree.net.GetDataClientCount(), 1);
}

TEST_F(NetOutputClients, StopReturnsWhileASendIsHeldByAStalledClient) {
    Tree tree;
    ASSERT_TRUE(tree.servers.Ready());
    RawDataClient stalled(tree.servers.DataPort(), 4096, false);
    ASSERT_TRUE(WaitUntil([&] { return tree.net.GetDataClientCount() == 1; }, 10000));
    tree.Script(MakeBlocks(400, 65536, 3), 0);
    tree.src.Start();
    // The send thread is held: blocks wait while nothing is taken for a while.
    int64_t taken = -1;
    ASSERT_TRUE(WaitUntil(
        [&] {
            const int64_t now = tree.net.GetProcessedCount();
            const bool held = now == taken && tree.net.HasUnprocessedData() != 0;
            taken = now;
            if (!held) MS_Sleep(300);
            return held;
        },
        30000));
    tree.src.Stop();
    EXPECT_EQ(tree.net.GetState(), 0);
    EXPECT_EQ(tree.net.HasUnprocessedData(), 0);
}

TEST_F(NetOutputClients, ReplayIsPacedToASlowClientThatGetsEveryByte) {
    Tree tree;
    ASSERT_TRUE(tree.servers.Ready());
    const std::vector<std::vector<uint8_t>> blocks = MakeBlocks(96, 16384, 11);
    const std::vector<uint8_t> all = Join(blocks);
    PeerProcess slow(tree.PeerArgs({"--rcvbuf", "8192", "--rate", "262144", "--count", std::to_string(all.size())}));
    ASSERT_EQ(slow.ReadLine(), "connected");
    ASSERT_TRUE(WaitUntil([&] { return tree.net.GetDataClientCount() == 1; }, 10000));
    TraceRecorder traces;
    tree.Script(blocks, 0);
    tree.src.Start();
    EXPECT_EQ(slow.ReadLine(60000), "done " + std::to_string(all.size()) + " " + Md5SumOf(all));
    ASSERT_TRUE(tree.Drained(blocks.size()));
    EXPECT_TRUE(tree.host.Bytes() == all);
    EXPECT_EQ(traces.Count(DBG_LEVEL_WARNING, "behind the live stream"), 0);
    EXPECT_EQ(traces.Count(DBG_LEVEL_INFO, "Process timeout"), 0);
}

TEST_F(NetOutputClients, LiveASlowClientIsDroppedAndTheHostLosesNothing) {
    gRadarParameter.fileReplayMode = 0;
    Tree tree;
    ASSERT_TRUE(tree.servers.Ready());
    // A source queue that a writer held back by the network for a second would overflow.
    tree.src.SetQueueLimitBytes(4 << 20);
    const std::vector<std::vector<uint8_t>> blocks = MakeBlocks(700, 16384, 17);
    const std::vector<uint8_t> all = Join(blocks);
    RawDataClient keeper(tree.servers.DataPort());
    PeerProcess slow(tree.PeerArgs({"--rcvbuf", "8192", "--rate", "262144"}));
    ASSERT_EQ(slow.ReadLine(), "connected");
    ASSERT_TRUE(WaitUntil([&] { return tree.net.GetDataClientCount() == 2; }, 10000));
    TraceRecorder traces;
    const uint32_t started = MS_GetTime();
    tree.Script(blocks, 4);
    tree.src.Start();
    ASSERT_TRUE(tree.Drained(blocks.size()));
    const uint32_t seconds = static_cast<uint32_t>(MS_GetTime() - started) / 1000;

    const std::string done = slow.ReadLine(30000);
    ASSERT_EQ(done.rfind("done ", 0), 0u) << done;
    EXPECT_LT(std::stoull(done.substr(5)), all.size());
    EXPECT_EQ(traces.Count(DBG_LEVEL_WARNING, "behind the live stream"), 1);
    EXPECT_EQ(traces.Count(DBG_LEVEL_INFO, "Stream Cache OOM"), 0);
    // The slow client no longer holds the send thread, so the queue rarely backs up; when it does,
    // the line comes at most once a second.
    const int timeouts = traces.Count(DBG_LEVEL_INFO, "RadarOutputFilter_Net: Process timeout, buffer count = ");
    EXPECT_LE(timeouts, static_cast<int>(seconds) + 1);
    ASSERT_TRUE(keeper.WaitForBytes(all.size()));
    EXPECT_TRUE(keeper.Bytes() == all);
    EXPECT_TRUE(tree.host.Bytes() == all);
}

// Clients that stop reading altogether, live: each is dropped once its own backlog is full, and
// meanwhile the one that reads gets the stream at its pace, never waiting on them.
TEST_F(NetOutputClients, LiveStalledClientsAreDroppedWhileTheReaderKeepsItsPace) {
    gRadarParameter.fileReplayMode = 0;
    for (int stalledCount : {3, 6}) {
        SCOPED_TRACE(stalledCount);
        Tree tree;
        ASSERT_TRUE(tree.servers.Ready());
        // 16 KiB every 4 ms, three seconds: the stalled clients' backlogs fill well before the end.
        const std::vector<std::vector<uint8_t>> blocks = MakeBlocks(750, 16384, 23);
        const std::vector<uint8_t> all = Join(blocks);
        RawDataClient reader(tree.servers.DataPort());
        std::vector<std::unique_ptr<RawDataClient>> stalled;
        for (int i = 0; i < stalledCount; ++i)
            stalled.push_back(std::make_unique<RawDataClient>(tree.servers.DataPort(), 4096, false));
        ASSERT_TRUE(WaitUntil([&] { return tree.net.GetDataClientCount() == stalledCount + 1; }, 10000));
        TraceRecorder traces;
        tree.Script(blocks, 4);
        tree.src.Start();
        ASSERT_TRUE(tree.Drained(blocks.size()));
        ASSERT_TRUE(reader.WaitForBytes(all.size()));

        EXPECT_TRUE(reader.Bytes() == all);
        EXPECT_TRUE(tree.host.Bytes() == all);
        // The goal is no pause beyond 200 ms on top of the source's own; a stalled client used to
        // hold the stream 5 s each. The bound leaves a loaded machine room, not one such stall.
        EXPECT_LE(reader.LongestGapMs(), 3000 + SourceLongestGapMs(tree.host.Items()));
        EXPECT_EQ(traces.Count(DBG_LEVEL_WARNING, "behind the live stream"), stalledCount);
        EXPECT_EQ(traces.Count(DBG_LEVEL_WARNING, "send queue overflowed"), 0);
        EXPECT_LE(RadarOutputFilter_Net_PeakHeldBytes(&tree.net),
                  static_cast<int64_t>(kRadarNetClientBacklogBytes) + kRadarNetLiveQueueBytes);
        EXPECT_EQ(tree.net.GetDataClientCount(), 1);
        for (const std::unique_ptr<RawDataClient>& client : stalled) {
            // What its buffers held, then the end of its stream.
            client->SetReading(true);
            EXPECT_TRUE(client->WaitForPeerClose(10000));
            EXPECT_LT(client->Count(), all.size());
        }
    }
}

}  // namespace
