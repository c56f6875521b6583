// Source type 6 through the control exports: another host's server streams a generated 1-D FFT
// recording in packets; the planes must be the generator's, and a server that goes away and
// comes back must cost only the frames of the gap.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/TestPaths.h"
#include "common/base/CBaseStringA.h"
#include "common/base/DbgOutput.h"
#include "common/base/MSTime.h"
#include "dataprocess/control/CRadarControl.h"
#include "dataprocess/control/RadarControlRows_internal.h"
#include "dataprocess/control/RadarCtrlDeviceExports.h"
#include "dataprocess/control/RadarCtrlExports.h"
#include "dataprocess/control/RadarFilterListenerExports.h"
#include "dataprocess/parameter/RadarParameter.h"
#include "tests/support/ChannelDataCollector.h"
#include "tests/support/NetPacketStreamServer.h"
#include "tests/support/PipelineTestKit.h"
#include "tests/support/PythonPeer.h"
#include "tests/support/RadarStreamGenerator.h"

using namespace zolt_test;

namespace {

// Feeds a generated recording to the network client source through a server on this host and
// compares the planes that reach the channel listener with the generator's. Both tests pick the
// server's ports first, write them into gRadarParameter with Configure, add the listeners, then
// open and start. They take the server away mid-stream, wait for the disconnect, bring it back on
// the same ports and wait for further frames. One server runs in this process, fed by a sender
// thread; the other is a python process that logs the requests it gets. The exports and
// gRadarParameter are global, so the fixture puts them back after each test.
constexpr int kFrames = 80;

class ControlNetClient : public testing::Test {
protected:
    // Runs after an ASSERT has left the body early as well, so it stops and closes again even
    // where the test already did. Listeners and parameters are process-wide and would otherwise
    // carry over into the next test.
    void TearDown() override {
        ZOLT_Interface_RadarCtrl_Stop();
        ZOLT_Interface_RadarCtrl_CloseDevice();
        ZOLT_Interface_RadarOutputFilter_DelAll_ChannelDataListener();
        ZOLT_Interface_RadarCtrl_SetRadarDeviceListener(nullptr, 0);
        ZOLT_Interface_RadarParameter_Init(&gRadarParameter);
    }

    // The ports must come from a server that already runs, and the call must precede OpenDevice.
    // ApplyTo goes first so that the live mode, source type and network fields set below have the
    // last word.
    void Configure(int dataPort, int cmdPort) {
        generator.ApplyTo(&gRadarParameter);
        gRadarParameter.fileReplayMode = 0;
        gRadarParameter.chipConfigInfo.sourceType = RADAR_CONTROL_DEVICE_NETCLIENT;
        tagRADAR_NETDATA_INFO& net = gRadarParameter.netDataInfo;
        std::snprintf(net.ServerAddr, sizeof net.ServerAddr, "%s", "127.0.0.1");
        net.DataPort = dataPort;
        net.CmdPort = cmdPort;
        // The first test relies on this being set: it expects no RadarOutputFilter_Net warning
        // although output is asked for.
        net.EnableOutput = 1;  // never for a network client source
    }

    // Each frame is a generated one, later than the one before; returns their numbers.
    std::vector<int> GeneratedFrames(const std::vector<ChannelDataCollector::Frame>& frames) {
        std::vector<int> numbers;
        int last = 0;
        for (const ChannelDataCollector::Frame& frame : frames) {
            int found = 0;
            // The search starts past the last match, so a repeated or older frame counts as
            // unknown while a gap is accepted: after 5, a frame equal to number 9 passes and the
            // next one is sought from 10.
            for (int g = last + 1; g <= kFrames && found == 0; ++g)
                if (frame.planes == generator.ExpectedFrame(g).planes) found = g;
            EXPECT_NE(found, 0) << "frame " << frame.index << " is no generated frame after " << last;
            // Stopping here leaves the result shorter than the input, which the caller can check
            // by size.
            if (found == 0) break;
            numbers.push_back(found);
            last = found;
        }
        return numbers;
    }

    TraceRecorder traces;
    // The streamed bytes and the expected planes come from the same settings, so a difference
    // arises on the way between them.
    RadarStreamGenerator generator{RadarStreamSettings{}};
};

TEST_F(ControlNetClient, PlanesAreTheGeneratorsAndResumeAfterAServerRestart) {
    NetPacketStreamServer server;
    ASSERT_TRUE(server.IsCreated());
    const std::vector<uint8_t> bytes = generator.Bytes(kFrames);
    Configure(server.DataPort(), server.CmdPort());

    // Packets of 3000 bytes, about 8 s for the whole recording; a packet that finds no client is
    // sent again later.
    std::atomic<bool> stop{false};
    // Atomic because the sender thread writes it while the test thread reads it for the failure
    // message.
    std::atomic<size_t> sent{0};
    std::thread sender([&] {
        constexpr size_t kPacket = 3000;
        // Milliseconds between packets, spreading the recording over 8000 ms: 2,400,000 bytes
        // would make 800 packets and a pause of 10 ms. Above 24,000,000 bytes the division gives
        // 0, which the sleep below raises to 1.
        const uint32_t pause = static_cast<uint32_t>(8000 * kPacket / bytes.size());
        for (size_t at = 0; at < bytes.size() && !stop;) {
            // The last packet carries the remainder: 7000 bytes would go as 3000, 3000 and 1000.
            const size_t size = std::min(kPacket, bytes.size() - at);
            // The position moves on only after a successful send, so the stream holds its place
            // before Start and again between CloseAll and the reconnect.
            if (server.SendStream(bytes.data() + at, static_cast<int>(size))) {
                at += size;
                sent = at;
            }
            MS_Sleep(pause > 0 ? pause : 1);
        }
    });

    ChannelDataCollector live;
    DeviceListenerFake events;
    ZOLT_Interface_RadarOutputFilter_Add_ChannelDataListener(&live, 1);
    ZOLT_Interface_RadarCtrl_SetRadarDeviceListener(&events, 2);
    CBaseStringA error;
    // Opening succeeds without any connection being made, as the next check on the server shows.
    EXPECT_EQ(ZOLT_Interface_RadarCtrl_OpenDevice(&error), 1);
    EXPECT_EQ(server.DataClients(), 0);  // the client connects at Start
    ZOLT_Interface_RadarCtrl_Start();
    EXPECT_FALSE(traces.Has(DBG_LEVEL_WARNING, "Device<CRadarDevice_NetClient> not available\r\n"));
    EXPECT_EQ(traces.Count(DBG_LEVEL_WARNING, "RadarOutputFilter_Net"), 0);
    ASSERT_TRUE(WaitUntil([&] { return live.Frames().size() >= 5; }, 20000));

    server.CloseAll();
    ASSERT_TRUE(WaitUntil([&] { return events.Disconnects() == 1; }, 10000));
    // Read once the loss has been reported, so the later target counts from here: 12 frames now
    // means waiting for 17.
    const size_t framesAtLoss = live.Frames().size();
    // The client is not configured again, so the server has to return on the ports it had before.
    ASSERT_TRUE(server.Restart());
    ASSERT_TRUE(WaitUntil([&] { return events.Reconnects() == 1; }, 10000));
    ASSERT_TRUE(WaitUntil([&] { return live.Frames().size() >= framesAtLoss + 5; }, 20000))
        << live.Frames().size() << " frames, " << sent.load() << " bytes sent";
    // Ends the sender at its next loop check, even with part of the recording unsent.
    stop = true;
    sender.join();
    ZOLT_Interface_RadarCtrl_Stop();
    // The clients close with the source.
    EXPECT_TRUE(WaitUntil([&] { return server.DataClients() + server.CmdClients() == 0; }, 5000));

    const std::vector<int> numbers = GeneratedFrames(live.Frames());
    // Equal sizes mean the matching never broke off at an unknown frame.
    EXPECT_EQ(numbers.size(), live.Frames().size());
}

// A file that cannot be opened gives an empty list, so a missing log fails the comparison of the
// register items instead of passing unnoticed.
std::vector<std::string> FileLines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A server written independently in python checks every byte the client sends (framing,
// handshake, request bodies) and streams the generated recording; killed by its pid and started
// again on the same ports from the middle of the recording, the frames go on.
TEST_F(ControlNetClient, PythonServerChecksTheRequestsAndItsStreamDecodes) {
    // mkdtemp writes the final name over the X characters, so this has to be a writable array.
    char folderTemplate[] = "/tmp/zolt_netpeer_XXXXXX";
    ASSERT_NE(mkdtemp(folderTemplate), nullptr);
    const std::string folder = folderTemplate;
    const std::string streamFile = folder + "/stream.bin";
    const std::string logFile = folder + "/server.log";
    const std::vector<uint8_t> bytes = generator.Bytes(kFrames);
    {
        // The inner scope closes the stream, and so flushes the file, before the server process is
        // started on it.
        std::ofstream out(streamFile, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    const std::string script = std::string(zolt_test::TestSourceDir()) + "/programs/net_stream_server_peer.py";
    // Ports of 0 leave the choice to the server, which prints the two it took on its first line;
    // the third 0 is the start offset in the recording.
    auto peer = std::make_unique<PythonPeer>(
        script, std::vector<std::string>{streamFile, logFile, "0", "0", "0", "6"});
    int dataPort = 0;
    int cmdPort = 0;
    // If reading fails at either number, cmdPort stays 0 or becomes 0, so the one check below
    // covers both.
    std::istringstream(peer->FirstLine()) >> dataPort >> cmdPort;
    ASSERT_GT(cmdPort, 0) << peer->FirstLine();
    Configure(dataPort, cmdPort);
    tagRADAR_CHIPCONFIG_INFO& chips = gRadarParameter.chipConfigInfo;
    chips.chipCount = 1;
    chips.chipAddr[0] = 0x40;
    chips.chipAddrSupport = 1;
    chips.registerBitType = 2;
    // Packs the register address into the high 32 bits and the value into the low 32, which needs
    // 64-bit pointers. Kind 1 goes to list 4 as 0x101 and 0xA1, and is expected in the log as "18
    // 64 257 161".
    for (int kind = 0; kind < 4; ++kind)
        gRadarParameter.registerInfo.GetList(kind * 4)->AddData(reinterpret_cast<const void*>(
            static_cast<uintptr_t>(uint64_t{0x100u + kind} << 32 | (0xA0u + kind))));

    ChannelDataCollector live;
    DeviceListenerFake events;
    ZOLT_Interface_RadarOutputFilter_Add_ChannelDataListener(&live, 1);
    ZOLT_Interface_RadarCtrl_SetRadarDeviceListener(&events, 2);
    CBaseStringA error;
    ASSERT_EQ(ZOLT_Interface_RadarCtrl_OpenDevice(&error), 1);
    ZOLT_Interface_RadarCtrl_Start();
    ASSERT_TRUE(WaitUntil([&] { return live.Frames().size() >= 5; }, 20000));
    EXPECT_EQ(ZOLT_Interface_RadarCtrl_WriteRadarRegister(), 1);

    peer->Kill();
    ASSERT_TRUE(WaitUntil([&] { return events.Disconnects() == 1; }, 10000))
        << events.Disconnects() << " disconnects, " << events.Reconnects() << " reconnects";
    const size_t framesAtLoss = live.Frames().size();
    // The new process starts before the assignment destroys the old object, so the Kill above is
    // what frees the ports. The log must survive this restart, because the register items checked
    // at the end were sent to the first server.
    peer = std::make_unique<PythonPeer>(
        script, std::vector<std::string>{streamFile, logFile, std::to_string(dataPort),
                                         std::to_string(cmdPort), std::to_string(bytes.size() / 2), "3"});
    ASSERT_EQ(peer->FirstLine(), std::to_string(dataPort) + " " + std::to_string(cmdPort));
    ASSERT_TRUE(WaitUntil([&] { return events.Reconnects() == 1; }, 10000));
    ASSERT_TRUE(WaitUntil([&] { return live.Frames().size() >= framesAtLoss + 5; }, 20000));
    ZOLT_Interface_RadarCtrl_Stop();
    peer->Kill();

    // Every frame is a generated one.
    for (const ChannelDataCollector::Frame& frame : live.Frames()) {
        // Searches from frame 1 each time, unlike GeneratedFrames: the second server starts from
        // the middle, so the numbers may step back if the first had got further.
        bool found = false;
        for (int g = 1; g <= kFrames && !found; ++g)
            found = frame.planes == generator.ExpectedFrame(g).planes;
        EXPECT_TRUE(found) << "frame " << frame.index;
    }
    // The register phases in order, each one item to chip 0x40; no complaint about any byte.
    std::vector<std::string> items;
    // rfind with position 0 matches at the start of the line only, so the word ERROR further along
    // would not count.
    for (const std::string& line : FileLines(logFile)) {
        EXPECT_EQ(line.rfind("ERROR", 0), std::string::npos) << line;
        if (line.rfind("18 ", 0) == 0) items.push_back(line);
    }
    // Decimal forms of what was set above: 64 is chip 0x40, 256 is 0x100 and 160 is 0xA0. A
    // missing, repeated or reordered item fails the comparison.
    EXPECT_EQ(items,
              (std::vector<std::string>{"18 64 256 160", "18 64 257 161", "18 64 258 162", "18 64 259 163"}));
    std::filesystem::remove_all(folder);
}

}  // namespace
