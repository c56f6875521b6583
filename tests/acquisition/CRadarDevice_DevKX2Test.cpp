// The FPGA board device on the simulated board: the register window's control words and data-type
// codes, windows that never finish, direct chip writes, the sensor output switches per chip type,
// the firmware fallback, the block size, the texts with and without a link, and the exports.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "common/base/DbgOutput.h"
#include "common/base/MSTime.h"
#include "dataprocess/acquisition/devices/CRadarDevice_DevKX2.h"
#include "dataprocess/acquisition/devices/CyUSBLinkFactory_internal.h"
#include "dataprocess/control/RadarDeviceDevKX2Exports.h"
#include "dataprocess/parameter/RadarParameter.h"
#include "tests/support/FakeUsbBus.h"
#include "tests/support/PipelineTestKit.h"
#include "tests/support/SimulatedFpgaBoard.h"

namespace {

using zolt_test::FakeUsbBus;
using zolt_test::SimulatedFpgaBoard;
using zolt_test::TraceRecorder;
using Firmware = SimulatedFpgaBoard::Firmware;
using LinkWrite = SimulatedFpgaBoard::RegisterWrite;

// Connects a device to a simulated board on a fake USB bus. The device is declared last and so is
// destroyed first, while the bus and board still exist. The destructor resets the global parameter
// record that Open changes.
class DevKX2 : public testing::Test {
protected:
    ~DevKX2() override { ZOLT_Interface_RadarParameter_Init(&gRadarParameter); }
    int Open(int chipType, int bytesPerFrame = 4096) {
        // The device reads the frame size while opening, so it has to be set before the call.
        gRadarParameter.chipConfigInfo.bytesPerFrame = bytesPerFrame;
        return device.Open(chipType);
    }
    FakeUsbBus bus;
    SimulatedFpgaBoard board{&bus};
    TraceRecorder traces;
    CRadarDevice_DevKX2 device;
};

// One register operation and the control word it must send. The call goes through a function
// object so that reads, writes and lists share one test body.
struct WordCase {
    const char* name;
    int chipType;
    int configInterface;  // eRADAR_CONFIG_INTERFACE
    std::function<int(CRadarDevice_DevKX2&)> call;
    uint32_t control;
};

class DevKX2Window : public DevKX2, public testing::WithParamInterface<WordCase> {};

TEST_P(DevKX2Window, ControlWords) {
    const WordCase& c = GetParam();
    board.SetWindowed(true);
    ASSERT_EQ(Open(c.chipType), 1);
    // The interface is chosen after the open because opening chip type 7 overrides it. For that
    // type the device is then opened again, to show that the choice of 0 made here does not
    // survive.
    ZOLT_Interface_RadarDevice_DevKX2_SetRadarConfigInterface(&device, c.configInterface);
    if (c.chipType == 7) {
        ASSERT_EQ(Open(c.chipType), 1);  // the open forces SPI
    }
    EXPECT_EQ(c.call(device), 1);
    const std::vector<SimulatedFpgaBoard::WindowOp> ops = board.WindowOps();
    // Only the last operation is compared, so each case's call must end with the window it wants
    // checked.
    ASSERT_FALSE(ops.empty());
    EXPECT_EQ(ops.back().control, c.control) << std::hex << ops.back().control;
}

const uint32_t kAddr[] = {0x10, 0x11};
const uint32_t kValue[] = {0xAAAA, 0xBBBB};

// The rows can be checked against each other. Chip 4 write and read differ only in 0x8000 against
// 0x4000, and a list adds 0x400000 to the write. The interface code sits 17 bits up: SPI has code
// 2 and adds 0x40000, UART has code 1 and adds 0x20000. The device type sits 19 bits up: 2 for
// chip type 4 gives 0x100000, and 0 for chip type 5 adds nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, DevKX2Window,
    testing::Values(
        WordCase{"Chip4Write", 4, 0, [](CRadarDevice_DevKX2& d) { return d.WriteRegisterItem(2, 1, 0x40, 0x10, 5); },
                 0x118000},
        WordCase{"Chip4List", 4, 0,
                 [](CRadarDevice_DevKX2& d) { return d.WriteRegisterItemList(2, 1, 0x40, kAddr, kValue, 2); }, 0x518000},
        WordCase{"Chip4Read", 4, 0,
                 [](CRadarDevice_DevKX2& d) {
                     uint32_t v = 0;
                     return d.ReadRegisterItem(2, 1, 0x40, 0x10, &v);
                 },
                 0x114000},
        WordCase{"FPGAWrite", 4, 0, [](CRadarDevice_DevKX2& d) { return d.WriteFPGARegisterItem(2, 0x3A, 0x10, 5); },
                 0x98000},
        WordCase{"Chip5SpiWrite", 5, 1, [](CRadarDevice_DevKX2& d) { return d.WriteRegisterItem(2, 1, 0x40, 0x10, 5); },
                 0x58000},
        WordCase{"Chip4UartWrite", 4, 2,
                 [](CRadarDevice_DevKX2& d) { return d.WriteRegisterItem(2, 1, 0x40, 0x10, 5); }, 0x138000},
        WordCase{"Chip7ForcesSpi", 7, 0,
                 [](CRadarDevice_DevKX2& d) { return d.WriteRegisterItem(2, 1, 0x40, 0x10, 5); }, 0x1D8000}),
    [](const testing::TestParamInfo<WordCase>& info) { return std::string(info.param.name); });

TEST_F(DevKX2, WindowCarriesValuesAndListDataTypes) {
    board.SetWindowed(true);
    board.SetWindowDone(3);
    ASSERT_EQ(Open(4), 1);
    ASSERT_EQ(device.WriteRegisterItem(2, 1, 0x40, 0x1234, 0xCAFE), 1);
    EXPECT_EQ(board.WindowRegister(2, 0x1234), 0xCAFEu);
    // The board keeps chip and FPGA registers apart: the chip write above landed in space 2, while
    // the FPGA read must fetch from space 1.
    board.SetWindowRegister(1, 0x20, 0xBEEF);
    uint32_t value = 0;
    ASSERT_EQ(device.ReadFPGARegisterItem(2, 0x3A, 0x20, &value), 1);
    EXPECT_EQ(value, 0xBEEFu);

    // Of the types tried, 6 is sent as code 8 and 7 as code 4, while 1 and 5 fall back to 0. A
    // type set while the device is open applies from the next list write.
    struct Case {
        int dataType;
        uint32_t code;
    } cases[] = {{6, 8}, {7, 4}, {1, 0}, {5, 0}};
    for (const Case& c : cases) {
        device.SetDataType(c.dataType);
        ASSERT_EQ(device.WriteRegisterItemList(2, 1, 0x40, kAddr, kValue, 2), 1);
        const SimulatedFpgaBoard::WindowOp op = board.WindowOps().back();
        EXPECT_EQ(op.dataType, c.code) << c.dataType;
        EXPECT_EQ(op.count, 2u);
        EXPECT_EQ(op.items, (std::vector<std::pair<uint32_t, uint32_t>>{{0x10, 0xAAAA}, {0x11, 0xBBBB}}));
    }
    // Checks the effect as well as the request: the second list item really reached the chip's
    // register.
    EXPECT_EQ(board.WindowRegister(2, 0x11), 0xBBBBu);
}

// An operation whose window never finishes, the least time it must wait before giving up, and the
// warning it must trace. The three kinds of operation have their own limits: 50 ms for a read, 500
// ms for a write and 2000 ms for a list.
struct NeverDoneCase {
    const char* name;
    std::function<int(CRadarDevice_DevKX2&)> call;
    uint32_t waitMs;
    const char* line;
};

class DevKX2NeverDone : public DevKX2, public testing::WithParamInterface<NeverDoneCase> {};

TEST_P(DevKX2NeverDone, FailsAfterItsTime) {
    const NeverDoneCase& c = GetParam();
    board.SetWindowed(true);
    // With -1 the board never reports a window as done, so the call can only end through its own
    // time limit.
    board.SetWindowDone(-1);
    ASSERT_EQ(Open(4), 1);
    const uint32_t start = MS_GetTime();
    EXPECT_EQ(c.call(device), 0);
    // Unsigned subtraction keeps the elapsed time right even if the millisecond counter wraps
    // during the wait.
    const uint32_t took = MS_GetTime() - start;
    EXPECT_GE(took, c.waitMs);
    EXPECT_LT(took, c.waitMs + 5000);  // only catches a wait without end
    EXPECT_TRUE(traces.Has(DBG_LEVEL_WARNING, c.line)) << c.line;
}

INSTANTIATE_TEST_SUITE_P(
    Table, DevKX2NeverDone,
    testing::Values(
        NeverDoneCase{"Write", [](CRadarDevice_DevKX2& d) { return d.WriteRegisterItem(2, 1, 0x40, 0x10, 5); }, 500,
                      "Write(devtype=2, 00000010:00000005) Failed, reason=0x00000000\r\n"},
        NeverDoneCase{"Read",
                      [](CRadarDevice_DevKX2& d) {
                          // The starting value matters: the failed read traces what the variable
                          // held, so the expected line ends in 00000007.
                          uint32_t v = 7;
                          return d.ReadRegisterItem(2, 1, 0x40, 0x10, &v);
                      },
                      50, "Write(devtype=2, 00000010:00000007) Failed, reason=0x00000000\r\n"},
        NeverDoneCase{"List",
                      [](CRadarDevice_DevKX2& d) { return d.WriteRegisterItemList(2, 1, 0x40, kAddr, kValue, 2); },
                      2000, "Write Register List(devtype=2) Failed, reason=0x00000000\r\n"}),
    [](const testing::TestParamInfo<NeverDoneCase>& info) { return std::string(info.param.name); });

TEST_F(DevKX2, AnErrorCodeFailsTheWindow) {
    board.SetWindowed(true);
    board.SetWindowDone(0, 0x21);
    ASSERT_EQ(Open(5), 1);
    EXPECT_EQ(device.WriteRegisterItem(2, 1, 0x40, 0x10, 5), 0);
    // The board's error code 0x21 appears in the low bits of the traced reason, 0x821. The device
    // type is 0 here because chip type 5 is open, whereas chip type 4 traces 2.
    EXPECT_TRUE(traces.Has(DBG_LEVEL_WARNING, "Write(devtype=0, 00000010:00000005) Failed, reason=0x00000821\r\n"));
}

TEST_F(DevKX2, ChipType0GoesStraightToTheLink) {
    ASSERT_EQ(Open(0), 1);
    // Dropping the writes made while opening leaves just this test's traffic in the log.
    board.ClearLog();
    ASSERT_EQ(device.WriteRegisterItem(1, 1, 0x40, 0x1234, 0x55), 1);
    board.SetRegister(0x40, 0x20, 0x66);
    uint32_t value = 0;
    ASSERT_EQ(device.ReadRegisterItem(1, 1, 0x40, 0x20, &value), 1);
    EXPECT_EQ(value, 0x66u);
    EXPECT_EQ(board.Register(0x40, 0x1234), 0x55u);
    EXPECT_TRUE(board.WindowOps().empty());
    // The exact list shows that one register write causes one link write, addressed by the 0x40
    // argument, and that the read adds no write of its own.
    EXPECT_EQ(board.V10Writes(), (std::vector<LinkWrite>{{0x40, 1, 0x1234, 0x55}}));
}

// The exact link writes expected on entering and leaving command mode for one chip type, in order.
struct CmdModeCase {
    int chipType;
    int dspOutputType;
    std::vector<LinkWrite> start;
    std::vector<LinkWrite> stop;
};

TEST_F(DevKX2, CommandModeSwitchesTheSensorOutput) {
    // Chip type 0 is switched through register 0xFF00 at address 0x61, the others through register
    // 0x14 at address 0x3A. Output type 0 on chip type 0 needs an extra write to 0x108 before the
    // output is turned back on, and chip type 7 first writes register 0. Order counts, since the
    // vectors are compared element by element.
    const CmdModeCase cases[] = {
        {0, 0, {{0x61, 1, 0xFF00, 0}}, {{0x61, 1, 0x108, 0x31}, {0x61, 1, 0xFF00, 1}}},
        {0, 1, {{0x61, 1, 0xFF00, 0}}, {{0x61, 1, 0xFF00, 1}}},
        {4, 0, {{0x3A, 2, 0x14, 2}}, {{0x3A, 2, 0x14, 1}}},
        {5, 0, {{0x3A, 2, 0x14, 2}}, {{0x3A, 2, 0x14, 1}}},
        {7, 0, {{0x3A, 2, 0x14, 2}}, {{0x3A, 2, 0, 0x011C0000}, {0x3A, 2, 0x14, 1}}},
    };
    for (const CmdModeCase& c : cases) {
        ASSERT_EQ(Open(c.chipType), 1);
        device.SetDspOutputType(c.dspOutputType);
        // The log length is noted before each switch so that only writes made after it are
        // compared; writes from opening the device stay out.
        size_t mark = board.Log().size();
        EXPECT_EQ(device.StartCmdMode(3, 150), 1);
        EXPECT_EQ(board.V10Writes(mark), c.start) << c.chipType;
        EXPECT_FALSE(board.Streaming());
        mark = board.Log().size();
        EXPECT_EQ(device.StopCmdMode(), 1);
        EXPECT_EQ(board.V10Writes(mark), c.stop) << c.chipType;
        // Leaving command mode is what makes the board stream, and entering it stops the stream.
        EXPECT_TRUE(board.Streaming());
    }
}

// Kinds of link requested, in order. It is a global because the maker hook is a plain function
// pointer and cannot carry state.
std::vector<int> gLinksMade;
ICyUSBInterface* RecordingMaker(int kind) {
    // Records the request and then builds the normal link, so the device behaves as usual while
    // being watched.
    gLinksMade.push_back(kind);
    return CyUSBLink_MakeDefault(kind);
}

// Opening tries the V10 link first and the old one only if that fails. A V10 board therefore needs
// one link and an old board two, while with no board both are tried and the open fails.
TEST(DevKX2Open, FirmwareV10ThenOld) {
    struct Case {
        bool board;
        Firmware firmware;
        int opened;
        std::vector<int> links;
        const char* version;
    } cases[] = {{true, Firmware::V10, 1, {CYUSB_LINK_V10}, "V2.5.1"},
                 {true, Firmware::Old, 1, {CYUSB_LINK_V10, CYUSB_LINK_OLD}, "V0.1.0"},
                 {false, Firmware::V10, 0, {CYUSB_LINK_V10, CYUSB_LINK_OLD}, "untouched"}};
    // The maker is shared by the whole process, so the previous one is kept and put back after the
    // loop.
    const CyUSBLinkMaker before = CyUSBLink_SetMaker(&RecordingMaker);
    for (const Case& c : cases) {
        FakeUsbBus bus;
        std::unique_ptr<SimulatedFpgaBoard> board;
        if (c.board) board = std::make_unique<SimulatedFpgaBoard>(&bus, c.firmware);
        CRadarDevice_DevKX2 device;
        gLinksMade.clear();
        EXPECT_EQ(device.Open(0), c.opened);
        EXPECT_EQ(gLinksMade, c.links);
        // The marker text shows whether GetVersion wrote anything: after a failed open the device
        // has no link and must leave the string alone.
        CBaseStringA version("untouched");
        device.GetVersion(&version);
        EXPECT_STREQ(version.GetString(), c.version);
        EXPECT_EQ(device.IsConnected(), c.opened);
        device.Close();
        // Handles must be released after a failed open too, including any taken while trying the
        // first link before falling back.
        EXPECT_EQ(bus.OpenHandles(), 0);
    }
    CyUSBLink_SetMaker(before);
    ZOLT_Interface_RadarParameter_Init(&gRadarParameter);
}

TEST_F(DevKX2, BlockSizeIsFixedAtOpen) {
    // This is the size before any open; each open then replaces it.
    EXPECT_EQ(device.GetReadBlockBufferSize(), 40960);
    // The frame size is rounded up to a multiple of 1024 and capped at 102400: 3000 becomes 3 *
    // 1024 = 3072, and 200000 hits the cap. Zero and negative sizes give 1024 with a warning,
    // whereas 1 gives 1024 without one.
    struct Case {
        int bytesPerFrame;
        int size;
    } cases[] = {{3000, 3072}, {4096, 4096}, {200000, 102400}, {1, 1024}, {0, 1024}, {-5, 1024}};
    for (const Case& c : cases) {
        traces.Clear();
        ASSERT_EQ(Open(0, c.bytesPerFrame), 1);
        EXPECT_EQ(device.GetReadBlockBufferSize(), c.size) << c.bytesPerFrame;
        gRadarParameter.chipConfigInfo.bytesPerFrame = 8000;  // fixed at open, not read again
        EXPECT_EQ(device.GetReadBlockBufferSize(), c.size);
        EXPECT_EQ(traces.Count(DBG_LEVEL_WARNING, "not above 0") > 0, c.bytesPerFrame <= 0) << c.bytesPerFrame;
    }
}

TEST_F(DevKX2, TextsComeFromTheLinkOnly) {
    // Before the first open there is no link to ask, so both strings must keep their contents.
    CBaseStringA version("kept"), serial("kept");
    device.GetVersion(&version);
    device.GetSerialNumber(&serial);
    EXPECT_STREQ(version.GetString(), "kept");
    EXPECT_STREQ(serial.GetString(), "kept");
    ASSERT_EQ(Open(0), 1);
    device.GetVersion(&version);
    device.GetSerialNumber(&serial);
    EXPECT_STREQ(version.GetString(), "V2.5.1");
    EXPECT_STREQ(serial.GetString(), "Unknown");
    // A reconnect that finds no board leaves a closed link: its texts.
    bus.Unplug(board.Id());
    EXPECT_EQ(device.ReConnect(), 0);
    device.GetVersion(&version);
    device.GetSerialNumber(&serial);
    EXPECT_STREQ(version.GetString(), "Unknown");
    EXPECT_STREQ(serial.GetString(), "U_01_0000");
    device.Close();
}

TEST_F(DevKX2, ReadsTheStreamAcrossAnUnplug) {
    // The 20000 bytes are several times the 4096-byte block, so one ReadData call has to join
    // several blocks in order.
    std::vector<uint8_t> sent(20000);
    for (size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<uint8_t>(i * 7);
    board.SetStreamBytes(sent);
    ASSERT_EQ(Open(0, 4096), 1);
    // Leaving command mode turns the board's stream on, so it comes before the reads.
    device.StopCmdMode();
    device.Start();
    std::vector<uint8_t> got(sent.size());
    EXPECT_EQ(device.ReadData(got.data(), static_cast<int>(got.size()), 2000, 1), static_cast<int>(sent.size()));
    EXPECT_EQ(got, sent);
    // With the stream used up, the read times out and returns 0 while the device stays connected.
    // After the unplug below it returns 0 as well, so a caller has to ask IsConnected to tell the
    // two apart.
    EXPECT_EQ(device.ReadData(got.data(), 10, 100, 0), 0);
    EXPECT_EQ(device.IsConnected(), 1);

    bus.Unplug(board.Id());
    EXPECT_EQ(device.ReadData(got.data(), 10, 100, 0), 0);
    EXPECT_EQ(device.IsConnected(), 0);
    EXPECT_EQ(device.ReConnect(), 0);
    bus.Replug(board.Id());
    EXPECT_EQ(device.ReConnect(), 1);
    EXPECT_EQ(device.IsConnected(), 1);
    // Reconnecting queues the 16 transfers again by itself, without another call to Start.
    EXPECT_EQ(bus.InFlight(), 16);
    device.Stop();
    EXPECT_FALSE(board.Streaming());
    device.Close();
    EXPECT_EQ(bus.OpenHandles(), 0);
    // Closing must also take back the queued transfers, not just the handle.
    EXPECT_EQ(bus.InFlight(), 0);
}

TEST(DevKX2Exports, NullAndForeignHandlesAndTheControlObjectsOwn) {
    // The exports accept a null handle: those with a result return 0 and the others do nothing.
    EXPECT_EQ(ZOLT_Interface_RadarDevice_DevKX2_Open(nullptr, 0), 0);
    EXPECT_EQ(ZOLT_Interface_RadarDevice_DevKX2_SetDspOutputType(nullptr, 0), 0);
    EXPECT_EQ(ZOLT_Interface_RadarDevice_DevKX2_SetCascadingMode(nullptr, 1, 2), 0);
    ZOLT_Interface_RadarDevice_DevKX2_SetRadarConfigInterface(nullptr, 1);
    ZOLT_Interface_RadarDevice_DevKX2_Close(nullptr);
    ZOLT_Interface_RadarDevice_DevKX2_Destroy(nullptr);
    IRadarDevice* own = ZOLT_Interface_RadarDevice_DevKX2_GetDefault();
    ASSERT_NE(dynamic_cast<CRadarDevice_DevKX2*>(own), nullptr);
    // The default device is not the caller's to delete, so Destroy must leave it alone. Asking for
    // it again has to give the same object, and the call after that shows it still works.
    ZOLT_Interface_RadarDevice_DevKX2_Destroy(own);  // not deleted: still usable
    EXPECT_EQ(ZOLT_Interface_RadarDevice_DevKX2_GetDefault(), own);
    EXPECT_EQ(own->GetReadBlockBufferSize() > 0, true);

    IRadarDevice* mine = ZOLT_Interface_RadarDevice_DevKX2_Create();
    // The interface number is not the code sent to the board: 1 maps to 2 and 2 maps to 1, while
    // values outside that pair, such as 3 or -1, give 0.
    struct Case {
        int configInterface;
        int code;
    } cases[] = {{0, 0}, {1, 2}, {2, 1}, {3, 0}, {-1, 0}};
    for (const Case& c : cases) {
        ZOLT_Interface_RadarDevice_DevKX2_SetRadarConfigInterface(mine, c.configInterface);
        EXPECT_EQ(static_cast<CRadarDevice_DevKX2*>(mine)->GetConfigInterfaceCode(), c.code) << c.configInterface;
    }
    // A device from Create belongs to the caller, so here Destroy is needed to free it.
    ZOLT_Interface_RadarDevice_DevKX2_Destroy(mine);
}

}  // namespace
