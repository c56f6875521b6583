// Configurations the frame must survive: a queue that never receives planes, items of channels
// the filter has no queue for, and plane sizes of 0 or beyond an int.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "common/base/DbgOutput.h"
#include "common/base/MSTime.h"
#include "tests/processing/ProcessFrameTestFilter.h"
#include "tests/processing/ProcessFrameTestKit.h"
#include "tests/support/PipelineTestKit.h"

using namespace zolt_test;

namespace {

// Adds nothing to the fixture and only gives these tests a suite name of their own.
class ProcessFrameFaults : public ProcessFrameFixture {};

// Queue 3 never fills: the others keep about 64 frames instead of growing with every push, and
// the first plane of the starved queue still meets a whole frame of its index.
TEST_F(ProcessFrameFaults, StarvedQueueKeepsTheOthersBounded) {
    ProcessFrameTestFilter filter(eRADAR_PROCESS_FILTER_MTT);
    // Created before Start, so that warnings written during the start are recorded as well.
    TraceRecorder traces;
    filter.Start();
    const size_t plane = static_cast<size_t>(filter.GetPlaneSize());
    const auto begin = std::chrono::steady_clock::now();
    for (uint64_t frame = 1; frame <= 600; ++frame)
        for (int q = 0; q < 3; ++q) {
            // Every plane has the same stamp, so the queued frames span no time and the producer
            // is not held for a backlog. That leaves the frame limit as the only thing that bounds
            // the queues.
            tagDATAFOLLOWBUFFER item = MakePlane(frame, 0, q, plane, 5000);
            filter.PushData(&item, 0);
        }
    const auto elapsedMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begin).count();
    for (int q = 0; q < 3; ++q) {
        // The sizes are in bytes. The range of 64 to 66 planes leaves room for the limit being
        // applied just before or just after a push.
        EXPECT_GE(filter.GetQueuedBytes(q), static_cast<int64_t>(64 * plane)) << q;
        EXPECT_LE(filter.GetQueuedBytes(q), static_cast<int64_t>(66 * plane)) << q;
    }
    const std::string line = "RadarProcessFilter_AlgorithmMTT: Queue[3] receives no planes, frame ";
    EXPECT_GE(traces.Count(DBG_LEVEL_WARNING, line), 1);
    // The warning may repeat at most once a second, so the allowed count grows with the time the
    // pushes took.
    EXPECT_LE(traces.Count(DBG_LEVEL_WARNING, line), 1 + static_cast<int>(elapsedMs / 1000));
    // The oldest frame goes first, so the first warning names frame 1.
    EXPECT_TRUE(traces.Has(DBG_LEVEL_WARNING, line + "1 dropped from Queue[0]\r\n"));
    EXPECT_EQ(filter.FrameCount(), 0u);
    // The starved queue begins at frame 600. The older frames in the other three queues have no
    // partner and must be skipped, so that the one processed frame has index 600 in all four
    // queues.
    tagDATAFOLLOWBUFFER item = MakePlane(600, 0, 3, plane, 5000);
    filter.PushData(&item, 0);
    ASSERT_TRUE(filter.WaitForFrames(1));
    StopTree(filter);
    std::vector<ProcessFrameTestFilter::Frame> frames = filter.Frames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].frameIndex, std::vector<uint64_t>(4, 600));
}

// The widest setup: 4 Tx (phased array) x 16 Rx (four 4-Rx chips), 128 queues used of 512.
// Channel 16 would index past the 512 queues, channel 4 a queue never read.
TEST_F(ProcessFrameFaults, ChannelsWithoutQueueAreDropped) {
    gRadarParameter.ostrelConfigInfo.useOstrel = 1;
    gRadarParameter.chipConfigInfo.chipType = 4;
    SetChips(4, 1);
    SetGeometry(8, 4, 4, 1001);
    ProcessFrameTestFilter filter(eRADAR_PROCESS_FILTER_MOD);
    filter.Start();
    ASSERT_EQ(filter.GetTxCount(), 4);
    ASSERT_EQ(filter.GetRxCount(), 16);
    ASSERT_EQ(filter.GetUsedQueueCount(), 128);
    const size_t plane = static_cast<size_t>(filter.GetPlaneSize());
    // A plane's queue is channel * 32 + sub-index. So {16, 0} would be 512, the first past the
    // end, and {4, 0} would be 128, the first unused one. {0, 32} would come out as 32, a valid
    // queue that belongs to channel 1, so the sub-index needs its own range check.
    const int strays[][2] = {{16, 0}, {16, 31}, {4, 0}, {31, 31}, {-1, 0}, {0, -1}, {-1, -1}, {0, 32}, {1000, 5}};
    for (const auto& stray : strays) {
        tagDATAFOLLOWBUFFER item = MakePlane(1, stray[0], stray[1], plane);
        filter.PushData(&item, 0);
    }
    // The whole array is checked, not just the used part, since a stray could also land in a queue
    // nobody reads.
    for (int q = 0; q < 512; ++q) EXPECT_EQ(filter.GetQueuedBytes(q), 0) << q;
    for (int q = 0; q < 128; ++q) {
        // The inverse of the queue formula: q = 127 gives channel 3, sub-index 31. Frame 2 keeps
        // these planes apart from the strays of frame 1.
        tagDATAFOLLOWBUFFER item = MakePlane(2, q / 32, q % 32, plane);
        filter.PushData(&item, 0);
    }
    ASSERT_TRUE(filter.WaitForFrames(1));
    StopTree(filter);
    EXPECT_EQ(filter.Frames()[0].bytes[127], PlaneBytes(2, 3, 31, plane));
}

// One geometry with a bad value, and the setting the warning must name. In the ABD case both
// factors are valid alone, but 2^20 * 2^12 = 2^32 does not fit a 32-bit int.
struct BadSizeCase {
    const char* label;
    eRADAR_PROCESS_FILTER_KIND kind;
    int samples;
    int chirpsPerFrame;
    int calcSize;
    int chirpsPerSecond;
    const char* key;
};

// clang-format off
const BadSizeCase kBadSizes[] = {
    {"MOD no samples",        eRADAR_PROCESS_FILTER_MOD,  0,  16, 16, 1001, "samplesPerChirp"},
    {"MOD no Doppler block",  eRADAR_PROCESS_FILTER_MOD,  64, 16, 0,  1001, "2DFFTCalcSize"},
    {"MTT no chirps",         eRADAR_PROCESS_FILTER_MTT,  64, 0,  16, 1001, "chirpsPerFrame"},
    {"MTT negative pop",      eRADAR_PROCESS_FILTER_MTT,  64, 16, -4, 1001, "2DFFTCalcSize"},
    {"ABD beyond an int",     eRADAR_PROCESS_FILTER_ABD,  1 << 20, 1 << 12, 16, 1001, "chirpsPerFrame"},
    {"VS0A slow chirps",      eRADAR_PROCESS_FILTER_VS0A, 64, 16, 16, 19,   "chirpsPerSecond"},
    {"VS0B negative samples", eRADAR_PROCESS_FILTER_VS0B, -64, 16, 16, 1001, "samplesPerChirp"},
};
// clang-format on

TEST_F(ProcessFrameFaults, ZeroOrHugeSizesTraceOnceAndLeaveTheThreadIdle) {
    for (const BadSizeCase& c : kBadSizes) {
        SCOPED_TRACE(c.label);
        SetGeometry(c.samples, c.chirpsPerFrame, c.calcSize, c.chirpsPerSecond);
        ProcessFrameTestFilter filter(c.kind);
        TraceRecorder traces;
        filter.Start();
        const std::string name = GetRadarProcessFilterDescriptor(c.kind).name;
        // The warning comes from Start itself, before any plane is pushed. It is counted again
        // after the stop, to show that neither the pushes nor the shutdown repeat it.
        EXPECT_EQ(traces.Count(DBG_LEVEL_WARNING, "invalid configuration"), 1);
        EXPECT_TRUE(traces.Has(DBG_LEVEL_WARNING, name + ": invalid configuration (" + c.key + "), filter idle\r\n"));
        // Planes of no bytes, an odd byte, one 16-bit value and an ordinary size: an idle filter
        // must drop each of them instead of queueing it.
        for (size_t bytes : {size_t{0}, size_t{1}, size_t{2}, size_t{2048}})
            for (int sub = 0; sub < 4; ++sub) {
                tagDATAFOLLOWBUFFER item = MakePlane(1, 0, sub, bytes);
                filter.PushData(&item, 0);
            }
        MS_Sleep(100);
        CBaseStringA info;
        filter.GetPerformanceInfo(&info);
        // A thread spinning on empty buffers would have burnt most of the 100 ms.
        EXPECT_EQ(std::string(info.GetString()).rfind("Processed Count=0, time=0.0", 0), 0u) << info.GetString();
        EXPECT_EQ(filter.HasUnprocessedData(), 0);
        for (int q = 0; q < 4; ++q) EXPECT_EQ(filter.GetQueuedBytes(q), 0);
        StopTree(filter);
        EXPECT_EQ(filter.FrameCount(), 0u);
        // No per-run state may be created when the configuration is refused, so there is also
        // nothing to free.
        EXPECT_EQ(filter.StatesCreated(), 0);
        EXPECT_EQ(traces.Count(DBG_LEVEL_WARNING, "invalid configuration"), 1);
    }
}

TEST_F(ProcessFrameFaults, FilterRefusingItsDerivedValuesStaysIdle) {
    ProcessFrameTestFilter filter(eRADAR_PROCESS_FILTER_MTT);
    // The geometry is valid here; the refusal comes from the filter's own derived values, and it
    // must lead to the same idle state and the same form of warning.
    filter.SetFailingDerivedKey("MTT_RangeResolution");
    TraceRecorder traces;
    filter.Start();
    EXPECT_TRUE(traces.Has(DBG_LEVEL_WARNING,
                           "RadarProcessFilter_AlgorithmMTT: invalid configuration (MTT_RangeResolution), filter idle\r\n"));
    for (int q = 0; q < 4; ++q) {
        // One plane of the correct size for each of the four queues is a whole frame, which a
        // running filter would process.
        tagDATAFOLLOWBUFFER item = MakePlane(1, 0, q, static_cast<size_t>(filter.GetPlaneSize()));
        filter.PushData(&item, 0);
    }
    MS_Sleep(30);
    StopTree(filter);
    EXPECT_EQ(filter.FrameCount(), 0u);
    EXPECT_EQ(filter.StatesCreated(), 0);
    // Creation and release must stay paired: a state that was never created must not be freed at
    // the stop.
    EXPECT_EQ(filter.StatesFreed(), 0);
}

}  // namespace
