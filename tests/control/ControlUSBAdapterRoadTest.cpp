// The USB adapter module through the control exports, as a host drives it: source type 5, the
// simulated adapter libraries, 1-D FFT frames of the stream generator on the UART. OpenDevice
// writes the register lists into the module, Start streams the generator's planes, a UART error
// is reported as a disconnect, the reconnect at the open's rate resumes the frames.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/TestPaths.h"
#include "common/base/DbgOutput.h"
#include "dataprocess/control/CRadarControl.h"
#include "dataprocess/control/RadarControlRows_internal.h"
#include "dataprocess/control/RadarCtrlDeviceExports.h"
#include "dataprocess/control/RadarCtrlExports.h"
#include "dataprocess/control/RadarFilterListenerExports.h"
#include "dataprocess/parameter/RadarParameter.h"
#include "dataprocess/parameter/RadarRegisterInfo.h"
#include "tests/support/ChannelDataCollector.h"
#include "tests/support/FakeUsbAdapter.h"
#include "tests/support/PipelineTestKit.h"
#include "tests/support/RadarStreamGenerator.h"

using namespace zolt_test;

namespace {

constexpr uint16_t kChip = 0x40;

struct Item {
    int kind;
    uint32_t addr;
    uint32_t value;
};

// Config and start lists of one chip, A16_D16.
const Item kItems[] = {
    {RADAR_REGISTER_LIST_CHIPSTOP, 0x0001, 0x0000},
    {RADAR_REGISTER_LIST_CHIPCONFIG, 0x0010, 0x1234},
    {RADAR_REGISTER_LIST_CHIPCONFIG, 0x0011, 0xBEEF},
    {RADAR_REGISTER_LIST_CHIPSTART, 0x0002, 0x0001},
};

class USBAdapterRoad : public testing::Test {
protected:
    ~USBAdapterRoad() override {
        ZOLT_Interface_RadarCtrl_Stop();
        ZOLT_Interface_RadarCtrl_CloseDevice();
        ZOLT_Interface_RadarCtrl_SetRadarDeviceListener(nullptr, 0);
        ZOLT_Interface_RadarOutputFilter_DelAll_ChannelDataListener();
        ZOLT_Interface_RadarParameter_Init(&gRadarParameter);
    }

    void Configure() {
        generator.ApplyTo(&gRadarParameter);
        tagRADAR_CHIPCONFIG_INFO& chip = gRadarParameter.chipConfigInfo;
        chip.sourceType = RADAR_CONTROL_DEVICE_USBADAPTER;
        chip.UARTBaudrate = 921600;
        chip.registerBitType = 1;
        chip.chipAddr[0] = kChip;
        gRadarParameter.protocolInfo.WriteRegister = 1;
        for (const Item& item : kItems)
            gRadarParameter.registerInfo.GetList(item.kind * tagRADAR_REGISTER_INFO::CHIP_COUNT)
                ->AddData(reinterpret_cast<void*>(uintptr_t{item.addr} << 32 | item.value));
    }

    int Open() {
        error.Set("untouched");
        return ZOLT_Interface_RadarCtrl_OpenDevice(&error);
    }

    IRadarDevice* Device() { return RadarControl_Get()->GetDevice(RADAR_CONTROL_DEVICE_USBADAPTER); }

    RadarStreamGenerator generator{RadarStreamSettings{}};
    FakeUsbAdapter first{zolt_test::TestPath("ZOLT_FAKE_USB2XXX"), FakeUsbAdapter::kFirstVariable};
    FakeUsbAdapter second{zolt_test::TestPath("ZOLT_FAKE_USB2UARTSPIIIC"), FakeUsbAdapter::kSecondVariable};
    TraceRecorder traces;
    CBaseStringA error;
};

TEST_F(USBAdapterRoad, OpenDeviceWritesTheRegisterLists) {
    Configure();
    ASSERT_EQ(Open(), 1) << error.GetString();
    EXPECT_FALSE(traces.Has(DBG_LEVEL_WARNING, "Device<CRadarDevice_USBAdapter> not available\r\n"));
    for (const Item& item : kItems) {
        uint32_t value = 0;
        ASSERT_TRUE(first.GetRegister(kChip, item.addr, &value)) << item.addr;
        EXPECT_EQ(value, item.value) << item.addr;
    }
    std::vector<std::string> writes;
    for (const std::string& line : first.Log())
        if (line.rfind("IIC_WriteBytes", 0) == 0 || line.rfind("UART_Init", 0) == 0) writes.push_back(line);
    EXPECT_EQ(writes, (std::vector<std::string>{
                          "UART_Init 5 1 [00 10 0E 00 00 00 06 00]",
                          "IIC_WriteBytes 5 0 0x40 [00 01 00 00] 4 2000",
                          "IIC_WriteBytes 5 0 0x40 [00 10 12 34] 4 2000",
                          "IIC_WriteBytes 5 0 0x40 [00 11 BE EF] 4 2000",
                          "IIC_WriteBytes 5 0 0x40 [00 02 00 01] 4 2000",
                      }));
    EXPECT_EQ(Device()->IsConnected(), 1);
    ZOLT_Interface_RadarCtrl_CloseDevice();
    EXPECT_EQ(Device()->IsConnected(), 0);
    EXPECT_FALSE(first.IsOpened());
}

TEST_F(USBAdapterRoad, FailuresLeaveTheirTextAndClose) {
    Configure();
    first.FailCall("IIC_WriteBytes", -1);
    EXPECT_EQ(Open(), 0);
    EXPECT_STREQ(error.GetString(), "USB_Adapter Write Register Failed");
    EXPECT_EQ(Device()->IsConnected(), 0);
    EXPECT_FALSE(first.IsOpened());

    first.SetAdapters(0);
    second.SetOpenIndex(-1);
    EXPECT_EQ(Open(), 0);
    EXPECT_STREQ(error.GetString(), "USB_Adapter Open Failed");
    EXPECT_EQ(Device()->IsConnected(), 0);
}

TEST_F(USBAdapterRoad, StreamsPlanesThroughAUartError) {
    constexpr int kBatch = 40;
    Configure();
    DeviceListenerFake devices;
    ChannelDataCollector live;
    ZOLT_Interface_RadarCtrl_SetRadarDeviceListener(&devices, 5);
    ZOLT_Interface_RadarOutputFilter_Add_ChannelDataListener(&live, 1);
    ASSERT_EQ(Open(), 1) << error.GetString();
    ZOLT_Interface_RadarCtrl_Start();
    first.UartFeed(generator.Encode(generator.MakePackets(1, kBatch)));
    ASSERT_TRUE(WaitUntil([&] { return live.Frames().size() >= kBatch - 1; }, 20000));
    // Bytes still in the adapter when its UART fails are lost with it, as on a real adapter:
    // the error comes once the host has read the whole first batch.
    ASSERT_TRUE(WaitUntil([&] { return first.UartPending() == 0; }, 20000));

    first.SetUartErrors(1);
    ASSERT_TRUE(WaitUntil([&] { return devices.Disconnects() == 1; }, 20000));
    ASSERT_TRUE(WaitUntil([&] { return devices.Reconnects() == 1; }, 20000));
    // The reconnect opened the UART at the rate of the open, not the device's default.
    std::vector<std::string> inits;
    for (const std::string& line : first.Log())
        if (line.rfind("UART_Init", 0) == 0) inits.push_back(line);
    EXPECT_EQ(inits, std::vector<std::string>(2, "UART_Init 5 1 [00 10 0E 00 00 00 06 00]"));

    first.UartFeed(generator.Encode(generator.MakePackets(kBatch + 1, kBatch)));
    // The collector counts a frame from its first plane on, and a count does not say which
    // frames came: the wait is for the last whole frame to be the batch's last but one (its last
    // may wait for a next) or its last, so that the Stop cuts neither.
    const size_t planesPerFrame = generator.ExpectedFrame(1).planes.size();
    const auto lastButOne = generator.ExpectedFrame(2 * kBatch - 1).planes;
    const auto last = generator.ExpectedFrame(2 * kBatch).planes;
    ASSERT_TRUE(WaitUntil(
        [&] {
            const std::vector<ChannelDataCollector::Frame> frames = live.Frames();
            for (auto frame = frames.rbegin(); frame != frames.rend(); ++frame) {
                if (frame->planes.size() >= planesPerFrame) return frame->planes == lastButOne || frame->planes == last;
            }
            return false;
        },
        20000));
    ZOLT_Interface_RadarCtrl_Stop();

    // A frame after that one may still be cut by the Stop: only whole frames are compared.
    const std::vector<ChannelDataCollector::Frame> frames = WithoutFrameCutByStop(generator, live.Frames(), 2 * kBatch);
    const std::vector<int> numbers = GeneratedFrameNumbers(generator, frames, 2 * kBatch);
    ASSERT_FALSE(numbers.empty());
    EXPECT_NE(numbers.back(), 0) << "frame " << numbers.size() << " of " << frames.size() << " matches none after " << (numbers.size() > 1 ? numbers[numbers.size() - 2] : 0);
    EXPECT_GE(numbers.back(), 2 * kBatch - 1);
}

}  // namespace
