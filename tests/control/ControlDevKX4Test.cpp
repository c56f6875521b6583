// The Ethernet board through the control exports: the configuration order on the board's
// command connection, the open failure text, and the live road with the board going away and
// coming back.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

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
#include "tests/support/PipelineTestKit.h"
#include "tests/support/ProcessDescriptors.h"
#include "tests/support/RadarStreamGenerator.h"
#include "tests/support/SimulatedBoard.h"
#include "tests/support/SimulatedBoardTcp.h"

using namespace zolt_test;

namespace {

const void* Item(uint32_t address, uint32_t value) {
    return reinterpret_cast<const void*>(static_cast<uintptr_t>(uint64_t{address} << 32 | value));
}

// One frame of the board's log: its command, its first parameter id (0x12), its chip (0x01) or
// its version (0xFF), and whether the board was streaming when it came.
struct Step {
    uint16_t command;
    int detail;
    bool operator==(const Step& other) const { return command == other.command && detail == other.detail; }
};

void PrintTo(const Step& step, std::ostream* os) {
    *os << "{0x" << std::hex << step.command << ", 0x" << step.detail << std::dec << "}";
}

std::vector<Step> Steps(const SimulatedBoard& board) {
    std::vector<Step> steps;
    for (const auto& frame : board.Frames()) {
        int detail = -1;
        if ((frame.commandId == 0x12 || frame.commandId == 0x01 || frame.commandId == 0xFF) &&
            frame.payload.size() >= 2)
            detail = frame.payload[0] | frame.payload[1] << 8;
        steps.push_back({frame.commandId, detail});
    }
    return steps;
}

void SetBoardAddress(const SimulatedBoardTcp& tcp, int dataPort, int cmdPort) {
    tagRADAR_NETDATA_INFO& net = gRadarParameter.netDataInfo;
    std::snprintf(net.ServerAddr, sizeof net.ServerAddr, "%s", "127.0.0.1");
    net.DataPort = dataPort;
    net.CmdPort = cmdPort;
    net.EnableOutput = 0;
    (void)tcp;
}

class ControlDevKX4 : public testing::Test {
protected:
    ControlDevKX4() : tcp(&board) {
        board.SetRegisterLayout(2, true);
        board.SetVersionNumbers(5, 6, 7);
    }
    void SetUp() override { ASSERT_TRUE(tcp.IsListening()); }
    void TearDown() override {
        ZOLT_Interface_RadarCtrl_Stop();
        ZOLT_Interface_RadarCtrl_CloseDevice();
        ZOLT_Interface_RadarOutputFilter_DelAll_ChannelDataListener();
        ZOLT_Interface_RadarSourceFilter_DelAll_SourceDataListener();
        ZOLT_Interface_RadarCtrl_SetRadarDeviceListener(nullptr, 0);
        RadarControl_Get()->GetMCUFunctionList()->DeleteAll();
        ZOLT_Interface_RadarParameter_Init(&gRadarParameter);
    }

    IRadarDevice* Board() { return RadarControl_Get()->GetDevice(RADAR_CONTROL_DEVICE_DEVKX4); }
    // The board streams the generator's frames; the record is set for them, live, on this board.
    std::vector<uint8_t> StreamLive(const RadarStreamGenerator& generator, int frames) {
        std::vector<uint8_t> sent = board.StreamGeneratorFrames(generator.Settings(), frames);
        generator.ApplyTo(&gRadarParameter);
        gRadarParameter.fileReplayMode = 0;
        gRadarParameter.chipConfigInfo.sourceType = RADAR_CONTROL_DEVICE_DEVKX4;
        gRadarParameter.protocolInfo.SupportVersion = 3;
        SetBoardAddress(tcp, tcp.DataPort(), tcp.CmdPort());
        return sent;
    }

    TraceRecorder traces;
    SimulatedBoard board;
    SimulatedBoardTcp tcp;
};

// Two chips, every [PROTOCOL] flag on, one list of each kind per chip and two FPGA items.
void ConfigureAllFlags() {
    tagRADARPARAMETER& p = gRadarParameter;
    ZOLT_Interface_RadarParameter_Init(&p);
    p.fileReplayMode = 0;
    p.protocolInfo.SupportVersion = 3;
    p.protocolInfo.UpdateHWInfo = 1;
    p.protocolInfo.SetDriverType = 1;
    p.protocolInfo.WriteRegister = 1;
    p.protocolInfo.WriteFPGARegister = 1;
    p.protocolInfo.ConfigSysParam = 1;
    tagRADAR_CHIPCONFIG_INFO& c = p.chipConfigInfo;
    c.sourceType = RADAR_CONTROL_DEVICE_DEVKX4;
    c.chipType = 0;
    c.driverType = 0;
    c.dataType = 1;
    c.chipCount = 2;
    c.chipAddr[0] = 0x40;
    c.chipAddr[1] = 0x41;
    c.chipAddrSupport = 1;
    c.registerBitType = 2;
    c.fpgaRegisterBitType = 2;
    c.SPIMerged = 0;
    c.DSRate = 1;
    c.ModCalibrationDelayTimeMS = 1;
    for (int chip = 0; chip < 2; ++chip)
        for (int kind = 0; kind < 4; ++kind)
            p.registerInfo.GetList(kind * 4 + chip)->AddData(Item(0x10 * (kind + 1) + chip, 0x100 + chip));
    p.registerInfo.fpgaConfigRegister.AddData(Item(0x2000, 0xAB));
    p.registerInfo.fpgaConfigRegister.AddData(Item(0x2004, 0xCD));
}

TEST_F(ControlDevKX4, OpenConfiguresTheBoardInOrder) {
    ConfigureAllFlags();
    SetBoardAddress(tcp, tcp.DataPort(), tcp.CmdPort());
    tcp.SetStreamRate(100000);
    CBaseStringA error("untouched");
    ASSERT_EQ(ZOLT_Interface_RadarCtrl_OpenDevice(&error), 1) << error.GetString();

    // Open with the hardware information: drain, open, version; then the steps: drain, open,
    // work mode, interface, cascading, NOP, DS rate, chip info, bit type, wrapper, the register
    // phases (chip 1 first), the FPGA list to chip 0x3A, close.
    std::vector<Step> expected = {{0xFF, 3},  {0x00, -1}, {0xFF, 3}, {0x12, 0}, {0x16, -1},
                                  {0x14, -1}, {0x23, -1}, {0x12, 1}, {0x12, 5}, {0x12, 6},
                                  {0x12, 7},  {0x12, 3},  {0x15, -1}};
    for (int phase = 0; phase < 4; ++phase) {
        expected.push_back({0x01, 0x41});
        expected.push_back({0x01, 0x40});
    }
    expected.push_back({0x01, 0x3A});
    expected.push_back({0xFE, -1});
    EXPECT_EQ(Steps(board), expected);
    // The first open came into the running stream, after the drain.
    EXPECT_TRUE(board.Frames()[0].streaming);
    EXPECT_EQ(traces.Count(DBG_LEVEL_INFO, "DevKX4::StartCmdMode CleanSize = "), 2);
    EXPECT_EQ(board.Register(0x3A, 0x2004), 0xCDu);
    EXPECT_EQ(board.Register(0x41, 0x31), 0x101u);
    EXPECT_FALSE(board.InCommandMode());
    CBaseStringA version;
    Board()->GetVersion(&version);
    EXPECT_STREQ(version.GetString(), "v5.6.7");
    EXPECT_EQ(Board()->IsConnected(), 1);

    // The export writes the FPGA list again, as it stands now.
    gRadarParameter.registerInfo.fpgaConfigRegister.DeleteAll();
    gRadarParameter.registerInfo.fpgaConfigRegister.AddData(Item(0x2004, 0xEE));
    board.ClearFrames();
    EXPECT_EQ(ZOLT_Interface_RadarCtrl_WriteFPGARegister(), 1);
    EXPECT_EQ(board.Register(0x3A, 0x2004), 0xEEu);
    EXPECT_EQ(board.Register(0x3A, 0x2000), 0xABu);
    EXPECT_FALSE(board.InCommandMode());

    ZOLT_Interface_RadarCtrl_CloseDevice();
    EXPECT_EQ(Board()->IsConnected(), 0);
}

SimulatedBoard::Fault Refused(int times = -1) {
    SimulatedBoard::Fault fault;
    fault.kind = SimulatedBoard::FaultKind::Payload;
    fault.payload = {0x05, 0x00};
    fault.times = times;
    return fault;
}

SimulatedBoard::Fault Passed(int times) {
    SimulatedBoard::Fault fault;
    fault.times = times;
    return fault;
}

struct StepFailure {
    const char* name;
    std::function<void(SimulatedBoard*)> refuse;
    const char* text;
};

class ControlDevKX4StepFailure : public ControlDevKX4, public testing::WithParamInterface<StepFailure> {};

// A refused step ends the open with its text and closes the board.
TEST_P(ControlDevKX4StepFailure, EndsTheOpenWithItsText) {
    ConfigureAllFlags();
    SetBoardAddress(tcp, tcp.DataPort(), tcp.CmdPort());
    GetParam().refuse(&board);
    CBaseStringA error;
    EXPECT_EQ(ZOLT_Interface_RadarCtrl_OpenDevice(&error), 0);
    EXPECT_STREQ(error.GetString(), GetParam().text);
    EXPECT_EQ(Board()->IsConnected(), 0);
    EXPECT_TRUE(board.FramesOf(SimulatedBoard::kCloseCmdMode).empty());
}

// Work mode is parameter 0, the DS rate (the one checked system parameter) parameter 1; the
// chips' lists take 8 register writes, the FPGA list the 9th.
INSTANTIATE_TEST_SUITE_P(
    Steps, ControlDevKX4StepFailure,
    testing::Values(StepFailure{"DriverType", [](SimulatedBoard* b) { b->AddParameterFault(0, Refused()); },
                                "DEVKX4 Set Driver Type Failed"},
                    StepFailure{"SystemParameter",
                                [](SimulatedBoard* b) { b->AddParameterFault(1, Refused()); },
                                "DEVKX4 Set System Paramter Failed"},
                    StepFailure{"Register", [](SimulatedBoard* b) { b->AddFault(0x01, Refused()); },
                                "DEVKX4 Write Register Failed"},
                    StepFailure{"FPGARegister",
                                [](SimulatedBoard* b) {
                                    b->AddFault(0x01, Passed(8));
                                    b->AddFault(0x01, Refused());
                                },
                                "DEVKX4 Write FPGA Register Failed"}),
    [](const testing::TestParamInfo<StepFailure>& info) { return std::string(info.param.name); });

TEST_F(ControlDevKX4, NothingListeningGivesTheOpenText) {
    ConfigureAllFlags();
    const int dataPort = tcp.DataPort();
    const int cmdPort = tcp.CmdPort();
    tcp.Down();
    SetBoardAddress(tcp, dataPort, cmdPort);
    CBaseStringA error;
    EXPECT_EQ(ZOLT_Interface_RadarCtrl_OpenDevice(&error), 0);
    char text[96];
    std::snprintf(text, sizeof text, "DEVKX4(ip=127.0.0.1, dataport=%d, cmdport=%d) Open Failed", dataPort,
                  cmdPort);
    EXPECT_STREQ(error.GetString(), text);
    EXPECT_FALSE(traces.Has(DBG_LEVEL_WARNING, "Device<CRadarDevice_DevKX4> not available\r\n"));
}

// Live: the planes are the generator's; the board drops both connections and refuses for a
// while, the source reports the loss and retries each second; back, the frames go on.
TEST_F(ControlDevKX4, StreamsLosesTheBoardAndResumesWhenItIsBack) {
    constexpr int kFrames = 60;
    // The board deals its Rx streams byte by byte into one connection. The loss cuts the stream
    // at any byte, so the frame in flight can be completed from chirps of a later frame unless
    // the packets carry a frame counter that the decoder checks: chip type 2 sends one (chip
    // type 0 carries nothing that tells frames apart).
    RadarStreamSettings settings;
    settings.chipType = 2;
    settings.layout = RadarStreamLayout::ByteDealt;
    settings.newFormat = 1;
    RadarStreamGenerator generator{settings};
    const std::vector<uint8_t> sent = StreamLive(generator, kFrames);
    const int fdsBefore = ProcessFdCount();

    ChannelDataCollector live;
    DeviceListenerFake events;
    SourceDataListenerFake data;
    ZOLT_Interface_RadarSourceFilter_Add_SourceDataListener(&data, 3);
    ZOLT_Interface_RadarOutputFilter_Add_ChannelDataListener(&live, 1);
    ZOLT_Interface_RadarCtrl_SetRadarDeviceListener(&events, 2);
    CBaseStringA error;
    ASSERT_EQ(ZOLT_Interface_RadarCtrl_OpenDevice(&error), 1) << error.GetString();
    ZOLT_Interface_RadarCtrl_Start();
    // The whole stream takes about 8 s.
    tcp.SetStreamRate(static_cast<uint32_t>(sent.size() / 8));
    ASSERT_TRUE(WaitUntil([&] { return live.Frames().size() >= 5; }, 20000)) << [&] {
        const std::vector<uint8_t> seen = data.Bytes();
        size_t same = 0;
        while (same < seen.size() && same < sent.size() && seen[same] == sent[same]) ++same;
        return std::to_string(seen.size()) + " seen, equal up to " + std::to_string(same);
    }();

    traces.Clear();
    tcp.Down();
    ASSERT_TRUE(WaitUntil([&] { return events.Disconnects() == 1; }, 10000));
    const uint32_t lost = MS_GetTime();
    const size_t framesAtLoss = live.Frames().size();
    char failed[96];
    std::snprintf(failed, sizeof failed, "Connect To Data Server(127.0.0.1:%d) Failed\r\n", tcp.DataPort());
    ASSERT_TRUE(WaitUntil([&] { return traces.Count(DBG_LEVEL_INFO, failed) >= 2; }, 10000));
    const uint32_t tried = MS_GetTime() - lost;
    // A retry a second: two failures take at least one second between them.
    EXPECT_GE(tried, 900u);
    EXPECT_EQ(events.Reconnects(), 0);

    ASSERT_TRUE(tcp.Up());
    ASSERT_TRUE(WaitUntil([&] { return events.Reconnects() == 1; }, 10000));
    ASSERT_TRUE(WaitUntil([&] { return live.Frames().size() >= framesAtLoss + 5; }, 20000));
    ZOLT_Interface_RadarCtrl_Stop();
    ZOLT_Interface_RadarCtrl_CloseDevice();

    // Every whole frame is a generated one, later than the one before; the wait counted the last
    // from its first plane on, so the Stop may have cut it.
    const std::vector<int> numbers =
        GeneratedFrameNumbers(generator, WithoutFrameCutByStop(generator, live.Frames(), kFrames), kFrames);
    ASSERT_FALSE(numbers.empty());
    EXPECT_NE(numbers.back(), 0) << "frame " << numbers.size() - 1 << " is no generated frame after "
                                 << testing::PrintToString(numbers);
    // The board's side closes on its own thread once it sees ours go.
    EXPECT_TRUE(WaitUntil([&] { return ProcessFdCount() == fdsBefore; }, 5000))
        << ProcessFdCount() << " descriptors, " << fdsBefore << " before";
}

// Live Pause and Resume with two chips in the old packet format, where each of the four dealt
// streams stands for its chip's receive channel: Resume drops the backlog left at the pause,
// whatever its length, and every later byte must stay in its stream. Every whole frame is a
// generated one, later than the one before.
TEST_F(ControlDevKX4, PausesAndResumesWithoutMovingBytesBetweenStreams) {
    constexpr int kFrames = 80;
    constexpr int kPauses = 6;
    RadarStreamSettings settings;
    settings.chipType = 2;
    settings.chipCount = 2;
    settings.layout = RadarStreamLayout::ByteDealt;
    settings.newFormat = 0;
    RadarStreamGenerator generator{settings};
    ASSERT_EQ(generator.StreamCount(), 4);
    const std::vector<uint8_t> sent = StreamLive(generator, kFrames);

    ChannelDataCollector live;
    ZOLT_Interface_RadarOutputFilter_Add_ChannelDataListener(&live, 1);
    CBaseStringA error;
    ASSERT_EQ(ZOLT_Interface_RadarCtrl_OpenDevice(&error), 1) << error.GetString();
    ZOLT_Interface_RadarCtrl_Start();
    // About 16 frames a second, read in pieces of any length.
    tcp.SetStreamRate(static_cast<uint32_t>(sent.size() / 5));
    ASSERT_TRUE(WaitUntil([&] { return live.Frames().size() >= 3; }, 20000));
    for (int pause = 0; pause < kPauses; ++pause) {
        ZOLT_Interface_RadarCtrl_Pause();
        MS_Sleep(100);
        ZOLT_Interface_RadarCtrl_Resume();
        const size_t before = live.Frames().size();
        ASSERT_TRUE(WaitUntil([&] { return live.Frames().size() >= before + 2; }, 20000)) << "pause " << pause;
    }
    ZOLT_Interface_RadarCtrl_Stop();
    ZOLT_Interface_RadarCtrl_CloseDevice();

    // The stop may cut the last frame short: only whole frames are compared.
    const std::vector<ChannelDataCollector::Frame> frames = WithoutFrameCutByStop(generator, live.Frames(), kFrames);
    const std::vector<int> numbers = GeneratedFrameNumbers(generator, frames, kFrames);
    ASSERT_FALSE(numbers.empty());
    EXPECT_NE(numbers.back(), 0) << "frame " << numbers.size() << " of " << frames.size() << " matches none after "
                                 << (numbers.size() > 1 ? numbers[numbers.size() - 2] : 0);
    EXPECT_GE(numbers.size(), static_cast<size_t>(3 + 2 * kPauses - 1));
}

}  // namespace
