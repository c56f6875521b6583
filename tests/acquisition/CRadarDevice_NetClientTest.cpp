// The network client device against a packet-mode stream server on loopback: the request bytes
// on the wire, replies and their faults, command mode, the stream ring, lost and restored
// servers.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "common/base/DbgOutput.h"
#include "common/base/MSTime.h"
#include "dataprocess/acquisition/devices/CRadarDevice_NetClient.h"
#include "tests/support/FailingMalloc.h"
#include "tests/support/NetPacketStreamServer.h"
#include "tests/support/PipelineTestKit.h"

namespace {

using zolt_test::NetPacketStreamServer;
using zolt_test::TraceRecorder;
using zolt_test::WaitUntil;
using Fault = NetPacketStreamServer::Fault;

// Little-endian: the bytes 1F 00 00 00 give 31. The top byte is widened to uint32_t before its
// shift, because a uint8_t promotes to int and a value from 0x80 up would run into the sign bit.
// Nothing checks the range, so the caller must hold at + 3 below the size.
uint32_t Le32(const std::vector<uint8_t>& bytes, size_t at) {
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

// The standard fixes the output of mt19937, so a seed gives the same bytes on each run. Tests that
// send two blocks use two seeds, so bytes of the wrong block show in a comparison.
std::vector<uint8_t> Pattern(size_t n, uint32_t seed) {
    std::vector<uint8_t> bytes(n);
    std::mt19937 random(seed);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
    return bytes;
}

// Reads until n bytes came or nothing more comes.
std::vector<uint8_t> ReadAtLeast(IRadarDevice* device, size_t n) {
    std::vector<uint8_t> got;
    std::vector<uint8_t> buf(65536);
    // The quiet count is not reset by a good read: 30 empty reads in total end the loop, about 3 s
    // if each waits its 100 ms. The last read is appended whole, so the result can be longer than
    // n, and a caller's comparison then fails on the surplus.
    for (int quiet = 0; got.size() < n && quiet < 30;) {
        const int read = device->ReadData(buf.data(), static_cast<int>(buf.size()), 100, 0);
        if (read <= 0) {
            ++quiet;
            continue;
        }
        got.insert(got.end(), buf.begin(), buf.begin() + read);
    }
    return got;
}

// SetUp only hands over the address and the ports; a test connects by StartAndWait or by its own
// Start, which lets it set a greeting, a fault or other ports first.
class NetClientOnServer : public testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here makes gtest skip the test body, so no test runs against a server
        // without ports.
        ASSERT_TRUE(server.IsCreated());
        device.SetServerInfo("127.0.0.1", server.DataPort(), server.CmdPort());
    }
    void TearDown() override { device.Stop(); }

    // The client may count as connected before the server has accepted it. Waiting for the
    // server's own counts makes sure that a later SendStream finds its client. The ASSERTs leave
    // only this helper, not the test that called it.
    void StartAndWait() {
        device.Start();
        ASSERT_EQ(device.IsConnected(), 1);
        ASSERT_TRUE(WaitUntil([&] { return server.DataClients() == 1 && server.CmdClients() == 1; }, 5000));
    }

    // Members are destroyed in reverse order: the device goes first, while the server it talks to
    // and the recorder of its trace lines still exist.
    TraceRecorder traces;
    NetPacketStreamServer server;
    CRadarDevice_NetClient device;
};

TEST_F(NetClientOnServer, NothingConnectsBeforeStart) {
    // Nothing is lost before Start either: the source asks before its reader starts the device.
    EXPECT_EQ(device.IsConnected(), 1);
    // That no connection is made can only be seen by giving one the time to appear.
    MS_Sleep(50);
    EXPECT_EQ(server.DataClients() + server.CmdClients(), 0);
    uint32_t value = 0;
    EXPECT_EQ(device.ReadRegisterItem(2, 1, 0x40, 0x10, &value), 0);
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(NetClientOnServer, WriteListSendsType18AndGivesTheReplysResult) {
    StartAndWait();
    const uint32_t addr[2] = {0x11223344, 0x55};
    const uint32_t value[2] = {0xA1B2C3D4, 0x66};
    EXPECT_EQ(device.WriteRegisterItemList(2, 1, 0x3A41, addr, value, 2), 1);
    // The result stays set for the rest of the test, which is why the single writes further down
    // give -7 too.
    server.SetWriteResult(-7);
    EXPECT_EQ(device.WriteRegisterItemList_NoCheckAck(1, 0, 0x40, addr, value, 1), -7);

    const std::vector<NetPacketStreamServer::Request> requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    // The length 31 counts what follows the 12-byte header: 7 bytes of selectors, then two lists
    // of a 4-byte length and 8 bytes of data, 7 + 12 + 12. The list lengths are in bytes, 8 for
    // two items, and the chip 0x3A41 goes out low byte first as 41 3A.
    const std::vector<uint8_t> expected = {
        1, 0, 0, 0, 18,   0,    0,    0,    31,   0, 0, 0,   // sequence, type, length
        2, 1, 0, 0, 0,    0x41, 0x3A,                        // bit type, chip flag, chip
        8, 0, 0, 0, 0x44, 0x33, 0x22, 0x11, 0x55, 0, 0, 0,   // addresses
        8, 0, 0, 0, 0xD4, 0xC3, 0xB2, 0xA1, 0x66, 0, 0, 0};  // values
    EXPECT_EQ(requests[0].bytes, expected);
    EXPECT_EQ(requests[1].sequenceId, 2u);
    EXPECT_EQ(requests[1].type, 20u);
    // Header 12, selectors and the two list lengths 7 + 4 + 4 = 15, then one address and one value
    // of 4 bytes.
    EXPECT_EQ(requests[1].bytes.size(), 12u + 15 + 8);
    EXPECT_EQ(server.Register(0x3A41, 0x11223344), 0xA1B2C3D4u);
    // Single items are lists of one.
    EXPECT_EQ(device.WriteRegisterItem(2, 1, 0x40, 0x20, 5), -7);
    EXPECT_EQ(device.WriteRegisterItem_NoCheckAck(2, 1, 0x40, 0x20, 6), -7);
    // The register holds 6 although the write gave -7: the device passes on the result in the
    // reply, and the server stores the value whatever result it was told to give.
    EXPECT_EQ(server.Register(0x40, 0x20), 6u);
}

TEST_F(NetClientOnServer, ReadListSendsAnEmptyValueListAndCopiesTheReply) {
    StartAndWait();
    const uint32_t addr[3] = {0x10, 0x14, 0x18};
    for (int i = 0; i < 3; ++i) server.SetRegister(0x40, addr[i], 0xF000u + i);
    uint32_t value[3] = {};
    EXPECT_EQ(device.ReadRegisterItemList(2, 1, 0x40, addr, value, 3), 1);
    EXPECT_EQ(value[2], 0xF002u);
    const std::vector<uint8_t> request = server.Requests().back().bytes;
    // The three addresses make the last 12 bytes. The value list adds only its length, so the
    // request is 39 bytes, and its length field says 39 - 12 = 27.
    ASSERT_EQ(request.size(), 12u + 15 + 12);
    EXPECT_EQ(Le32(request, 4), 16u);
    EXPECT_EQ(Le32(request, 8), 27u);
    EXPECT_EQ(Le32(request, request.size() - 4), 0u);  // no values
    uint32_t one = 0;
    EXPECT_EQ(device.ReadRegisterItem(2, 1, 0x40, 0x14, &one), 1);
    EXPECT_EQ(one, 0xF001u);

    // A body one value short: nothing is copied.
    server.SetFault(Fault::ShortBody, 1);
    uint32_t untouched[3] = {7, 7, 7};
    EXPECT_EQ(device.ReadRegisterItemList(2, 1, 0x40, addr, untouched, 3), 0);
    // A body one value short still holds the first two values, so these are the ones a partial
    // copy would have overwritten.
    EXPECT_EQ(untouched[0], 7u);
    EXPECT_EQ(untouched[1], 7u);
}

// One row for each fault. The name becomes the end of the test's name, so it must be unique and
// made of letters and digits.
struct ReplyFaultCase {
    const char* name;
    Fault fault;
    int writeResult;  // what the write request gives
    bool waitsOut;    // the request ends only at its time-out
};

class NetClientReplyFault : public NetClientOnServer, public testing::WithParamInterface<ReplyFaultCase> {};

// A payload below 12 bytes is no reply; a huge length field reads only what came; a wrong id
// matches no waiter; no reply ends at the time-out; a dropped connection ends the wait at once.
// The connection serves the next request in every case but the dropped one.
TEST_P(NetClientReplyFault, EndsTheRequestAsItShould) {
    StartAndWait();
    const ReplyFaultCase& c = GetParam();
    // The count of 1 spoils a single reply, so the read at the end of the test gets a normal
    // answer.
    server.SetFault(c.fault, 1);
    const uint32_t addr = 0x30;
    const uint32_t value = 0x99;
    const uint32_t before = MS_GetTime();
    EXPECT_EQ(device.WriteRegisterItemList(2, 1, 0x40, &addr, &value, 1), c.writeResult);
    // Unsigned subtraction gives the right span even if the millisecond counter wraps in between.
    // The two limits below leave a gap from 1500 to 1990 ms, so a slow machine is not easily taken
    // for a time-out.
    const uint32_t took = MS_GetTime() - before;
    if (c.waitsOut) {
        EXPECT_GE(took, 1990u);
    } else {
        EXPECT_LT(took, 1500u);  // catches a wait for the time-out only
    }
    // The request can return before the device reports the loss, so the test waits for IsConnected
    // to turn 0 before it asks for a new connection.
    if (c.fault == Fault::CloseMidRequest) {
        EXPECT_TRUE(WaitUntil([&] { return device.IsConnected() == 0; }, 5000));
        EXPECT_EQ(device.ReConnect(), 1);
    }
    uint32_t back = 0;
    EXPECT_EQ(device.ReadRegisterItem(2, 1, 0x40, addr, &back), 1);
    // The value is there even where the write gave 0: the server stored it and only the reply went
    // wrong. A result of 0 therefore does not mean that the register is unchanged.
    EXPECT_EQ(back, value);
}

// Three of the five faults use up the time-out. The huge length is the one that still succeeds,
// and the closed connection the one that fails without waiting.
INSTANTIATE_TEST_SUITE_P(
    Faults, NetClientReplyFault,
    testing::Values(ReplyFaultCase{"PayloadBelowHeader", Fault::ShortPayload, 0, true},
                    ReplyFaultCase{"HugeLengthField", Fault::HugeLength, 1, false},
                    ReplyFaultCase{"WrongSequenceId", Fault::WrongId, 0, true},
                    ReplyFaultCase{"NoReply", Fault::NoReply, 0, true},
                    ReplyFaultCase{"ConnectionClosed", Fault::CloseMidRequest, 0, false}),
    [](const testing::TestParamInfo<ReplyFaultCase>& info) { return std::string(info.param.name); });

TEST_F(NetClientOnServer, HugeLengthOnAReadCopiesOnlyWhatCame) {
    StartAndWait();
    const uint32_t addr[2] = {1, 2};
    server.SetRegister(0x40, 1, 11);
    server.SetRegister(0x40, 2, 22);
    server.SetFault(Fault::HugeLength, 1);
    uint32_t value[2] = {};
    EXPECT_EQ(device.ReadRegisterItemList(2, 1, 0x40, addr, value, 2), 1);
    // The second value is the last word of the body, so it shows that the copy went to the end. A
    // copy sized by the length field would run past this array of two.
    EXPECT_EQ(value[1], 22u);
}

// A read whose reply body is longer than the host has memory for: the request fails at once
// with a line, as a body of the wrong size does, and the same read goes through once the memory
// is there.
TEST_F(NetClientOnServer, AReplyLongerThanMemoryFailsTheRequestAtOnce) {
    StartAndWait();
    constexpr int kItems = 10001;
    // 4 * 10001 = 40004, the number the trace line below must name.
    constexpr size_t kBodyBytes = 4 * kItems;
    // Both vectors take 40004 bytes themselves, so they have to exist before the allocation guard
    // does. The 7s show later whether the failed read wrote anything.
    std::vector<uint32_t> addr(kItems), value(kItems, 7);
    for (int i = 0; i < kItems; ++i) {
        addr[i] = static_cast<uint32_t>(i);
        server.SetRegister(0x40, addr[i], 0xA000u + i);
    }
    int result = -1;
    uint32_t took = 0;
    uint64_t refused = 0;
    {
        // The guard lives only in this block. The results are kept in variables and checked after
        // it, so the checks' own allocations are not refused.
        zolt_test::FailingMalloc noMemory(kBodyBytes);
        const uint32_t before = MS_GetTime();
        result = device.ReadRegisterItemList(2, 1, 0x40, addr.data(), value.data(), kItems);
        took = MS_GetTime() - before;
        refused = noMemory.Refused();
    }
    EXPECT_EQ(result, 0);
    EXPECT_LT(took, 1500u);  // not the request's time-out
    // Shows that the refused allocation was really reached and that the request did not fail for
    // another reason.
    EXPECT_GE(refused, 1u);
    EXPECT_EQ(value[0], 7u);
    EXPECT_EQ(traces.Count(DBG_LEVEL_ERROR, "NetCmdClient: no memory for a reply of 40004 bytes"), 1);
    EXPECT_EQ(device.ReadRegisterItemList(2, 1, 0x40, addr.data(), value.data(), kItems), 1);
    EXPECT_EQ(value[kItems - 1], 0xA000u + kItems - 1);
}

TEST_F(NetClientOnServer, StopEndsAPendingRequestAtOnce) {
    StartAndWait();
    server.SetFault(Fault::NoReply);
    std::atomic<int> result{-1};
    std::thread requester([&] {
        uint32_t value = 0;
        result = device.ReadRegisterItem(2, 1, 0x40, 0x10, &value);
    });
    // Stop must meet a request that is already on its way. Without this wait it could come first,
    // and the read would give 0 merely for want of a connection.
    ASSERT_TRUE(WaitUntil([&] { return !server.Requests().empty(); }, 5000));
    const uint32_t before = MS_GetTime();
    device.Stop();
    requester.join();
    EXPECT_EQ(result.load(), 0);
    // The span covers both Stop and the join, so neither the device nor the waiting thread may sit
    // out the request's time-out.
    EXPECT_LT(MS_GetTime() - before, 1500u);
    EXPECT_TRUE(WaitUntil([&] { return server.DataClients() + server.CmdClients() == 0; }, 5000));
}

TEST_F(NetClientOnServer, StreamInCommandModeNeverReachesTheReader) {
    StartAndWait();
    EXPECT_EQ(device.StartCmdMode(3, 100), 1);
    const std::vector<uint8_t> during = Pattern(5000, 1);
    ASSERT_TRUE(server.SendStream(during.data(), static_cast<int>(during.size())));
    // The payload has to be dropped while command mode is still on; if StopCmdMode came sooner, it
    // could be stored as normal stream. The 5000 bytes of one SendStream count as one payload.
    ASSERT_TRUE(WaitUntil([&] { return device.GetDroppedPayloadCount() == 1; }, 5000));
    EXPECT_EQ(device.StopCmdMode(), 1);
    const std::vector<uint8_t> after = Pattern(3000, 2);
    ASSERT_TRUE(server.SendStream(after.data(), static_cast<int>(after.size())));
    EXPECT_EQ(ReadAtLeast(&device, after.size()), after);
    // Dropped on purpose: no warning.
    EXPECT_EQ(traces.Count(DBG_LEVEL_WARNING, "Stream Buffer Full"), 0);
}

TEST_F(NetClientOnServer, BytesSentAtConnectAreKept) {
    const std::vector<uint8_t> greeting = Pattern(20000, 3);
    server.SetGreeting(greeting);
    // Each run makes a new connection, and with it a new chance for the greeting to arrive before
    // the device is ready to store it. The runs also show that the device can start again after
    // Stop.
    for (int run = 0; run < 3; ++run) {
        StartAndWait();
        EXPECT_EQ(ReadAtLeast(&device, greeting.size()), greeting) << run;
        device.Stop();
    }
}

TEST_F(NetClientOnServer, FullRingDropsWholePayloadsWithOneWarning) {
    StartAndWait();
    const std::vector<uint8_t> megabyte = Pattern(1 << 20, 4);
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(server.SendStream(megabyte.data(), static_cast<int>(megabyte.size())));
    // Nothing is read meanwhile, so of six payloads of 1 MiB four fill the ring and two are
    // dropped. Waiting for the second drop means that the server's whole output has been handled
    // before the reads make room.
    ASSERT_TRUE(WaitUntil([&] { return device.GetDroppedPayloadCount() == 2; }, 10000));
    // At most one line a second: both drops normally fall in one.
    EXPECT_GE(traces.Count(DBG_LEVEL_WARNING, "Stream Buffer Full"), 1);
    EXPECT_LE(traces.Count(DBG_LEVEL_WARNING, "Stream Buffer Full"), 2);
    std::vector<uint8_t> got = ReadAtLeast(&device, 4u << 20);
    ASSERT_EQ(got.size(), 4u << 20);
    // Block i starts at i << 20, the last at 3145728. A payload stored in part would shift the
    // pattern and break the comparison.
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(
            std::equal(megabyte.begin(), megabyte.end(), got.begin() + (static_cast<ptrdiff_t>(i) << 20)));
    // Room again: the next payload is stored.
    ASSERT_TRUE(server.SendStream(megabyte.data(), 100));
    EXPECT_EQ(ReadAtLeast(&device, 100).size(), 100u);
}

// Packets of random sizes against reads of random sizes and modes: the bytes come out in order.
TEST_F(NetClientOnServer, RandomPacketsAgainstRandomReadsGiveTheStream) {
    StartAndWait();
    const std::vector<uint8_t> stream = Pattern(3u << 20, 5);
    // The reader publishes here how much it has taken, and the sender thread holds itself back by
    // it. It cannot pass the bytes sent, so the unsigned difference in the sender does not go
    // below zero.
    std::atomic<size_t> consumed{0};
    std::thread sender([&] {
        std::mt19937 random(6);
        for (size_t at = 0; at < stream.size();) {
            // Sizes run from 1 to 30000, and the last packet is cut to what is left. The limit of
            // 2 MiB ahead is half of what the full-ring test shows the ring to hold, so a drop
            // here would be an error of the device.
            const size_t size = std::min<size_t>(1 + random() % 30000, stream.size() - at);
            // Never more ahead of the reader than the ring holds.
            while (at + size - consumed > (2u << 20)) MS_Sleep(1);
            if (!server.SendStream(stream.data() + at, static_cast<int>(size))) return;
            at += size;
        }
    });
    std::vector<uint8_t> got;
    std::mt19937 random(7);
    std::vector<uint8_t> buf(70000);
    for (int quiet = 0; got.size() < stream.size() && quiet < 50;) {
        // From 1 to 70000 bytes are asked for, with waits of 20 to 69 ms and either read mode, so
        // reads end both inside packets and across them.
        const int want = 1 + static_cast<int>(random() % buf.size());
        const int n = device.ReadData(buf.data(), want, 20 + random() % 50, static_cast<int>(random() % 2));
        if (n <= 0) {
            ++quiet;
            continue;
        }
        // Reset by every good read, unlike in ReadAtLeast: only 50 empty reads in a row end the
        // loop.
        quiet = 0;
        got.insert(got.end(), buf.begin(), buf.begin() + n);
        consumed = got.size();
    }
    sender.join();
    EXPECT_TRUE(got == stream) << got.size() << " of " << stream.size();
    EXPECT_EQ(device.GetDroppedPayloadCount(), 0u);
}

TEST_F(NetClientOnServer, LostServerIsSeenAndReconnectFindsItBack) {
    StartAndWait();
    server.CloseAll();
    EXPECT_TRUE(WaitUntil([&] { return device.IsConnected() == 0; }, 5000));
    // The server is down until Restart, so the attempt has to fail. The later one succeeds without
    // a new SetServerInfo: the device kept the address, and the server comes back on the same
    // ports.
    EXPECT_EQ(device.ReConnect(), 0);
    ASSERT_TRUE(server.Restart());
    EXPECT_EQ(device.ReConnect(), 1);
    EXPECT_EQ(device.IsConnected(), 1);
    ASSERT_TRUE(WaitUntil([&] { return server.DataClients() == 1; }, 5000));
    const std::vector<uint8_t> bytes = Pattern(1000, 8);
    ASSERT_TRUE(server.SendStream(bytes.data(), static_cast<int>(bytes.size())));
    EXPECT_EQ(ReadAtLeast(&device, bytes.size()), bytes);
}

TEST_F(NetClientOnServer, PortsOfZeroLeaveThatClientOut) {
    // Replaces what SetUp gave. A client left out does not count as lost, so IsConnected stays 1,
    // while register requests give 0 because there is no connection to carry them.
    device.SetServerInfo("127.0.0.1", server.DataPort(), 0);
    device.Start();
    EXPECT_EQ(device.IsConnected(), 1);
    uint32_t value = 0;
    EXPECT_EQ(device.ReadRegisterItem(2, 1, 0x40, 0x10, &value), 0);
    EXPECT_TRUE(WaitUntil([&] { return server.DataClients() == 1; }, 5000));
    EXPECT_EQ(server.CmdClients(), 0);
}

TEST(NetClientSlots, FixedAnswers) {
    CRadarDevice_NetClient device;
    CBaseStringA text;
    device.GetVersion(&text);
    EXPECT_STREQ(text.GetString(), "NET_1.0.0");
    device.GetSerialNumber(&text);
    EXPECT_STREQ(text.GetString(), "N_01_0000");
    EXPECT_EQ(device.GetRegisterItemReadMaxCount(2, 1), 100);
    EXPECT_EQ(device.GetRegisterItemWriteMaxCount(0, 0), 100);
    uint8_t buf[8] = {};
    uint32_t value = 3;
    EXPECT_EQ(device.ReadCmdData(buf, 8, 10, 0), 0);
    EXPECT_EQ(device.WriteCmdData(buf, 8, 10), 0);
    EXPECT_EQ(device.ReadFPGARegisterItem(2, 0x3A, 0, &value), 0);
    EXPECT_EQ(device.WriteFPGARegisterItemList(2, 0x3A, nullptr, nullptr, 0), 0);
    // The FPGA read that gave 0 left its output alone.
    EXPECT_EQ(value, 3u);
    // Not started: nothing to read, no connection to wait for.
    EXPECT_EQ(device.ReadData(buf, 8, 0, 0), 0);
    device.CancelRead();
    EXPECT_EQ(device.ReadData(buf, 8, 50, 1), 0);
}

}  // namespace
