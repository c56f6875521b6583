// The serial device under the radar source filter, reading the simulated board's stream on a
// pseudo-terminal: the stream arrives unbroken, an unplug is reported as a disconnect, and a replug
// as a reconnect after which data flows again.
#include <gtest/gtest.h>

#include <vector>

#include "common/base/MSTime.h"
#include "dataprocess/acquisition/CRadarSourceFilter.h"
#include "dataprocess/acquisition/devices/CRadarDevice_Serial.h"
#include "dataprocess/parameter/RadarParameter.h"
#include "tests/support/PipelineTestKit.h"
#include "tests/support/SimulatedBoard.h"
#include "tests/support/SimulatedBoardPty.h"

using namespace zolt_test;

namespace {

constexpr uint32_t kBaud = 256000;
constexpr uint32_t kStreamRate = 50000;

// Every byte is one more than the one before it: the board's counting stream without a gap.
bool IsUnbrokenRun(const std::vector<uint8_t>& bytes, size_t from) {
    for (size_t i = from + 1; i < bytes.size(); ++i)
        if (static_cast<uint8_t>(bytes[i - 1] + 1) != bytes[i]) return false;
    return true;
}

TEST(SerialUnderSource, StreamsUnbrokenAndFollowsAnUnplugAndAReplug) {
    gRadarParameter.fileReplayMode = 0;
    gRadarParameter.dataSaveInfo.saveData = 0;
    gRadarParameter.chipConfigInfo.MCUDataWrapper = 0;
    SimulatedBoard board;
    SimulatedBoardPty pty(&board, 11);
    pty.SetStreamRate(kStreamRate);
    CRadarDevice_Serial device;
    ASSERT_EQ(device.OpenSerial(pty.PortName().c_str(), kBaud), 1);

    DeviceListenerFake deviceListener;
    SourceDataListenerFake data;
    CRadarSourceFilter source;
    source.SetName("RadarSourceFilter");
    source.SetRadarDevice(&device);
    source.SetRadarDeviceListener(&deviceListener, 9);
    source.AddSourceDataListener(&data, 0);
    source.Start();
    ASSERT_TRUE(WaitUntil([&] { return data.TotalBytes() >= 20000; }, 10000));
    EXPECT_TRUE(IsUnbrokenRun(data.Bytes(), 0));
    EXPECT_EQ(deviceListener.Disconnects(), 0);

    pty.Unplug();
    ASSERT_TRUE(WaitUntil([&] { return deviceListener.Disconnects() == 1; }, 5000));
    EXPECT_EQ(device.IsConnected(), 0);
    MS_Sleep(1200);  // a reconnect is tried every second and fails while nothing is plugged
    EXPECT_EQ(deviceListener.Reconnects(), 0);

    ASSERT_TRUE(pty.Replug());
    ASSERT_TRUE(WaitUntil([&] { return deviceListener.Reconnects() == 1; }, 5000));
    const size_t atReconnect = data.TotalBytes();
    ASSERT_TRUE(WaitUntil([&] { return data.TotalBytes() >= atReconnect + 20000; }, 10000));
    EXPECT_TRUE(IsUnbrokenRun(data.Bytes(), atReconnect));
    EXPECT_EQ(deviceListener.Disconnects(), 1);
    source.Stop();
    for (uint64_t user : deviceListener.Users()) EXPECT_EQ(user, 9u);
}

}  // namespace
