// Statistics and lifecycle of the process-filter frame: the stop line and GetPerformanceInfo
// with the thread's CPU time, repeated starts and stops with items in flight, OnResetData, and
// the thread's name and pipeline mark.
#include <gtest/gtest.h>

#include <time.h>

#include <atomic>
#include <cstdio>
#include <string>

#include "common/base/DbgOutput.h"
#include "common/base/MSTime.h"
#include "tests/processing/ProcessFrameTestFilter.h"
#include "tests/processing/ProcessFrameTestKit.h"
#include "tests/support/PipelineTestKit.h"

using namespace zolt_test;

namespace {

// Counts the calling thread's own CPU time, so it must run on the thread being measured. Time
// spent asleep or waiting for the scheduler does not count.
double ThreadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

void BurnCpu(double seconds) {
    // The end is set in CPU time, not wall time: on a busy machine the loop takes longer, but the
    // thread is still charged about the same seconds.
    const double end = ThreadCpuSeconds() + seconds;
    // The volatile sink forces the additions to be carried out, as the loop has no other effect
    // that would keep them.
    volatile uint64_t sink = 0;
    while (ThreadCpuSeconds() < end)
        for (int i = 0; i < 10000; ++i) sink = sink + static_cast<uint64_t>(i);
}

// "<prefix>%.3fs" -> the seconds, or -1.
double SecondsAfter(const std::string& text, const std::string& prefix) {
    const size_t at = text.find(prefix);
    if (at == std::string::npos) return -1.0;
    double seconds = -1.0;
    if (std::sscanf(text.c_str() + at + prefix.size(), "%lfs", &seconds) != 1) return -1.0;
    return seconds;
}

class ProcessFrameLifecycle : public ProcessFrameFixture {
protected:
    // With skipQueue at -1 all used queues get their plane; any other value names the one queue
    // that is left without.
    static void PushFrame(ProcessFrameTestFilter& filter, uint64_t frame, int skipQueue = -1) {
        PushFramePlanes(filter, frame, skipQueue);
    }
};

TEST_F(ProcessFrameLifecycle, StopLineAndPerformanceInfoCarryTheThreadCpuTime) {
    ProcessFrameTestFilter filter(eRADAR_PROCESS_FILTER_MTT);
    // Atomic because the hook sets it on the process thread while the test thread polls it.
    std::atomic<bool> burnt{false};
    filter.SetFrameHook([&](int64_t) {
        BurnCpu(0.3);
        burnt = true;
    });
    TraceRecorder traces;
    filter.Start();
    PushFrame(filter, 1);
    // The flag is set after the burn, so the 0.3 s are already on the thread's clock when the info
    // is read.
    ASSERT_TRUE(WaitUntil([&] { return burnt.load(); }, 20000));
    CBaseStringA info;
    // Must be read before the stop: afterwards the same call reports 0.000s, as the end of the
    // test checks, while the count stays at 1.
    filter.GetPerformanceInfo(&info);
    EXPECT_EQ(std::string(info.GetString()).rfind("Processed Count=1, time=", 0), 0u) << info.GetString();
    EXPECT_NEAR(SecondsAfter(info.GetString(), "time="), 0.3, 0.02) << info.GetString();
    StopTree(filter);
    const std::string prefix = "RadarProcessFilter_AlgorithmMTT: Processed Count=1, time=";
    std::vector<std::string> lines = traces.Messages(prefix);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NEAR(SecondsAfter(lines[0], "time="), 0.3, 0.02) << lines[0];
    EXPECT_EQ(lines[0].substr(lines[0].size() - 3), "s\r\n");
    filter.GetPerformanceInfo(&info);
    EXPECT_STREQ(info.GetString(), "Processed Count=1, time=0.000s");
}

TEST_F(ProcessFrameLifecycle, StopLineOnlyWhileTheThreadRunsAndNeverForAbd) {
    {
        ProcessFrameTestFilter filter(eRADAR_PROCESS_FILTER_VS0A);
        TraceRecorder traces;
        filter.Start();
        StopTree(filter);
        // The thread has ended: neither a second stop nor the destructor writes the line again.
        filter.PrepareStop();
        filter.FinishStop();
        filter.OnStop();
        EXPECT_EQ(traces.Count(DBG_LEVEL_INFO, "RadarProcessFilter_AlgorithmVS0A: Processed Count=0, time="), 1);
        // The shorter text also catches a statistics line written under another name.
        EXPECT_EQ(traces.Count(DBG_LEVEL_INFO, "Processed Count="), 1);
    }
    // Declared outside the inner block, so it outlives the filter and would also record a line
    // from the destructor.
    TraceRecorder traces;
    {
        ProcessFrameTestFilter abd(eRADAR_PROCESS_FILTER_ABD);
        abd.Start();
        PushFrame(abd, 1);
        ASSERT_TRUE(abd.WaitForFrames(1));
        StopTree(abd);
        CBaseStringA info;
        abd.GetPerformanceInfo(&info);
        EXPECT_STREQ(info.GetString(), "Processed Count=1, time=0.000s");
    }
    EXPECT_EQ(traces.Count(DBG_LEVEL_INFO, "Processed Count="), 0);
}

// Root -> filter: the root's forward thread is the producer, as the data filter's is. Every
// cycle stops with planes in the root's queue and in the filter's queues.
TEST_F(ProcessFrameLifecycle, TwoHundredCyclesWithItemsInFlight) {
    ProcessFrameTestFilter filter(eRADAR_PROCESS_FILTER_MTT);
    TestRootNode root("Root");
    root.AddOutput(&filter);
    for (int cycle = 0; cycle < 200; ++cycle) {
        filter.ClearFrames();
        root.Start();
        ASSERT_EQ(filter.GetState(), 1);
        const size_t bytes = static_cast<size_t>(filter.GetPlaneSize());
        for (uint64_t frame = 1; frame <= 3; ++frame)
            for (int q = 0; q < 4; ++q) root.Push(MakePlane(frame, 0, q, bytes));
        // Nine cycles out of ten stop right after the twelve pushes, so the stop meets the threads
        // at varying points; the tenth makes sure that frames do get through.
        if (cycle % 10 == 0) {
            ASSERT_TRUE(filter.WaitForFrames(1));
        }
        StopTree(root);
        std::vector<ProcessFrameTestFilter::Frame> frames = filter.Frames();
        // The stop may cut the run after any frame, but those that ran are numbered from 1 without
        // a gap, whatever earlier cycles reached.
        for (size_t f = 0; f < frames.size(); ++f) ASSERT_EQ(frames[f].number, static_cast<int64_t>(f + 1));
        // One state is created per start and freed by the matching stop, so both totals are 1
        // after cycle 0 and 200 after the last.
        ASSERT_EQ(filter.StatesCreated(), cycle + 1);
        ASSERT_EQ(filter.StatesFreed(), cycle + 1);
        for (int q = 0; q < 4; ++q) ASSERT_EQ(filter.GetQueuedBytes(q), 0);
    }
}

TEST_F(ProcessFrameLifecycle, ResetDataEmptiesEveryQueueAndCountRestartsAfterAStart) {
    ProcessFrameTestFilter filter(eRADAR_PROCESS_FILTER_VS0B);
    filter.Start();
    PushFrame(filter, 1, 3);
    PushFrame(filter, 2, 3);
    // Queue 3 got nothing, so frames 1 and 2 cannot run and their planes wait in queues 0 to 2.
    for (int q = 0; q < 3; ++q) EXPECT_GT(filter.GetQueuedBytes(q), 0);
    filter.OnResetData();
    for (int q = 0; q < 4; ++q) EXPECT_EQ(filter.GetQueuedBytes(q), 0);
    PushFrame(filter, 2, 0);  // would complete frame 2 if anything had stayed
    MS_Sleep(30);
    EXPECT_EQ(filter.FrameCount(), 0u);
    // Queues 1 to 3 still have frame 2 at the head and queue 0 has not, so alignment must drop it
    // and run frame 3 as number 1.
    PushFrame(filter, 3);
    ASSERT_TRUE(filter.WaitForFrames(1));
    EXPECT_EQ(filter.Frames()[0].frameIndex, std::vector<uint64_t>(4, 3));
    EXPECT_EQ(filter.Frames()[0].number, 1);
    StopTree(filter);
    filter.ClearFrames();
    filter.Start();
    PushFrame(filter, 4);
    ASSERT_TRUE(filter.WaitForFrames(1));
    EXPECT_EQ(filter.Frames()[0].number, 1);
    StopTree(filter);
}

// The process thread is a pipeline thread: a stop from ProcessFrame is refused, not a deadlock.
TEST_F(ProcessFrameLifecycle, StopFromProcessFrameIsRefused) {
    ProcessFrameTestFilter filter(eRADAR_PROCESS_FILTER_MTT);
    // The hook runs on the process thread itself, which FinishStop would otherwise have to wait
    // for.
    filter.SetFrameHook([&](int64_t) {
        filter.PrepareStop();
        filter.FinishStop();
    });
    TraceRecorder traces;
    filter.Start();
    PushFrame(filter, 1);
    ASSERT_TRUE(filter.WaitForFrames(1));
    ASSERT_TRUE(WaitUntil(
        [&] { return traces.Has(DBG_LEVEL_WARNING, "<RadarProcessFilter_AlgorithmMTT> Stop refused on a pipeline thread!\r\n"); },
        20000));
    // The refused stop must leave the filter running; the real stop then comes from the test
    // thread, with the hook removed.
    EXPECT_EQ(filter.GetState(), 1);
    filter.SetFrameHook(nullptr);
    StopTree(filter);
}

}  // namespace
