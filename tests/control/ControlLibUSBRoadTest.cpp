// The libusb board through the control exports, as a host drives it: the simulated board behind
// the fake bus's bulk pipes, source type 2, every [PROTOCOL] flag on. OpenDevice configures in
// order, Start streams the generator's frames, an unplug is reported and retried once a second, a
// replug resumes the frames, and nothing is left on the bus after CloseDevice.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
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
#include "tests/support/ControlOpenScenario.h"
#include "tests/support/FakeUsbBus.h"
#include "tests/support/PipelineTestKit.h"
#include "tests/support/RadarStreamGenerator.h"
#include "tests/support/SimulatedBoard.h"
#include "tests/support/SimulatedBoardUsb.h"

using namespace zolt_test;

namespace {

class LibUSBRoad : public testing::Test {
protected:
    ~LibUSBRoad() override {
        ZOLT_Interface_RadarCtrl_Stop();
        ZOLT_Interface_RadarCtrl_CloseDevice();
        ZOLT_Interface_RadarCtrl_SetRadarDeviceListener(nullptr, 0);
        ZOLT_Interface_RadarOutputFilter_DelAll_ChannelDataListener();
        RadarControl_Get()->GetMCUFunctionList()->DeleteAll();
        ZOLT_Interface_RadarParameter_Init(&gRadarParameter);
    }

    int Open() {
        error.Set("untouched");
        return ZOLT_Interface_RadarCtrl_OpenDevice(&error);
    }

    IRadarDevice* Device() { return RadarControl_Get()->GetDevice(RADAR_CONTROL_DEVICE_LIBUSB); }

    FakeUsbBus bus;
    const int id = bus.AddDevice({});
    SimulatedBoard board;
    SimulatedBoardUsb usb{&board, &bus, id};
    TraceRecorder traces;
    CBaseStringA error;
};

TEST_F(LibUSBRoad, OpenDeviceConfiguresInOrder) {
    ControlOpenConfig config;
    ConfigureControlOpen(config);
    gRadarParameter.chipConfigInfo.sourceType = RADAR_CONTROL_DEVICE_LIBUSB;
    ASSERT_EQ(Open(), 1) << error.GetString();
    EXPECT_EQ(ControlOpenSteps(board), ControlOpenFullOrder(config, {1, 0}, true, true));
    EXPECT_TRUE(traces.Has(DBG_LEVEL_INFO, "StopCmdMode!\r\n"));
    EXPECT_FALSE(board.InCommandMode());
    EXPECT_EQ(Device()->IsConnected(), 1);
    EXPECT_EQ(bus.ClaimedInterface(id), 1);

    ZOLT_Interface_RadarCtrl_CloseDevice();
    EXPECT_EQ(Device()->IsConnected(), 0);
    EXPECT_EQ(bus.OpenHandles(), 0);
    EXPECT_EQ(bus.InFlight(), 0);
}

TEST_F(LibUSBRoad, FailingStepClosesTheDevice) {
    ConfigureControlOpen(ControlOpenConfig());
    gRadarParameter.chipConfigInfo.sourceType = RADAR_CONTROL_DEVICE_LIBUSB;
    SimulatedBoard::Fault fault;
    fault.kind = SimulatedBoard::FaultKind::Payload;
    fault.payload = {0x05, 0x00};
    board.AddFault(0x01, fault);
    EXPECT_EQ(Open(), 0);
    EXPECT_STREQ(error.GetString(), "LibUSB Write Register Failed");
    EXPECT_EQ(bus.OpenHandles(), 0);
    EXPECT_TRUE(board.FramesOf(0xFE).empty());
}

TEST_F(LibUSBRoad, StreamsThroughAnUnplugAndAReplug) {
    constexpr int kFrames = 80;
    RadarStreamGenerator generator{RadarStreamSettings{}};
    const std::vector<uint8_t> sent = board.StreamGeneratorFrames(generator.Settings(), kFrames);
    generator.ApplyTo(&gRadarParameter);
    tagRADARPARAMETER& p = gRadarParameter;
    p.fileReplayMode = 0;
    p.chipConfigInfo.sourceType = RADAR_CONTROL_DEVICE_LIBUSB;
    p.protocolInfo.SupportVersion = 3;
    p.protocolInfo.UpdateHWInfo = 1;
    p.protocolInfo.SetDriverType = 1;
    p.protocolInfo.ConfigSysParam = 1;
    p.protocolInfo.WriteRegister = 1;
    p.protocolInfo.WriteFPGARegister = 1;

    DeviceListenerFake devices;
    ChannelDataCollector live;
    ZOLT_Interface_RadarCtrl_SetRadarDeviceListener(&devices, 5);
    ZOLT_Interface_RadarOutputFilter_Add_ChannelDataListener(&live, 1);
    // The whole stream would take about 16 s: it goes on through the unplug.
    bus.SetPace(id, sent.size() / 16);
    ASSERT_EQ(Open(), 1) << error.GetString();
    EXPECT_TRUE(traces.Has(DBG_LEVEL_INFO, "StopCmdMode!\r\n"));
    ZOLT_Interface_RadarCtrl_Start();
    ASSERT_TRUE(WaitUntil([&] { return live.Frames().size() >= 5; }, 20000));

    const auto unplugged = std::chrono::steady_clock::now();
    bus.Unplug(id);
    ASSERT_TRUE(WaitUntil([&] { return devices.Disconnects() == 1; }, 20000));
    const double noticed = std::chrono::duration<double>(std::chrono::steady_clock::now() - unplugged).count();
    EXPECT_LT(noticed, 5.0);  // about 1.05 s; the bound only catches a source that never notices
    RecordProperty("disconnect_noticed_ms", static_cast<int>(noticed * 1000));
    const int listsAtDisconnect = bus.DeviceListCalls();
    MS_Sleep(2600);
    // A failed ReConnect at most once a second while the board is away.
    const int retries = bus.DeviceListCalls() - listsAtDisconnect;
    EXPECT_GE(retries, 1);
    EXPECT_LE(retries, 3);
    EXPECT_EQ(devices.Reconnects(), 0);

    const size_t framesBefore = live.Frames().size();
    bus.Replug(id);
    ASSERT_TRUE(WaitUntil([&] { return devices.Reconnects() == 1; }, 20000));
    // The collector counts a frame from its first plane on, and the Stop may cut that one: one
    // more begun frame means five whole ones.
    ASSERT_TRUE(WaitUntil([&] { return live.Frames().size() >= framesBefore + 6; }, 20000));
    ZOLT_Interface_RadarCtrl_Stop();
    ZOLT_Interface_RadarCtrl_CloseDevice();
    EXPECT_EQ(bus.OpenHandles(), 0);
    EXPECT_EQ(bus.InFlight(), 0);

    // The Stop may cut the frame being delivered; every whole frame is a generated one.
    const std::vector<int> numbers =
        GeneratedFrameNumbers(generator, WithoutFrameCutByStop(generator, live.Frames(), kFrames), kFrames);
    ASSERT_FALSE(numbers.empty());
    EXPECT_NE(numbers.back(), 0) << "frame " << numbers.size() - 1 << " is no generated frame after "
                                 << testing::PrintToString(numbers);
    EXPECT_GE(numbers.size(), framesBefore + 5);
}

}  // namespace
