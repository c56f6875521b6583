// The serial device against the simulated board on a pseudo-terminal, and against an outside
// board written in python from the frame table.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/TestPaths.h"
#include "common/base/DbgOutput.h"
#include "dataprocess/acquisition/devices/CRadarDevice_Serial.h"
#include "dataprocess/parameter/RadarParameter.h"
#include "tests/support/FailingMalloc.h"
#include "tests/support/PipelineTestKit.h"
#include "tests/support/SimulatedBoard.h"
#include "tests/support/SimulatedBoardPty.h"

// POSIX leaves it to the program to declare this. It is handed to posix_spawn so that the python
// process gets the test's environment.
extern char** environ;

namespace {

using zolt_test::SimulatedBoard;
using zolt_test::SimulatedBoardPty;

constexpr uint32_t kBaud = 256000;
constexpr uint32_t kDrainMs = 150;

// Returns a std::string, so the text is copied before the local CBaseStringA is destroyed.
std::string Text(IRadarDevice* device, bool serial) {
    CBaseStringA text;
    if (serial)
        device->GetSerialNumber(&text);
    else
        device->GetVersion(&text);
    return text.GetString();
}

// Reads stream bytes for a while; true when some arrived as one unbroken counting run.
bool ReadsAnUnbrokenRun(IRadarDevice* device, size_t atLeast) {
    std::vector<uint8_t> got;
    uint8_t buf[1024];
    // At most 50 reads of 100 ms, so a silent board ends the loop after about 5 s and the size
    // check below then gives false.
    for (int i = 0; i < 50 && got.size() < atLeast; ++i) {
        const int n = device->ReadData(buf, sizeof buf, 100, 0);
        // A failed read may give a negative count, which must not become the end of the range.
        got.insert(got.end(), buf, buf + (n > 0 ? n : 0));
    }
    if (got.size() < atLeast) return false;
    // The cast lets the run wrap: after 255 comes 256, which is 0 again. The first byte may have
    // any value, since reading can begin anywhere in the stream.
    for (size_t i = 1; i < got.size(); ++i)
        if (static_cast<uint8_t>(got[i - 1] + 1) != got[i]) return false;
    return true;
}

// The pseudo-terminal works on the board through a pointer, so the board is declared before it and
// outlives it. The device comes last and is destroyed first, while its port still exists.
class SerialOnBoard : public testing::Test {
protected:
    // The 7 is the port number under which the tests find this board, as "COM7" or as plain 7.
    SerialOnBoard() : pty(&board, 7) {
        board.SetVersionNumbers(3, 1, 4);
        pty.SetStreamRate(50000);
    }
    SimulatedBoard board;
    SimulatedBoardPty pty;
    CRadarDevice_Serial device;
};

// What OpenCheck is asked for, and the state and texts it must leave. "Unknown" stands for a text
// that was not fetched from the board.
struct OpenCheckCase {
    const char* name;
    int needsCmd;
    int updateHWInfo;
    bool commandModeAfter;
    const char* version;
    const char* serial;
};

class OpenCheck : public SerialOnBoard, public testing::WithParamInterface<OpenCheckCase> {};

TEST_P(OpenCheck, LeavesTheBoardAsAsked) {
    const OpenCheckCase& c = GetParam();
    ASSERT_EQ(device.OpenSerial("COM7", kBaud), 1);
    EXPECT_EQ(device.OpenCheck(3, c.needsCmd, c.updateHWInfo, kDrainMs), 1);
    EXPECT_EQ(device.IsConnected(), 1);
    // Fetching the hardware info takes command mode even when the caller does not need commands.
    // In that case OpenCheck has to leave the mode again, or the stream read below would find
    // nothing.
    EXPECT_EQ(board.InCommandMode(), c.commandModeAfter);
    EXPECT_EQ(Text(&device, false), c.version);
    EXPECT_EQ(Text(&device, true), c.serial);
    // With neither flag set there is no reason to speak to the board, so not one command may have
    // reached it.
    if (!c.needsCmd && !c.updateHWInfo) {
        EXPECT_TRUE(board.Frames().empty());
    }
    // Only the first open may come while the board streams.
    for (const auto& frame : board.Frames()) {
        if (frame.commandId != SimulatedBoard::kOpenCmdMode) {
            EXPECT_FALSE(frame.streaming) << frame.commandId;
        }
    }
    if (!c.commandModeAfter) {
        device.Start();
        EXPECT_TRUE(ReadsAnUnbrokenRun(&device, 2000));
    }
    device.CloseSerial();
    EXPECT_EQ(device.IsConnected(), 0);
}

// All four combinations of the two flags. Command mode afterwards follows needsCmd alone, and the
// texts follow updateHWInfo alone.
INSTANTIATE_TEST_SUITE_P(
    NeedsCmdAndHWInfo, OpenCheck,
    testing::Values(OpenCheckCase{"NoCommandsNoInfo", 0, 0, false, "Unknown", "Unknown"},
                    OpenCheckCase{"CommandsNoInfo", 1, 0, true, "Unknown", "Unknown"},
                    OpenCheckCase{"InfoThenStream", 0, 1, false, "v3.1.4", "TEST_TTY_01"},
                    OpenCheckCase{"InfoAndCommands", 1, 1, true, "v3.1.4", "TEST_TTY_01"}),
    [](const testing::TestParamInfo<OpenCheckCase>& info) { return std::string(info.param.name); });

// No answer to any open: one attempt, the drain, then four more attempts of 2 s each.
TEST_F(SerialOnBoard, SilentBoardFailsAndClosesThePort) {
    // Below version 0, the lowest one the device asks for, so no open is accepted.
    board.SetHighestVersion(-1);
    pty.SetStreamRate(0);
    ASSERT_EQ(device.OpenSerial(pty.DevicePath().c_str(), kBaud), 1);
    EXPECT_EQ(device.OpenCheck(3, 1, 1, kDrainMs), 0);
    EXPECT_EQ(device.IsConnected(), 0);
    std::vector<int> asked;
    for (const auto& frame : board.FramesOf(SimulatedBoard::kOpenCmdMode))
        asked.push_back(frame.payload.empty() ? 0 : frame.payload[0]);
    // The first payload byte is the version asked for. The first 3 is the attempt before the
    // drain; after it the device starts at 3 again and goes down by one to 0.
    EXPECT_EQ(asked, (std::vector<int>{3, 3, 2, 1, 0}));
}

TEST_F(SerialOnBoard, RegistersAndSlotsThroughTheProtocol) {
    board.SetRegisterLayout(1, true);
    ASSERT_EQ(device.OpenSerial(7, kBaud), 1);
    ASSERT_EQ(device.StartCmdMode(2, kDrainMs), 1);
    EXPECT_EQ(device.GetProtocolVersion(), 2);
    std::vector<uint32_t> addr(40), value(40), back(40);
    for (uint32_t i = 0; i < 40; ++i) {
        addr[i] = 0x40 + i;
        // The values differ from item to item, from 0x1000 up to 0x1111, so an item that is
        // swapped or shifted shows when the list is read back.
        value[i] = 0x1000 + 7 * i;
    }
    // With 12 items to a write, the 40 items below are more than three full writes, so the test
    // covers lists longer than the limit.
    EXPECT_EQ(device.GetRegisterItemWriteMaxCount(1, 1), 12);
    EXPECT_EQ(device.WriteRegisterItemList(1, 1, 0x41, addr.data(), value.data(), 40), 1);
    EXPECT_EQ(device.ReadRegisterItemList(1, 1, 0x41, addr.data(), back.data(), 40), 1);
    EXPECT_EQ(back, value);
    uint32_t one = 0;
    EXPECT_EQ(device.ReadFPGARegisterItem(1, 0x41, 0x40, &one), 0);
    EXPECT_EQ(device.WriteFPGARegisterItemList(1, 0x41, addr.data(), value.data(), 1), 0);
    EXPECT_EQ(device.StopCmdMode(), 1);
    EXPECT_FALSE(board.InCommandMode());

    // The parameters are global and shared with the other tests of this program, so the old value
    // is put back. The check between is an EXPECT, which goes on after a failure, so the restoring
    // line is still reached.
    const int saved = gRadarParameter.chipConfigInfo.bytesPerFrame;
    gRadarParameter.chipConfigInfo.bytesPerFrame = 5000;
    // The block is made larger than the frame: 5000 bytes give 5120.
    EXPECT_EQ(device.GetReadBlockBufferSize(), 5120);
    gRadarParameter.chipConfigInfo.bytesPerFrame = saved;
}

// A reply that comes after its exchange gave up (the head wait of 2 s is the protocol's) must not
// be taken for the next request's answer.
TEST_F(SerialOnBoard, ALateReplyDoesNotShiftTheLaterReads) {
    board.SetRegisterLayout(1, true);
    ASSERT_EQ(device.OpenSerial(7, kBaud), 1);
    ASSERT_EQ(device.StartCmdMode(2, kDrainMs), 1);
    // The first reply is held back 2300 ms, 300 more than the head wait, so the first read fails
    // and its answer comes during the later ones. Were it taken for one of theirs, each of the
    // three reads would get the value of the register before its own.
    const zolt_test::LateReplyReads reads = zolt_test::ReadAfterALateReply(
        &board, 0x41, {0x1000, 0x2000, 0x3000, 0x4000}, 2300,
        [&](uint32_t addr, uint32_t* value) { return device.ReadRegisterItem(1, 1, 0x41, addr, value); },
        [&] { return pty.RepliesDue(); });
    EXPECT_EQ(reads.firstResult, 0);
    EXPECT_EQ(reads.results, (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(reads.got, reads.expected);
}

// A board's reply longer than the host has memory for, or a host's command as long: the buffers
// kept from the exchanges before are shorter and cannot grow. The exchange fails with its code
// and a line, nothing is written past those buffers, and the next exchange on the port goes
// through (the unread reply was read past).
struct NoMemoryExchangeCase {
    const char* name;
    size_t replyPayload;    // what the board answers the first command with (0: its acknowledgement)
    size_t commandPayload;  // what the host sends with it
    size_t refused;         // the allocation that fails: the reply's N + 4, or the frame's N + 10
    uint16_t result;
    const char* line;
};

class NoMemoryExchange : public SerialOnBoard, public testing::WithParamInterface<NoMemoryExchangeCase> {};

TEST_P(NoMemoryExchange, FailsAloneAndLeavesThePortInStep) {
    const NoMemoryExchangeCase& c = GetParam();
    constexpr uint16_t kCommand = 0x10;
    // Without the stream, only replies come in on the port.
    pty.SetStreamRate(0);
    ASSERT_EQ(device.OpenSerial(7, kBaud), 1);
    ASSERT_EQ(device.StartCmdMode(3, kDrainMs), 1);  // the open exchange leaves short buffers
    if (c.replyPayload > 0) {
        SimulatedBoard::Fault longReply;
        longReply.kind = SimulatedBoard::FaultKind::Payload;
        longReply.payload.assign(c.replyPayload, 0);  // code 0: a success, were it read
        // Only the first command gets the long reply; the repeat below is answered normally.
        longReply.times = 1;
        board.AddFault(kCommand, longReply);
    }
    const std::vector<uint8_t> command(c.commandPayload, 0x5A);
    zolt_test::TraceRecorder traces;
    uint64_t refused = 0;
    {
        // Made after the command bytes and the board's long reply exist, so that the refusal meets
        // the device's buffers and not the test's own data.
        zolt_test::FailingMalloc noMemory(c.refused);
        EXPECT_EQ(device.SendCommand(kCommand, command.data(), static_cast<int>(command.size()),
                                     &CheckCmdAckData_RetCode, 0, 2000),
                  c.result);
        refused = noMemory.Refused();
    }
    EXPECT_GE(refused, 1u);
    EXPECT_EQ(traces.Count(DBG_LEVEL_ERROR, c.line), 1);
    // The same command once more, now with memory. It succeeds only if nothing of the first
    // exchange is left on the port to be read as its answer.
    EXPECT_EQ(device.SendCommand(kCommand, command.data(), static_cast<int>(command.size()), &CheckCmdAckData_RetCode,
                                 0, 2000),
              RADAR_CMD_RET_SUCCESS);
    // In the reply case the board saw both commands. In the command case the first frame could not
    // be built and never left the host, so only the second arrived.
    EXPECT_EQ(board.FramesOf(kCommand).size(), c.replyPayload > 0 ? 2u : 1u);
    device.CloseSerial();
}

// N is the payload of 40000 plus two more bytes, 40002: the reply needs 40002 + 4 = 40006 bytes
// and the command frame 40002 + 10 = 40012.
INSTANTIATE_TEST_SUITE_P(
    LongerThanMemory, NoMemoryExchange,
    testing::Values(NoMemoryExchangeCase{"Reply", 40000, 2, 40006, RADAR_CMD_RET_REPLY_SIZE,
                                         "SendCommand: no memory for a reply of 40006 bytes"},
                    NoMemoryExchangeCase{"Command", 0, 40000, 40012, RADAR_CMD_RET_SEND_FAILED,
                                         "no memory for a command frame of 40012 bytes"}),
    [](const testing::TestParamInfo<NoMemoryExchangeCase>& info) { return std::string(info.param.name); });

TEST_F(SerialOnBoard, ProbeByNameAndByPathGivesTheTexts) {
    for (const std::string& port : {pty.PortName(), pty.DevicePath()}) {
        // The word "keep" marks an output that was not written.
        CBaseStringA version("keep"), serial("keep");
        // Clears the frames of the round before, whose close command would otherwise satisfy the
        // last check of this one.
        board.ClearFrames();
        EXPECT_EQ(ProbeSerialRadarDevice(port.c_str(), kBaud, 3, 0, 1, kDrainMs, &version, &serial), 1)
            << port;
        EXPECT_STREQ(version.GetString(), "v3.1.4");
        EXPECT_STREQ(serial.GetString(), "TEST_TTY_01");
        EXPECT_FALSE(board.InCommandMode());  // the probe gives the stream back
        EXPECT_FALSE(board.FramesOf(SimulatedBoard::kCloseCmdMode).empty());
    }
    // Without updateHWInfo the outputs are not written.
    CBaseStringA version("keep"), serial("keep");
    EXPECT_EQ(ProbeSerialRadarDevice("COM7", kBaud, 3, 1, 0, kDrainMs, &version, &serial), 1);
    EXPECT_STREQ(version.GetString(), "keep");
}

TEST_F(SerialOnBoard, FailedProbeLeavesTheOutputs) {
    CBaseStringA version("keep"), serial("keep");
    EXPECT_EQ(ProbeSerialRadarDevice("COM9", kBaud, 3, 0, 1, kDrainMs, &version, &serial), 0);
    EXPECT_EQ(ProbeSerialRadarDevice(nullptr, kBaud, 3, 0, 1, kDrainMs, &version, &serial), 0);
    // The first two probes fail without a port: the board is not COM9, and null names nothing.
    // This one gets as far as the board and fails at the version read, and the outputs must still
    // be untouched.
    board.SetReturnCode(SimulatedBoard::kReadVersion, 4);
    EXPECT_EQ(ProbeSerialRadarDevice("COM7", kBaud, 3, 0, 1, kDrainMs, &version, &serial), 0);
    EXPECT_STREQ(version.GetString(), "keep");
    EXPECT_STREQ(serial.GetString(), "keep");
}

TEST_F(SerialOnBoard, UnplugIsSeenAndReconnectFindsTheNewPair) {
    ASSERT_EQ(device.OpenSerial("COM7", kBaud), 1);
    device.Start();
    ASSERT_TRUE(ReadsAnUnbrokenRun(&device, 1000));
    pty.Unplug();
    uint8_t buf[256];
    // The loss is noticed in the course of reading, so the loop reads until IsConnected turns 0,
    // at most 20 times 50 ms.
    for (int i = 0; i < 20 && device.IsConnected(); ++i) device.ReadData(buf, sizeof buf, 50, 0);
    EXPECT_EQ(device.IsConnected(), 0);
    EXPECT_EQ(device.ReConnect(), 0);  // nothing behind the name while unplugged
    ASSERT_TRUE(pty.Replug());
    EXPECT_EQ(device.ReConnect(), 1);
    // The reads need a new Start: the reconnect alone is not relied on to take up the stream
    // again.
    device.Start();
    EXPECT_TRUE(ReadsAnUnbrokenRun(&device, 1000));
}

// A board written independently in python answers the serial device's open, version and register
// read on its own pseudo-terminal.
TEST(SerialOnPythonBoard, AnswersOpenVersionAndRegisterRead) {
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output becomes the write end of the pipe, and the read end is closed
    // there since only the test reads.
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const std::string script = std::string(zolt_test::TestSourceDir()) + "/programs/serial_board_peer.py";
    char* argv[] = {const_cast<char*>("/usr/bin/python3"), const_cast<char*>(script.c_str()), nullptr};
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, "/usr/bin/python3", &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    // The test must give up its own write end. While it stayed open, fgets would see no end of
    // file if the python program ended without a line, and would wait forever.
    close(out[1]);
    FILE* lines = fdopen(out[0], "r");
    // The program's first line is the path of its pseudo-terminal. fgets keeps the line end, which
    // has to come off before the path can be opened.
    char path[256] = {0};
    const bool gotPath = std::fgets(path, sizeof path, lines) != nullptr;
    std::fclose(lines);
    std::string slave(path);
    while (!slave.empty() && (slave.back() == '\n' || slave.back() == '\r')) slave.pop_back();

    // Without a path the exchange is left out, but the test goes on, so that the child is still
    // waited for below.
    if (gotPath) {
        CRadarDevice_Serial device;
        ASSERT_EQ(device.OpenSerial(slave.c_str(), kBaud), 1) << slave;
        EXPECT_EQ(device.OpenCmdMode(0, 1), 1);
        EXPECT_EQ(device.GetWriteBufferMaxSize(), 64);
        EXPECT_EQ(device.UpdateVersion(), 1);
        EXPECT_EQ(Text(&device, false), "v2.0.5");
        EXPECT_EQ(device.GetHardwareNumber1(), 7);
        EXPECT_EQ(device.GetHardwareNumber2(), 9);
        const uint32_t addr[3] = {0x10, 0x20, 0x1234};
        uint32_t value[3] = {0, 0, 0};
        EXPECT_EQ(device.ReadRegisterItemList(1, 1, 0x40, addr, value, 3), 1);
        // The board answers address * 3 + chip: 0x10 gives 0x70, and 0x1234 gives 0x36DC. The mask
        // cuts to 16 bits and changes nothing for this address.
        EXPECT_EQ(value[0], 0x10u * 3 + 0x40);
        EXPECT_EQ(value[2], (0x1234u * 3 + 0x40) & 0xFFFF);
        EXPECT_EQ(device.CloseCmdMode(), 1);
        device.CloseSerial();
    }
    int status = 0;
    // With WNOHANG, waitpid gives 0 as long as the child runs, so the program has about 5 s to end
    // by itself.
    for (int i = 0; i < 50 && waitpid(pid, &status, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // If the loop has already collected the child, this call gives -1 and not 0, so no signal goes
    // to a process id that is no longer the child's. After a kill the blocking waitpid collects
    // it, so no zombie is left.
    if (waitpid(pid, &status, WNOHANG) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        ADD_FAILURE() << "the python board did not end";
    }
    EXPECT_TRUE(gotPath);
}

}  // namespace
