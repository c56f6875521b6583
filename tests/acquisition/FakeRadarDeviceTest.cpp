// The fake device is what the source, device and control tests stand on: its script must hold.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "tests/support/FakeRadarDevice.h"

namespace {

using zolt_test::FakeRadarDevice;
using Slot = FakeRadarDevice::Slot;
using Clock = std::chrono::steady_clock;

// The cast cuts to whole milliseconds, so 99.9 ms reads as 99; lower bounds below leave room for
// that.
int64_t MsSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

TEST(FakeRadarDevice, ChunksArriveInOrderSplitByTheReadLength) {
    FakeRadarDevice device;
    device.AddChunk({1, 2, 3, 4, 5});
    device.AddChunk({6, 7});
    uint8_t buf[8] = {};
    // Three of the five bytes go out and two stay queued. The next read has room for 8 but ends at
    // the chunk's edge, because the last argument (waitFull) is 0.
    EXPECT_EQ(device.ReadData(buf, 3, 100, 0), 3);
    EXPECT_EQ(device.ReadData(buf, 8, 100, 0), 2);  // the rest of the first chunk only
    EXPECT_EQ(device.ReadData(buf, 8, 100, 0), 2);
    EXPECT_EQ(device.DeliveredBytes(), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7}));

    device.AddChunk({8, 9});
    device.AddSilence(30);
    device.AddChunk({10});
    EXPECT_EQ(device.ReadData(buf, 3, 1000, 1), 3);  // waitFull crosses the silence
    EXPECT_EQ(buf[2], 10);
    // Index 3 is the waitFull read above: arg0 holds the length asked for, arg1 the time-out, and
    // result what the call returned.
    const auto reads = device.CallsOf(Slot::ReadData);
    ASSERT_EQ(reads.size(), 4u);
    EXPECT_EQ(reads[3].arg0, 3);
    EXPECT_EQ(reads[3].arg1, 1000);
    EXPECT_EQ(reads[3].result, 3);
}

TEST(FakeRadarDevice, SilentReadWaitsItsTimeOut) {
    FakeRadarDevice device;
    uint8_t buf[4];
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(device.ReadData(buf, 4, 100, 0), 0);
    EXPECT_GE(MsSince(start), 95);
}

TEST(FakeRadarDevice, BlockingReadEndsOnCancelFromAnotherThread) {
    FakeRadarDevice device;
    device.AddBlockingRead();
    device.AddChunk({42});
    uint8_t buf[4];
    // The lambda holds device and buf by reference. The future is declared after both, so it is
    // destroyed first, and its destructor waits for the reader to finish.
    auto reader = std::async(std::launch::async, [&] { return device.ReadData(buf, 4, 100, 0); });
    ASSERT_TRUE(device.WaitForBlockedRead(2000));
    // 300 ms is three times the read's own 100 ms time-out, so a reader still pending here is held
    // by the scripted block.
    EXPECT_EQ(reader.wait_for(std::chrono::milliseconds(300)),
              std::future_status::timeout);  // not its time-out
    device.CancelRead();
    EXPECT_EQ(reader.get(), 0);
    // The cancelled read returned 0 and took nothing from the script: the chunk {42} is still
    // there for this one.
    EXPECT_EQ(device.ReadData(buf, 4, 100, 0), 1);

    // A Stop that comes before the read is not lost.
    device.AddBlockingRead();
    device.Stop();
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(device.ReadData(buf, 4, 100, 0), 0);
    EXPECT_LT(MsSince(start), 1000);
}

TEST(FakeRadarDevice, SteadyStreamKeepsItsRateAndPattern) {
    FakeRadarDevice device;
    device.AddSteadyStream(1000000, 100000);
    std::vector<uint8_t> buf(4096);
    // The clock starts before the first read, so time spent waiting for the first bytes counts
    // towards the rate.
    const Clock::time_point start = Clock::now();
    uint64_t total = 0;
    while (MsSince(start) < 500) total += static_cast<uint64_t>(device.ReadData(buf.data(), 4096, 100, 0));
    // The elapsed time is taken again because the last read may end after the 500 ms mark. 50000
    // bytes in 500 ms gives 50000 * 1000 / 500 = 100000 bytes a second, and the check allows 10
    // percent either way.
    const double rate = static_cast<double>(total) * 1000.0 / static_cast<double>(MsSince(start));
    EXPECT_NEAR(rate, 100000.0, 10000.0);
    const std::vector<uint8_t> bytes = device.DeliveredBytes();
    // The index runs over the whole delivered stream, so the pattern must carry on across reads.
    // ASSERT stops at the first wrong byte instead of reporting thousands.
    for (size_t i = 0; i < bytes.size(); ++i) ASSERT_EQ(bytes[i], FakeRadarDevice::PatternByte(i)) << i;
}

TEST(FakeRadarDevice, LinkScriptAndReconnectGate) {
    FakeRadarDevice device;
    // A pushed answer serves one call, then the default takes over: IsConnected gives 0 once and 1
    // after that.
    device.PushIsConnected(0);
    device.SetReConnectDefault(0);
    device.PushReConnect(0);
    device.AddSilenceUntilReConnect();
    device.AddChunk({5});
    EXPECT_EQ(device.IsConnected(), 0);
    EXPECT_EQ(device.IsConnected(), 1);
    // This ReConnect uses up the pushed 0. A failed reconnect does not end the silence, so the
    // read below times out with 0; the successful one later lets the chunk through.
    EXPECT_EQ(device.ReConnect(), 0);
    uint8_t buf[2];
    EXPECT_EQ(device.ReadData(buf, 2, 20, 0), 0);
    device.PushReConnect(1);
    EXPECT_EQ(device.ReConnect(), 1);
    EXPECT_EQ(device.ReadData(buf, 2, 20, 0), 1);
    // The pushed 1 is spent, so the answer falls back to the default 0 set at the top.
    EXPECT_EQ(device.ReConnect(), 0);
    EXPECT_EQ(device.CountCalls(Slot::ReConnect), 3u);
}

TEST(FakeRadarDevice, CallLogNamesTheCallingThread) {
    FakeRadarDevice device;
    std::thread::id worker;
    // The join makes it certain that Start is logged before Stop, and that worker is written
    // before this thread reads it.
    std::thread([&] {
        worker = std::this_thread::get_id();
        device.Start();
    }).join();
    device.Stop();
    const auto calls = device.Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].slot, Slot::Start);
    EXPECT_EQ(calls[0].thread, worker);
    EXPECT_EQ(calls[1].slot, Slot::Stop);
    EXPECT_EQ(calls[1].thread, std::this_thread::get_id());
    EXPECT_STREQ(FakeRadarDevice::SlotName(Slot::ResetCmdInputBuffer), "ResetCmdInputBuffer");
}

TEST(FakeRadarDevice, CommandPeerAnswersThroughTheCommandChannel) {
    FakeRadarDevice device;
    device.SetCommandPeer([&](const std::vector<uint8_t>& written) {
        std::vector<uint8_t> reply(written.rbegin(), written.rend());
        device.PushCmdInput(reply, 20);
    });
    const uint8_t request[3] = {1, 2, 3};
    EXPECT_EQ(device.WriteCmdData(request, 3, 100), 3);
    uint8_t buf[3] = {};
    // waitFull keeps this read going until the delayed reply is in: {1, 2, 3} comes back reversed
    // as {3, 2, 1}.
    EXPECT_EQ(device.ReadCmdData(buf, 3, 1000, 1), 3);
    EXPECT_EQ(buf[0], 3);
    EXPECT_EQ(buf[2], 1);

    device.SetCmdWriteLimit(2);
    // The limit cuts the 3-byte request to 2, and the write log keeps only the bytes accepted.
    EXPECT_EQ(device.WriteCmdData(request, 3, 100), 2);
    device.ResetCmdInputBuffer(100);  // drops the reply that would come within the drain
    EXPECT_EQ(device.ReadCmdData(buf, 3, 50, 0), 0);
    ASSERT_EQ(device.CmdWrites().size(), 2u);
    EXPECT_EQ(device.CmdWrites()[1], (std::vector<uint8_t>{1, 2}));
}

}  // namespace
