// Opening a serial board through the control exports: the simulated board on a pseudo-terminal
// behind COM7 logs every frame, so the configuration order, the steps the flags leave out and
// the failure texts show.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/base/DbgOutput.h"
#include "dataprocess/acquisition/CRadarControl.h"
#include "dataprocess/acquisition/RadarCtrlDeviceExports.h"
#include "dataprocess/parameter/RadarParameter.h"
#include "tests/support/PipelineTestKit.h"
#include "tests/support/SerialLinkFolder.h"
#include "tests/support/SimulatedBoard.h"
#include "tests/support/SimulatedBoardPty.h"

namespace {

using zolt_test::SimulatedBoard;
using zolt_test::SimulatedBoardPty;
using Fault = SimulatedBoard::Fault;
using FaultKind = SimulatedBoard::FaultKind;

constexpr int kPort = 7;
constexpr int kBaud = 256000;

// Packs a register item into a pointer value: address in the upper 32 bits, value in the lower.
// Item(0x31, 0x101) gives 0x0000003100000101. This needs 64-bit pointers, since a 32-bit uintptr_t
// would drop the address.
const void* Item(uint32_t address, uint32_t value) {
    return reinterpret_cast<const void*>(static_cast<uintptr_t>(uint64_t{address} << 32 | value));
}

// What the log shows of one frame: its command, and for 0x12 its first parameter id, for 0x01
// its chip address.
struct Step {
    uint16_t command;
    int detail;
    bool operator==(const Step& other) const { return command == other.command && detail == other.detail; }
};

// GoogleTest finds this by argument-dependent lookup and uses it when step lists differ. The
// stream is shared, so it is set back to decimal. A detail of -1 prints as 0xffffffff.
void PrintTo(const Step& step, std::ostream* os) {
    *os << "{0x" << std::hex << step.command << ", 0x" << step.detail << std::dec << "}";
}

// The two-byte details are little-endian: payload 41 00 gives 0x41. For 0xFF the first byte is the
// protocol version. Other commands, and payloads too short to hold a detail, give -1.
int Detail(const SimulatedBoard::Frame& frame) {
    if ((frame.commandId == 0x12 || frame.commandId == 0x01) && frame.payload.size() >= 2)
        return frame.payload[0] | frame.payload[1] << 8;
    if (frame.commandId == 0xFF && frame.payload.size() >= 2) return frame.payload[0];
    return -1;
}

std::vector<Step> Steps(const SimulatedBoard& board) {
    std::vector<Step> steps;
    for (const auto& frame : board.Frames()) steps.push_back({frame.commandId, Detail(frame)});
    return steps;
}

struct Config {
    int chipCount = 2;
    uint16_t chipAddr[4] = {0x40, 0x41, 0, 0};
    int chipType = 0;
    int version = 3;
    bool allFlags = true;
};

// Every [PROTOCOL] flag on, Ostrel with two phase rows, SPIMerged, one list of each kind per chip.
void Configure(const Config& config) {
    tagRADARPARAMETER& p = gRadarParameter;
    // The record is global and the lists below are appended to, so it is reset before anything is
    // filled in.
    ZOLT_Interface_RadarParameter_Init(&p);
    p.fileReplayMode = 0;
    const int flag = config.allFlags ? 1 : 0;
    p.protocolInfo.SupportVersion = config.version;
    p.protocolInfo.UpdateHWInfo = flag;
    p.protocolInfo.SetDriverType = flag;
    p.protocolInfo.WriteRegister = flag;
    p.protocolInfo.WriteFPGARegister = flag;
    p.protocolInfo.ConfigSysParam = flag;
    p.peripheralDeviceInfo.COMPort = kPort;
    p.peripheralDeviceInfo.Baudrate = kBaud;
    tagRADAR_CHIPCONFIG_INFO& c = p.chipConfigInfo;
    c.sourceType = 1;
    c.chipType = config.chipType;
    c.driverType = 0;
    c.dataType = 1;
    c.chipCount = config.chipCount;
    for (int i = 0; i < 4; ++i) c.chipAddr[i] = config.chipAddr[i];
    c.chipAddrSupport = 1;
    c.registerBitType = 1;
    c.SPIMerged = flag;
    c.DSRate = 1;
    c.ModCalibrationDelayTimeMS = 1;
    for (int i = 0; i < 4; ++i) c.RxChannelBit[i] = 3;
    tagRADAR_OSTREL_CONFIG_INFO& o = p.ostrelConfigInfo;
    o.useOstrel = flag;
    o.phaseShiftEnable = 1;
    for (int i = 0; i < 4; ++i) o.channelEnable[i] = 1;
    for (int i = 0; i < 8; ++i) o.channelPhase.AddData(RadarParameter_PhaseToItem(i * 45.0));
    for (int chip = 0; chip < 4; ++chip)
        for (int kind = 0; kind < 4; ++kind) {
            // Lists are grouped by kind, four chips each: kind 2 of chip 1 is list 9 and gets
            // address 0x31 with value 0x101. All four chips get items even when chipCount is 2, so
            // frames for chips that should be left out would show in the log.
            CPtrListCtrl* list = p.registerInfo.GetList(kind * 4 + chip);
            list->AddData(Item(0x10 * (kind + 1) + chip, 0x100 + chip));
            // The extra item has an address of all ones. Chip type 0 leaves it out and chip type 4
            // writes it, which the tests check at register 0xFFFF.
            if (kind == RADAR_REGISTER_LIST_CHIPCONFIG) list->AddData(Item(0xFFFFFFFF, 0x77));
        }
    // The function list lives in the control object, not in the record. Because it is emptied
    // here, a test must call SetMCUFunction after Configure.
    RadarControl_Get()->GetMCUFunctionList()->DeleteAll();
}

// Runs the open export against a simulated board. The board is declared before the pseudo-terminal
// that points to it, so it is built first and destroyed last. The destructor body runs before any
// member goes, so the device is closed while its port still exists, even after a failed ASSERT.
class ControlOpen : public testing::Test {
protected:
    ControlOpen() : pty(&board, kPort) {}
    ~ControlOpen() override {
        ZOLT_Interface_RadarCtrl_CloseDevice();
        RadarControl_Get()->GetMCUFunctionList()->DeleteAll();
        ZOLT_Interface_RadarParameter_Init(&gRadarParameter);
    }

    int Open() {
        // A marker text, so a test can tell an error string that was never written from one that
        // was set or cleared.
        error.Set("untouched");
        return ZOLT_Interface_RadarCtrl_OpenDevice(&error);
    }

    // Asks for device 1 by number, the source type Configure selects, so the answer holds even
    // when a test has changed sourceType in the record.
    bool PortOpen() { return RadarControl_Get()->GetDevice(1)->IsConnected() != 0; }

    zolt_test::TraceRecorder traces;
    SimulatedBoard board;
    SimulatedBoardPty pty;
    CBaseStringA error;
};

// The register phases for chips in the given order: 0x01 frames addressed to each chip.
void AddRegisterPhase(std::vector<Step>* steps, const std::vector<int>& chips, const Config& config) {
    // One frame per chip suffices because each list holds one item that is sent. An item more in
    // Configure would add a frame here, as the last item does not for chip type 0.
    for (int chip : chips) steps->push_back({0x01, config.chipAddr[chip]});
}

// functions: the 0x17 frames that follow the chip info (one per MCU function id).
std::vector<Step> FullOrder(const Config& config, const std::vector<int>& chips, bool chipInfo, bool nop,
                            int functions = 0) {
    // Builds the expected log for an open with all flags on. With chips {1, 0}, chip info, nop and
    // two functions it has 29 steps. A detail of -1 matches what Detail gives for commands it does
    // not look into.
    std::vector<Step> steps = {{0xFF, config.version}, {0xFF, config.version}, {0x00, -1}};
    if (config.chipType < 4 || config.chipType > 6) steps.push_back({0x12, 0});
    steps.push_back({0x14, -1});
    // In these tests 0x23 is expected with two chips of type 0, but not with four chips or with
    // chip type 4.
    if (nop) steps.push_back({0x23, -1});
    steps.push_back({0x12, 1});
    if (chipInfo) {
        for (int id : {5, 6, 7, 3}) steps.push_back({0x12, id});
        for (int i = 0; i < functions; ++i) steps.push_back({0x17, -1});
    }
    steps.push_back({0x15, -1});
    // Three of the four register lists go out before parameter 4 and the last one after it. For
    // chips {1, 0} each phase is a frame to 0x41 and then one to 0x40.
    for (int phase = 0; phase < 3; ++phase) AddRegisterPhase(&steps, chips, config);
    steps.push_back({0x12, 4});
    AddRegisterPhase(&steps, chips, config);
    for (uint16_t id : {0x30, 0x32, 0x33, 0x34, 0x34}) steps.push_back({id, -1});
    steps.push_back({0xFE, -1});
    return steps;
}

TEST_F(ControlOpen, ConfiguresInOrderAndLeavesCommandMode) {
    Config config;
    Configure(config);
    ZOLT_Interface_RadarCtrl_SetMCUFunction(0x10, 1);
    ZOLT_Interface_RadarCtrl_SetMCUFunction(0x11, 2);
    ZOLT_Interface_RadarCtrl_SetMCUFunction(0x10, 3);
    ASSERT_EQ(Open(), 1) << error.GetString();
    // Chips are configured from the highest index down, hence {1, 0}. Three SetMCUFunction calls
    // give two functions, because id 0x10 is set twice.
    EXPECT_EQ(Steps(board), FullOrder(config, {1, 0}, true, true, 2));
    EXPECT_TRUE(traces.Has(DBG_LEVEL_INFO, "StopCmdMode!\r\n"));
    EXPECT_TRUE(traces.Has(DBG_LEVEL_INFO, "SetMCUFunction 0x0010=0x0003\r\n"));
    EXPECT_FALSE(board.InCommandMode());
    EXPECT_TRUE(PortOpen());

    // The repeated id went once, with its second value; the skipped address stayed home.
    const auto functions = board.FramesOf(0x17);
    ASSERT_EQ(functions.size(), 2u);
    // Two bytes of id and four of value, both little-endian. Id 0x10 keeps its first place
    // although its value 3 was set last.
    EXPECT_EQ(functions[0].payload, (std::vector<uint8_t>{0x10, 0, 3, 0, 0, 0}));
    EXPECT_EQ(board.Register(0x40, 0xFFFF), 0u);
    // Chip 1 has address 0x41, and its item of kind 2 is 0x10 * 3 + 1 = 0x31 with value 0x100 + 1.
    EXPECT_EQ(board.Register(0x41, 0x31), 0x101u);
    EXPECT_EQ(board.FramesOf(0x12)[0].payload, (std::vector<uint8_t>{0, 0, 0, 0, 0, 0}));

    ZOLT_Interface_RadarCtrl_CloseDevice();
    EXPECT_FALSE(PortOpen());
}

TEST_F(ControlOpen, FourChipsSkipAnAddressOfZero) {
    Config config;
    config.chipCount = 4;
    config.chipAddr[2] = 0;
    config.chipAddr[3] = 0x43;
    Configure(config);
    ASSERT_EQ(Open(), 1) << error.GetString();
    // Chip 2 has filled lists but address 0, so it gets no frame, while chip 3 behind it is still
    // configured.
    EXPECT_EQ(Steps(board), FullOrder(config, {3, 1, 0}, true, false));
}

TEST_F(ControlOpen, Version2SendsNoChipInfoNorFunctions) {
    Config config;
    config.version = 2;
    board.SetHighestVersion(2);
    Configure(config);
    // A function is registered on purpose: the missing 0x17 frames then come from the version and
    // not from an empty list.
    ZOLT_Interface_RadarCtrl_SetMCUFunction(0x10, 1);
    ASSERT_EQ(Open(), 1) << error.GetString();
    EXPECT_EQ(Steps(board), FullOrder(config, {1, 0}, false, true));
}

TEST_F(ControlOpen, ChipType4HasNoWorkModeAndKeepsSkippedAddresses) {
    Config config;
    config.chipType = 4;
    Configure(config);
    ASSERT_EQ(Open(), 1) << error.GetString();
    EXPECT_EQ(Steps(board), FullOrder(config, {1, 0}, true, false));
    // The board keeps the all-ones address as 0xFFFF. With chip type 0 the same register stays 0.
    EXPECT_EQ(board.Register(0x40, 0xFFFF), 0x77u);
}

TEST_F(ControlOpen, NoFlagsOpensThePortAndSendsNothing) {
    Config config;
    config.allFlags = false;
    Configure(config);
    // The open succeeds on the port alone. Command mode is not entered, so there is no 0xFE to
    // send and no line about leaving it.
    ASSERT_EQ(Open(), 1) << error.GetString();
    EXPECT_TRUE(board.Frames().empty());
    EXPECT_FALSE(traces.Has(DBG_LEVEL_INFO, "StopCmdMode!\r\n"));
    EXPECT_TRUE(PortOpen());
}

struct FailureCase {
    const char* name;
    uint16_t command;
    int parameter;  // -1: any frame of the command
    const char* text;
};

class ControlOpenFailure : public ControlOpen, public testing::WithParamInterface<FailureCase> {};

// Each step's failure leaves its text and closes the port.
TEST_P(ControlOpenFailure, ReportsItsStepAndClosesThePort) {
    Configure(Config());
    Fault fault;
    fault.kind = FaultKind::Payload;
    fault.payload = {0x05, 0x00};
    // The parameter id is needed to tell the 0x12 frames apart. A fault on the whole command would
    // already stop at id 0, and the DSRate case would get the text of WorkMode.
    if (GetParam().parameter >= 0)
        board.AddParameterFault(static_cast<uint16_t>(GetParam().parameter), fault);
    else
        board.AddFault(GetParam().command, fault);
    EXPECT_EQ(Open(), 0);
    EXPECT_STREQ(error.GetString(), GetParam().text);
    EXPECT_FALSE(PortOpen());
    // A failed step closes the port straight away, without the 0xFE frame that ends a successful
    // open.
    EXPECT_TRUE(board.FramesOf(0xFE).empty());
}

// The texts are compared character by character, spelling included, so a changed message must be
// changed here too. The lambda supplies the test names, which GoogleTest requires to be unique and
// free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Steps, ControlOpenFailure,
    testing::Values(FailureCase{"WorkMode", 0x12, 0, "LibUSB Set Driver Type Failed"},
                    FailureCase{"DSRate", 0x12, 1, "LibUSB Set System Paramter Failed"},
                    FailureCase{"RegisterFrame", 0x01, -1, "LibUSB Write Register Failed"},
                    FailureCase{"OstrelLongChain", 0x30, -1, "LibUSB Set Ostrel Setting Failed"}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST_F(ControlOpen, FailingCascadingModeIsNotChecked) {
    Config config;
    Configure(config);
    Fault fault;
    fault.kind = FaultKind::Payload;
    fault.payload = {0x05, 0x00};
    board.AddFault(0x14, fault);
    ASSERT_EQ(Open(), 1) << error.GetString();
    // The same reply that fails other steps is ignored for 0x14: the sequence runs on to its
    // closing 0xFE.
    EXPECT_EQ(board.FramesOf(0xFE).size(), 1u);
}

TEST_F(ControlOpen, InvalidSourceTypeAndReplay) {
    Configure(Config());
    gRadarParameter.chipConfigInfo.sourceType = 9;
    EXPECT_EQ(Open(), 0);
    EXPECT_STREQ(error.GetString(), "Device Type Invalid");

    gRadarParameter.chipConfigInfo.sourceType = 1;
    // In replay the open reports success without touching the port or the error text, even though
    // the source type is a serial board.
    gRadarParameter.fileReplayMode = 1;
    EXPECT_EQ(Open(), 1);
    EXPECT_STREQ(error.GetString(), "untouched");
    EXPECT_FALSE(PortOpen());
    EXPECT_TRUE(board.Frames().empty());
}

// Does not use the fixture, whose pseudo-terminal would provide COM7. It therefore has to reset
// the global record itself at the end.
TEST(ControlOpenWithoutBoard, MissingLinkIsAMissingPort) {
    zolt_test::SerialLinkFolder links;  // ZOLT_SERIAL_DIR without COM7
    Configure(Config());
    CBaseStringA error;
    EXPECT_EQ(ZOLT_Interface_RadarCtrl_OpenDevice(&error), 0);
    EXPECT_STREQ(error.GetString(), "COM(7) Open Failed, Baudrate=256000");
    ZOLT_Interface_RadarParameter_Init(&gRadarParameter);
}

// A board that never answers costs the open attempts their head time-outs (about 2 s each).
TEST_F(ControlOpen, SilentBoardFailsTheOpen) {
    board.SetHighestVersion(-1);
    Configure(Config());
    EXPECT_EQ(Open(), 0);
    // A silent board gives the same text as a missing port, so the caller cannot tell the two
    // apart.
    EXPECT_STREQ(error.GetString(), "COM(7) Open Failed, Baudrate=256000");
    EXPECT_FALSE(PortOpen());
}

TEST_F(ControlOpen, FactoryResultGoesToSerialBoardsOnly) {
    Configure(Config());
    // With these steps off, the log stays short enough to check whole: two 0xFF frames, then 0x25.
    gRadarParameter.protocolInfo.SetDriverType = 0;
    gRadarParameter.protocolInfo.ConfigSysParam = 0;
    gRadarParameter.protocolInfo.WriteRegister = 0;
    gRadarParameter.protocolInfo.UpdateHWInfo = 0;
    gRadarParameter.ostrelConfigInfo.useOstrel = 0;
    ASSERT_EQ(Open(), 1);
    board.SetReturnCode(0x25, 0x31);
    // The export hands back the board's own return code, here 0x31. The value 0x1234 travels as
    // four little-endian bytes, 34 12 00 00.
    EXPECT_EQ(ZOLT_Interface_RadarCtrl_UpdateFactoryResult(0x1234), 0x31);
    const auto frames = board.Frames();
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0].commandId, 0xFF);
    EXPECT_EQ(frames[1].commandId, 0xFF);
    EXPECT_EQ(frames[2].commandId, 0x25);
    EXPECT_EQ(frames[2].payload, (std::vector<uint8_t>{0x34, 0x12, 0, 0}));

    // Drops the three frames above, so the final check covers only the calls in the loop. For
    // those source types the export returns 0xA005 and sends nothing.
    board.ClearFrames();
    for (int type : {0, 3, 5, 6}) {
        gRadarParameter.chipConfigInfo.sourceType = type;
        EXPECT_EQ(ZOLT_Interface_RadarCtrl_UpdateFactoryResult(1), 0xA005) << type;
    }
    EXPECT_TRUE(board.Frames().empty());
    // Back to the type the device was opened with before the fixture closes it.
    gRadarParameter.chipConfigInfo.sourceType = 1;
}

}  // namespace
