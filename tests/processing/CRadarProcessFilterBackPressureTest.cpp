// Back-pressure between the producer and a slow ProcessFrame: the producer is held, nothing is
// lost, the timeout line follows each row's policy and a frame index going back never holds.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "common/base/DbgOutput.h"
#include "common/base/MSTime.h"
#include "tests/processing/ProcessFrameTestFilter.h"
#include "tests/processing/ProcessFrameTestKit.h"
#include "tests/support/PipelineTestKit.h"

using namespace zolt_test;

namespace {

// Holds ProcessFrame of the first frame until Open.
class FrameGate {
public:
    void Hold(ProcessFrameTestFilter& filter) {
        filter.SetFrameHook([this](int64_t) {
            std::unique_lock<std::mutex> lock(mMutex);
            mEntered = true;
            mChanged.notify_all();
            mChanged.wait(lock, [this] { return mOpen; });
        });
    }
    bool WaitEntered() {
        std::unique_lock<std::mutex> lock(mMutex);
        return mChanged.wait_for(lock, std::chrono::seconds(20), [this] { return mEntered; });
    }
    void Open() {
        std::lock_guard<std::mutex> lock(mMutex);
        mOpen = true;
        mChanged.notify_all();
    }

private:
    std::mutex mMutex;
    std::condition_variable mChanged;
    bool mEntered = false;
    bool mOpen = false;
};

class ProcessFrameBackPressure : public ProcessFrameFixture {
protected:
    // One plane on every used queue, stamped 200 ms apart per frame, so that five
    // queued frames span more than 500 ms.
    static void PushFrame(ProcessFrameTestFilter& filter, uint64_t frame) {
        PushFramePlanes(filter, frame, -1, Stamp(frame));
    }
    // The stamps cross the 32-bit wrap of the tick after frame 20: spans are 32-bit differences.
    static uint32_t Stamp(uint64_t frame) { return 0xFFFFF000u + static_cast<uint32_t>(frame) * 200u; }
};

TEST_F(ProcessFrameBackPressure, ProducerIsHeldAndEveryPlaneIsStillProcessed) {
    ProcessFrameTestFilter filter(eRADAR_PROCESS_FILTER_MTT);
    FrameGate gate;
    gate.Hold(filter);
    filter.Start();
    PushFrame(filter, 1);
    ASSERT_TRUE(gate.WaitEntered());
    std::atomic<int> pushed{1};
    std::thread producer([&] {
        for (uint64_t frame = 2; frame <= 30; ++frame) {
            PushFrame(filter, frame);
            pushed = static_cast<int>(frame);
        }
    });
    // Frames 2..6 fill the queues; frame 7 then waits for the held ProcessFrame.
    ASSERT_TRUE(WaitUntil([&] { return pushed.load() >= 6; }, 20000));
    MS_Sleep(200);
    EXPECT_EQ(pushed.load(), 6);
    gate.Open();
    producer.join();
    ASSERT_TRUE(filter.WaitForFrames(30));
    StopTree(filter);
    std::vector<ProcessFrameTestFilter::Frame> frames = filter.Frames();
    ASSERT_EQ(frames.size(), 30u);
    for (size_t f = 0; f < frames.size(); ++f) {
        EXPECT_EQ(frames[f].number, static_cast<int64_t>(f + 1));
        EXPECT_EQ(frames[f].frameIndex, std::vector<uint64_t>(4, f + 1));
    }
}

struct TimeoutLineCase {
    eRADAR_PROCESS_FILTER_KIND kind;
    int replay;
    bool line;
};

TEST_F(ProcessFrameBackPressure, TimeoutLineAtMostOnceASecondWhereTheRowWritesIt) {
    const TimeoutLineCase cases[] = {
        {eRADAR_PROCESS_FILTER_MPT, 0, true},  {eRADAR_PROCESS_FILTER_MTT, 0, true},
        {eRADAR_PROCESS_FILTER_VS0A, 0, true}, {eRADAR_PROCESS_FILTER_VS0B, 1, true},
        {eRADAR_PROCESS_FILTER_MOD, 0, true},  {eRADAR_PROCESS_FILTER_MOD, 1, false},
        {eRADAR_PROCESS_FILTER_ABD, 0, false},
    };
    for (const TimeoutLineCase& c : cases) {
        const char* name = GetRadarProcessFilterDescriptor(c.kind).name;
        SCOPED_TRACE(testing::Message() << name << " replay " << c.replay);
        gRadarParameter.fileReplayMode = c.replay;
        SetChips(c.kind == eRADAR_PROCESS_FILTER_MPT ? 2 : 1, c.kind == eRADAR_PROCESS_FILTER_MPT ? 1 : 0);
        ProcessFrameTestFilter filter(c.kind);
        filter.SetFrameHook([](int64_t) { MS_Sleep(15); });
        TraceRecorder traces;
        filter.Start();
        const auto begin = std::chrono::steady_clock::now();
        for (uint64_t frame = 1; frame <= 40; ++frame) PushFrame(filter, frame);
        ASSERT_TRUE(filter.WaitForFrames(40));
        const auto elapsedMs =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begin).count();
        StopTree(filter);
        const std::string prefix = std::string(name) + ": Process timeout, buffer count = ";
        const int lines = traces.Count(DBG_LEVEL_INFO, prefix);
        if (c.line) {
            EXPECT_GE(lines, 1);
            EXPECT_LE(lines, 1 + static_cast<int>(elapsedMs / 1000));
            EXPECT_TRUE(traces.Has(DBG_LEVEL_INFO, prefix + "4\r\n"));
        } else {
            EXPECT_EQ(lines, 0);
        }
        // Held, not dropped: every frame came through whole.
        std::vector<ProcessFrameTestFilter::Frame> frames = filter.Frames();
        for (size_t f = 0; f < frames.size(); ++f)
            EXPECT_EQ(frames[f].frameIndex.front(), f + 1) << "frame " << f;
    }
}

// Frames 10..14 queued behind a held ProcessFrame span more than 500 ms; frame 1 (a reset
// upstream) and the ones after it go in without waiting.
TEST_F(ProcessFrameBackPressure, FrameIndexGoingBackSkipsTheTest) {
    ProcessFrameTestFilter filter(eRADAR_PROCESS_FILTER_MTT);
    FrameGate gate;
    gate.Hold(filter);
    filter.Start();
    PushFrame(filter, 9);
    ASSERT_TRUE(gate.WaitEntered());
    const size_t plane = static_cast<size_t>(filter.GetPlaneSize());
    for (uint64_t frame = 10; frame <= 14; ++frame) {
        tagDATAFOLLOWBUFFER item = MakePlane(frame, 0, 0, plane, Stamp(frame));
        filter.PushData(&item, 0);
    }
    std::atomic<int> done{0};
    std::thread producer([&] {
        for (uint64_t frame : {1, 2}) {
            tagDATAFOLLOWBUFFER item = MakePlane(frame, 0, 0, plane, Stamp(20 + frame));
            filter.PushData(&item, 0);
            ++done;
        }
        // The queue's tail is still below its head: no test either.
        tagDATAFOLLOWBUFFER item = MakePlane(16, 0, 0, plane, Stamp(16));
        filter.PushData(&item, 0);
        ++done;
    });
    EXPECT_TRUE(WaitUntil([&] { return done.load() == 3; }, 20000));
    gate.Open();
    producer.join();
    EXPECT_EQ(done.load(), 3);
    StopTree(filter);
}

TEST_F(ProcessFrameBackPressure, StopReleasesAProducerWaitingForSpace) {
    ProcessFrameTestFilter filter(eRADAR_PROCESS_FILTER_VS0B);
    filter.SetFrameHook([](int64_t) { MS_Sleep(100); });
    filter.Start();
    std::atomic<int> pushed{0};
    std::atomic<bool> stop{false};
    std::thread producer([&] {
        for (uint64_t frame = 1; frame <= 1000 && !stop; ++frame) {
            PushFrame(filter, frame);
            pushed = static_cast<int>(frame);
        }
    });
    ASSERT_TRUE(WaitUntil([&] { return pushed.load() >= 6; }, 20000));
    MS_Sleep(50);
    const int held = pushed.load();
    EXPECT_LT(held, 20);
    stop = true;
    StopTree(filter);
    producer.join();
    EXPECT_EQ(filter.GetState(), 0);
}

}  // namespace
