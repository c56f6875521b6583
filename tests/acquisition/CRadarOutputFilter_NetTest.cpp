// The network output filter under a scripted source: its data port carries the source's blocks
// back to back to every client, its command port takes framed requests, slow and vanishing
// clients cost neither the others nor the host anything, and its servers live across starts.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "common/base/DbgOutput.h"
#include "common/base/MSTime.h"
#include "dataprocess/acquisition/CRadarOutputFilter_Net.h"
#include "dataprocess/parameter/RadarParameter.h"
#include "tests/support/NetOutputTestKit.h"
#include "tests/support/PipelineTestKit.h"

using namespace zolt_test;

namespace {

// Writes each byte as two lowercase digits with no separator, the form the peer script takes after
// "req:" and "raw:"; {0x01, 0xBB} gives "01bb".
std::string Hex(const std::vector<uint8_t>& bytes) {
    std::string text;
    // Two digits and the terminator that snprintf writes after them.
    char pair[3];
    for (uint8_t b : bytes) {
        std::snprintf(pair, sizeof pair, "%02x", b);
        text += pair;
    }
    return text;
}

// Appends the low byte first whatever the host's own byte order: 0x100 goes out as 00 01 00 00.
void PutLE32(std::vector<uint8_t>* out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out->push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Builds a 12-byte header of three words followed by the payload. The length word is given
// separately and is not derived from the payload, so a test can announce more or fewer bytes than
// it sends.
std::vector<uint8_t> Request(uint32_t first, uint32_t second, uint32_t lengthWord, const std::vector<uint8_t>& payload) {
    std::vector<uint8_t> bytes;
    PutLE32(&bytes, first);
    PutLE32(&bytes, second);
    PutLE32(&bytes, lengthWord);
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    return bytes;
}

// Blocks of varied sizes, each a different pattern.
std::vector<std::vector<uint8_t>> MakeBlocks(int count, size_t minBytes, size_t spread, uint32_t seed) {
    std::vector<std::vector<uint8_t>> blocks;
    // Block i has minBytes + (i * 7919 + seed) % spread bytes, so sizes stay within minBytes and
    // minBytes + spread - 1, and spread must not be 0. With (300, 1, 9000, 5) the first sizes are
    // 6, 7925 and 6844. Equal arguments give equal blocks, which lets a test build its expectation
    // by a second call.
    for (int i = 0; i < count; ++i)
        blocks.push_back(PatternBytes(minBytes + (static_cast<size_t>(i) * 7919u + seed) % spread, seed + i));
    return blocks;
}

class NetOutputFilter : public ::testing::Test {
protected:
    // The parameter structure is a global shared by the whole test program, so TearDown runs its
    // initializer again to keep this setting from reaching later tests.
    void SetUp() override { gRadarParameter.fileReplayMode = 1; }
    void TearDown() override { ZOLT_Interface_RadarParameter_Init(&gRadarParameter); }

    // Source, filter and its servers; children are declared before parents.
    struct Tree {
        // The filter is linked to the source in the body, once all members exist.
        explicit Tree(bool hook = true) : servers(&net, hook) { src.AddOutput(&net); }
        // The source is stopped before it is unlinked, so it is not delivering into the filter
        // while its output list changes. The members then go in reverse order: source, servers,
        // filter.
        ~Tree() {
            src.Stop();
            src.DelAllOutput();
        }
        // Must stay the first member, because both the servers and the source hold a pointer to it
        // and have to be destroyed before it.
        CRadarOutputFilter_Net net;
        NetOutputServers servers;
        ScriptedSource src{"Src"};
    };

    // Queues the blocks in order, with a pause after each one, the last included, when pauseMs is
    // above 0. The tests call it before Start.
    static void Script(ScriptedSource& src, const std::vector<std::vector<uint8_t>>& blocks, int pauseMs = 0) {
        for (const std::vector<uint8_t>& block : blocks) {
            src.AddBlock(block);
            if (pauseMs > 0) src.AddPause(pauseMs);
        }
    }

    // The source's writer may still hold the last block between its queue and the filter.
    static bool Drained(ScriptedSource& src, CRadarOutputFilter_Net& net, int64_t blocks) {
        // Two waits in a row, each with its own 60 s limit: first for the script to end, then for
        // the pipeline behind it to empty.
        return src.WaitScriptDone(60000) && WaitUntil(
                                                [&] {
                                                    // Empty queues alone do not prove the end, since a
                                                    // block in a thread's hands is in neither of them;
                                                    // the exact count closes that gap. When 0 blocks are
                                                    // expected the count holds from the start, so such a
                                                    // caller has to look again later.
                                                    return src.HasIncompleteData() == 0 &&
                                                           net.GetProcessedCount() == blocks &&
                                                           net.HasUnprocessedData() == 0;
                                                },
                                                60000);
    }
    static bool Drained(Tree& tree, int64_t blocks) { return Drained(tree.src, tree.net, blocks); }
};

TEST_F(NetOutputFilter, EveryDataClientGetsTheBlocksBackToBackAndCommandClientsNothing) {
    Tree tree;
    ASSERT_TRUE(tree.servers.Ready());
    std::vector<std::unique_ptr<RawDataClient>> clients;
    for (int i = 0; i < 4; ++i) clients.push_back(std::make_unique<RawDataClient>(tree.servers.DataPort()));
    RawDataClient command(tree.servers.CmdPort());
    // A connect can return before the server has registered the client. Starting the source
    // earlier could make a client miss the first blocks and fail the comparison with the whole
    // stream.
    ASSERT_TRUE(WaitUntil([&] { return tree.net.GetDataClientCount() == 4 && tree.net.GetCmdClientCount() == 1; },
                          10000));

    const std::vector<std::vector<uint8_t>> blocks = MakeBlocks(300, 1, 9000, 5);
    // The plain concatenation is the full expectation: the data port adds no header or separator
    // between blocks.
    const std::vector<uint8_t> expected = JoinBlocks(blocks);
    Script(tree.src, blocks);
    tree.src.Start();
    for (auto& client : clients) {
        ASSERT_TRUE(client->WaitForBytes(expected.size(), 60000));
        EXPECT_TRUE(client->Bytes() == expected);
    }
    ASSERT_TRUE(Drained(tree, 300));
    // That nothing arrives cannot be waited for, so stray bytes get 100 ms to show up before the
    // command client is checked.
    MS_Sleep(100);
    EXPECT_EQ(command.Count(), 0u);
    EXPECT_FALSE(command.PeerClosed());
}

TEST_F(NetOutputFilter, WithoutClientsBlocksAreStillTakenAndWithoutServersNotQueued) {
    struct Case {
        const char* name;
        bool servers;
        int64_t processed;
    };
    // With servers all 120 blocks are counted although nobody is connected; without servers the
    // filter takes none into its queue and the count stays 0.
    for (const Case c : {Case{"servers", true, 120}, Case{"no servers", false, 0}}) {
        SCOPED_TRACE(c.name);
        CRadarOutputFilter_Net net;
        // Declared after the filter so that it is destroyed first, as it keeps a pointer to it.
        std::unique_ptr<NetOutputServers> servers;
        if (c.servers) {
            servers = std::make_unique<NetOutputServers>(&net);
            ASSERT_TRUE(servers->Ready());
        }
        ScriptedSource src("Src");
        src.AddOutput(&net);
        Script(src, MakeBlocks(120, 1, 3000, 9));
        src.Start();
        EXPECT_TRUE(Drained(src, net, c.processed)) << net.GetProcessedCount();
        // In the case without servers the expected 0 is true from the start, so this pause gives a
        // wrongly queued block time to be counted.
        MS_Sleep(50);
        EXPECT_EQ(net.GetProcessedCount(), c.processed);
        // No Tree cleans up here, so the source is stopped and unlinked by hand before the filter
        // leaves scope.
        src.Stop();
        src.DelAllOutput();
    }
}

TEST_F(NetOutputFilter, AClientJoiningMidStreamStartsAtABlockBoundary) {
    Tree tree;
    ASSERT_TRUE(tree.servers.Ready());
    const std::vector<std::vector<uint8_t>> blocks = MakeBlocks(400, 100, 5000, 21);
    // The 2 ms after each of 400 blocks stretch the script to at least 0.8 s, which leaves plenty
    // of stream to come when the client joins after about 100 blocks.
    Script(tree.src, blocks, 2);
    tree.src.Start();
    ASSERT_TRUE(WaitUntil([&] { return tree.src.ReadBlocks().size() >= 100; }, 20000));
    RawDataClient late(tree.servers.DataPort());
    ASSERT_TRUE(Drained(tree, 400));
    // Everything is sent, but the client may still be reading the last of it.
    std::vector<uint8_t> got;
    // Looks for the block from which the received bytes match the rest of the script; an index
    // equal to blocks.size() means that no such block was found.
    const size_t from = WaitForBlockTail(blocks, [&] { return late.Bytes(); }, got);
    ASSERT_FALSE(got.empty());
    ASSERT_LT(from, blocks.size()) << "the first bytes are no block's beginning";
    // Index 0 would mean that the client got the whole stream, including blocks sent before it
    // connected.
    EXPECT_GT(from, 0u);
}

TEST_F(NetOutputFilter, CommandRequestsReachTheHookClampedAndBadFramesEndOnlyTheirClient) {
    Tree tree;
    ASSERT_TRUE(tree.servers.Ready());
    // Stays connected through the whole test, so a client count of 1 is the state to return to
    // once the misbehaving peers are gone.
    RawDataClient bystander(tree.servers.CmdPort());
    ASSERT_TRUE(WaitUntil([&] { return tree.net.GetCmdClientCount() == 1; }, 10000));

    // The fields after reachesHook are what the hook should be given, not what was sent.
    struct Case {
        const char* name;
        std::vector<uint8_t> request;
        bool reachesHook;
        uint32_t first, second;
        std::vector<uint8_t> payload;
    };
    const std::vector<uint8_t> five = {1, 2, 3, 4, 5};
    // The hook gets the smaller of the length word and the bytes that follow the 12-byte header:
    // 100000 announced with 3 sent gives 3, and 2 announced with 5 sent gives the first 2. The
    // 8-byte request has no complete header and is dropped.
    const std::vector<Case> cases = {
        {"header only", Request(7, 0x100, 0, {}), true, 7, 0x100, {}},
        {"with payload", Request(8, 0x101, 5, five), true, 8, 0x101, five},
        {"shorter than a header", {1, 0, 0, 0, 2, 0, 0, 0}, false, 0, 0, {}},
        {"length word beyond what came", Request(9, 0x102, 100000, {9, 8, 7}), true, 9, 0x102, {9, 8, 7}},
        {"length word short of what came", Request(10, 0x103, 2, five), true, 10, 0x103, {1, 2}},
    };
    std::vector<std::string> args = {Python3(), NetOutputPeerScript(), "packet",
                                     std::to_string(tree.servers.CmdPort())};
    // All five requests go to one peer process, so "open" below also shows that the request
    // without a full header does not cost the client its connection.
    for (const Case& c : cases) args.push_back("req:" + Hex(c.request));
    PeerProcess peer(args);
    ASSERT_EQ(peer.ReadLine(), "connected");
    EXPECT_EQ(peer.ReadLine(), "open");
    EXPECT_EQ(peer.ReadLine(), "received 0");

    std::vector<const Case*> hooked;
    for (const Case& c : cases)
        if (c.reachesHook) hooked.push_back(&c);
    // Requests are handled on the server's side at its own pace, so the list is read after the
    // four expected ones have come in.
    ASSERT_TRUE(tree.servers.WaitForRequests(hooked.size()));
    const std::vector<NetOutputServers::Request> requests = tree.servers.Requests();
    ASSERT_EQ(requests.size(), hooked.size());
    for (size_t i = 0; i < hooked.size(); ++i) {
        SCOPED_TRACE(hooked[i]->name);
        EXPECT_EQ(requests[i].first, hooked[i]->first);
        EXPECT_EQ(requests[i].second, hooked[i]->second);
        // The length passed on is the clamped one, so it can be trusted as the size of the
        // payload.
        EXPECT_EQ(requests[i].length, hooked[i]->payload.size());
        EXPECT_EQ(requests[i].payload, hooked[i]->payload);
    }

    // A bad tag, then a length beyond what any packet may carry: the server ends that client.
    const std::vector<std::string> badFrames = {
        "raw:" + Hex({0xBB, 0xBB, 0xCD, 0xAC, 0, 0, 0, 0, 0xFD, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 12, 0, 0, 0}),
        "raw:" + Hex({0xBB, 0xBB, 0xCD, 0xAB, 0, 0, 0, 0, 0xFD, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0x7F}),
    };
    // Each frame needs a peer of its own, because the server ends the connection that sent it.
    for (const std::string& frame : badFrames) {
        SCOPED_TRACE(frame);
        PeerProcess bad({Python3(), NetOutputPeerScript(), "packet", std::to_string(tree.servers.CmdPort()), frame});
        ASSERT_EQ(bad.ReadLine(), "connected");
        EXPECT_EQ(bad.ReadLine(), "closed");
    }
    // Unchanged count: neither bad frame was handed to the hook.
    EXPECT_EQ(tree.servers.Requests().size(), hooked.size());
    EXPECT_FALSE(bystander.PeerClosed());
    EXPECT_TRUE(WaitUntil([&] { return tree.net.GetCmdClientCount() == 1; }, 10000));
}

TEST_F(NetOutputFilter, StopLineAndPerformanceTextCarryTheCountAndTheSendThreadsTime) {
    Tree tree;
    ASSERT_TRUE(tree.servers.Ready());
    Script(tree.src, MakeBlocks(50, 10, 500, 3));
    TraceRecorder traces;
    tree.src.Start();
    ASSERT_TRUE(Drained(tree, 50));
    CBaseStringA info;
    // The text is read while the filter still runs; the trace line checked further down is written
    // by Stop.
    tree.net.GetPerformanceInfo(&info);
    // The time differs from run to run, so its form alone is checked: digits, a point and exactly
    // three decimals, as in "time=0.012s".
    EXPECT_TRUE(std::regex_match(info.GetString(), std::regex(R"(Processed Count=50, time=\d+\.\d{3}s)")))
        << info.GetString();
    tree.src.Stop();
    const std::vector<std::string> lines = traces.Messages("RadarOutputFilter_Net: Processed Count=");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(std::regex_match(lines[0], std::regex(R"(RadarOutputFilter_Net: Processed Count=50, time=\d+\.\d{3}s\r\n)")))
        << lines[0];
    EXPECT_EQ(traces.Count(DBG_LEVEL_INFO, "RadarOutputFilter_Net: Processed Count=50"), 1);
}

TEST_F(NetOutputFilter, ServersAreMadeOnlyWhenAPortChangesAndAPortInUseFailsCleanly) {
    CRadarOutputFilter_Net net;
    NetOutputServers servers(&net);
    ASSERT_TRUE(servers.Ready());
    RawDataClient data(servers.DataPort());
    RawDataClient command(servers.CmdPort());
    ASSERT_TRUE(WaitUntil([&] { return net.GetDataClientCount() == 1 && net.GetCmdClientCount() == 1; }, 10000));

    // Same ports: both servers and their clients stay.
    EXPECT_EQ(net.CreateServers(servers.DataPort(), servers.CmdPort()), 1);
    // Gives a wrongly restarted server time to drop its clients before they are found still
    // connected.
    MS_Sleep(200);
    EXPECT_FALSE(data.PeerClosed());
    EXPECT_EQ(net.GetDataClientCount(), 1);

    // A new data port: only the data server is made again.
    uint16_t newData = 0;
    // Another process can take the port between the moment it is picked and the moment the server
    // binds it, so up to 20 ports are tried. newData stays 0 if all of them fail.
    for (int attempt = 0; attempt < 20 && newData == 0; ++attempt) {
        const uint16_t port = FreeTcpPort();
        if (net.CreateServers(port, servers.CmdPort()) == 1) newData = port;
    }
    ASSERT_NE(newData, 0);
    EXPECT_EQ(net.GetDataPort(), newData);
    EXPECT_TRUE(data.WaitForPeerClose(10000));
    MS_Sleep(200);
    EXPECT_FALSE(command.PeerClosed());
    EXPECT_EQ(net.GetCmdClientCount(), 1);

    // A port someone else listens on: 0 with the socket layer's line; the next free port works.
    // The holder takes a port the system picks and names it: a port picked here first could be
    // taken by a third process before the holder binds it.
    PeerProcess holder({Python3(), "-c",
                        "import socket,sys,time\n"
                        "s=socket.socket(); s.bind(('0.0.0.0',0)); s.listen(1)\n"
                        "print('listening', s.getsockname()[1], flush=True); time.sleep(60)"});
    // The line is printed after listen(), so reading it also waits until the port is really taken.
    const std::string listening = holder.ReadLine();
    ASSERT_EQ(listening.rfind("listening ", 0), 0u) << listening;
    // "listening " is 10 characters long, so the port number starts at index 10.
    const uint16_t busy = static_cast<uint16_t>(std::stoi(listening.substr(10)));
    TraceRecorder traces;
    EXPECT_EQ(net.CreateServers(busy, servers.CmdPort()), 0);
    EXPECT_EQ(traces.Count(DBG_LEVEL_ERROR, "Create MsgServer Socket Failed"), 1);
    // The former data server is already gone when the new one cannot be made, so no data port is
    // left to report.
    EXPECT_EQ(net.GetDataPort(), 0);
    holder.Kill(SIGKILL);
    uint16_t again = 0;
    // Shows that the filter recovers from the state without a data server; the retries are for the
    // same race as above.
    for (int attempt = 0; attempt < 20 && again == 0; ++attempt) {
        const uint16_t port = FreeTcpPort();
        if (net.CreateServers(port, servers.CmdPort()) == 1) again = port;
    }
    EXPECT_NE(again, 0);
    RawDataClient fresh(again);
    // The first data client went away with its server, so the one counted here is the fresh
    // connection.
    EXPECT_TRUE(WaitUntil([&] { return net.GetDataClientCount() == 1; }, 10000));
}

TEST_F(NetOutputFilter, DestroyingTheFilterWithClientsFreesBothPorts) {
    uint16_t dataPort = 0;
    uint16_t cmdPort = 0;
    // Both clients live outside the block below, so they outlast the filter and can see their
    // connections end.
    std::unique_ptr<RawDataClient> data;
    std::unique_ptr<RawDataClient> command;
    {
        auto net = std::make_unique<CRadarOutputFilter_Net>();
        NetOutputServers servers(net.get(), false);
        ASSERT_TRUE(servers.Ready());
        dataPort = servers.DataPort();
        cmdPort = servers.CmdPort();
        data = std::make_unique<RawDataClient>(dataPort);
        command = std::make_unique<RawDataClient>(cmdPort);
        ASSERT_TRUE(WaitUntil([&] { return net->GetDataClientCount() == 1 && net->GetCmdClientCount() == 1; }, 10000));
        ScriptedSource src("Src");
        src.AddOutput(net.get());
        Script(src, MakeBlocks(10, 10, 100, 1));
        src.Start();
        // A second call with the same arguments yields the same blocks, so this is the exact size
        // of the scripted stream.
        ASSERT_TRUE(data->WaitForBytes(JoinBlocks(MakeBlocks(10, 10, 100, 1)).size()));
        // The source holds a plain pointer to the filter, so it must be stopped and unlinked
        // before net.reset().
        src.Stop();
        src.DelAllOutput();
        // Started again, then destroyed while running: the filter stops itself first.
        TraceRecorder traces;
        net->Start();
        net.reset();
        // The count is 0 and not 10: a new start begins counting again, and no source is linked in
        // this second run.
        EXPECT_EQ(traces.Count(DBG_LEVEL_INFO, "RadarOutputFilter_Net: Processed Count=0"), 1);
    }
    EXPECT_TRUE(data->WaitForPeerClose(10000));
    EXPECT_TRUE(command->WaitForPeerClose(10000));
    // Being able to bind the port again shows that the listening socket was released, not just the
    // client connections.
    EXPECT_TRUE(TcpPortBindable(dataPort));
    EXPECT_TRUE(TcpPortBindable(cmdPort));
}

}  // namespace
