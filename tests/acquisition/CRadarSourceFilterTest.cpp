#include "dataprocess/acquisition/CRadarSourceFilter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <string>
#include <thread>

#include <unistd.h>

#include "common/base/DbgOutput.h"
#include "common/base/MSTime.h"
#include "common/base/SysCmd.h"
#include "dataprocess/acquisition/CBaseDataFollowPushOutput.h"
#include "dataprocess/parameter/RadarParameter.h"
#include "tests/support/FakeRadarDevice.h"
#include "tests/support/PipelineTestKit.h"

using namespace zolt_test;
using Slot = FakeRadarDevice::Slot;

namespace {

constexpr uint64_t kListenerUser = 77;

uint64_t MonotonicMS() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

// text is head, a size form of FormatFileSizeA ("<digits>[.<digits>] [KMGT]"), then tail.
bool Framed(const std::string& text, const std::string& head, const std::string& tail) {
    if (text.size() < head.size() + tail.size() + 2 || text.compare(0, head.size(), head) != 0 ||
        text.compare(text.size() - tail.size(), tail.size(), tail) != 0)
        return false;
    const std::string form = text.substr(head.size(), text.size() - head.size() - tail.size());
    const size_t blank = form.find(' ');
    if (blank == std::string::npos || blank == 0 || form.size() - blank > 2) return false;
    if (form.size() - blank == 2 && std::string("KMGT").find(form.back()) == std::string::npos) return false;
    return form.find_first_not_of("0123456789.") == blank;
}

std::vector<uint8_t> SteadyPattern(size_t n) {
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; ++i) bytes[i] = FakeRadarDevice::PatternByte(i);
    return bytes;
}

class RadarSource : public ::testing::Test {
protected:
    void SetUp() override {
        ResetRecord();
        source.SetName("RadarSourceFilter");
        source.SetRadarDevice(&device);
        source.SetRadarDeviceListener(&deviceListener, kListenerUser);
        source.AddSourceDataListener(&dataListener, 5);
    }
    void TearDown() override {
        source.Stop();
        ResetRecord();
    }
    static void ResetRecord() {
        gRadarParameter.fileReplayMode = 0;
        gRadarParameter.dataSaveInfo.saveData = 0;
        gRadarParameter.chipConfigInfo.dspOutputType = 0;
        gRadarParameter.chipConfigInfo.MCUDataWrapper = 0;
    }
    bool WaitForBytes(size_t n, int timeoutMs = 20000) {
        return WaitUntil([&] { return dataListener.TotalBytes() >= n; }, timeoutMs);
    }
    // The device's call time (ms since it was made) of the first call of a slot with a result.
    int64_t FirstCallAt(Slot slot, int64_t result) {
        for (const FakeRadarDevice::Call& call : device.CallsOf(slot))
            if (call.result == result) return call.atMs;
        return -1;
    }

    TraceRecorder traces;
    FakeRadarDevice device;
    DeviceListenerFake deviceListener;
    SourceDataListenerFake dataListener;
    // Declared last: stops before the device and the listeners go.
    CRadarSourceFilter source;
};

TEST_F(RadarSource, StreamArrivesByteExactAndTheFirstDataIsTracedOncePerRun) {
    std::vector<uint8_t> all;
    for (size_t size : {1000u, 4096u, 9000u, 1u, 5000u}) {
        std::vector<uint8_t> chunk = PatternBytes(size, static_cast<uint32_t>(size));
        all.insert(all.end(), chunk.begin(), chunk.end());
        device.AddChunk(chunk);
    }
    device.AddSilence(150);
    source.Start();
    ASSERT_TRUE(WaitForBytes(all.size()));
    EXPECT_EQ(dataListener.Bytes(), all);
    EXPECT_EQ(traces.Count(DBG_LEVEL_INFO, "Read First Data"), 1);
    EXPECT_TRUE(traces.Has(DBG_LEVEL_INFO, "Read First Data, 1000 bytes\r\n"));
    for (const FakeRadarDevice::Call& call : device.CallsOf(Slot::ReadData)) {
        EXPECT_EQ(call.arg0, 4096);  // the device's block size
        EXPECT_EQ(call.arg1, 100);
    }

    source.Pause();
    source.Resume();
    std::vector<uint8_t> more = PatternBytes(1536, 9);
    device.AddChunk(more);
    all.insert(all.end(), more.begin(), more.end());
    ASSERT_TRUE(WaitForBytes(all.size()));
    EXPECT_EQ(dataListener.Bytes(), all);
    EXPECT_EQ(traces.Count(DBG_LEVEL_INFO, "Read First Data"), 2);
    // The resume started the count again.
    CBaseStringA text;
    source.GetPerformanceInfo(&text);
    EXPECT_EQ(std::string(text.GetString()).rfind("total=1.50 KB, speed=", 0), 0u) << text.GetString();
    for (uint64_t user : dataListener.Users()) EXPECT_EQ(user, 5u);
}

// Keeps every third item it is given, with the bytes the item held on arrival.
class KeepingNode : public CBaseDataFollowPushOutput {
public:
    void ProcessData(tagDATAFOLLOWBUFFER* item) override {
        std::lock_guard<std::mutex> guard(mLock);
        if (mSeen++ % 3 == 0) {
            mKept.push_back(*item);
            const unsigned char* bytes = item->data->GetBuffer();
            mArrived.emplace_back(bytes, bytes + item->GetLength());
        }
    }
    size_t Seen() {
        std::lock_guard<std::mutex> guard(mLock);
        return mSeen;
    }
    std::mutex mLock;
    size_t mSeen = 0;
    std::vector<tagDATAFOLLOWBUFFER> mKept;
    std::vector<std::vector<uint8_t>> mArrived;
};

// Blocks no node holds any more serve later reads; one a node still holds must never be read into.
TEST_F(RadarSource, BlocksANodeKeepsAreNotReadIntoAgain) {
    KeepingNode keeper;
    keeper.SetName("Keeper");
    source.AddOutput(&keeper);
    constexpr int kBlocks = 300;
    device.SetReadBlockBufferSize(1024);
    for (int i = 0; i < kBlocks; ++i) device.AddChunk(PatternBytes(1024, static_cast<uint32_t>(i)));
    source.Start();
    ASSERT_TRUE(WaitUntil([&] { return keeper.Seen() == kBlocks; }, 20000));
    source.Stop();
    ASSERT_EQ(keeper.mKept.size(), static_cast<size_t>((kBlocks + 2) / 3));
    for (size_t k = 0; k < keeper.mKept.size(); ++k) {
        const tagDATAFOLLOWBUFFER& item = keeper.mKept[k];
        const unsigned char* bytes = item.data->GetBuffer();
        ASSERT_EQ(std::vector<uint8_t>(bytes, bytes + item.GetLength()), keeper.mArrived[k]) << "kept block " << k;
        EXPECT_EQ(keeper.mArrived[k], PatternBytes(1024, static_cast<uint32_t>(3 * k)));
    }
}

TEST_F(RadarSource, SilentDeviceIsReportedLostThenReconnectedOncePerSecond) {
    device.PushIsConnected(1);  // at Start
    device.SetIsConnectedDefault(0);
    device.SetReConnectDefault(0);
    device.AddSilenceUntilReConnect();
    const std::vector<uint8_t> after = PatternBytes(3000, 3);
    device.AddChunk(after);
    source.Start();
    ASSERT_TRUE(WaitUntil([&] { return device.CountCalls(Slot::ReConnect) >= 3; }, 10000));
    EXPECT_EQ(deviceListener.Disconnects(), 1);
    EXPECT_EQ(deviceListener.Reconnects(), 0);
    EXPECT_EQ(dataListener.TotalBytes(), 0u);

    // The link watch counts from Start's own link test; the device's Start comes later, from the
    // reader thread, which a loaded machine may start late.
    const int64_t started = FirstCallAt(Slot::IsConnected, 1);
    const int64_t lost = FirstCallAt(Slot::IsConnected, 0);
    ASSERT_GE(started, 0);
    ASSERT_GE(lost, 0);
    EXPECT_GE(lost - started, 950);
    // About 1.05 s; the upper bound only catches a hang, a loaded machine can add seconds.
    EXPECT_LE(lost - started, 4000);
    std::vector<FakeRadarDevice::Call> tries = device.CallsOf(Slot::ReConnect);
    EXPECT_GE(tries[0].atMs - lost, 950);
    for (size_t i = 1; i < tries.size(); ++i) {
        EXPECT_GE(tries[i].atMs - tries[i - 1].atMs, 950u);
        EXPECT_LE(tries[i].atMs - tries[i - 1].atMs, 4000u);
    }
    EXPECT_EQ(device.CountCalls(Slot::IsConnected), 2u);  // Start's test and the one that failed

    device.SetIsConnectedDefault(1);  // no second loss once the chunk is read
    device.SetReConnectDefault(1);
    ASSERT_TRUE(WaitUntil([&] { return deviceListener.Reconnects() == 1; }, 5000));
    ASSERT_TRUE(WaitForBytes(after.size()));
    EXPECT_EQ(dataListener.Bytes(), after);
    EXPECT_EQ(deviceListener.Disconnects(), 1);
    for (uint64_t user : deviceListener.Users()) EXPECT_EQ(user, kListenerUser);
}

TEST_F(RadarSource, SpeedIsReportedEverySecondZeroWhenSilentAndTheRateWhenSteady) {
    constexpr uint32_t kRate = 1000000;
    device.AddSilence(2300);
    device.AddSteadyStream(20ull * kRate, kRate);
    device.SetKeepDelivered(false);
    source.Start();
    ASSERT_TRUE(WaitUntil([&] { return deviceListener.Speeds().size() >= 6; }, 15000));
    const std::vector<int> speeds = deviceListener.Speeds();
    EXPECT_EQ(speeds[0], 0);
    EXPECT_EQ(speeds[1], 0);
    // speeds[2] spans the start of the stream.
    // A busy machine shifts bytes from one second into the next (the stream catches up), so each
    // second gets a wide margin and their mean a narrow one.
    double sum = 0;
    for (size_t i = 3; i < 6; ++i) {
        EXPECT_NEAR(speeds[i], static_cast<double>(kRate), kRate * 0.5) << i;
        sum += speeds[i];
    }
    EXPECT_NEAR(sum / 3, static_cast<double>(kRate), kRate * 0.15);
    // The getter gives the speed last measured: one the listener heard (or is about to hear). On a
    // busy machine the stream may lag by then, so its value is not compared with the rate.
    const int latest = source.GetTransferSpeed();
    EXPECT_GT(latest, 0);
    EXPECT_TRUE(WaitUntil(
        [&] {
            const std::vector<int> heard = deviceListener.Speeds();
            return std::find(heard.begin() + 2, heard.end(), latest) != heard.end();
        },
        3000))
        << latest;
    EXPECT_EQ(deviceListener.Disconnects(), 0);
    EXPECT_EQ(device.CountCalls(Slot::ReConnect), 0u);
}

TEST_F(RadarSource, StopEndsABlockedReadAndTheDeviceRunsOnTheReaderThread) {
    device.AddBlockingRead();
    source.Start();
    ASSERT_TRUE(device.WaitForBlockedRead(5000));
    const uint64_t before = MonotonicMS();
    source.Stop();
    EXPECT_LT(MonotonicMS() - before, 1000u);  // about 150 ms; room for a busy machine
    EXPECT_GE(device.CountCalls(Slot::CancelRead), 1u);

    const std::vector<FakeRadarDevice::Call> starts = device.CallsOf(Slot::Start);
    const std::vector<FakeRadarDevice::Call> stops = device.CallsOf(Slot::Stop);
    const std::vector<FakeRadarDevice::Call> reads = device.CallsOf(Slot::ReadData);
    ASSERT_EQ(starts.size(), 1u);
    ASSERT_EQ(stops.size(), 1u);
    ASSERT_FALSE(reads.empty());
    EXPECT_NE(starts[0].thread, std::this_thread::get_id());
    EXPECT_EQ(starts[0].thread, reads[0].thread);
    EXPECT_EQ(stops[0].thread, reads[0].thread);
}

TEST_F(RadarSource, StopRightAfterStartReportsNoSpeed) {
    // Some of these runs stop within the millisecond they started in.
    for (int i = 0; i < 30; ++i) {
        source.Start();
        source.Stop();
    }
    EXPECT_EQ(traces.Count(DBG_LEVEL_INFO, "total="), 30);
    EXPECT_EQ(traces.Count(DBG_LEVEL_INFO, "total=0.000MB, avgSpeed=0 B/s\r\n"), 30);
}

TEST_F(RadarSource, StopLineAndPerformanceTextUseTheFileSizeForms) {
    struct Case {
        size_t bytes;
        const char* total;
        const char* megaBytes;
    };
    for (const Case& c : {Case{1023, "1023 ", "0.001"}, Case{1536, "1.50 K", "0.001"},
                          Case{1048576, "1.00 M", "1.000"}}) {
        SCOPED_TRACE(c.bytes);
        traces.Clear();
        device.AddChunk(PatternBytes(c.bytes, 1));
        const size_t before = dataListener.TotalBytes();
        source.Start();
        ASSERT_TRUE(WaitForBytes(before + c.bytes));
        CBaseStringA text;
        source.GetPerformanceInfo(&text);
        EXPECT_TRUE(Framed(text.GetString(), std::string("total=") + c.total + "B, speed=", "B/s"))
            << text.GetString();
        source.Stop();
        const std::vector<std::string> lines = traces.Messages("avgSpeed");
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_TRUE(Framed(lines[0], std::string("total=") + c.megaBytes + "MB, avgSpeed=", "B/s\r\n"))
            << lines[0];
    }
}

TEST_F(RadarSource, FirstStartOnADisconnectedDeviceReadsWithTheBlockSizeTakenAtReconnect) {
    constexpr uint32_t kRate = 400000;
    device.PushIsConnected(0);
    device.SetReadBlockBufferSize(8192);
    device.AddSteadyStream(kRate * 2, kRate);
    source.Start();
    ASSERT_TRUE(WaitUntil([&] { return deviceListener.Reconnects() == 1; }, 5000));
    ASSERT_TRUE(WaitForBytes(kRate * 2));
    EXPECT_EQ(dataListener.Bytes(), SteadyPattern(kRate * 2));
    EXPECT_EQ(device.CountCalls(Slot::ReConnect), 1u);
    EXPECT_EQ(device.CountCalls(Slot::GetReadBlockBufferSize), 1u);
    const std::vector<FakeRadarDevice::Call> reads = device.CallsOf(Slot::ReadData);
    ASSERT_FALSE(reads.empty());
    for (const FakeRadarDevice::Call& call : reads) EXPECT_EQ(call.arg0, 8192);
    EXPECT_EQ(deviceListener.Disconnects(), 0);
}

TEST_F(RadarSource, ABlockSizeTakenBeforeIsKeptAcrossAReconnect) {
    device.SetReadBlockBufferSize(8192);
    device.AddChunk(PatternBytes(100, 1));
    source.Start();
    ASSERT_TRUE(WaitForBytes(100));
    source.Stop();
    // The next start finds the board gone; the size of the first run is read with.
    device.PushIsConnected(0);
    device.SetReadBlockBufferSize(16384);
    device.AddChunk(PatternBytes(100, 2));
    device.ClearCalls();
    source.Start();
    ASSERT_TRUE(WaitForBytes(200));
    source.Stop();
    for (const FakeRadarDevice::Call& call : device.CallsOf(Slot::ReadData)) EXPECT_EQ(call.arg0, 8192);
    EXPECT_EQ(device.CountCalls(Slot::GetReadBlockBufferSize), 0u);
}

TEST_F(RadarSource, AListenerStoppingTheSourceFromItsCallbackIsRefused) {
    device.PushIsConnected(1);
    device.SetIsConnectedDefault(0);
    device.SetReConnectDefault(0);
    deviceListener.SetDisconnectHook([&] { source.Stop(); });
    source.Start();
    // The listener counts the call before its hook runs: wait for the hook's line.
    EXPECT_TRUE(WaitUntil(
        [&] { return traces.Has(DBG_LEVEL_WARNING, "<RadarSourceFilter> Stop refused on a pipeline thread!\r\n"); },
        5000));
    EXPECT_EQ(deviceListener.Disconnects(), 1);
    EXPECT_EQ(source.GetState(), 1);
    source.Stop();
    EXPECT_EQ(source.GetState(), 0);
}

TEST_F(RadarSource, AReplacedListenerIsNotCalledAgainAndEachGetsItsOwnValue) {
    DeviceListenerFake second;
    source.Start();  // a silent connected device: a speed report every second
    ASSERT_TRUE(WaitUntil([&] { return !deviceListener.Speeds().empty(); }, 5000));
    source.SetRadarDeviceListener(&second, 2);
    const size_t firstCalls = deviceListener.Users().size();
    ASSERT_TRUE(WaitUntil([&] { return !second.Speeds().empty(); }, 5000));
    EXPECT_EQ(deviceListener.Users().size(), firstCalls);
    for (uint64_t user : deviceListener.Users()) EXPECT_EQ(user, kListenerUser);
    for (uint64_t user : second.Users()) EXPECT_EQ(user, 2u);
    source.SetRadarDeviceListener(nullptr, 0);
}

TEST_F(RadarSource, WithoutADeviceNothingIsRead) {
    source.SetRadarDevice(nullptr);
    source.Start();
    MS_Sleep(200);
    source.Stop();
    EXPECT_EQ(dataListener.TotalBytes(), 0u);
    EXPECT_TRUE(device.Calls().empty());
    EXPECT_TRUE(traces.Has(DBG_LEVEL_INFO, "total=0.000MB, avgSpeed=0 B/s\r\n"));
}

// Runs in a child whose tick starts a few seconds before the 32-bit wrap (ZOLT_TICK_OFFSET_MS).
// Data flows until after the wrap, so the last link test lies before it and the next after it.
TEST_F(RadarSource, DISABLED_WrapChild) {
    ASSERT_NE(std::getenv("ZOLT_TICK_OFFSET_MS"), nullptr);
    // The child's own start-up takes a varying while: the source starts 1.5 s before the wrap.
    const uint32_t early = static_cast<uint32_t>(0u - MS_GetTime());
    if (early > 1500 && early < 60000) MS_Sleep(static_cast<int>(early - 1500));
    const uint32_t start = MS_GetTime();
    const uint32_t untilWrap = static_cast<uint32_t>(0u - start);
    // Closer than a second, the sum "last + 1000" would wrap too and hide the fault.
    ASSERT_GT(untilWrap, 1100u) << "the child started too late";
    ASSERT_LT(untilWrap, 60000u);
    constexpr uint32_t kRate = 200000;
    const uint64_t firstRun = static_cast<uint64_t>(kRate) * (untilWrap + 500) / 1000;
    device.PushIsConnected(1);
    device.SetIsConnectedDefault(0);
    device.PushReConnect(0);
    device.SetReConnectDefault(1);
    device.SetKeepDelivered(false);
    device.AddSteadyStream(firstRun, kRate);
    device.AddSilenceUntilReConnect();
    device.AddChunk(PatternBytes(777, 4));
    source.Start();
    ASSERT_TRUE(WaitUntil([] { return MS_GetTime() < 0x80000000u; }, 60000));
    const size_t speedsAtWrap = deviceListener.Speeds().size();
    ASSERT_TRUE(WaitUntil([&] { return deviceListener.Reconnects() == 1; }, 10000));
    device.SetIsConnectedDefault(1);  // no second loss once the chunk is read
    ASSERT_TRUE(WaitUntil([&] { return device.DeliveredCount() == firstRun + 777; }, 5000));
    ASSERT_TRUE(WaitUntil([&] { return deviceListener.Speeds().size() >= speedsAtWrap + 3; }, 10000));
    EXPECT_EQ(deviceListener.Disconnects(), 1);
    EXPECT_EQ(device.CountCalls(Slot::ReConnect), 2u);
    EXPECT_LT(MS_GetTime(), start);  // it did wrap
}

TEST(RadarSourceTick, LinkWatchAndSpeedReportsGoOnAcrossTheWrap) {
    // The child's tick starts 10 s before the wrap: a sanitizer build on a loaded machine may
    // take seconds to reach the test body, which then waits until 1.5 s before it.
    const uint32_t offset = static_cast<uint32_t>(0x100000000ull - 10000u - (MonotonicMS() & 0xFFFFFFFFu));
    int exitCode = -1;
    ASSERT_EQ(do_syscmd(nullptr, 0, &exitCode,
                        "ZOLT_TICK_OFFSET_MS=%u /proc/%d/exe --gtest_also_run_disabled_tests "
                        "--gtest_filter=RadarSource.DISABLED_WrapChild",
                        offset, static_cast<int>(getpid())),
              1);
    EXPECT_EQ(exitCode, 0);
}

}  // namespace
