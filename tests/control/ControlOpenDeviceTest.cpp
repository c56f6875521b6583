// Opening a serial board through the control exports: the simulated board on a pseudo-terminal
// behind COM7 logs every frame, so the configuration order, the steps the flags leave out and
// the failure texts show.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/base/DbgOutput.h"
#include "dataprocess/control/CRadarControl.h"
#include "dataprocess/control/RadarCtrlDeviceExports.h"
#include "dataprocess/parameter/RadarParameter.h"
#include "tests/support/ControlOpenScenario.h"
#include "tests/support/PipelineTestKit.h"
#include "tests/support/SerialLinkFolder.h"
#include "tests/support/SimulatedBoard.h"
#include "tests/support/SimulatedBoardPty.h"

namespace {

using zolt_test::SimulatedBoard;
using zolt_test::SimulatedBoardPty;
using Fault = SimulatedBoard::Fault;
using FaultKind = SimulatedBoard::FaultKind;

// Opens a simulated serial board through the control exports and judges the result by the frames
// the board logged, the error text and the state of the port. ConfigureControlOpen turns a
// ControlOpenConfig into gRadarParameter, Open runs the export, and ControlOpenSteps reduces the
// board's log to steps that are compared with ControlOpenFullOrder. Changes to the parameters, the
// board's version and its faults must be in place before Open. The parameters and the MCU function
// list are global and outlive a test, so the fixture's destructor resets them.
constexpr int kPort = 7;
constexpr int kBaud = 256000;

using zolt_test::ConfigureControlOpen;
using zolt_test::ControlOpenConfig;
using zolt_test::ControlOpenFullOrder;
using zolt_test::ControlOpenSteps;

class ControlOpen : public testing::Test {
protected:
    // The terminal keeps working on the board it is given, so board must stay declared before pty.
    ControlOpen() : pty(&board, kPort) {}
    // The body of a destructor runs before the members go, so the device is closed while the
    // simulated board and its terminal still exist.
    ~ControlOpen() override {
        ZOLT_Interface_RadarCtrl_CloseDevice();
        RadarControl_Get()->GetMCUFunctionList()->DeleteAll();
        ZOLT_Interface_RadarParameter_Init(&gRadarParameter);
    }

    // The preset text shows whether opening wrote to the error: it is still there after a replay
    // open.
    int Open() {
        error.Set("untouched");
        return ZOLT_Interface_RadarCtrl_OpenDevice(&error);
    }

    // Device 1 is the serial one, matching source type 1 in these tests.
    bool PortOpen() { return RadarControl_Get()->GetDevice(1)->IsConnected() != 0; }

    zolt_test::TraceRecorder traces;
    SimulatedBoard board;
    SimulatedBoardPty pty;
    CBaseStringA error;
};

TEST_F(ControlOpen, ConfiguresInOrderAndLeavesCommandMode) {
    ControlOpenConfig config;
    ConfigureControlOpen(config);
    // Three calls but two ids: the second call for 0x10 replaces the value 1 with 3 and keeps its
    // first place in the list.
    ZOLT_Interface_RadarCtrl_SetMCUFunction(0x10, 1);
    ZOLT_Interface_RadarCtrl_SetMCUFunction(0x11, 2);
    ZOLT_Interface_RadarCtrl_SetMCUFunction(0x10, 3);
    ASSERT_EQ(Open(), 1) << error.GetString();
    // The braces hold chip indexes in the order they are configured, highest first.
    EXPECT_EQ(ControlOpenSteps(board), ControlOpenFullOrder(config, {1, 0}, true, true, 2));
    EXPECT_TRUE(traces.Has(DBG_LEVEL_INFO, "StopCmdMode!\r\n"));
    EXPECT_TRUE(traces.Has(DBG_LEVEL_INFO, "SetMCUFunction 0x0010=0x0003\r\n"));
    EXPECT_FALSE(board.InCommandMode());
    EXPECT_TRUE(PortOpen());

    // The repeated id went once, with its second value; the skipped address stayed home.
    const auto functions = board.FramesOf(0x17);
    ASSERT_EQ(functions.size(), 2u);
    // The id takes two bytes and the value four, low byte first: 0x10 and 3.
    EXPECT_EQ(functions[0].payload, (std::vector<uint8_t>{0x10, 0, 3, 0, 0, 0}));
    EXPECT_EQ(board.Register(0x40, 0xFFFF), 0u);
    EXPECT_EQ(board.Register(0x41, 0x31), 0x101u);
    EXPECT_EQ(board.FramesOf(0x12)[0].payload, (std::vector<uint8_t>{0, 0, 0, 0, 0, 0}));

    ZOLT_Interface_RadarCtrl_CloseDevice();
    EXPECT_FALSE(PortOpen());
}

// With four chips and address 0 at index 2, the expected order runs 3, 1, 0: the empty slot is
// passed over and does not end the list.
TEST_F(ControlOpen, FourChipsSkipAnAddressOfZero) {
    ControlOpenConfig config;
    config.chipCount = 4;
    config.chipAddr[2] = 0;
    config.chipAddr[3] = 0x43;
    ConfigureControlOpen(config);
    ASSERT_EQ(Open(), 1) << error.GetString();
    EXPECT_EQ(ControlOpenSteps(board), ControlOpenFullOrder(config, {3, 1, 0}, true, false));
}

TEST_F(ControlOpen, Version2SendsNoChipInfoNorFunctions) {
    ControlOpenConfig config;
    config.version = 2;
    // The board must speak no more than the configured version, and the function set below must
    // then stay unsent.
    board.SetHighestVersion(2);
    ConfigureControlOpen(config);
    ZOLT_Interface_RadarCtrl_SetMCUFunction(0x10, 1);
    ASSERT_EQ(Open(), 1) << error.GetString();
    EXPECT_EQ(ControlOpenSteps(board), ControlOpenFullOrder(config, {1, 0}, false, true));
}

TEST_F(ControlOpen, ChipType4HasNoWorkModeAndKeepsSkippedAddresses) {
    ControlOpenConfig config;
    config.chipType = 4;
    ConfigureControlOpen(config);
    ASSERT_EQ(Open(), 1) << error.GetString();
    EXPECT_EQ(ControlOpenSteps(board), ControlOpenFullOrder(config, {1, 0}, true, false));
    // The write to 0xFFFF that the default chip type leaves out does reach the board here.
    EXPECT_EQ(board.Register(0x40, 0xFFFF), 0x77u);
}

// With the flags off, opening goes no further than the port: no command mode is entered, so there
// is none to leave.
TEST_F(ControlOpen, NoFlagsOpensThePortAndSendsNothing) {
    ControlOpenConfig config;
    config.allFlags = false;
    ConfigureControlOpen(config);
    ASSERT_EQ(Open(), 1) << error.GetString();
    EXPECT_TRUE(board.Frames().empty());
    EXPECT_FALSE(traces.Has(DBG_LEVEL_INFO, "StopCmdMode!\r\n"));
    EXPECT_TRUE(PortOpen());
}

// The command is used only when parameter is negative; otherwise the parameter alone selects the
// frame to fail.
struct FailureCase {
    const char* name;
    uint16_t command;
    int parameter;  // -1: any frame of the command
    const char* text;
};

// Takes the parameter interface on top of ControlOpen, so the plain tests and the failure cases
// share one fixture.
class ControlOpenFailure : public ControlOpen, public testing::WithParamInterface<FailureCase> {};

// Each step's failure leaves its text and closes the port.
TEST_P(ControlOpenFailure, ReportsItsStepAndClosesThePort) {
    ConfigureControlOpen(ControlOpenConfig());
    Fault fault;
    fault.kind = FaultKind::Payload;
    fault.payload = {0x05, 0x00};
    // WorkMode and DSRate both travel as command 0x12, so a fault on the command could not tell
    // them apart. DSRate therefore fails parameter 1, while RegisterFrame, with -1, fails command
    // 0x01.
    if (GetParam().parameter >= 0)
        board.AddParameterFault(static_cast<uint16_t>(GetParam().parameter), fault);
    else
        board.AddFault(GetParam().command, fault);
    EXPECT_EQ(Open(), 0);
    EXPECT_STREQ(error.GetString(), GetParam().text);
    EXPECT_FALSE(PortOpen());
    // A completed open sends one 0xFE frame; a failed one must end without it.
    EXPECT_TRUE(board.FramesOf(0xFE).empty());
}

// The texts are compared letter for letter, with the LibUSB prefix that a serial board gets too.
// The name becomes part of the test's name, so it must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Steps, ControlOpenFailure,
    testing::Values(FailureCase{"WorkMode", 0x12, 0, "LibUSB Set Driver Type Failed"},
                    FailureCase{"DSRate", 0x12, 1, "LibUSB Set System Paramter Failed"},
                    FailureCase{"RegisterFrame", 0x01, -1, "LibUSB Write Register Failed"},
                    FailureCase{"OstrelLongChain", 0x30, -1, "LibUSB Set Ostrel Setting Failed"}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// The same bad answer that fails the steps above is ignored for command 0x14, and opening carries
// on to its closing 0xFE frame.
TEST_F(ControlOpen, FailingCascadingModeIsNotChecked) {
    ControlOpenConfig config;
    ConfigureControlOpen(config);
    Fault fault;
    fault.kind = FaultKind::Payload;
    fault.payload = {0x05, 0x00};
    board.AddFault(0x14, fault);
    ASSERT_EQ(Open(), 1) << error.GetString();
    EXPECT_EQ(board.FramesOf(0xFE).size(), 1u);
}

TEST_F(ControlOpen, InvalidSourceTypeAndReplay) {
    ConfigureControlOpen(ControlOpenConfig());
    gRadarParameter.chipConfigInfo.sourceType = 9;
    EXPECT_EQ(Open(), 0);
    EXPECT_STREQ(error.GetString(), "Device Type Invalid");

    gRadarParameter.chipConfigInfo.sourceType = 1;
    // Replay needs no device, so opening reports success with a valid serial type while the port
    // stays shut and the error is not written.
    gRadarParameter.fileReplayMode = 1;
    EXPECT_EQ(Open(), 1);
    EXPECT_STREQ(error.GetString(), "untouched");
    EXPECT_FALSE(PortOpen());
    EXPECT_TRUE(board.Frames().empty());
}

// Stands outside the fixture, whose simulated terminal would provide the port, and so has to reset
// the parameters itself.
TEST(ControlOpenWithoutBoard, MissingLinkIsAMissingPort) {
    zolt_test::SerialLinkFolder links;  // ZOLT_SERIAL_DIR without COM7
    ConfigureControlOpen(ControlOpenConfig());
    CBaseStringA error;
    EXPECT_EQ(ZOLT_Interface_RadarCtrl_OpenDevice(&error), 0);
    EXPECT_STREQ(error.GetString(), "COM(7) Open Failed, Baudrate=256000");
    ZOLT_Interface_RadarParameter_Init(&gRadarParameter);
}

// A board that never answers costs the open attempts their head time-outs (about 2 s each).
TEST_F(ControlOpen, SilentBoardFailsTheOpen) {
    // With -1 the board answers no version at all. The caller gets the same text as for a missing
    // port.
    board.SetHighestVersion(-1);
    ConfigureControlOpen(ControlOpenConfig());
    EXPECT_EQ(Open(), 0);
    EXPECT_STREQ(error.GetString(), "COM(7) Open Failed, Baudrate=256000");
    EXPECT_FALSE(PortOpen());
}

// The driver type picks what opening asks of the board: a work mode (10 to 13, and 0 for plain
// data transfer), or, for 1, the factory configuration read back into the record.
TEST_F(ControlOpen, DriverTypeSetsTheWorkModeOrReadsTheFactoryConfig) {
    struct Case {
        int driverType;
        int mode;  // the work-mode parameter sent, -1 for none
    };
    const Case cases[] = {{0, 0}, {10, 1}, {11, 2}, {12, 4}, {13, 3}, {1, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "driver type " << c.driverType);
        // The record is filled afresh for each case. One chip and cleared receiver bits differ
        // from the factory data, so values read back from the board stand out.
        ControlOpenConfig config;
        config.chipCount = 1;
        ConfigureControlOpen(config);
        tagRADAR_CHIPCONFIG_INFO& chips = gRadarParameter.chipConfigInfo;
        chips.driverType = c.driverType;
        for (int& bits : chips.RxChannelBit) bits = 0;
        // chip count 2, one receiver, data code 1 (2-D FFT), 96 columns, 16 chirps, rate 3
        board.SetFactoryConfig({0, 2, 1, 1, 96, 16, 3});
        // The board lives through the whole loop, so frames of the previous case would otherwise
        // be counted again.
        board.ClearFrames();
        ASSERT_EQ(Open(), 1) << error.GetString();

        std::vector<int> modes;
        // Command 0x12 carries other parameters as well; the first two bytes being 0 picks the
        // work mode, whose low byte follows. The size test comes first to keep the indexing in
        // range.
        for (const auto& frame : board.FramesOf(0x12))
            if (frame.payload.size() >= 6 && frame.payload[0] == 0 && frame.payload[1] == 0) modes.push_back(frame.payload[2]);
        if (c.mode >= 0) {
            EXPECT_EQ(modes, std::vector<int>{c.mode});
            EXPECT_TRUE(board.FramesOf(0x24).empty());
            EXPECT_EQ(chips.chipCount, 1);
            EXPECT_EQ(chips.dataType, 1);
        } else {
            // Factory data replaces the configured values: 96 fills both the columns and the
            // samples per chirp, 16 both the chirps and the 2-D size, and data code 1 becomes data
            // type 3. One receiver on each of two chips sets the first two entries and leaves the
            // third at 0.
            EXPECT_TRUE(modes.empty());
            EXPECT_EQ(board.FramesOf(0x24).size(), 1u);
            EXPECT_EQ(chips.chipCount, 2);
            EXPECT_EQ(chips.dataType, 3);
            EXPECT_EQ(chips._1DFFTOutputCols, 96);
            EXPECT_EQ(chips.samplesPerChirp, 96);
            EXPECT_EQ(chips.chirpsPerFrame, 16);
            EXPECT_EQ(chips._2DFFTCalcSize, 16);
            EXPECT_EQ(chips.DSRate, 3);
            EXPECT_EQ(chips.RxChannelBit[0], 1);
            EXPECT_EQ(chips.RxChannelBit[1], 1);
            EXPECT_EQ(chips.RxChannelBit[2], 0);
        }
        // Closing here makes the next case go through a full open with its own driver type.
        ZOLT_Interface_RadarCtrl_CloseDevice();
    }
}

TEST_F(ControlOpen, FactoryResultGoesToSerialBoardsOnly) {
    ConfigureControlOpen(ControlOpenConfig());
    // These steps are switched off to keep the log short; it is not cleared after Open, so the
    // three frames below cover the opening and the update together.
    gRadarParameter.protocolInfo.SetDriverType = 0;
    gRadarParameter.protocolInfo.ConfigSysParam = 0;
    gRadarParameter.protocolInfo.WriteRegister = 0;
    gRadarParameter.protocolInfo.UpdateHWInfo = 0;
    gRadarParameter.ostrelConfigInfo.useOstrel = 0;
    ASSERT_EQ(Open(), 1);
    board.SetReturnCode(0x25, 0x31);
    // The board's return code comes back unchanged, and 0x1234 travels as four bytes, low byte
    // first.
    EXPECT_EQ(ZOLT_Interface_RadarCtrl_UpdateFactoryResult(0x1234), 0x31);
    const auto frames = board.Frames();
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0].commandId, 0xFF);
    EXPECT_EQ(frames[1].commandId, 0xFF);
    EXPECT_EQ(frames[2].commandId, 0x25);
    EXPECT_EQ(frames[2].payload, (std::vector<uint8_t>{0x34, 0x12, 0, 0}));

    board.ClearFrames();
    // The serial device is still open here, so the empty log shows that the source type alone
    // turns the call away.
    for (int type : {0, 3, 5, 6}) {
        gRadarParameter.chipConfigInfo.sourceType = type;
        EXPECT_EQ(ZOLT_Interface_RadarCtrl_UpdateFactoryResult(1), 0xA005) << type;
    }
    EXPECT_TRUE(board.Frames().empty());
    // Back to the type the device was opened with before the fixture closes it.
    gRadarParameter.chipConfigInfo.sourceType = 1;
}

}  // namespace
