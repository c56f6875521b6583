// The network output through the control object: a configuration with EnableOutput serves the
// replayed or live stream on its ports, and remote clients (a python3 peer, socat, plain sockets)
// receive exactly the bytes the host's source-data listener saw and the recorder wrote.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/base/CBaseStringA.h"
#include "common/base/DbgOutput.h"
#include "dataprocess/control/CRadarControl.h"
#include "dataprocess/control/RadarControlRows_internal.h"
#include "dataprocess/control/RadarCtrlDeviceExports.h"
#include "dataprocess/control/RadarCtrlExports.h"
#include "dataprocess/control/RadarFilterListenerExports.h"
#include "dataprocess/parameter/RadarParameter.h"
#include "tests/support/NetOutputTestKit.h"
#include "tests/support/PipelineTestKit.h"
#include "tests/support/RadarStreamGenerator.h"
#include "tests/support/SimulatedBoard.h"
#include "tests/support/SimulatedBoardPty.h"

using namespace zolt_test;

namespace {

// Drives the global control object through its exported functions and checks that its network
// output passes on the source bytes unchanged. The fixture loads a configuration with free ports,
// starts until both ports are bound, and on teardown stops, closes and resets the global parameter
// record. Servers outlive a Stop, so one test can join its clients between two starts. In the
// streaming tests the clients must all be counted before the stream begins, because each is
// expected to hold it from the first byte. MD5 digests then compare the source, the host listener,
// the clients and, for the live stream, the recording.
CRadarOutputFilter_Net* Net() { return RadarControl_Get()->GetNetOutputFilter(); }

// Remote clients of every kind on one data port.
struct Clients {
    // The initializers read the parameters, not the members, because python and socat are
    // declared, and so built, before mSocatFile and mTotal. Both processes are started here and
    // both plain clients are given the port, so the servers must already be up.
    Clients(uint16_t port, size_t total, const std::string& socatFile)
        : python({Python3(), NetOutputPeerScript(), "raw", std::to_string(port), "--count", std::to_string(total)}),
          socat({"socat", "-u", "TCP:127.0.0.1:" + std::to_string(port), "OPEN:" + socatFile + ",creat,trunc"}),
          plain{std::make_unique<RawDataClient>(port), std::make_unique<RawDataClient>(port)},
          mSocatFile(socatFile),
          mTotal(total) {}

    // The count of 4 is python, socat and the two plain clients. It is taken on the server side,
    // since a client may believe it is connected before the filter has taken it in, and bytes sent
    // in that gap would not reach it.
    bool Connected() {
        return python.ReadLine() == "connected" && WaitUntil([] { return Net()->GetDataClientCount() == 4; }, 10000);
    }
    // Every client's digest once it holds the whole stream.
    void ExpectDigest(const std::string& md5) {
        // The python peer was started with the byte count, so it reports by itself after that many
        // bytes. Its line carries both the count and the digest, and a difference in either fails
        // the comparison.
        EXPECT_EQ(python.ReadLine(60000), "done " + std::to_string(mTotal) + " " + md5);
        for (auto& client : plain) {
            ASSERT_TRUE(client->WaitForBytes(mTotal, 60000));
            EXPECT_EQ(Md5SumOf(client->Bytes()), md5);
        }
        // Having sent everything does not mean socat has written it, so the file size is polled
        // first. The server keeps the connection open, so socat sees no end of stream and has to
        // be ended by a signal before its file is hashed.
        ASSERT_TRUE(WaitUntil([&] { return std::filesystem::file_size(mSocatFile) >= mTotal; }, 60000));
        socat.Kill(SIGTERM);
        EXPECT_EQ(Md5SumOfFile(mSocatFile), md5);
    }

    PeerProcess python;
    PeerProcess socat;
    std::unique_ptr<RawDataClient> plain[2];
    std::string mSocatFile;
    size_t mTotal;
};

class NetOutputControl : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X characters in place, so this must be a writable array and not
        // a pointer to a literal.
        char folderTemplate[] = "/tmp/zolt_netout_XXXXXX";
        ASSERT_NE(mkdtemp(folderTemplate), nullptr);
        mFolder = folderTemplate;
    }
    void TearDown() override {
        ZOLT_Interface_RadarCtrl_Stop();
        ZOLT_Interface_RadarCtrl_CloseDevice();
        ZOLT_Interface_RadarSourceFilter_DelAll_SourceDataListener();
        ZOLT_Interface_RadarParameter_Init(&gRadarParameter);
        std::filesystem::remove_all(mFolder);
    }

    // The generator's set-up with network output on free ports, loaded as configuration text.
    void LoadConfig(int sourceType, int enableOutput = 1) {
        mDataPort = FreeTcpPort();
        mCmdPort = FreeTcpPort();
        // The record is turned into text and loaded back, so the settings take the same way as a
        // host's configuration. The asserts below show that the output switch and the data port
        // survived the round trip. A failed assert leaves only this function, not the test that
        // called it.
        const std::string text = RadarStream_ConfigText([&](tagRADARPARAMETER* record) {
            mGenerator.ApplyTo(record);
            record->chipConfigInfo.sourceType = sourceType;
            record->netDataInfo.EnableOutput = enableOutput;
            record->netDataInfo.DataPort = mDataPort;
            record->netDataInfo.CmdPort = mCmdPort;
        });
        ASSERT_EQ(ZOLT_Interface_RadarCtrl_LoadConfigFromBuffer(text.c_str(), static_cast<int>(text.size())), 1);
        ASSERT_EQ(gRadarParameter.netDataInfo.EnableOutput, enableOutput);
        ASSERT_EQ(gRadarParameter.netDataInfo.DataPort, mDataPort);
    }

    // Start, again with fresh ports while another process took one between the pick and the bind.
    void StartServing() {
        // Gives up silently after five attempts, leaving the control object stopped and mDataPort
        // set to a port that was not tried. Callers therefore compare the port themselves before
        // they connect clients.
        for (int attempt = 0; attempt < 5; ++attempt) {
            ZOLT_Interface_RadarCtrl_Start();
            if (Net()->GetDataPort() == mDataPort && Net()->GetCmdPort() == mCmdPort) return;
            ZOLT_Interface_RadarCtrl_Stop();
            mDataPort = FreeTcpPort();
            mCmdPort = FreeTcpPort();
            // The new ports go straight into the live record, as loading the text again would
            // overwrite what the test has set there since LoadConfig.
            gRadarParameter.netDataInfo.DataPort = mDataPort;
            gRadarParameter.netDataInfo.CmdPort = mCmdPort;
        }
    }

    RadarStreamGenerator mGenerator{RadarStreamSettings{}};
    std::string mFolder;
    uint16_t mDataPort = 0;
    uint16_t mCmdPort = 0;
};

TEST_F(NetOutputControl, StartServesOnTheConfiguredPortsOnlyForSourcesThatServe) {
    struct Case {
        const char* name;
        int sourceType;
        int enableOutput;
        bool serves;
    };
    const Case cases[] = {
        {"serial", RADAR_CONTROL_DEVICE_SERIAL, 1, true},
        {"adapter", RADAR_CONTROL_DEVICE_USBADAPTER, 1, true},
        {"output off", RADAR_CONTROL_DEVICE_SERIAL, 0, false},
        {"network client", RADAR_CONTROL_DEVICE_NETCLIENT, 1, false},
        {"unknown type", 9, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadConfig(c.sourceType, c.enableOutput);
        // The loader keeps a known source type; an unknown one can only be set in the record.
        gRadarParameter.chipConfigInfo.sourceType = c.sourceType;
        TraceRecorder traces;
        // Cases that must not serve call Start directly, because StartServing would take the
        // missing servers for a lost port and retry with other ones.
        if (c.serves) {
            StartServing();
        } else {
            ZOLT_Interface_RadarCtrl_Start();
        }
        // Both ports must match to count as serving. LoadConfig picks ports anew for each case, so
        // servers kept from an earlier case do not pass for this one's.
        EXPECT_EQ(Net()->GetDataPort() == mDataPort && Net()->GetCmdPort() == mCmdPort, c.serves);
        EXPECT_EQ(traces.Count(DBG_LEVEL_WARNING, "Filter<CRadarOutputFilter_Net> not available"), 0);
        ZOLT_Interface_RadarCtrl_Stop();
    }
}

TEST_F(NetOutputControl, ReplayedRecordingReachesEveryKindOfClientByteExact) {
    const size_t frameBytes = mGenerator.Bytes(1).size();
    // The division rounds down, so one frame is added to reach 8 MiB. With frames of 3000 bytes,
    // 8388608 / 3000 gives 2796, which is 608 bytes short, and 2797 frames give 8391000 bytes.
    const int frames = static_cast<int>((8u << 20) / frameBytes) + 1;
    const std::vector<std::string> files = mGenerator.WriteFolder(mFolder, frames, 1);
    ASSERT_EQ(files.size(), 1u);
    const size_t total = std::filesystem::file_size(files[0]);
    ASSERT_GE(total, 8u << 20);

    LoadConfig(RADAR_CONTROL_DEVICE_SERIAL);
    gRadarParameter.fileReplayMode = 1;
    gRadarParameter.dataSaveInfo.compressData = 0;
    std::snprintf(gRadarParameter.dataSaveInfo.dataPath, sizeof gRadarParameter.dataSaveInfo.dataPath, "%s",
                  mFolder.c_str());
    ZOLT_Interface_RadarCtrl_SetReplayFrameSpeed(100);
    // The first start makes the servers; the clients join before the second, which keeps them.
    StartServing();
    ASSERT_EQ(Net()->GetDataPort(), mDataPort);
    ZOLT_Interface_RadarCtrl_Stop();

    SourceDataListenerFake host;
    ZOLT_Interface_RadarSourceFilter_Add_SourceDataListener(&host, 1);
    Clients clients(mDataPort, total, mFolder + "/socat.bin");
    ASSERT_TRUE(clients.Connected());
    // Recording traces only from here leaves out the bind messages of the first start, so a count
    // of zero shows that the second start kept the servers and with them the clients.
    TraceRecorder traces;
    ZOLT_Interface_RadarCtrl_Start();
    EXPECT_EQ(traces.Count(DBG_LEVEL_INFO, "server bind to"), 0);
    ASSERT_TRUE(WaitUntil([&] { return host.TotalBytes() >= total; }, 60000));
    ASSERT_TRUE(WaitUntil([] { return ZOLT_Interface_RadarCtrl_HasIncompleteData() == 0; }, 60000));

    const std::string md5 = Md5SumOfFile(files[0]);
    ASSERT_EQ(md5.size(), 32u);
    EXPECT_EQ(Md5SumOf(host.Bytes()), md5);
    clients.ExpectDigest(md5);
    ZOLT_Interface_RadarCtrl_Stop();
    // The filter counts one per block the host received. The host listens only from the second
    // start, so the equality also requires that nothing from the first run is still counted.
    EXPECT_EQ(Net()->GetProcessedCount(), static_cast<int64_t>(host.Blocks().size()));
}

TEST_F(NetOutputControl, LiveStreamFromTheSimulatedBoardEqualsWhatTheHostSawAndRecorded) {
    constexpr int kFrames = 200;
    SimulatedBoard board;
    SimulatedBoardPty pty(&board, 9);
    // The expected bytes are prepared now, but the board holds them back until a stream rate is
    // set below.
    const std::vector<uint8_t> sent = board.StreamGeneratorFrames(mGenerator.Settings(), kFrames);

    LoadConfig(RADAR_CONTROL_DEVICE_SERIAL);
    gRadarParameter.fileReplayMode = 0;
    gRadarParameter.peripheralDeviceInfo.COMPort = 9;
    gRadarParameter.peripheralDeviceInfo.Baudrate = 256000;
    tagRADAR_DATASAVE_INFO& save = gRadarParameter.dataSaveInfo;
    // The end of the test wants exactly one recording, byte for byte equal to the stream, hence no
    // compression and both limits at zero.
    save.saveData = 1;
    save.compressData = 0;
    save.useOverrideMode = 1;
    save.dataSizeLimitMB = 0;
    save.dataCountLimit = 0;
    save.fileNameUseSystemTime = 0;
    std::snprintf(save.dataPath, sizeof save.dataPath, "%s", mFolder.c_str());

    SourceDataListenerFake host;
    ZOLT_Interface_RadarSourceFilter_Add_SourceDataListener(&host, 1);
    CBaseStringA error;
    ASSERT_EQ(ZOLT_Interface_RadarCtrl_OpenDevice(&error), 1) << error.GetString();
    StartServing();
    ASSERT_EQ(Net()->GetDataPort(), mDataPort);
    Clients clients(mDataPort, sent.size(), mFolder + "/socat.bin");
    ASSERT_TRUE(clients.Connected());
    // The board streams once every client is in (about a second for the whole stream).
    pty.SetStreamRate(static_cast<uint32_t>(sent.size()));
    ASSERT_TRUE(WaitUntil([&] { return host.TotalBytes() >= sent.size(); }, 60000));
    ASSERT_TRUE(WaitUntil([] { return ZOLT_Interface_RadarCtrl_HasIncompleteData() == 0; }, 60000));
    const std::string md5 = Md5SumOf(sent);
    EXPECT_EQ(Md5SumOf(host.Bytes()), md5);
    clients.ExpectDigest(md5);
    ZOLT_Interface_RadarCtrl_Stop();
    ZOLT_Interface_RadarCtrl_CloseDevice();

    // The recording is looked for only after Stop and CloseDevice, when the run that writes it has
    // ended. The search covers subfolders, and the extension keeps out socat.bin, which lies in
    // the same folder.
    std::vector<std::string> recordings;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(mFolder))
        if (entry.path().extension() == ".dat") recordings.push_back(entry.path().string());
    ASSERT_EQ(recordings.size(), 1u);
    EXPECT_EQ(Md5SumOfFile(recordings[0]), md5);
}

}  // namespace
