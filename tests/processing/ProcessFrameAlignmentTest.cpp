// Frame alignment while the process thread is busy: queues that each miss different frames pile
// up behind one long frame; every frame handed on carries one frame index on all queues, and a
// frame that every queue holds is never dropped.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/processing/ProcessFrameTestFilter.h"
#include "tests/processing/ProcessFrameTestKit.h"
#include "tests/support/PipelineTestKit.h"

using namespace zolt_test;

namespace {

struct AlignmentGapCase {
    const char* label;
    eRADAR_PROCESS_FILTER_KIND kind;
    int chips;
    int tdm;
    int queues;
    uint64_t lastFrame;                             // frames 2..lastFrame pile up behind frame 1
    std::vector<std::pair<int, uint64_t>> missing;  // (queue, frame) never pushed
};

// clang-format off
const AlignmentGapCase kAlignmentGapCases[] = {
    // Queue 0 lacks frame 6, queue 3 frame 5, then frame 7 reaches all.
    {"FourQueuesEachMissOne", eRADAR_PROCESS_FILTER_MTT, 1, 0, 4, 7, {{0, 6}, {3, 5}}},
    {"FourQueuesStaggeredRuns", eRADAR_PROCESS_FILTER_MTT, 1, 0, 4, 10,
     {{0, 2}, {1, 3}, {2, 4}, {3, 5}, {1, 6}, {1, 7}, {2, 9}}},
    {"TwoQueuesAlternate", eRADAR_PROCESS_FILTER_VS0A, 1, 0, 2, 8, {{0, 3}, {1, 4}, {0, 5}, {1, 6}}},
    {"TwoQueuesOneLongGap", eRADAR_PROCESS_FILTER_VS0A, 1, 0, 2, 7, {{1, 2}, {1, 3}, {1, 4}, {0, 6}}},
    {"SixteenQueuesScattered", eRADAR_PROCESS_FILTER_MOD, 2, 1, 16, 10,
     {{0, 5}, {15, 6}, {7, 7}, {3, 2}, {8, 3}, {9, 4}, {15, 9}}},
    {"SixteenQueuesNoGap", eRADAR_PROCESS_FILTER_MOD, 2, 1, 16, 5, {}},
};
// clang-format on

void PrintTo(const AlignmentGapCase& c, std::ostream* os) { *os << c.label; }

class ProcessFrameAlignment : public ProcessFrameFixture,
                              public ::testing::WithParamInterface<AlignmentGapCase> {};

TEST_P(ProcessFrameAlignment, EveryFrameIsOneIndexAndNoCommonFrameIsLost) {
    const AlignmentGapCase& c = GetParam();
    SetChips(c.chips, c.tdm);
    ProcessFrameTestFilter filter(c.kind);
    std::mutex mutex;
    std::condition_variable released;
    bool open = false;
    // Frame 1 holds the process thread until the rest has been queued.
    filter.SetFrameHook([&](int64_t number) {
        if (number != 1) return;
        std::unique_lock<std::mutex> lock(mutex);
        released.wait(lock, [&] { return open; });
    });
    filter.Start();
    ASSERT_EQ(filter.GetUsedQueueCount(), c.queues);
    // One time stamp for all: the back-pressure rule never holds the test thread.
    const uint32_t stamp = 5000;
    PushFramePlanes(filter, 1, -1, stamp);
    ASSERT_TRUE(filter.WaitForFrames(1));
    const std::set<std::pair<int, uint64_t>> missing(c.missing.begin(), c.missing.end());
    std::vector<uint64_t> expected = {1};
    const size_t plane = static_cast<size_t>(filter.GetPlaneSize());
    for (uint64_t frame = 2; frame <= c.lastFrame; ++frame) {
        bool everywhere = true;
        for (int q = 0; q < c.queues; ++q) {
            if (missing.count({q, frame}) != 0) {
                everywhere = false;
                continue;
            }
            tagDATAFOLLOWBUFFER item =
                MakePlane(frame, ChannelOfQueue(filter, q), SubOfQueue(filter, q), plane, stamp);
            filter.PushData(&item, 0);
        }
        if (everywhere) expected.push_back(frame);
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        open = true;
    }
    released.notify_all();
    ASSERT_TRUE(filter.WaitForFrames(expected.size()));
    // A frame beyond the expected ones would come at once: the queues hold no whole one.
    ASSERT_FALSE(filter.WaitForFrames(expected.size() + 1, 50));
    filter.SetFrameHook(nullptr);
    StopTree(filter);

    const std::vector<ProcessFrameTestFilter::Frame> frames = filter.Frames();
    ASSERT_EQ(frames.size(), expected.size());
    for (size_t f = 0; f < frames.size(); ++f) {
        SCOPED_TRACE(testing::Message() << "processed frame " << frames[f].number);
        for (int q = 0; q < c.queues; ++q) {
            EXPECT_EQ(frames[f].frameIndex[q], expected[f]) << "queue " << q;
            EXPECT_EQ(frames[f].bytes[q],
                      PlaneBytes(expected[f], ChannelOfQueue(filter, q), SubOfQueue(filter, q), plane))
                << "queue " << q;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(GapPatterns, ProcessFrameAlignment, ::testing::ValuesIn(kAlignmentGapCases),
                         [](const ::testing::TestParamInfo<AlignmentGapCase>& info) {
                             return std::string(info.param.label);
                         });

}  // namespace
