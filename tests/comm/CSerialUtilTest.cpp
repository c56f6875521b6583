/*
 * Drives the serial port class over Linux pseudo-terminals: the port opens the slave end while the
 * test plays the device on the master end. A link called COM7 in a test folder points to the
 * slave, so opening by number, by name or again after a replug goes through the same link. Checks
 * rest on returned byte counts, the bytes seen at the far end and captured trace lines. Helper
 * threads write, cancel or unplug while a call is waiting, and clock readings tell a real wake-up
 * from a time-out. The closing test replaces the hand-driven master with a socat process that
 * echoes.
 */
#include "common/comm/CSerialUtil.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "SerialTestPeer.h"
#include "common/comm/SerialPortName.h"

extern char** environ;

namespace {
// Wall-clock bounds that survive a loaded machine and sanitizers: a call that should return at
// once must do so within kPromptMs, while every wait that could hold it is given kLongWaitMs, so
// only a real wait trips the bound; a time-out may end up to kLateMs after it was due.
constexpr uint32_t kPromptMs = 2000;
// Has to stay well above kPromptMs: a call that wrongly sat out its 5000 ms would otherwise still
// pass the 2000 ms bound.
constexpr uint32_t kLongWaitMs = 5000;
constexpr uint32_t kLateMs = 2000;

// 167 is odd, so each full block of 256 holds every byte value once, and i / 256 shifts each block
// by one. Index 0 gives 13, index 1 gives 180, index 2 gives 347, stored as 91, and index 256
// gives 14. A lost or repeated block therefore shows up as a mismatch.
std::vector<uint8_t> Pattern(size_t length) {
    std::vector<uint8_t> p(length);
    for (size_t i = 0; i < length; ++i) p[i] = static_cast<uint8_t>(i * 167 + 13 + i / 256);
    return p;
}

// Takes the length explicitly because the read buffers carry no terminating zero.
std::string Text(const unsigned char* data, uint32_t length) {
    return std::string(reinterpret_cast<const char*>(data), length);
}

class SerialPortTest : public testing::Test {
protected:
    // A fatal failure here makes gtest skip the test body, so the tests can rely on COM7 leading
    // to a live pty.
    void SetUp() override {
        ASSERT_TRUE(pair.IsValid());
        ASSERT_FALSE(folder.Path().empty());
        ASSERT_TRUE(folder.Link("COM7", pair.SlavePath()));
    }

    // Stops right before the handle digits, which differ from run to run. Callers match it as part
    // of a line, or append the digits where they are known, as with ffffffff after an open that
    // got no descriptor.
    std::string OpenedLine(const std::string& path, uint32_t rate, int success) const {
        return "OpenSerial: Com=" + path + " BaudRate=" + std::to_string(rate) +
               ", Success=" + std::to_string(success) + ", mSerialFile=0x";
    }

    bool HasLineContaining(const std::string& text) const {
        for (const std::string& line : trace.Lines())
            if (line.find(text) != std::string::npos) return true;
        return false;
    }

    SerialLinkFolder folder;
    PtyPair pair;
    TraceCapture trace;
    CSerialUtil port;  // last, so it closes before the peer goes
};

TEST_F(SerialPortTest, OpensRawEightNoneOneAtAnyRate) {
    const LineFlags f = KernelLineFlags();
    // The port is not closed between rounds, so each OpenSerial must first let go of the handle it
    // holds; a held port refuses a second open. 12345 has no termios speed constant, so it needs
    // the custom-rate path.
    for (uint32_t rate : {256000u, 921600u, 115200u, 9600u, 12345u}) {
        SCOPED_TRACE(rate);
        ASSERT_EQ(port.OpenSerial(7, rate), 1);
        EXPECT_TRUE(trace.HasLine("Prepare Open Serial: Com=" + pair.SlavePath() + " BaudRate=" +
                                  std::to_string(rate) + "\r\n"));
        EXPECT_TRUE(HasLineContaining(OpenedLine(pair.SlavePath(), rate, 1)));

        LineSettings s{};
        // On Linux a pty master reports the line settings of its slave, so the result can be read
        // without a second open of the held port.
        ASSERT_TRUE(ReadLineSettings(pair.Master(), &s));
        EXPECT_EQ(s.inputSpeed, rate);
        EXPECT_EQ(s.outputSpeed, rate);
        // Character size is a field of several bits, not a flag: CS6 and CS7 each share a bit with
        // CS8, so the whole field is compared under its mask.
        EXPECT_EQ(s.cflag & f.csize, f.cs8);
        EXPECT_EQ(s.cflag & (f.parenb | f.cstopb | f.crtscts), 0u);
        EXPECT_EQ(s.cflag & (f.cread | f.clocal), f.cread | f.clocal);
        // Any of these bits would change or swallow input: icrnl turns 0x0D into 0x0A, ixon
        // consumes 0x11 and 0x13, and istrip clears the top bit.
        EXPECT_EQ(s.iflag & (f.ixon | f.ixoff | f.ixany | f.icrnl | f.inlcr | f.igncr | f.istrip), 0u);
        EXPECT_EQ(s.lflag & (f.icanon | f.echo | f.isig | f.iexten), 0u);
        EXPECT_EQ(s.oflag & f.opost, 0u);
        // With both at 0 the driver returns at once with whatever is there, so the time-outs
        // measured in the other tests cannot come from the line settings.
        EXPECT_EQ(s.vmin, 0);
        EXPECT_EQ(s.vtime, 0);
    }
}

TEST_F(SerialPortTest, OpensByNameInAnyCaseAndByDevicePath) {
    for (const std::string& name : std::vector<std::string>{"COM7", "com7", "Com7", pair.SlavePath()}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(port.OpenSerial(name.c_str(), 256000), 1);
        // One byte seen on the master proves that the name led to this pair's slave and not merely
        // to something that opens.
        const uint8_t ping[] = {0x55};
        EXPECT_EQ(port.WriteData(ping, 1, 1000, 0, 0, nullptr), 1u);
        EXPECT_EQ(pair.ReadMaster(1, 1000), std::vector<uint8_t>(ping, ping + 1));
        port.CloseSerial();
    }
}

TEST_F(SerialPortTest, EveryByteValuePassesUnchangedBothWays) {
    const std::vector<uint8_t> pattern = Pattern(64 * 1024);
    // These are the bytes a terminal may act on, such as CR, LF, XON, XOFF and end-of-file. The
    // check keeps the test meaningful if Pattern is changed.
    for (uint8_t special : {0x0D, 0x0A, 0x11, 0x13, 0x03, 0x04, 0x00, 0xFF})
        ASSERT_NE(std::find(pattern.begin(), pattern.end(), special), pattern.end());
    ASSERT_EQ(port.OpenSerial(7, 921600), 1);

    // Both ends must run at once: a pty buffers a limited amount, so a lone writer could block
    // before all 64 KiB are in.
    std::thread device([&] { pair.WriteMaster(pattern.data(), pattern.size()); });
    std::vector<uint8_t> in(pattern.size());
    uint32_t got = port.ReadData(in.data(), static_cast<uint32_t>(in.size()), 10000, 1);
    device.join();
    EXPECT_EQ(got, pattern.size());
    EXPECT_TRUE(in == pattern);

    std::vector<uint8_t> out;
    std::thread reader([&] { out = pair.ReadMaster(pattern.size(), 10000); });
    uint32_t sent = port.WriteData(pattern.data(), static_cast<uint32_t>(pattern.size()), 10000, 0, 0, nullptr);
    // The thread fills out, so it has to finish before out is compared.
    reader.join();
    EXPECT_EQ(sent, pattern.size());
    EXPECT_TRUE(out == pattern);
}

TEST_F(SerialPortTest, ImmediateReadTakesWhatIsBufferedUpToTheLength) {
    ASSERT_EQ(port.OpenSerial(7, 256000), 1);
    unsigned char buffer[16];
    uint32_t start = NowMs();
    EXPECT_EQ(port.ReadData(buffer, sizeof(buffer), 0, 0), 0u);
    EXPECT_LT(NowMs() - start, kPromptMs);

    ASSERT_TRUE(pair.WriteMaster("0123456789", 10));
    // Bytes written to the master reach the slave's input a little later. A read with time-out 0
    // does not wait for them, so without this line it could return fewer.
    ASSERT_TRUE(pair.WaitSlaveInput(10, 1000));
    ASSERT_EQ(port.ReadData(buffer, 4, 0, 0), 4u);
    EXPECT_EQ(Text(buffer, 4), "0123");
    // Asks for 16 but gets the 6 left over from the 10 after the first read took 4; the remainder
    // must not be dropped.
    ASSERT_EQ(port.ReadData(buffer, sizeof(buffer), 0, 0), 6u);
    EXPECT_EQ(Text(buffer, 6), "456789");
}

TEST_F(SerialPortTest, WaitAllReturnsOnceFullOrAfterTheTimeout) {
    ASSERT_EQ(port.OpenSerial(7, 256000), 1);
    unsigned char buffer[10];

    // Full: the second part arrives after 100 ms, far inside the limit.
    ASSERT_TRUE(pair.WriteMaster("abcd", 4));
    std::atomic<uint32_t> lastWrite{0};
    std::thread device([&] {
        usleep(100000);
        // Stamped before the write, since the read may return before this thread runs again. A
        // later stamp could exceed returned, and the unsigned difference would wrap to a huge
        // number.
        lastWrite = NowMs();
        pair.WriteMaster("efghij", 6);
    });
    uint32_t got = port.ReadData(buffer, sizeof(buffer), kLongWaitMs, 1);
    uint32_t returned = NowMs();
    device.join();
    ASSERT_EQ(got, 10u);
    EXPECT_EQ(Text(buffer, 10), "abcdefghij");
    // The count alone would not show a late return: a read that held all 10 bytes but sat out its
    // 5000 ms would come back about 4900 ms after this write.
    EXPECT_LT(returned - lastWrite, kPromptMs);

    // Short: the time-out ends it with what came.
    ASSERT_TRUE(pair.WriteMaster("xyz", 3));
    uint32_t start = NowMs();
    got = port.ReadData(buffer, sizeof(buffer), 200, 1);
    uint32_t elapsed = NowMs() - start;
    EXPECT_EQ(got, 3u);
    EXPECT_EQ(Text(buffer, 3), "xyz");
    // The lower bound matters as much as the upper: returning 3 bytes early would mean the read
    // had not waited for the full length.
    EXPECT_GE(elapsed, 200u);
    EXPECT_LT(elapsed, 200 + kLateMs);
}

TEST_F(SerialPortTest, WaitAnyReturnsSoonAfterTheFirstBytes) {
    ASSERT_EQ(port.OpenSerial(7, 256000), 1);
    unsigned char buffer[10];
    std::atomic<uint32_t> written{0};
    std::thread device([&] {
        usleep(100000);
        written = NowMs();
        pair.WriteMaster("hey", 3);
    });
    // Only 3 of the 10 requested bytes ever come, so a read that wanted the full length would run
    // to its time-out and break the bound below.
    uint32_t got = port.ReadData(buffer, sizeof(buffer), kLongWaitMs, 0);
    uint32_t returned = NowMs();
    device.join();
    ASSERT_EQ(got, 3u);
    EXPECT_EQ(Text(buffer, 3), "hey");
    EXPECT_LT(returned - written, kPromptMs);

    uint32_t start = NowMs();
    EXPECT_EQ(port.ReadData(buffer, sizeof(buffer), 150, 0), 0u);
    uint32_t elapsed = NowMs() - start;
    EXPECT_GE(elapsed, 150u);
    EXPECT_LT(elapsed, 150 + kLateMs);
}

TEST_F(SerialPortTest, CancelEndsAWaitingReadOnlyWhileItWaits) {
    ASSERT_EQ(port.OpenSerial(7, 256000), 1);
    unsigned char buffer[10];

    std::atomic<uint32_t> cancelled{0};
    std::thread canceller([&] {
        usleep(100000);
        // Taken before the cancel for the same unsigned-difference reason as the write stamps.
        cancelled = NowMs();
        port.CancelRead();
    });
    EXPECT_EQ(port.ReadData(buffer, sizeof(buffer), kLongWaitMs, 0), 0u);
    uint32_t returned = NowMs();
    canceller.join();
    EXPECT_LT(returned - cancelled, kPromptMs);
    EXPECT_TRUE(trace.HasLine("Cancel Read Data\r\n"));

    // A cancel while no read runs is lost: the next read still waits for data.
    port.CancelRead();
    std::thread device([&] {
        usleep(100000);
        pair.WriteMaster("late", 4);
    });
    EXPECT_EQ(port.ReadData(buffer, sizeof(buffer), 5000, 0), 4u);
    device.join();

    // Waiting for the full length does not look at the cancel flag.
    std::thread late([&] {
        // The cancel lands about 50 ms into a 300 ms wait, so a read that honoured it would return
        // well before the lower bound.
        usleep(50000);
        port.CancelRead();
    });
    uint32_t start = NowMs();
    EXPECT_EQ(port.ReadData(buffer, sizeof(buffer), 300, 1), 0u);
    EXPECT_GE(NowMs() - start, 300u);
    late.join();
}

TEST_F(SerialPortTest, ResetInputDropsPendingAndDrainsForTheWindow) {
    ASSERT_EQ(port.OpenSerial(7, 256000), 1);
    unsigned char buffer[16];

    ASSERT_TRUE(pair.WriteMaster("stale", 5));
    // The bytes must already be in the slave's input when the reset runs; arriving later, they
    // would survive it and reach the read below.
    ASSERT_TRUE(pair.WaitSlaveInput(5, 1000));
    port.ResetInputBuffer(0);
    EXPECT_EQ(port.ReadData(buffer, sizeof(buffer), 0, 0), 0u);

    // The bytes come 50 ms into a 1 s window: a slow machine still delivers them inside it.
    std::thread device([&] {
        usleep(50000);
        pair.WriteMaster("during", 6);
    });
    uint32_t start = NowMs();
    port.ResetInputBuffer(1000);
    EXPECT_GE(NowMs() - start, 1000u);
    device.join();
    EXPECT_EQ(port.ReadData(buffer, sizeof(buffer), 0, 0), 0u);

    // Shows that draining ends with the window: bytes sent afterwards are delivered as usual.
    ASSERT_TRUE(pair.WriteMaster("fresh", 5));
    ASSERT_EQ(port.ReadData(buffer, 5, 1000, 1), 5u);
    EXPECT_EQ(Text(buffer, 5), "fresh");

    port.ResetOutputBuffer();
    EXPECT_EQ(port.WriteData(buffer, 5, 1000, 0, 0, nullptr), 5u);
    EXPECT_EQ(pair.ReadMaster(5, 1000).size(), 5u);
}

TEST_F(SerialPortTest, WritesInPacketsUntilDoneCancelledOrOutOfTime) {
    ASSERT_EQ(port.OpenSerial(7, 256000), 1);
    const std::vector<uint8_t> data = Pattern(1000);
    EXPECT_EQ(port.WriteData(data.data(), 1000, 2000, 100, 0, nullptr), 1000u);
    EXPECT_TRUE(pair.ReadMaster(1000, 2000) == data);

    // Already non-zero before the call, so not even the first packet may go out. The two calls
    // after it must also send nothing, one for a time-out of 0 and one for a length of 0.
    int cancel = 1;
    EXPECT_EQ(port.WriteData(data.data(), 1000, 2000, 100, 0, &cancel), 0u);
    EXPECT_EQ(port.WriteData(data.data(), 1000, 0, 0, 0, nullptr), 0u);
    EXPECT_EQ(port.WriteData(data.data(), 0, 1000, 0, 0, nullptr), 0u);
    // Confirms on the wire that the three zero results were true and no byte slipped out.
    EXPECT_EQ(pair.MasterPending(), 0);

    // A peer that never reads: the write ends at its time-out with what fitted.
    const std::vector<uint8_t> big = Pattern(1024 * 1024);
    uint32_t start = NowMs();
    uint32_t sent = port.WriteData(big.data(), static_cast<uint32_t>(big.size()), 200, 0, 0, nullptr);
    EXPECT_GE(NowMs() - start, 200u);
    EXPECT_GT(sent, 0u);
    EXPECT_LT(sent, big.size());
    // The kernel moves some of it along; soon a chunk finds no room at all.
    uint32_t more = 1;
    // Starting more at 1 lets the loop run at least once. It stops at the first write that sends
    // nothing, which is the one that leaves the trace line checked below; 100 tries bound it.
    for (int i = 0; i < 100 && more != 0; ++i) more = port.WriteData(big.data(), 4096, 20, 0, 0, nullptr);
    EXPECT_EQ(more, 0u);
    EXPECT_TRUE(trace.HasLine("WriteOnePacket write 0 bytes, total need write 4096, has write 0\r\n"));
    // A full line is not an unplug, so the port must stay open.
    EXPECT_EQ(port.IsOpened(), 1);
}

TEST_F(SerialPortTest, UnplugDuringAReadClosesThePortAndReOpenFollowsTheLink) {
    ASSERT_EQ(port.OpenSerial(7, 921600), 1);
    unsigned char buffer[10];
    ASSERT_TRUE(pair.WriteMaster("abc", 3));
    std::atomic<uint32_t> unplugged{0};
    std::thread device([&] {
        usleep(100000);
        unplugged = NowMs();
        // Closing the master hangs up the slave, which is how a pulled adapter is imitated.
        pair.CloseMaster();
    });
    uint32_t got = port.ReadData(buffer, sizeof(buffer), kLongWaitMs, 1);
    uint32_t returned = NowMs();
    device.join();
    // Bytes received before the hang-up are still handed over, although the wait for 10 can no
    // longer be met.
    EXPECT_EQ(got, 3u);
    EXPECT_EQ(Text(buffer, 3), "abc");
    EXPECT_LT(returned - unplugged, kPromptMs);
    EXPECT_EQ(port.IsOpened(), 0);

    uint32_t start = NowMs();
    EXPECT_EQ(port.ReadData(buffer, sizeof(buffer), kLongWaitMs, 1), 0u);
    EXPECT_EQ(port.WriteData(buffer, 3, kLongWaitMs, 0, 0, nullptr), 0u);
    EXPECT_LT(NowMs() - start, kPromptMs);
    // The link is still in the folder, but the slave device it points to went away with the
    // master, so a dangling name counts as absent.
    EXPECT_EQ(IsSerialPortNameExistA("COM7"), 0);

    PtyPair replugged;
    ASSERT_TRUE(replugged.IsValid());
    folder.Remove("COM7");
    ASSERT_TRUE(folder.Link("COM7", replugged.SlavePath()));
    EXPECT_EQ(IsSerialPortNameExistA("COM7"), 1);
    // No name or rate is passed: ReOpen uses the ones kept from the first open and follows the
    // link afresh, hence the new slave path and 921600 below.
    ASSERT_EQ(port.ReOpen(), 1);
    EXPECT_TRUE(trace.HasLine("Prepare Open Serial: Com=" + replugged.SlavePath() + " BaudRate=921600\r\n"));
    LineSettings s{};
    ASSERT_TRUE(ReadLineSettings(replugged.Master(), &s));
    EXPECT_EQ(s.outputSpeed, 921600u);

    ASSERT_TRUE(replugged.WriteMaster("new", 3));
    ASSERT_EQ(port.ReadData(buffer, 3, 1000, 1), 3u);
    EXPECT_EQ(Text(buffer, 3), "new");
    EXPECT_EQ(port.WriteData(buffer, 3, 1000, 0, 0, nullptr), 3u);
    EXPECT_EQ(replugged.ReadMaster(3, 1000).size(), 3u);
    // replugged is a local and is destroyed before the fixture's port, so the port is closed by
    // hand while its peer still exists.
    port.CloseSerial();
}

TEST_F(SerialPortTest, UnplugFoundByAWriteOrAWaitForAnyClosesThePort) {
    unsigned char buffer[4] = {1, 2, 3, 4};
    ASSERT_EQ(port.OpenSerial(7, 256000), 1);
    pair.CloseMaster();
    EXPECT_EQ(port.WriteData(buffer, 4, 1000, 0, 0, nullptr), 0u);
    EXPECT_EQ(port.IsOpened(), 0);

    PtyPair second;
    ASSERT_TRUE(second.IsValid());
    folder.Remove("COM7");
    ASSERT_TRUE(folder.Link("COM7", second.SlavePath()));
    // Works without a CloseSerial first, because the failed write has already closed the port.
    ASSERT_EQ(port.ReOpen(), 1);
    std::thread device([&] {
        usleep(100000);
        second.CloseMaster();
    });
    uint32_t start = NowMs();
    EXPECT_EQ(port.ReadData(buffer, sizeof(buffer), kLongWaitMs, 0), 0u);
    EXPECT_LT(NowMs() - start, kPromptMs);
    device.join();
    EXPECT_EQ(port.IsOpened(), 0);
}

TEST_F(SerialPortTest, HeldPortCannotBeOpenedTwice) {
    ASSERT_EQ(port.OpenSerial(7, 256000), 1);
    CSerialUtil other;
    EXPECT_EQ(other.OpenSerial(7, 256000), 0);
    // 11 is EAGAIN on Linux. The hold has to work between two objects of one process, which a
    // POSIX record lock would not give, as it belongs to the process.
    EXPECT_TRUE(trace.HasLine("Open " + pair.SlavePath() + " failed:11\r\n"));
    EXPECT_EQ(other.IsOpened(), 0);
    port.CloseSerial();
    EXPECT_EQ(other.OpenSerial(7, 256000), 1);
}

TEST_F(SerialPortTest, FailedOpensTraceTheStepAndStayClosed) {
    // path is the name as the trace shows it after lookup, and stepLine is the complete line of
    // the step that failed.
    struct Case {
        const char* name;
        uint32_t rate;
        std::string path;
        std::string stepLine;
    };
    // The final line shows the handle as it was when the step failed.
    const std::string com9 = folder.Path() + "/COM9";
    // COM9 is resolved into the folder, while COMX has no number and is used as it stands. Error 2
    // is ENOENT. /dev/null opens but is no terminal, hence 25, ENOTTY; rate 0 is turned down with
    // 22, EINVAL, after the device was opened.
    const std::vector<Case> cases = {
        {"COM9", 256000, com9, "Open " + com9 + " failed:2\r\n"},
        {"COMX", 256000, "COMX", "Open COMX failed:2\r\n"},
        {"", 256000, "", "Open  failed:2\r\n"},
        {nullptr, 256000, "", "Open  failed:2\r\n"},
        {"/dev/null", 256000, "/dev/null", "SetCommState failed:25\r\n"},
        {"COM7", 0, pair.SlavePath(), "BuildCommDCBA baud=0 parity=N data=8 stop=1 failed:22\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Two cases expect the same step line, so lines left from the round before could satisfy a
        // later check.
        trace.Clear();
        EXPECT_EQ(port.OpenSerial(c.name, c.rate), 0);
        EXPECT_EQ(port.IsOpened(), 0);
        EXPECT_TRUE(trace.HasLine(c.stepLine));
        EXPECT_TRUE(HasLineContaining(OpenedLine(c.path, c.rate, 0)));
    }
    // What a failed open held is released.
    CSerialUtil other;
    // The last case had COM7's device open when it failed, so this open works only if that handle
    // was given back.
    EXPECT_EQ(other.OpenSerial(7, 256000), 1);

    trace.Clear();
    EXPECT_EQ(port.OpenSerial(9, 256000), 0);
    EXPECT_TRUE(trace.HasLine("Open " + com9 + " failed:2\r\n"));
    // The open itself failed, so the handle is still -1, printed as 32 bits.
    EXPECT_TRUE(trace.HasLine(OpenedLine(com9, 256000, 0) + "ffffffff\r\n"));
}

TEST_F(SerialPortTest, ClosedPortDoesNothing) {
    port.CloseSerial();
    EXPECT_TRUE(trace.HasLine("CloseSerial: mSerialFile=0xffffffff\r\n"));
    unsigned char buffer[4] = {0};
    uint32_t start = NowMs();
    EXPECT_EQ(port.ReadData(buffer, 4, kLongWaitMs, 1), 0u);
    EXPECT_EQ(port.ReadData(buffer, 4, kLongWaitMs, 0), 0u);
    EXPECT_EQ(port.WriteData(buffer, 4, kLongWaitMs, 0, 0, nullptr), 0u);
    // All four calls with a 5000 ms wait share one 2000 ms bound, so a wait in any of them fails
    // the test.
    port.ResetInputBuffer(kLongWaitMs);
    port.ResetOutputBuffer();
    EXPECT_LT(NowMs() - start, kPromptMs);
    EXPECT_EQ(port.IsOpened(), 0);
    EXPECT_EQ(port.ReOpen(), 0);  // no name yet
}

TEST_F(SerialPortTest, CopyTakesNameAndRateButNotTheOpenPort) {
    ASSERT_EQ(port.OpenSerial(7, 921600), 1);
    {
        CSerialUtil copy(port);
        EXPECT_EQ(copy.IsOpened(), 0);
        EXPECT_EQ(copy.ReOpen(), 0);  // the original still holds it
    }
    // The copy's end closed nothing of the original.
    unsigned char ping[1] = {0x42};
    EXPECT_EQ(port.WriteData(ping, 1, 1000, 0, 0, nullptr), 1u);
    EXPECT_EQ(pair.ReadMaster(1, 1000).size(), 1u);

    PtyPair second;
    ASSERT_TRUE(second.IsValid());
    ASSERT_TRUE(folder.Link("COM8", second.SlavePath()));
    CSerialUtil target;
    ASSERT_EQ(target.OpenSerial(8, 115200), 1);
    // target has COM8 open here, so the assignment must close it as well as take over the name and
    // rate.
    target = port;
    EXPECT_EQ(target.IsOpened(), 0);
    CSerialUtil third;
    EXPECT_EQ(third.OpenSerial(8, 115200), 1);  // the assignment let COM8 go

    // Must come before the ReOpen, which would be refused while port holds COM7.
    port.CloseSerial();
    ASSERT_EQ(target.ReOpen(), 1);
    LineSettings s{};
    ASSERT_TRUE(ReadLineSettings(pair.Master(), &s));
    // 921600 on COM7's pair, not target's own 115200, proves that both name and rate were copied.
    EXPECT_EQ(s.outputSpeed, 921600u);
}

// An outside program as the far end: socat makes the pty and echoes through cat.
class SocatEcho {
public:
    explicit SocatEcho(const std::string& link) {
        std::string address = "PTY,link=" + link + ",raw,echo=0";
        const char* argv[] = {"socat", address.c_str(), "SYSTEM:cat", nullptr};
        // posix_spawnp returns an error number instead of setting errno. The strings need to live
        // only until it returns, as the child has its own copy.
        if (posix_spawnp(&mPid, "socat", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) mPid = -1;
    }
    ~SocatEcho() {
        // Guards the kill: a pid of -1 would signal every process this user may signal, and 0 the
        // whole process group.
        if (mPid <= 0) return;
        kill(mPid, SIGTERM);
        int status = 0;
        // Reaps the child so that no zombie is left behind.
        waitpid(mPid, &status, 0);
    }
    bool Started() const { return mPid > 0; }

private:
    pid_t mPid = -1;
};

TEST(SerialPortEcho, PatternComesBackUnchangedThroughSocat) {
    SerialLinkFolder folder;
    const std::string link = folder.Path() + "/COM8";
    SocatEcho echo(link);
    ASSERT_TRUE(echo.Started());
    const uint32_t start = NowMs();
    // socat creates the link some time after it starts, so the loop polls every 10 ms for up to 10
    // s. stat follows the link and succeeds only once the pty behind it exists; the name check
    // after the loop catches a time-out.
    struct stat st;
    while (stat(link.c_str(), &st) != 0 && NowMs() - start < 10000) usleep(10000);
    ASSERT_EQ(IsSerialPortNameExistA("COM8"), 1);

    CSerialUtil port;
    ASSERT_EQ(port.OpenSerial(8, 921600), 1);
    const std::vector<uint8_t> pattern = Pattern(64 * 1024);
    std::vector<uint8_t> back(pattern.size());
    // The read holds the port, so each chunk is written and then read back.
    constexpr uint32_t kChunk = 1024;
    // 65536 / 1024 makes 64 full rounds, the last at 64512. The chunk size must divide the pattern
    // evenly, or the last round would run past both buffers.
    for (uint32_t at = 0; at < pattern.size(); at += kChunk) {
        ASSERT_EQ(port.WriteData(pattern.data() + at, kChunk, 5000, 0, 0, nullptr), kChunk);
        ASSERT_EQ(port.ReadData(back.data() + at, kChunk, 5000, 1), kChunk) << "at " << at;
    }
    EXPECT_TRUE(back == pattern);
    port.CloseSerial();
}
}  // namespace
