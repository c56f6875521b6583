// The FPGA board through the control exports, as a host drives it: source type 3, chip type 0,
// 1dfft, every [PROTOCOL] flag on. OpenDevice writes in its order, each failing step closes the
// board with its text, Start streams the generator's frames, a slow frame rate is no lost board,
// an unplug is reported and retried once a second, a replug resumes the frames, and nothing is
// left on the bus after CloseDevice.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "common/base/DbgOutput.h"
#include "common/base/MSTime.h"
#include "dataprocess/control/CRadarControl.h"
#include "dataprocess/control/RadarControlRows_internal.h"
#include "dataprocess/control/RadarCtrlDeviceExports.h"
#include "dataprocess/control/RadarCtrlExports.h"
#include "dataprocess/control/RadarFilterListenerExports.h"
#include "dataprocess/parameter/RadarParameter.h"
#include "tests/support/ChannelDataCollector.h"
#include "tests/support/FakeUsbBus.h"
#include "tests/support/PipelineTestKit.h"
#include "tests/support/RadarStreamGenerator.h"
#include "tests/support/SimulatedFpgaBoard.h"

using namespace zolt_test;

namespace {

using LinkWrite = SimulatedFpgaBoard::RegisterWrite;

void* Item(uint32_t addr, uint32_t value) {
    return reinterpret_cast<void*>(static_cast<uintptr_t>(uint64_t{addr} << 32 | value));
}

class ControlDevKX2 : public testing::Test {
protected:
    ~ControlDevKX2() override {
        ZOLT_Interface_RadarCtrl_Stop();
        ZOLT_Interface_RadarCtrl_CloseDevice();
        ZOLT_Interface_RadarCtrl_SetRadarDeviceListener(nullptr, 0);
        ZOLT_Interface_RadarOutputFilter_DelAll_ChannelDataListener();
        ZOLT_Interface_RadarSourceFilter_DelAll_SourceDataListener();
        ZOLT_Interface_RadarParameter_Init(&gRadarParameter);
    }

    // Source type 3, chip type 0 on the ByteDealt stream; one register list item per phase of
    // chip 0 and two FPGA items; chip registers A16_D16, the FPGA's A32_D32 (its window's control
    // words need more than 16 bits).
    void Configure(int chipType = 0) {
        generator.ApplyTo(&gRadarParameter);
        tagRADARPARAMETER& p = gRadarParameter;
        p.fileReplayMode = 0;
        p.chipConfigInfo.sourceType = RADAR_CONTROL_DEVICE_DEVKX2;
        p.chipConfigInfo.chipType = chipType;
        p.chipConfigInfo.chipCount = 1;
        p.chipConfigInfo.chipAddr[0] = 0x40;
        p.chipConfigInfo.dspOutputType = 0;
        p.chipConfigInfo.registerBitType = 1;
        p.chipConfigInfo.fpgaRegisterBitType = 2;
        p.protocolInfo.SupportVersion = 3;
        p.protocolInfo.SetDriverType = 1;
        p.protocolInfo.ConfigSysParam = 1;
        p.protocolInfo.WriteRegister = 1;
        p.protocolInfo.WriteFPGARegister = 1;
        p.chipConfigInfo.driverType = 0;
        for (int kind = 0; kind < 4; ++kind)
            p.registerInfo.GetList(kind * tagRADAR_REGISTER_INFO::CHIP_COUNT)->AddData(Item(0x100 + kind, 0x10 + kind));
        p.registerInfo.fpgaConfigRegister.AddData(Item(0x20, 0x1111));
        p.registerInfo.fpgaConfigRegister.AddData(Item(0x24, 0x2222));
    }

    int Open() {
        error.Set("untouched");
        return ZOLT_Interface_RadarCtrl_OpenDevice(&error);
    }

    IRadarDevice* Device() { return RadarControl_Get()->GetDevice(RADAR_CONTROL_DEVICE_DEVKX2); }

    RadarStreamGenerator generator{[] {
        RadarStreamSettings s;
        s.layout = RadarStreamLayout::ByteDealt;
        return s;
    }()};
    FakeUsbBus bus;
    SimulatedFpgaBoard board{&bus};
    TraceRecorder traces;
    CBaseStringA error;
};

// The window's four writes for one FPGA item (the FPGA at 0x3A).
std::vector<LinkWrite> FpgaWindowWrite(uint32_t addr, uint32_t value) {
    return {{0x3A, 2, 0, 0}, {0x3A, 2, 8, addr}, {0x3A, 2, 12, value}, {0x3A, 2, 0, 0x98000}};
}

TEST_F(ControlDevKX2, OpenDeviceConfiguresInOrder) {
    Configure();
    ASSERT_EQ(Open(), 1) << error.GetString();
    std::vector<LinkWrite> expected = {{0x61, 1, 0xFF00, 0},  // output stopped
                                       {0x61, 1, 0x104, 0},   // adc_io
                                       {0x61, 1, 0x102, 0},   // one chip
                                       {0x61, 1, 0x100, 0}};
    for (int kind = 0; kind < 4; ++kind) expected.emplace_back(0x40, 1, 0x100 + kind, 0x10 + kind);
    for (const LinkWrite& w : FpgaWindowWrite(0x20, 0x1111)) expected.push_back(w);
    for (const LinkWrite& w : FpgaWindowWrite(0x24, 0x2222)) expected.push_back(w);
    expected.emplace_back(0x61, 1, 0x108, 0x31);  // output started
    expected.emplace_back(0x61, 1, 0xFF00, 1);
    EXPECT_EQ(board.V10Writes(), expected);
    EXPECT_TRUE(board.Streaming());
    EXPECT_EQ(board.WindowRegister(1, 0x24), 0x2222u);
    EXPECT_EQ(Device()->IsConnected(), 1);
    EXPECT_FALSE(traces.Has(DBG_LEVEL_WARNING, "Device<CRadarDevice_DevKX2> not available\r\n"));

    ZOLT_Interface_RadarCtrl_CloseDevice();
    EXPECT_EQ(Device()->IsConnected(), 0);
    EXPECT_EQ(bus.OpenHandles(), 0);
}

struct StepFailure {
    const char* name;
    int chipType;
    uint8_t request;  // the request that fails
    int skip;         // requests of that code that pass first
    bool unplugged;
    const char* text;
};

class ControlDevKX2Failure : public ControlDevKX2, public testing::WithParamInterface<StepFailure> {};

TEST_P(ControlDevKX2Failure, ClosesTheBoardWithItsText) {
    const StepFailure& c = GetParam();
    Configure(c.chipType);
    if (c.chipType == 4) {
        gRadarParameter.protocolInfo.WriteRegister = 0;
        gRadarParameter.protocolInfo.WriteFPGARegister = 0;
    }
    if (c.unplugged) bus.Unplug(board.Id());
    if (c.request != 0) board.FailRequest(c.request, -1, LIBUSB_ERROR_PIPE, c.skip);
    EXPECT_EQ(Open(), 0);
    EXPECT_STREQ(error.GetString(), c.text);
    EXPECT_EQ(Device()->IsConnected(), 0);
    EXPECT_EQ(bus.OpenHandles(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ControlDevKX2Failure,
    testing::Values(StepFailure{"NoBoard", 0, 0, 0, true, "DEVKX2 Open Failed"},
                    StepFailure{"DriverType", 0, 0xA5, 1, false, "DEVKX2 Config Driver Type Failed"},
                    StepFailure{"SystemParameter", 0, 0xA5, 2, false, "DEVKX2 Set System Parameter Failed"},
                    StepFailure{"Register", 0, 0xA5, 4, false, "DEVKX2 Write Register Failed"},
                    StepFailure{"FPGARegister", 0, 0xA9, 0, false, "DEVKX2 Write FPGA Register Failed"},
                    StepFailure{"StartDataTransfer", 4, 0xA9, 1, false, "DEVKX2 Start Data Transfer Failed"}),
    [](const testing::TestParamInfo<StepFailure>& info) { return std::string(info.param.name); });

// Live: the planes are the generator's; the board is unplugged, the source reports the loss and
// retries each second; replugged, the frames go on.
TEST_F(ControlDevKX2, StreamsThroughAnUnplugAndAReplug) {
    constexpr int kFrames = 80;
    // The unplug cuts the stream at any byte, so the frame in flight can be completed from chirps
    // of a later frame unless the packets carry a frame counter that the decoder checks: chip
    // type 2 sends one (chip type 0 carries nothing that tells frames apart).
    generator = RadarStreamGenerator{[] {
        RadarStreamSettings s;
        s.chipType = 2;
        s.layout = RadarStreamLayout::ByteDealt;
        s.newFormat = 1;
        return s;
    }()};
    Configure(2);
    const std::vector<uint8_t> sent = generator.Bytes(kFrames);
    board.SetStreamBytes(sent);
    DeviceListenerFake devices;
    ChannelDataCollector live;
    ZOLT_Interface_RadarCtrl_SetRadarDeviceListener(&devices, 5);
    ZOLT_Interface_RadarOutputFilter_Add_ChannelDataListener(&live, 1);
    // The whole stream would take about 16 s: it goes on through the unplug.
    bus.SetPace(board.Id(), sent.size() / 16);
    ASSERT_EQ(Open(), 1) << error.GetString();
    ZOLT_Interface_RadarCtrl_Start();
    ASSERT_TRUE(WaitUntil([&] { return live.Frames().size() >= 5; }, 20000));

    bus.Unplug(board.Id());
    ASSERT_TRUE(WaitUntil([&] { return devices.Disconnects() == 1; }, 20000));
    const int listsAtDisconnect = bus.DeviceListCalls();
    MS_Sleep(2600);
    // A failed ReConnect at most once a second while the board is away.
    const int retries = bus.DeviceListCalls() - listsAtDisconnect;
    EXPECT_GE(retries, 1);
    EXPECT_LE(retries, 3);
    EXPECT_EQ(devices.Reconnects(), 0);

    const size_t framesBefore = live.Frames().size();
    bus.Replug(board.Id());
    ASSERT_TRUE(WaitUntil([&] { return devices.Reconnects() == 1; }, 20000));
    ASSERT_TRUE(WaitUntil([&] { return live.Frames().size() >= framesBefore + 5; }, 20000));
    ZOLT_Interface_RadarCtrl_Stop();
    ZOLT_Interface_RadarCtrl_CloseDevice();
    EXPECT_EQ(bus.OpenHandles(), 0);
    EXPECT_EQ(bus.InFlight(), 0);

    // Every whole frame is a generated one, later than the one before; the wait counted the last
    // from its first plane on, so the Stop may have cut it.
    const std::vector<int> numbers =
        GeneratedFrameNumbers(generator, WithoutFrameCutByStop(generator, live.Frames(), kFrames), kFrames);
    ASSERT_FALSE(numbers.empty());
    EXPECT_NE(numbers.back(), 0) << "frame " << numbers.size() - 1 << " is no generated frame after "
                                 << testing::PrintToString(numbers);
}

// A frame every 500 ms leaves most 100 ms reads empty: the board is not lost for that.
TEST_F(ControlDevKX2, ASlowStreamIsNoLostBoard) {
    constexpr int kFrames = 6;
    Configure();
    const std::vector<uint8_t> sent = generator.Bytes(kFrames);
    board.SetStreamBytes(sent);
    board.SetFramePeriod(500, sent.size() / kFrames);
    DeviceListenerFake devices;
    SourceDataListenerFake data;
    ZOLT_Interface_RadarCtrl_SetRadarDeviceListener(&devices, 5);
    ZOLT_Interface_RadarSourceFilter_Add_SourceDataListener(&data, 3);
    ASSERT_EQ(Open(), 1) << error.GetString();
    ZOLT_Interface_RadarCtrl_Start();
    EXPECT_TRUE(WaitUntil([&] { return data.Bytes().size() >= sent.size(); }, 10000));
    ZOLT_Interface_RadarCtrl_Stop();
    EXPECT_EQ(data.Bytes(), sent);
    EXPECT_EQ(devices.Disconnects(), 0);
    EXPECT_EQ(devices.Reconnects(), 0);
}

}  // namespace

namespace {

// libusb's own table: this machine has no FPGA board, so the open fails with its text.
TEST(ControlDevKX2RealUsb, NoBoardGivesTheOpenText) {
    gRadarParameter.fileReplayMode = 0;
    gRadarParameter.chipConfigInfo.sourceType = RADAR_CONTROL_DEVICE_DEVKX2;
    gRadarParameter.protocolInfo.WriteRegister = 1;
    CBaseStringA error;
    EXPECT_EQ(ZOLT_Interface_RadarCtrl_OpenDevice(&error), 0);
    EXPECT_STREQ(error.GetString(), "DEVKX2 Open Failed");
    IRadarDevice* board = RadarControl_Get()->GetDevice(RADAR_CONTROL_DEVICE_DEVKX2);
    EXPECT_EQ(board->IsConnected(), 0);
    EXPECT_EQ(board->ReConnect(), 0);
    ZOLT_Interface_RadarParameter_Init(&gRadarParameter);
}

}  // namespace
