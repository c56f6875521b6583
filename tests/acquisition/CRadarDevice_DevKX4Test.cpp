// The Ethernet board device against the simulated board on two loopback listeners: which
// connections it makes, the drain before command mode, stream reads, a lost stream seen as a lost
// board, board faults and a board that vanishes mid-command; then the exported family.
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/TestPaths.h"
#include "common/base/DbgOutput.h"
#include "common/base/MSTime.h"
#include "dataprocess/control/CRadarControl.h"
#include "dataprocess/control/RadarControlRows_internal.h"
#include "dataprocess/acquisition/devices/CRadarDevice_DevKX4.h"
#include "dataprocess/control/RadarDeviceDevKX4Exports.h"
#include "tests/support/PipelineTestKit.h"
#include "tests/support/ProcessDescriptors.h"
#include "tests/support/PythonPeer.h"
#include "tests/support/SimulatedBoard.h"
#include "tests/support/SimulatedBoardTcp.h"

namespace {

using zolt_test::SimulatedBoard;
using zolt_test::SimulatedBoardTcp;
using zolt_test::TraceRecorder;
using zolt_test::WaitUntil;
using Fault = SimulatedBoard::Fault;
using FaultKind = SimulatedBoard::FaultKind;

constexpr const char* kHost = "127.0.0.1";
constexpr uint32_t kDrainMs = 100;

std::string Text(IRadarDevice* device, bool serial) {
    CBaseStringA text;
    if (serial)
        device->GetSerialNumber(&text);
    else
        device->GetVersion(&text);
    return text.GetString();
}

// Bytes of the counting stream until at least n came; empty when they did not come in time.
std::vector<uint8_t> ReadStream(IRadarDevice* device, size_t n) {
    std::vector<uint8_t> got;
    uint8_t buf[4096];
    for (int quiet = 0; quiet < 20 && got.size() < n;) {
        const int read = device->ReadData(buf, sizeof buf, 100, 0);
        if (read <= 0) {
            ++quiet;
            continue;
        }
        got.insert(got.end(), buf, buf + read);
    }
    return got;
}

std::vector<uint8_t> Pattern(size_t n, uint32_t seed) {
    std::vector<uint8_t> bytes(n);
    uint32_t x = seed;
    for (uint8_t& b : bytes) {
        x = x * 1103515245u + 12345u;
        b = static_cast<uint8_t>(x >> 16);
    }
    return bytes;
}

bool IsCountingRun(const std::vector<uint8_t>& bytes) {
    for (size_t i = 1; i < bytes.size(); ++i)
        if (static_cast<uint8_t>(bytes[i - 1] + 1) != bytes[i]) return false;
    return !bytes.empty();
}

class DevKX4OnBoard : public testing::Test {
protected:
    DevKX4OnBoard() : tcp(&board) {
        board.SetVersionNumbers(4, 0, 2);
        board.SetRegisterLayout(2, true);
    }
    void SetUp() override { ASSERT_TRUE(tcp.IsListening()); }

    int Open(int dataPort, int cmdPort, int checkProtocol = 0) {
        return device.Open(kHost, dataPort, cmdPort, 3, checkProtocol, kDrainMs);
    }

    TraceRecorder traces;
    SimulatedBoard board;
    SimulatedBoardTcp tcp;
    CRadarDevice_DevKX4 device;
};

TEST_F(DevKX4OnBoard, CommandPortZeroConnectsTheStreamOnly) {
    tcp.SetStreamRate(200000);
    ASSERT_EQ(Open(tcp.DataPort(), 0), 1);
    EXPECT_EQ(traces.Count(DBG_LEVEL_INFO,
                           "Connect To Data Server(127.0.0.1:" + std::to_string(tcp.DataPort()) + ")...\r\n"),
              1);
    EXPECT_TRUE(traces.Has(DBG_LEVEL_INFO, "Connect To Server Success\r\n"));
    EXPECT_EQ(traces.Count(DBG_LEVEL_INFO, "Command Server"), 0);
    ASSERT_TRUE(WaitUntil([&] { return tcp.DataAccepts() == 1; }, 5000));
    EXPECT_EQ(tcp.CmdAccepts(), 0);
    EXPECT_EQ(device.IsConnected(), 1);
    EXPECT_TRUE(IsCountingRun(ReadStream(&device, 20000)));

    // Every command slot fails at once for want of a connection.
    uint8_t frame[16] = {};
    uint32_t value = 7;
    EXPECT_EQ(device.WriteCmdData(frame, sizeof frame, 100), 0);
    EXPECT_EQ(device.ReadCmdData(frame, sizeof frame, 100, 0), 0);
    EXPECT_EQ(device.ReadRegisterItem(2, 1, 0x40, 0x10, &value), 0);
    EXPECT_EQ(device.WriteFPGARegisterItem(2, 0x3A, 0x10, 1), 0);
    EXPECT_EQ(value, 7u);
    EXPECT_TRUE(board.Frames().empty());
}

TEST_F(DevKX4OnBoard, NothingListeningFailsAndClosesAgain) {
    const int dataPort = tcp.DataPort();
    const int cmdPort = tcp.CmdPort();
    tcp.Down();
    EXPECT_EQ(Open(dataPort, cmdPort, 1), 0);
    EXPECT_TRUE(traces.Has(DBG_LEVEL_INFO,
                           "Connect To Data Server(127.0.0.1:" + std::to_string(dataPort) + ") Failed\r\n"));
    EXPECT_EQ(device.IsConnected(), 0);
    uint8_t buf[16];
    EXPECT_EQ(device.ReadData(buf, sizeof buf, 0, 0), 0);
    EXPECT_EQ(traces.Count(DBG_LEVEL_INFO, "Command Server"), 0);  // tried only once the stream connected
    ASSERT_TRUE(tcp.Up());
    EXPECT_EQ(Open(dataPort, cmdPort), 1);
    EXPECT_EQ(device.IsConnected(), 1);
}

// With a data connection the board lives as long as its stream does; a dropped command link
// alone does not end it, a dropped stream does, and a reconnect brings both back.
TEST_F(DevKX4OnBoard, LostStreamIsLostBoardAndReconnectBringsBothBack) {
    ASSERT_EQ(Open(tcp.DataPort(), tcp.CmdPort()), 1);
    ASSERT_TRUE(WaitUntil([&] { return tcp.DataAccepts() == 1 && tcp.CmdAccepts() == 1; }, 5000));
    tcp.CloseCmd();
    MS_Sleep(50);
    EXPECT_EQ(device.IsConnected(), 1);
    tcp.CloseData();
    EXPECT_TRUE(WaitUntil([&] { return device.IsConnected() == 0; }, 5000));
    EXPECT_EQ(device.ReConnect(), 1);
    EXPECT_EQ(device.IsConnected(), 1);
    ASSERT_TRUE(WaitUntil([&] { return tcp.DataAccepts() == 2 && tcp.CmdAccepts() == 2; }, 5000));
    EXPECT_EQ(device.StartCmdMode(3, 0), 1);
    EXPECT_EQ(device.UpdateVersion(), 1);
    EXPECT_EQ(Text(&device, false), "v4.0.2");
}

TEST_F(DevKX4OnBoard, StartCmdModeDropsTheStreamForItsTimeOut) {
    tcp.SetStreamRate(100000);
    ASSERT_EQ(Open(tcp.DataPort(), tcp.CmdPort()), 1);
    ASSERT_FALSE(ReadStream(&device, 1).empty());
    const uint32_t before = MS_GetTime();
    ASSERT_EQ(device.StartCmdMode(3, 300), 1);
    EXPECT_GE(MS_GetTime() - before, 300u);
    const std::vector<std::string> lines = traces.Messages("DevKX4::StartCmdMode CleanSize = ");
    ASSERT_EQ(lines.size(), 1u);
    const long long dropped = std::stoll(lines[0].substr(lines[0].find('=') + 2));
    // About 30000 bytes came in the 300 ms; what the board sent is the bound.
    EXPECT_GT(dropped, 10000);
    EXPECT_LE(static_cast<uint64_t>(dropped), board.StreamedBytes());
    ASSERT_EQ(board.FramesOf(SimulatedBoard::kOpenCmdMode).size(), 1u);
    EXPECT_TRUE(board.FramesOf(SimulatedBoard::kOpenCmdMode)[0].streaming);
    EXPECT_TRUE(board.InCommandMode());
    EXPECT_EQ(device.StopCmdMode(), 1);
    EXPECT_TRUE(IsCountingRun(ReadStream(&device, 5000)));
}

TEST_F(DevKX4OnBoard, WaitFullReturnsWhatCameWithinTheTimeOut) {
    std::vector<uint8_t> sent(1000);
    for (size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<uint8_t>(i * 7 + 3);
    board.SetStreamBytes(sent);
    tcp.SetStreamRate(1000000);
    ASSERT_EQ(Open(tcp.DataPort(), 0), 1);
    std::vector<uint8_t> got(4096);
    const int n = device.ReadData(got.data(), static_cast<int>(got.size()), 300, 1);
    got.resize(n > 0 ? static_cast<size_t>(n) : 0);
    EXPECT_EQ(got, sent);
    // A cancelled read returns what it has; the next one waits again.
    device.CancelRead();
    EXPECT_EQ(device.ReadData(got.data(), 16, 0, 1), 0);
}

TEST_F(DevKX4OnBoard, LongStreamArrivesWhole) {
    const std::vector<uint8_t> sent = Pattern(400000, 9);
    board.SetStreamBytes(sent);
    tcp.SetStreamRate(2000000);
    ASSERT_EQ(Open(tcp.DataPort(), 0), 1);
    EXPECT_TRUE(ReadStream(&device, sent.size()) == sent);
}

TEST_F(DevKX4OnBoard, RegistersAndFPGAItemsGoToTheirChips) {
    ASSERT_EQ(Open(tcp.DataPort(), tcp.CmdPort()), 1);
    ASSERT_EQ(device.StartCmdMode(3, 0), 1);
    const uint32_t addr[3] = {0x10, 0x20, 0x30};
    const uint32_t value[3] = {0xA0A0A0A0, 0x0B, 0xC0DE};
    uint32_t back[3] = {};
    EXPECT_EQ(device.WriteRegisterItemList(2, 1, 0x40, addr, value, 3), 1);
    EXPECT_EQ(device.WriteFPGARegisterItemList(2, 0x3A, addr, value + 1, 2), 1);
    EXPECT_EQ(device.ReadFPGARegisterItemList(2, 0x3A, addr, back, 2), 1);
    EXPECT_EQ(back[0], 0x0Bu);
    EXPECT_EQ(back[1], 0xC0DEu);
    EXPECT_EQ(board.Register(0x40, 0x10), 0xA0A0A0A0u);
    EXPECT_EQ(board.Register(0x3A, 0x20), 0xC0DEu);
    uint32_t one = 0;
    EXPECT_EQ(device.WriteFPGARegisterItem(2, 0x3A, 0x44, 9), 1);
    EXPECT_EQ(device.ReadFPGARegisterItem(2, 0x3A, 0x44, &one), 1);
    EXPECT_EQ(one, 9u);
}

// A reply that comes after its exchange gave up (the head wait of 2 s is the protocol's) must not
// be taken for the next request's answer.
TEST_F(DevKX4OnBoard, ALateReplyDoesNotShiftTheLaterReads) {
    ASSERT_EQ(Open(tcp.DataPort(), tcp.CmdPort()), 1);
    ASSERT_EQ(device.StartCmdMode(3, 0), 1);
    const zolt_test::LateReplyReads reads = zolt_test::ReadAfterALateReply(
        &board, 0x40, {0x1000, 0x2000, 0x3000, 0x4000}, 2300,
        [&](uint32_t addr, uint32_t* value) { return device.ReadRegisterItem(2, 1, 0x40, addr, value); },
        [&] { return tcp.RepliesDue(); });
    EXPECT_EQ(reads.firstResult, 0);
    EXPECT_EQ(reads.results, (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(reads.got, reads.expected);
}

struct BoardFaultCase {
    const char* name;
    Fault fault;
    uint16_t result;
};

class DevKX4BoardFault : public DevKX4OnBoard, public testing::WithParamInterface<BoardFaultCase> {};

TEST_P(DevKX4BoardFault, GivesItsCode) {
    ASSERT_EQ(Open(tcp.DataPort(), tcp.CmdPort()), 1);
    ASSERT_EQ(device.StartCmdMode(3, 0), 1);
    board.AddFault(0x10, GetParam().fault);
    EXPECT_EQ(device.SendCommand(0x10, nullptr, 0, &CheckCmdAckData_RetCode, 0, 100), GetParam().result);
    // The connection stays usable: a late reply of the failed exchange is drained first.
    board.ClearFaults();
    device.ResetCmdInputBuffer(50);
    EXPECT_EQ(device.SendCommand(0x10, nullptr, 0, &CheckCmdAckData_RetCode, 0, 100), 0);
}

Fault MakeFault(FaultKind kind, std::vector<uint8_t> payload = {}) {
    Fault fault;
    fault.kind = kind;
    fault.payload = std::move(payload);
    return fault;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, DevKX4BoardFault,
    testing::Values(BoardFaultCase{"NoReply", MakeFault(FaultKind::NoReply), 0xA001},
                    BoardFaultCase{"HeadOnly", MakeFault(FaultKind::HeadOnly), 0xA001},
                    BoardFaultCase{"BadMagic", MakeFault(FaultKind::BadMagic), 0xA002},
                    BoardFaultCase{"WrongReplyId", MakeFault(FaultKind::ReplyIdSame), 0xA002},
                    BoardFaultCase{"ShortPayload", MakeFault(FaultKind::Payload, {}), 0xA004}),
    [](const testing::TestParamInfo<BoardFaultCase>& info) { return std::string(info.param.name); });

// SIGPIPE at its default action: a send to the vanished board must not end the process.
TEST_F(DevKX4OnBoard, BoardClosingMidCommandGivesNoReplyAndNoSignal) {
    struct sigaction previous {};
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigaction(SIGPIPE, &dfl, &previous);
    ASSERT_EQ(Open(tcp.DataPort(), tcp.CmdPort()), 1);
    ASSERT_EQ(device.StartCmdMode(3, 0), 1);
    tcp.CloseCmdOnCommand(0x10);
    const uint32_t before = MS_GetTime();
    EXPECT_EQ(device.SendCommand(0x10, nullptr, 0, &CheckCmdAckData_RetCode, 0, 100), 0xA001);
    // The close ends the wait, not the 2 s head time-out (generous bound: catches a hang only).
    EXPECT_LT(MS_GetTime() - before, 1900u);
    // Later sends meet the closed connection: refused or unanswered, never a signal.
    for (int i = 0; i < 5; ++i) {
        const uint16_t result = device.SendCommand(0x10, nullptr, 0, nullptr, 0, 100);
        EXPECT_TRUE(result == 0xA005 || result == 0xA001) << std::hex << result;
    }
    EXPECT_EQ(device.WriteCmdData(reinterpret_cast<const uint8_t*>("x"), 1, 100), 0);
    sigaction(SIGPIPE, &previous, nullptr);
}

TEST_F(DevKX4OnBoard, BoardThatStopsReadingCommandsGivesNoReply) {
    ASSERT_EQ(Open(tcp.DataPort(), tcp.CmdPort()), 1);
    ASSERT_EQ(device.StartCmdMode(3, 0), 1);
    tcp.StopReadingCommands(true);
    EXPECT_EQ(device.SendCommand(0x10, nullptr, 0, &CheckCmdAckData_RetCode, 0, 100), 0xA001);
    tcp.StopReadingCommands(false);
}

// A stream read and command exchanges at the same time on the two connections.
TEST_F(DevKX4OnBoard, StreamReadAndCommandsRunSideBySide) {
    tcp.SetStreamRate(400000);
    ASSERT_EQ(Open(tcp.DataPort(), tcp.CmdPort()), 1);
    std::atomic<bool> stop{false};
    std::atomic<size_t> streamed{0};
    std::thread reader([&] {
        uint8_t buf[8192];
        while (!stop) {
            const int n = device.ReadData(buf, sizeof buf, 50, 0);
            if (n > 0) streamed += static_cast<size_t>(n);
        }
    });
    ASSERT_TRUE(WaitUntil([&] { return streamed > 10000; }, 5000));
    // Commands go in command mode, while the reader keeps reading (and finds the stream paused).
    ASSERT_EQ(device.StartCmdMode(3, 0), 1);
    int ok = 0;
    for (int i = 0; i < 50; ++i) {
        uint32_t value = 0;
        const uint32_t addr = 0x100 + static_cast<uint32_t>(i);
        ok += device.WriteRegisterItem(2, 1, 0x41, addr, 3u * i) == 1;
        ok += device.ReadRegisterItem(2, 1, 0x41, addr, &value) == 1 && value == 3u * i;
    }
    ASSERT_EQ(device.StopCmdMode(), 1);
    const size_t before = streamed;
    EXPECT_TRUE(WaitUntil([&] { return streamed > before + 10000; }, 5000));
    stop = true;
    device.CancelRead();
    reader.join();
    EXPECT_EQ(ok, 100);
}

TEST_F(DevKX4OnBoard, CloseReleasesEveryDescriptor) {
    const int before = zolt_test::ProcessFdCount();
    for (int i = 0; i < 20; ++i) {
        ASSERT_EQ(Open(tcp.DataPort(), tcp.CmdPort()), 1);
        EXPECT_EQ(device.Connect(), 1);  // again, without a Close in between
        device.Close();
    }
    // The board's ends are descriptors of this process too: they close once it sees ours go.
    EXPECT_TRUE(WaitUntil([&] { return zolt_test::ProcessFdCount() == before; }, 15000))
        << zolt_test::ProcessFdCount() << " descriptors, " << before << " before";
}

// The exported family on the control object's board and on boards of the host's own.
TEST_F(DevKX4OnBoard, ExportsOpenProbeAndLeaveTheControlObjectsBoard) {
    IRadarDevice* own = ZOLT_Interface_RadarDevice_DevKX4_GetDefault();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own, RadarControl_Get()->GetDevice(RADAR_CONTROL_DEVICE_DEVKX4));
    ZOLT_Interface_RadarDevice_DevKX4_Destroy(own);  // refused
    EXPECT_EQ(ZOLT_Interface_RadarDevice_DevKX4_GetDefault()->IsConnected(), 0);

    IRadarDevice* made = ZOLT_Interface_RadarDevice_DevKX4_Create();
    ASSERT_NE(made, nullptr);
    board.SetHighestVersion(2);
    EXPECT_EQ(
        ZOLT_Interface_RadarDevice_DevKX4_Open(made, kHost, tcp.DataPort(), tcp.CmdPort(), 3, 1, kDrainMs),
        1);
    EXPECT_EQ(ZOLT_Interface_RadarDevice_DevKX4_GetProtocolVersion(made), 2);
    EXPECT_EQ(Text(made, false), "v4.0.2");
    EXPECT_EQ(Text(made, true), "TEST_TTY_01");
    EXPECT_TRUE(board.InCommandMode());  // left open
    ZOLT_Interface_RadarDevice_DevKX4_Close(made);
    EXPECT_EQ(made->IsConnected(), 0);
    ZOLT_Interface_RadarDevice_DevKX4_Destroy(made);

    CBaseStringA version("keep"), serial("keep");
    EXPECT_EQ(ZOLT_Interface_RadarDevice_DevKX4_IsRadarDevice(kHost, tcp.DataPort(), tcp.CmdPort(), 3, 0,
                                                              kDrainMs, &version, &serial),
              1);
    EXPECT_STREQ(version.GetString(), "keep");
    EXPECT_EQ(ZOLT_Interface_RadarDevice_DevKX4_IsRadarDevice(kHost, tcp.DataPort(), tcp.CmdPort(), 3, 1,
                                                              kDrainMs, &version, &serial),
              1);
    EXPECT_STREQ(version.GetString(), "v4.0.2");
    EXPECT_STREQ(serial.GetString(), "TEST_TTY_01");

    // Null handles and handles of another class are neutral.
    IRadarDevice* other = RadarControl_Get()->GetDevice(RADAR_CONTROL_DEVICE_SERIAL);
    for (IRadarDevice* handle : {static_cast<IRadarDevice*>(nullptr), other}) {
        EXPECT_EQ(ZOLT_Interface_RadarDevice_DevKX4_Open(handle, kHost, tcp.DataPort(), 0, 3, 0, 0), 0);
        EXPECT_EQ(ZOLT_Interface_RadarDevice_DevKX4_GetProtocolVersion(handle), 0);
        ZOLT_Interface_RadarDevice_DevKX4_Close(handle);
        ZOLT_Interface_RadarDevice_DevKX4_Destroy(handle);
    }
    EXPECT_EQ(RadarControl_Get()->GetDevice(RADAR_CONTROL_DEVICE_SERIAL), other);
}

// The probe export over the ports it is given: it says a board answered only when a configured
// connection reached one. Without any port there is nothing to reach, so nothing answered.
TEST_F(DevKX4OnBoard, ProbeAnswersOnlyWhenAConfiguredConnectionReachedTheBoard) {
    struct ProbeCase {
        const char* name;
        int dataPort;
        int cmdPort;
        int updateHWInfo;
        int expected;
        const char* version;  // what the version text holds afterwards
    };
    const int data = tcp.DataPort();
    const int cmd = tcp.CmdPort();
    const ProbeCase cases[] = {
        {"both ports 0", 0, 0, 0, 0, "keep"},
        {"both ports 0, asking for the version", 0, 0, 1, 0, "keep"},
        {"both ports negative", -1, -5, 1, 0, "keep"},
        {"data port 0, command port negative", 0, -1, 0, 0, "keep"},
        {"stream only", data, 0, 0, 1, "keep"},
        {"commands only", 0, cmd, 1, 1, "v4.0.2"},
        {"stream and commands", data, cmd, 1, 1, "v4.0.2"},
    };
    for (const ProbeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const int dataAccepts = tcp.DataAccepts();
        const int cmdAccepts = tcp.CmdAccepts();
        CBaseStringA version("keep"), serial("keep");
        EXPECT_EQ(ZOLT_Interface_RadarDevice_DevKX4_IsRadarDevice(kHost, c.dataPort, c.cmdPort, 3, c.updateHWInfo,
                                                                  kDrainMs, &version, &serial),
                  c.expected);
        EXPECT_STREQ(version.GetString(), c.version);
        if (c.expected == 0) {
            EXPECT_STREQ(serial.GetString(), "keep");
            EXPECT_EQ(tcp.DataAccepts(), dataAccepts);
            EXPECT_EQ(tcp.CmdAccepts(), cmdAccepts);
        }
    }
    EXPECT_EQ(traces.Count(DBG_LEVEL_WARNING, "Connect To Server(127.0.0.1) Failed: no data port and no command port"),
              4);
}

// An Ethernet board written independently in python: the probe reads its version text, and a
// plain open receives its stream byte for byte.
TEST(DevKX4OnPythonBoard, ProbeGivesItsVersionAndItsStreamArrivesWhole) {
    char folderTemplate[] = "/tmp/zolt_kx4peer_XXXXXX";
    ASSERT_NE(mkdtemp(folderTemplate), nullptr);
    const std::string sequenceFile = std::string(folderTemplate) + "/sequence.bin";
    zolt_test::PythonPeer peer(std::string(zolt_test::TestSourceDir()) + "/programs/ethernet_board_peer.py",
                               {sequenceFile});
    int dataPort = 0;
    int cmdPort = 0;
    std::istringstream(peer.FirstLine()) >> dataPort >> cmdPort;
    ASSERT_GT(dataPort, 0) << peer.FirstLine();
    ASSERT_GT(cmdPort, 0);

    CBaseStringA version("keep"), serial("keep");
    EXPECT_EQ(ZOLT_Interface_RadarDevice_DevKX4_IsRadarDevice(kHost, dataPort, cmdPort, 3, 1, 150, &version,
                                                              &serial),
              1);
    EXPECT_STREQ(version.GetString(), "KX4-PY-2.7");
    EXPECT_STREQ(serial.GetString(), "TEST_TTY_01");

    std::ifstream in(sequenceFile, std::ios::binary);
    const std::vector<uint8_t> sequence((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
    ASSERT_EQ(sequence.size(), 300000u);
    CRadarDevice_DevKX4 device;
    ASSERT_EQ(device.Open(kHost, dataPort, cmdPort, 3, 0, 0), 1);
    std::vector<uint8_t> got = ReadStream(&device, sequence.size());
    EXPECT_TRUE(got == sequence) << got.size() << " bytes";
    device.Close();
    EXPECT_EQ(peer.Wait(10000), 0);
    std::remove(sequenceFile.c_str());
    std::remove(folderTemplate);
}

}  // namespace
