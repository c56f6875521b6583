// The network output of the control object as the peer of the network devices, while the control
// object streams the simulated serial board: an Ethernet board device on the raw data port reads
// what the host saw, a network client's requests reach the command port's hook unanswered, and a
// network client's packet-mode data client on the raw data port gives up on the unframed bytes
// and tries again each second without leaving anything behind.
#include <gtest/gtest.h>

#include <atomic>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/base/CBaseStringA.h"
#include "common/base/DbgOutput.h"
#include "dataprocess/control/CRadarControl.h"
#include "dataprocess/acquisition/CRadarSourceFilter.h"
#include "dataprocess/control/RadarControlRows_internal.h"
#include "dataprocess/control/RadarCtrlDeviceExports.h"
#include "dataprocess/control/RadarCtrlExports.h"
#include "dataprocess/control/RadarFilterListenerExports.h"
#include "dataprocess/acquisition/devices/CRadarDevice_DevKX4.h"
#include "dataprocess/acquisition/devices/CRadarDevice_NetClient.h"
#include "dataprocess/parameter/RadarParameter.h"
#include "tests/support/NetOutputTestKit.h"
#include "tests/support/PipelineTestKit.h"
#include "tests/support/RadarStreamGenerator.h"
#include "tests/support/SimulatedBoard.h"
#include "tests/support/SimulatedBoardPty.h"

using namespace zolt_test;

namespace {

constexpr const char* kHost = "127.0.0.1";
constexpr int kComNumber = 13;

CRadarOutputFilter_Net* Net() { return RadarControl_Get()->GetNetOutputFilter(); }

// An Ethernet board device on the data port only, read on a thread of its own.
class DevKX4Reader {
public:
    explicit DevKX4Reader(uint16_t dataPort) {
        mOpened = mDevice.Open(kHost, dataPort, 0, 3, 0, 0) == 1;
        if (mOpened) mThread = std::thread([this] { Run(); });
    }
    ~DevKX4Reader() {
        mStop = true;
        mDevice.CancelRead();
        if (mThread.joinable()) mThread.join();
        mDevice.Close();
    }
    bool Opened() const { return mOpened; }
    std::vector<uint8_t> Bytes() {
        std::lock_guard<std::mutex> guard(mMutex);
        return mBytes;
    }
    size_t Count() {
        std::lock_guard<std::mutex> guard(mMutex);
        return mBytes.size();
    }

private:
    void Run() {
        std::vector<uint8_t> buf(65536);
        while (!mStop) {
            const int n = mDevice.ReadData(buf.data(), static_cast<int>(buf.size()), 100, 0);
            if (n <= 0) continue;
            std::lock_guard<std::mutex> guard(mMutex);
            mBytes.insert(mBytes.end(), buf.begin(), buf.begin() + n);
        }
    }

    CRadarDevice_DevKX4 mDevice;
    bool mOpened = false;
    std::atomic<bool> mStop{false};
    std::mutex mMutex;
    std::vector<uint8_t> mBytes;
    std::thread mThread;
};

void PutLE32(std::vector<uint8_t>* out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out->push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A register request body as the network client's wire format lays it out: bit type, chip flag,
// chip, the address list and the value list, each list after its byte count.
std::vector<uint8_t> RequestBody(uint8_t bitType, uint32_t hasChip, uint16_t chip,
                                 const std::vector<uint32_t>& addr, const std::vector<uint32_t>& value) {
    std::vector<uint8_t> body = {bitType};
    PutLE32(&body, hasChip);
    body.push_back(static_cast<uint8_t>(chip));
    body.push_back(static_cast<uint8_t>(chip >> 8));
    PutLE32(&body, static_cast<uint32_t>(4 * addr.size()));
    for (uint32_t a : addr) PutLE32(&body, a);
    PutLE32(&body, static_cast<uint32_t>(4 * value.size()));
    for (uint32_t v : value) PutLE32(&body, v);
    return body;
}

class NetOutputPeers : public ::testing::Test {
protected:
    void SetUp() override {
        mServers = std::make_unique<NetOutputServers>(Net());
        ASSERT_TRUE(mServers->Ready());
        mGenerator.ApplyTo(&gRadarParameter);
        gRadarParameter.fileReplayMode = 0;
        gRadarParameter.chipConfigInfo.sourceType = RADAR_CONTROL_DEVICE_SERIAL;
        gRadarParameter.peripheralDeviceInfo.COMPort = kComNumber;
        gRadarParameter.peripheralDeviceInfo.Baudrate = 256000;
        gRadarParameter.dataSaveInfo.saveData = 0;
        // The control object keeps the servers the kit made when its ports are the configured ones.
        tagRADAR_NETDATA_INFO& net = gRadarParameter.netDataInfo;
        net.EnableOutput = 1;
        net.DataPort = mServers->DataPort();
        net.CmdPort = mServers->CmdPort();
        ZOLT_Interface_RadarSourceFilter_Add_SourceDataListener(&mHost, 1);
        CBaseStringA error;
        ASSERT_EQ(ZOLT_Interface_RadarCtrl_OpenDevice(&error), 1) << error.GetString();
        TraceRecorder traces;
        ZOLT_Interface_RadarCtrl_Start();
        ASSERT_EQ(traces.Count(DBG_LEVEL_INFO, "server bind to"), 0);
        ASSERT_EQ(Net()->GetDataPort(), mServers->DataPort());
    }
    void TearDown() override {
        ZOLT_Interface_RadarCtrl_Stop();
        ZOLT_Interface_RadarCtrl_CloseDevice();
        ZOLT_Interface_RadarSourceFilter_DelAll_SourceDataListener();
        mServers.reset();
        ZOLT_Interface_RadarParameter_Init(&gRadarParameter);
    }

    // A stream without end: the generator's frames over and over.
    void StreamEndlessly() {
        const std::vector<uint8_t> frames = mGenerator.Bytes(20);
        mBoard.SetStreamCallback([frames](uint8_t* out, size_t max, uint64_t offset) {
            for (size_t i = 0; i < max; ++i) out[i] = frames[(offset + i) % frames.size()];
            return max;
        });
        mPty.SetStreamRate(static_cast<uint32_t>(frames.size()));
    }

    RadarStreamGenerator mGenerator{RadarStreamSettings{}};
    SimulatedBoard mBoard;
    SimulatedBoardPty mPty{&mBoard, kComNumber};
    SourceDataListenerFake mHost;
    std::unique_ptr<NetOutputServers> mServers;
};

TEST_F(NetOutputPeers, EthernetBoardDevicesOnTheDataPortReadWhatTheHostSaw) {
    const std::vector<uint8_t> sent = mBoard.StreamGeneratorFrames(mGenerator.Settings(), 120);
    DevKX4Reader early(mServers->DataPort());
    ASSERT_TRUE(early.Opened());
    ASSERT_TRUE(WaitUntil([] { return Net()->GetDataClientCount() == 1; }, 10000));
    // About three seconds of stream; the second device joins once the host saw a quarter.
    mPty.SetStreamRate(static_cast<uint32_t>(sent.size() / 3));
    ASSERT_TRUE(WaitUntil([&] { return mHost.TotalBytes() >= sent.size() / 4; }, 60000));
    DevKX4Reader late(mServers->DataPort());
    ASSERT_TRUE(late.Opened());
    ASSERT_TRUE(WaitUntil([&] { return mHost.TotalBytes() >= sent.size(); }, 60000));
    ASSERT_TRUE(WaitUntil([] { return ZOLT_Interface_RadarCtrl_HasIncompleteData() == 0; }, 60000));

    const std::vector<std::vector<uint8_t>> blocks = mHost.Blocks();
    const std::vector<uint8_t> seen = JoinBlocks(blocks, 0);
    ASSERT_TRUE(seen == sent);
    ASSERT_TRUE(WaitUntil([&] { return early.Count() >= seen.size(); }, 60000)) << early.Count();
    EXPECT_TRUE(early.Bytes() == seen);

    // The filter has sent everything; the device may still be reading the last of it.
    std::vector<uint8_t> got;
    const size_t from = WaitForBlockTail(blocks, [&] { return late.Bytes(); }, got);
    ASSERT_FALSE(got.empty());
    ASSERT_LT(from, blocks.size()) << "the late device's first bytes are no block's beginning";
    EXPECT_GT(from, 0u);
}

TEST_F(NetOutputPeers, NetworkClientRequestsReachTheCommandHookAndGetNoAnswer) {
    StreamEndlessly();
    CRadarDevice_NetClient client;
    client.SetServerInfo(kHost, 0, mServers->CmdPort());
    client.Start();
    ASSERT_TRUE(WaitUntil([] { return Net()->GetCmdClientCount() == 1; }, 10000));
    ASSERT_EQ(client.IsConnected(), 1);

    struct Case {
        const char* name;
        uint32_t type;
        std::vector<uint32_t> addr;
        std::vector<uint32_t> value;  // empty: a read
    };
    const Case cases[] = {
        {"write list", NET_CMD_WRITE_REGISTER_LIST, {0x10, 0x2000}, {0xA1B2C3D4, 7}},
        {"read list", NET_CMD_READ_REGISTER_LIST, {0x14, 0x18, 0x1C}, {}},
    };
    uint32_t sequence = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int n = static_cast<int>(c.addr.size());
        std::vector<uint32_t> read(c.addr.size(), 0x5A5A5A5A);
        // The filter answers nothing: the device gives 0 once its wait is over.
        if (c.value.empty()) {
            EXPECT_EQ(client.ReadRegisterItemList(2, 1, 0x40, c.addr.data(), read.data(), n), 0);
            EXPECT_EQ(read, std::vector<uint32_t>(c.addr.size(), 0x5A5A5A5A));
        } else {
            EXPECT_EQ(client.WriteRegisterItemList(2, 1, 0x40, c.addr.data(), c.value.data(), n), 0);
        }
        ++sequence;
        ASSERT_TRUE(mServers->WaitForRequests(sequence));
        const NetOutputServers::Request request = mServers->Requests().back();
        const std::vector<uint8_t> body = RequestBody(2, 1, 0x40, c.addr, c.value);
        EXPECT_EQ(request.first, sequence);
        EXPECT_EQ(request.second, c.type);
        EXPECT_EQ(request.length, body.size());
        EXPECT_EQ(request.payload, body);
    }
    // Ignored, not refused: the command connection stays.
    EXPECT_EQ(client.IsConnected(), 1);
    EXPECT_EQ(Net()->GetCmdClientCount(), 1);
    EXPECT_EQ(mServers->Requests().size(), std::size(cases));
    client.Stop();
}

TEST_F(NetOutputPeers, NetworkClientStreamOnTheRawDataPortIsRefusedAndRetriedEachSecond) {
    StreamEndlessly();
    ASSERT_TRUE(WaitUntil([&] { return mHost.TotalBytes() > 0; }, 20000));
    const int fds = OpenFdCount();
    const int threads = ProcessThreadCount();
    {
        TraceRecorder traces;
        CRadarDevice_NetClient client;
        client.SetServerInfo(kHost, mServers->DataPort(), 0);
        DeviceListenerFake events;
        SourceDataListenerFake data;
        CRadarSourceFilter source;
        source.SetName("PeerSourceFilter");
        source.SetRadarDevice(&client);
        source.SetRadarDeviceListener(&events, 3);
        source.AddSourceDataListener(&data, 0);
        source.Start();
        // Each connection ends at the first unframed bytes; the source finds it lost within a
        // second and connects again a second later.
        ASSERT_TRUE(WaitUntil([&] { return events.Reconnects() >= 2 && events.Disconnects() >= 2; }, 30000))
            << events.Disconnects() << " disconnects, " << events.Reconnects() << " reconnects";
        source.Stop();
        EXPECT_GE(traces.Count(DBG_LEVEL_INFO, "RecvOnePackage: tag not match"), 2);
        EXPECT_EQ(data.TotalBytes(), 0u);
        EXPECT_EQ(client.GetDroppedPayloadCount(), 0u);
    }
    // The control object's stream went on meanwhile, and the filter let go of every connection.
    const size_t seen = mHost.TotalBytes();
    EXPECT_TRUE(WaitUntil([&] { return mHost.TotalBytes() > seen; }, 10000));
    EXPECT_TRUE(WaitUntil([] { return Net()->GetDataClientCount() == 0; }, 10000));
    // At most as many: the control object's own connections may come and go meanwhile.
    EXPECT_TRUE(WaitUntil([&] { return OpenFdCount() <= fds && ProcessThreadCount() <= threads; }, 10000))
        << "descriptors " << OpenFdCount() << " (were " << fds << "), threads " << ProcessThreadCount()
        << " (were " << threads << ")";
}

}  // namespace
