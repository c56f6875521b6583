// Each row of the process-filter family through the test filter: plane sizes, the items each
// queues, MPT's eight-channel condition, frame alignment and partial pops.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "common/base/DbgOutput.h"
#include "common/base/MSTime.h"
#include "tests/processing/ProcessFrameTestFilter.h"
#include "tests/processing/ProcessFrameTestKit.h"
#include "tests/support/PipelineTestKit.h"

using namespace zolt_test;

namespace {

// One line of the family table. The chip and geometry fields go into the global configuration,
// while planeBytes and usedQueues are the results the filter must arrive at by itself.
struct RowCase {
    const char* label;
    eRADAR_PROCESS_FILTER_KIND kind;
    int chipCount;
    int txUseTdm;
    int samples;
    // In the MOD rows this is 40 against a calcSize of 16, so a plane sized by the wrong one of
    // the two would show.
    int chirpsPerFrame;
    int calcSize;
    // 1001 is no multiple of 20, so the VS0A and VS0B rows also fix the rounding: 1001 / 20 gives
    // 50, and 50 x 64 x 2 is 6400 bytes.
    int chirpsPerSecond;
    int planeBytes;
    int usedQueues;
};

// clang-format off
const RowCase kRowCases[] = {
    // MOD: samples x 2DFFTCalcSize x 2, Tx x Rx x 2 queues
    {"MOD_1Tx2Rx", eRADAR_PROCESS_FILTER_MOD, 1, 0, 64, 40, 16, 1001, 2048, 4},
    {"MOD_2Tx4Rx", eRADAR_PROCESS_FILTER_MOD, 2, 1, 64, 40, 16, 1001, 2048, 16},
    // MPT: samples x chirpsPerFrame x 2, only with eight virtual channels
    {"MPT_2Tx4Rx", eRADAR_PROCESS_FILTER_MPT, 2, 1, 32, 16, 16, 1001, 1024, 16},
    {"MTT",        eRADAR_PROCESS_FILTER_MTT, 1, 0, 64, 16, 16, 1001, 2048, 4},
    {"ABD",        eRADAR_PROCESS_FILTER_ABD, 1, 0, 64, 12, 16, 1001, 1536, 2},
    // VS0A/VS0B: (chirpsPerSecond / 20) x samples x 2
    {"VS0A",       eRADAR_PROCESS_FILTER_VS0A, 1, 0, 64, 16, 16, 1001, 6400, 2},
    {"VS0B",       eRADAR_PROCESS_FILTER_VS0B, 1, 0, 64, 16, 16, 1001, 6400, 4},
};
// clang-format on

void PrintTo(const RowCase& c, std::ostream* os) { *os << c.label; }

// The queue an item belongs to, from the family table's words; -1 when not used.
int ExpectedQueue(const RowCase& c, int channel, int sub) {
    // The grid test starts at -1 for both values, and a negative one must never reach the queue
    // arithmetic.
    if (channel < 0 || sub < 0) return -1;
    if (c.kind == eRADAR_PROCESS_FILTER_MOD || c.kind == eRADAR_PROCESS_FILTER_MPT) {
        // Without TDM there is one Tx however many chips there are; Rx always counts two per chip.
        const int tx = c.txUseTdm ? c.chipCount : 1;
        const int rx = 2 * c.chipCount;
        if (channel >= tx || sub >= 2 * rx) return -1;
        // Each Rx takes two sub indexes. With two chips and TDM there are eight per channel, so
        // channel 1, sub 3 goes to queue 1 x 8 + 3 = 11.
        return channel * 2 * rx + sub;
    }
    return channel == 0 && sub < c.usedQueues ? sub : -1;
}

// The (channel, sub) that feeds queue q.
std::pair<int, int> ItemOfQueue(const RowCase& c, int q) {
    const bool byChannels = c.kind == eRADAR_PROCESS_FILTER_MOD || c.kind == eRADAR_PROCESS_FILTER_MPT;
    // The inverse of ExpectedQueue: 4 x chipCount is the number of sub indexes per channel, so
    // with two chips queue 11 gives channel 11 / 8 = 1 and sub 11 % 8 = 3.
    return byChannels ? std::make_pair(q / (4 * c.chipCount), q % (4 * c.chipCount)) : std::make_pair(0, q);
}

class ProcessFrameRows : public ProcessFrameFixture, public ::testing::WithParamInterface<RowCase> {
protected:
    void SetUp() override {
        // The base set-up goes first, so the row's values are the last ones written before the
        // test body creates its filter.
        ProcessFrameFixture::SetUp();
        const RowCase& c = GetParam();
        SetChips(c.chipCount, c.txUseTdm);
        SetGeometry(c.samples, c.chirpsPerFrame, c.calcSize, c.chirpsPerSecond);
    }
};

TEST_P(ProcessFrameRows, TakesExactPlanesOnlyAndIgnoresOthersSilently) {
    const RowCase& c = GetParam();
    ProcessFrameTestFilter filter(c.kind);
    filter.Start();
    ASSERT_EQ(filter.GetPlaneSize(), c.planeBytes);
    ASSERT_EQ(filter.GetUsedQueueCount(), c.usedQueues);
    // Created after the start, so what the start itself logs is not held against the silent
    // handling of wrong planes.
    TraceRecorder traces;
    const size_t plane = static_cast<size_t>(c.planeBytes);
    for (int q = 0; q < c.usedQueues; ++q) {
        const auto [channel, sub] = ItemOfQueue(c, q);
        // Checks the two helpers against each other, so a slip in one of them is not taken for a
        // fault of the filter.
        ASSERT_EQ(ExpectedQueue(c, channel, sub), q);
        // For a plane of 2048 bytes these are 2047, 2049, 2050, 1024, 4096 and 1: neither near
        // misses nor halves and doubles may be queued, cut or joined.
        for (size_t wrong : {plane - 1, plane + 1, plane + 2, plane / 2, plane * 2, size_t{1}}) {
            tagDATAFOLLOWBUFFER item = MakePlane(1, channel, sub, wrong);
            filter.PushData(&item, 0);
        }
    }
    for (int q = 0; q < c.usedQueues; ++q) {
        const auto [channel, sub] = ItemOfQueue(c, q);
        // The right planes carry frame 2 and the wrong ones frame 1, so the frame index and the
        // bytes checked below tell which kind was used.
        tagDATAFOLLOWBUFFER item = MakePlane(2, channel, sub, plane);
        filter.PushData(&item, 0);
    }
    ASSERT_TRUE(filter.WaitForFrames(1));
    // The thread's own information line may appear at any time; any other message means that an
    // ignored item was reported.
    for (const std::string& message : traces.Messages())
        EXPECT_EQ(message.rfind("thread information", 0), 0u) << message;
    StopTree(filter);
    // Read after the stop, when no further frame can be added to the list.
    std::vector<ProcessFrameTestFilter::Frame> frames = filter.Frames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].number, 1);
    for (int q = 0; q < c.usedQueues; ++q) {
        EXPECT_EQ(frames[0].frameIndex[q], 2u) << "queue " << q;
        const auto [channel, sub] = ItemOfQueue(c, q);
        EXPECT_EQ(frames[0].bytes[q], PlaneBytes(2, channel, sub, plane)) << "queue " << q;
    }
}

// Items of every (channel, sub) in a wide grid, the unused ones first: a wrongly queued item
// would sit at the head of a queue and show up in the frame.
TEST_P(ProcessFrameRows, QueuesExactlyItsItemSet) {
    const RowCase& c = GetParam();
    ProcessFrameTestFilter filter(c.kind);
    filter.Start();
    const size_t plane = static_cast<size_t>(c.planeBytes);
    // The grid reaches past the largest row, which uses channels 0 and 1 with subs 0 to 7, and
    // includes -1 on both axes.
    for (int channel = -1; channel <= 17; ++channel) {
        for (int sub = -1; sub <= 9; ++sub) {
            if (ExpectedQueue(c, channel, sub) >= 0) continue;
            tagDATAFOLLOWBUFFER item = MakePlane(1, channel, sub, plane);
            filter.PushData(&item, 0);
        }
    }
    EXPECT_EQ(filter.FrameCount(), 0u);
    for (int channel = -1; channel <= 17; ++channel) {
        for (int sub = -1; sub <= 9; ++sub) {
            if (ExpectedQueue(c, channel, sub) < 0) continue;
            // All items share frame 1, so the frame can run once the last used queue has its
            // plane.
            tagDATAFOLLOWBUFFER item = MakePlane(1, channel, sub, plane);
            filter.PushData(&item, 0);
        }
    }
    ASSERT_TRUE(filter.WaitForFrames(1));
    StopTree(filter);
    std::vector<ProcessFrameTestFilter::Frame> frames = filter.Frames();
    ASSERT_EQ(frames.size(), 1u);
    int checked = 0;
    for (int channel = 0; channel <= 17; ++channel) {
        for (int sub = 0; sub <= 9; ++sub) {
            const int q = ExpectedQueue(c, channel, sub);
            if (q < 0) continue;
            EXPECT_EQ(frames[0].bytes[q], PlaneBytes(1, channel, sub, plane)) << channel << "/" << sub;
            ++checked;
        }
    }
    // Shows that the loop compared each used queue; a grid too small for a row would otherwise
    // pass unnoticed.
    EXPECT_EQ(checked, c.usedQueues);
}

INSTANTIATE_TEST_SUITE_P(FamilyTable, ProcessFrameRows, ::testing::ValuesIn(kRowCases),
                         [](const ::testing::TestParamInfo<RowCase>& info) { return std::string(info.param.label); });

class ProcessFrameFamily : public ProcessFrameFixture {
protected:
    static void PushFrame(ProcessFrameTestFilter& filter, uint64_t frame, int skipQueue = -1) {
        PushFramePlanes(filter, frame, skipQueue);
    }
};

TEST_F(ProcessFrameFamily, MptStaysIdleUnlessEightVirtualChannels) {
    // Virtual channels are Tx times Rx. Two chips with TDM give 2 x 4 = 8 and work; one chip gives
    // 1 x 2 = 2, two chips without TDM 1 x 4 = 4, and four chips with TDM 4 x 8 = 32.
    struct {
        int chips;
        int tdm;
        int chipType;
        bool works;
    } cases[] = {{1, 0, 0, false}, {2, 0, 0, false}, {2, 1, 0, true}, {4, 1, 0, false}, {1, 0, 6, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.chips << " chips, TDM " << c.tdm << ", type " << c.chipType);
        SetChips(c.chips, c.tdm);
        gRadarParameter.chipConfigInfo.chipType = c.chipType;
        ProcessFrameTestFilter filter(eRADAR_PROCESS_FILTER_MPT);
        TraceRecorder traces;
        filter.Start();
        PushFrame(filter, 1);
        PushFrame(filter, 2);
        if (c.works) {
            EXPECT_TRUE(filter.WaitForFrames(2));
        } else {
            // There is no event to wait for when nothing should happen, so the filter gets some
            // time to do the wrong thing.
            MS_Sleep(50);
            EXPECT_EQ(filter.FrameCount(), 0u);
            // An idle filter must not claim waiting data, or a caller waiting for the tree to
            // drain would never finish.
            EXPECT_EQ(filter.HasUnprocessedData(), 0);
        }
        StopTree(filter);
        // Being idle for want of eight channels is a normal state of this filter and gives no
        // warning.
        EXPECT_EQ(traces.Count(DBG_LEVEL_WARNING, ""), 0);
    }
}

// Part of a frame is nothing the filter could process yet: a waiter for the tree to drain (the
// end of a replay whose last frame was cut, a harness waiting for its input to be consumed) must
// not wait for ever. The missing plane completes the frame, and after it nothing is left.
TEST_F(ProcessFrameFamily, PartOfAFrameIsNoUnprocessedData) {
    for (eRADAR_PROCESS_FILTER_KIND kind : {eRADAR_PROCESS_FILTER_MOD, eRADAR_PROCESS_FILTER_MTT,
                                            eRADAR_PROCESS_FILTER_VS0A, eRADAR_PROCESS_FILTER_VS0B}) {
        SCOPED_TRACE(GetRadarProcessFilterDescriptor(kind).name);
        ProcessFrameTestFilter filter(kind);
        filter.Start();
        const int last = filter.GetUsedQueueCount() - 1;
        // With a single queue, leaving out the last would push nothing and the checks below would
        // prove nothing.
        ASSERT_GT(last, 0);
        PushFrame(filter, 1, last);
        // The bytes are there and yet do not count as unprocessed: HasUnprocessedData is about
        // whole frames, not about queue contents.
        EXPECT_GT(filter.GetQueuedBytes(0), 0);
        EXPECT_EQ(filter.HasUnprocessedData(), 0);
        const size_t plane = static_cast<size_t>(filter.GetPlaneSize());
        tagDATAFOLLOWBUFFER item =
            MakePlane(1, ChannelOfQueue(filter, last), SubOfQueue(filter, last), plane);
        filter.PushData(&item, 0);
        EXPECT_TRUE(filter.WaitForFrames(1));
        // Polled, as the filter's thread may still be finishing the frame when the test has
        // already seen it recorded.
        EXPECT_TRUE(WaitUntil([&] { return filter.HasUnprocessedData() == 0; }, 20000));
        StopTree(filter);
        EXPECT_EQ(filter.FrameCount(), 1u);
    }
}

// The last queue holds 3, 4 and 6 while the others hold 1 to 6. Heads older than the newest head
// must be dropped, which leaves frames 3, 4 and 6 to run.
TEST_F(ProcessFrameFamily, LaggingQueueGetsHeadsAlignedOnOneFrameIndex) {
    for (eRADAR_PROCESS_FILTER_KIND kind : {eRADAR_PROCESS_FILTER_MOD, eRADAR_PROCESS_FILTER_MTT,
                                            eRADAR_PROCESS_FILTER_VS0A, eRADAR_PROCESS_FILTER_VS0B}) {
        SCOPED_TRACE(GetRadarProcessFilterDescriptor(kind).name);
        ProcessFrameTestFilter filter(kind);
        filter.Start();
        const int last = filter.GetUsedQueueCount() - 1;
        // The last queue misses frames 1 and 2, and later frame 5.
        PushFrame(filter, 1, last);
        PushFrame(filter, 2, last);
        PushFrame(filter, 3);
        PushFrame(filter, 4);
        PushFrame(filter, 5, last);
        PushFrame(filter, 6);
        ASSERT_TRUE(filter.WaitForFrames(3));
        // Leaves time for a wrong fourth frame to appear before the count is checked.
        MS_Sleep(20);
        StopTree(filter);
        std::vector<ProcessFrameTestFilter::Frame> frames = filter.Frames();
        ASSERT_EQ(frames.size(), 3u);
        const uint64_t expected[] = {3, 4, 6};
        for (size_t f = 0; f < frames.size(); ++f) {
            // The number counts the frames that ran, so index 6 has number 3; the gaps in the
            // input do not show in it.
            EXPECT_EQ(frames[f].number, static_cast<int64_t>(f + 1));
            for (int q = 0; q <= last; ++q) EXPECT_EQ(frames[f].frameIndex[q], expected[f]) << "queue " << q;
        }
    }
}

// Queue 0 holds frames 1 and 2 and queue 1 holds frame 2. ABD takes the two heads as they are,
// giving the pair 1 and 2, where an aligning filter would drop frame 1 and give 2 and 2.
TEST_F(ProcessFrameFamily, AbdPairsHeadsWithoutAligning) {
    ProcessFrameTestFilter filter(eRADAR_PROCESS_FILTER_ABD);
    filter.Start();
    const size_t plane = static_cast<size_t>(filter.GetPlaneSize());
    for (uint64_t frame : {1, 2}) {
        tagDATAFOLLOWBUFFER item = MakePlane(frame, 0, 0, plane);
        filter.PushData(&item, 0);
    }
    tagDATAFOLLOWBUFFER q = MakePlane(2, 0, 1, plane);
    filter.PushData(&q, 0);
    ASSERT_TRUE(filter.WaitForFrames(1));
    MS_Sleep(20);
    StopTree(filter);
    std::vector<ProcessFrameTestFilter::Frame> frames = filter.Frames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].frameIndex, (std::vector<uint64_t>{1, 2}));
    EXPECT_EQ(frames[0].bytes[0], PlaneBytes(1, 0, 0, plane));
}

// MPT and MTT pop 2DFFTCalcSize chirps of a plane of chirpsPerFrame: two frames per plane, the
// second from the rest of the head item.
TEST_F(ProcessFrameFamily, PartialPopsRunTwoFramesPerPlane) {
    for (eRADAR_PROCESS_FILTER_KIND kind : {eRADAR_PROCESS_FILTER_MPT, eRADAR_PROCESS_FILTER_MTT}) {
        SCOPED_TRACE(GetRadarProcessFilterDescriptor(kind).name);
        // MPT needs these eight virtual channels to run at all.
        SetChips(2, 1);
        // A plane is 64 samples x 32 chirps x 2 = 4096 bytes and a pop 64 x 16 x 2 = 2048, so one
        // plane feeds exactly two frames.
        SetGeometry(64, 32, 16, 1001);
        ProcessFrameTestFilter filter(kind);
        filter.Start();
        ASSERT_EQ(filter.GetPlaneSize(), 4096);
        ASSERT_EQ(filter.GetPopSize(), 2048);
        PushFrame(filter, 7);
        ASSERT_TRUE(filter.WaitForFrames(2));
        MS_Sleep(20);
        StopTree(filter);
        std::vector<ProcessFrameTestFilter::Frame> frames = filter.Frames();
        ASSERT_EQ(frames.size(), 2u);
        const bool byChannels = kind == eRADAR_PROCESS_FILTER_MPT;
        for (int q = 0; q < filter.GetUsedQueueCount(); ++q) {
            // With two chips a channel has eight sub indexes, hence the division by 8 for MPT; MTT
            // takes all its planes from channel 0.
            const std::vector<uint8_t> whole =
                byChannels ? PlaneBytes(7, q / 8, q % 8, 4096) : PlaneBytes(7, 0, q, 4096);
            EXPECT_EQ(frames[0].bytes[q], std::vector<uint8_t>(whole.begin(), whole.begin() + 2048));
            // The second frame must go on where the first stopped, and both keep the frame index
            // of the plane they were cut from.
            EXPECT_EQ(frames[1].bytes[q], std::vector<uint8_t>(whole.begin() + 2048, whole.end()));
            EXPECT_EQ(frames[0].frameIndex[q], 7u);
            EXPECT_EQ(frames[1].frameIndex[q], 7u);
        }
        EXPECT_EQ(frames[1].number, 2);
    }
}

}  // namespace
