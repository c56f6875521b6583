// The MTT filter fed through a pipeline root: I and Q planes of a walking person in, one object
// record (or an empty list) per report period out, each run checked against the python peer
// that computes the same steps with numpy; report periods, the learned background, data types
// it ignores, the detect bound's lifetime and records it cannot work with.
#include "dataprocess/processing/CRadarProcessFilter_AlgorithmMTT.h"

#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common/base/DbgOutput.h"
#include "dataprocess/algorithms/CSingleObjectTrack_internal.h"
#include "tests/processing/MttFilterFixture.h"

using namespace zolt_test;

namespace {

class MttFilter : public MttFilterFixture {
protected:
    // Runs frames of the walking person (as bins or raw chirps, by data type) with a listener
    // from the start; returns its calls after checking them against the peer.
    std::vector<ObjectListenerFake::Call> RunScene(int frames, int* held = nullptr) {
        const tagRADAR_CHIPCONFIG_INFO& chip = gRadarParameter.chipConfigInfo;
        const bool raw = chip.dataType == 0 || chip.dataType == 5;
        MttTestFilter filter;
        ObjectListenerFake listener;
        filter.AddObjectDetectListener(&listener, 7);
        Run(filter,
            WalkingPerson(chip.chirpsPerFrame, !raw, raw ? chip._1DFFTCalcSize : chip.samplesPerChirp,
                          GetRangeResolution(&gRadarParameter)),
            frames);
        const std::vector<ObjectListenerFake::Call> calls = listener.Calls();
        const int h = ExpectPeerAgrees(PeerSettings(frames * ChunksPerPlane(), 0, mBound), mPeerData, calls);
        if (held != nullptr) *held = h;
        // The records lie on the person, not on the wall behind.
        const int near = RecordsAtPersonRange(
            calls, [&](uint64_t chunk) { return WalkingPersonRange(chunk, chip._2DFFTCalcSize); }, 0.6);
        EXPECT_GE(near, 0.8 * h) << near << " of " << h << " records at the person's range";
        for (const ObjectListenerFake::Call& c : calls) EXPECT_EQ(c.user, 7u);
        return calls;
    }

    std::vector<POINT> mBound;
};

struct SceneCase {
    const char* name;
    std::function<void(tagRADARPARAMETER&)> set;
    int frames;
};

// Every path into the range spectra and every background option, against the peer.
TEST_F(MttFilter, ScenesMatchThePeer) {
    const SceneCase cases[] = {
        {"1dfft, background learned then frozen, clutter removal", [](tagRADARPARAMETER&) {}, 60},
        {"1dfft_padzero, background updated, calibrated, no clutter removal",
         [](tagRADARPARAMETER& p) {
             p.chipConfigInfo.dataType = 2;
             p.bgRemoveInfo.BGUpdateEnable = 1;
             p.bgRemoveInfo.BGClusterRemoveEnable = 0;
             p.calibrationInfo.IsPhaseCalibration = 1;
         },
         45},
        {"has_fft, no background, gates 8..40, weight over 20 bins",
         [](tagRADARPARAMETER& p) {
             p.chipConfigInfo.dataType = 7;
             p.bgRemoveInfo.BGRemoveEnable = 0;
             p.objectDetectInfo.rangeGateMin = 8;
             p.objectDetectInfo.rangeGateMax = 40;
             p.objectDetectInfo.rangeGateCount = 20;
         },
         45},
        {"raw, Hamming, scaled, calibrated",
         [](tagRADARPARAMETER& p) {
             p.chipConfigInfo.dataType = 0;
             p.chipConfigInfo._1DFFTScaleEnable = 1;
             p.calibrationInfo.IsPhaseCalibration = 1;
         },
         45},
        {"has_raw, 40 samples into 128 points, Blackman, 2 Tx in turn, DSRate 2",
         [](tagRADARPARAMETER& p) {
             p.chipConfigInfo.dataType = 5;
             p.chipConfigInfo.rawSampleSize = 40;
             p.chipConfigInfo._1DFFTCalcSize = 128;
             p.chipConfigInfo._1DFFTWindowType = 3;
             p.chipConfigInfo.DSRate = 2;
             ProcessFrameFixture::SetChips(2, 1);
         },
         45},
    };
    for (const SceneCase& c : cases) {
        SCOPED_TRACE(c.name);
        Defaults();
        c.set(gRadarParameter);
        int held = 0;
        const std::vector<ObjectListenerFake::Call> calls = RunScene(c.frames, &held);
        EXPECT_GE(calls.size(), 10u);
        // The person is tracked, and the first reports come before four positions in a row.
        EXPECT_GT(held, 0);
        ASSERT_FALSE(calls.empty());
        EXPECT_TRUE(calls.front().objects.empty());
    }
}

// The report period is (chirpsPerSecond / 2DFFTCalcSize) / 16 chunks, at least 1; listeners
// hear the processed-chunk count, a multiple of it.
TEST_F(MttFilter, ReportPeriodFollowsTheChirpRate) {
    struct Case {
        int chirpsPerSecond;
        int calcSize;
        int period;
    };
    for (const Case& c : {Case{1000, 16, 3}, Case{10000, 32, 19}, Case{100, 32, 1}, Case{0, 16, 1}}) {
        SCOPED_TRACE(c.chirpsPerSecond);
        Defaults();
        SetGeometry(64, c.calcSize, c.calcSize, c.chirpsPerSecond);
        gRadarParameter.bgRemoveInfo.BGRemoveEnable = 0;
        MttTestFilter filter;
        ObjectListenerFake listener;
        filter.AddObjectDetectListener(&listener, 1);
        const int frames = 2 * c.period;
        Run(filter, WalkingPerson(c.calcSize, true, 64, GetRangeResolution(&gRadarParameter)), frames);
        EXPECT_EQ(filter.GetReportPeriod(), c.period);
        const std::vector<ObjectListenerFake::Call> calls = listener.Calls();
        ASSERT_EQ(calls.size(), 2u);
        EXPECT_EQ(calls[0].frame, static_cast<uint64_t>(c.period));
        EXPECT_EQ(calls[1].frame, static_cast<uint64_t>(2 * c.period));
    }
}

// 2000 ms of background at 50000 us frames: chunks 1-39 only learn, chunk 40 learns and goes on
// to tracking; without BGUpdateEnable the background is frozen from chunk 41 (the peer freezes
// it too).
TEST_F(MttFilter, BackgroundIsLearnedBeforeTracking) {
    for (int update : {0, 1}) {
        SCOPED_TRACE(update);
        Defaults();
        SetGeometry(64, 16, 16, 100);  // a report every chunk
        gRadarParameter.chipConfigInfo.frameTimeUS = 50000;
        gRadarParameter.bgRemoveInfo.BGStaticTimeMS = 2000;
        gRadarParameter.bgRemoveInfo.BGUpdateEnable = update;
        MttTestFilter filter;
        ObjectListenerFake listener;
        filter.AddObjectDetectListener(&listener, 1);
        constexpr int kFrames = 48;
        Run(filter, WalkingPerson(16, true, 64, GetRangeResolution(&gRadarParameter)), kFrames);
        EXPECT_EQ(filter.GetBackgroundFrames(), 40);
        EXPECT_EQ(filter.GetBackgroundLearnedCount(), 40);
        const std::vector<ObjectListenerFake::Call> calls = listener.Calls();
        ASSERT_EQ(calls.size(), static_cast<size_t>(kFrames - 39));
        EXPECT_EQ(calls.front().frame, 40u);
        ExpectPeerAgrees(PeerSettings(kFrames, 0), mPeerData, calls);
    }
}

// Data it does not track (2-D FFT maps) only counts chunks; a plane of 32 chirps with chunks of
// 16 is two chunks, each its own half of the plane.
TEST_F(MttFilter, DataTypesAndChunksOfAPlane) {
    {
        gRadarParameter.chipConfigInfo.dataType = 3;
        MttTestFilter filter;
        ObjectListenerFake listener;
        filter.AddObjectDetectListener(&listener, 1);
        Run(filter, WalkingPerson(16, true, 64, GetRangeResolution(&gRadarParameter)), 12);
        EXPECT_EQ(filter.GetProcessedCount(), 12);
        EXPECT_TRUE(listener.Calls().empty());
    }
    Defaults();
    SetGeometry(64, 32, 16, 1000);
    int held = 0;
    const std::vector<ObjectListenerFake::Call> calls = RunScene(30, &held);
    ASSERT_EQ(calls.size(), 19u);  // 60 chunks, a report every 3 after the 4 learning chunks
    EXPECT_EQ(calls.back().frame, 60u);
    EXPECT_GT(held, 0);
}

// Without a listener the map is never cleared: the first report after one is added evaluates
// every chunk since the start.
TEST_F(MttFilter, MapAccumulatesUntilAListenerComes) {
    constexpr int kFrames = 40, kListenFrom = 25;
    MttTestFilter filter;
    ObjectListenerFake listener;
    Run(filter, WalkingPerson(16, true, 64, GetRangeResolution(&gRadarParameter)), kFrames, [&](int frame) {
        if (frame == kListenFrom) filter.AddObjectDetectListener(&listener, 3);
    });
    const std::vector<ObjectListenerFake::Call> calls = listener.Calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front().frame, 27u);
    EXPECT_GT(ExpectPeerAgrees(PeerSettings(kFrames, kListenFrom), mPeerData, calls), 0);
}

// The bound outlives a stop, is replaced by the next call, and a count of 3 or more without
// points stores none; the tracker takes it at each start.
TEST_F(MttFilter, DetectBoundSurvivesStopAndIsReplaced) {
    MttTestFilter filter;
    TestRootNode root("Root");
    root.AddOutput(&filter);
    const POINT triangle[3] = {{0, -20}, {150, 0}, {0, 20}};
    const POINT square[4] = {{50, -60}, {150, -60}, {150, 60}, {50, 60}};
    filter.SetDetectBound(triangle, 3);
    struct Step {
        const POINT* points;
        int count;
        bool set;
        int storedPoints;
        bool mask;
        int openRow, openCol;  // a cell open under this bound
    };
    const Step steps[] = {
        {triangle, 3, false, 3, true, 10, 70},   // set before the first start
        {triangle, 3, false, 3, true, 10, 70},   // kept across Stop and Start
        {square, 4, true, 4, true, 100, 100},    // replaced
        {nullptr, 5, true, 0, false, 0, 0},      // a count without points
        {square, 2, true, 0, false, 0, 0},       // too few
        {square, 4, true, 4, true, 150, 130},
    };
    for (const Step& s : steps) {
        if (s.set) filter.SetDetectBound(s.points, s.count);
        EXPECT_EQ(filter.GetDetectBoundCount(), s.count);
        EXPECT_EQ(filter.GetDetectBoundPointCount(), s.storedPoints);
        root.Start();
        const CSingleObjectTrack& tracker = filter.GetTracker();
        EXPECT_EQ(tracker.HasDetectMask(), s.mask);
        if (s.mask) {
            EXPECT_EQ(tracker.DetectMaskAt(s.openRow, s.openCol), 1);
            EXPECT_EQ(tracker.DetectMaskAt(199, 0), 0);
        }
        StopTree(root);
        EXPECT_FALSE(tracker.HasDetectMask());
        EXPECT_EQ(tracker.GetResults(), nullptr);
    }
}

// A bound through the pipeline, over the near part of the person's path: the peer's tracker
// masks the same cells.
TEST_F(MttFilter, BoundedSceneMatchesThePeer) {
    mBound = {{60, -60}, {140, -60}, {140, -48}, {60, -48}};
    MttTestFilter bounded;
    bounded.SetDetectBound(mBound.data(), static_cast<int>(mBound.size()));
    ObjectListenerFake listener;
    bounded.AddObjectDetectListener(&listener, 7);
    Run(bounded, WalkingPerson(16, true, 64, GetRangeResolution(&gRadarParameter)), 45);
    EXPECT_GT(ExpectPeerAgrees(PeerSettings(45, 0, mBound), mPeerData, listener.Calls()), 0);
}

struct FaultCase {
    const char* name;
    std::function<void(tagRADARPARAMETER&)> set;
    const char* key;  // the invalid-configuration key, or null for a working (clamped) run
};

// Records it cannot work with leave it idle with one line; sizes beyond the planes are clamped
// and the run still equals the peer's.
TEST_F(MttFilter, RecordFaults) {
    const FaultCase cases[] = {
        {"DSRate 0", [](tagRADARPARAMETER& p) { p.chipConfigInfo.DSRate = 0; }, "DSRate"},
        {"Tx count 0", [](tagRADARPARAMETER&) { SetChips(0, 1); }, "chipCount"},
        {"frameTimeUS 0", [](tagRADARPARAMETER& p) { p.chipConfigInfo.frameTimeUS = 0; }, "frameTimeUS"},
        {"frameTimeUS NaN",
         [](tagRADARPARAMETER& p) { p.chipConfigInfo.frameTimeUS = std::numeric_limits<double>::quiet_NaN(); },
         "frameTimeUS"},
        {"no range resolution", [](tagRADARPARAMETER& p) { p.chipConfigInfo.rawSampleSize = 0; }, "rawSampleSize"},
        {"no carrier", [](tagRADARPARAMETER& p) { p.chipConfigInfo.idleFreq = 0; }, "idleFreq"},
        {"chunks of gigabytes", [](tagRADARPARAMETER&) { SetGeometry(64, 270000, 270000, 1000); }, "2DFFTCalcSize"},
        {"frameTimeUS 0 without background removal",
         [](tagRADARPARAMETER& p) {
             p.chipConfigInfo.frameTimeUS = 0;
             p.bgRemoveInfo.BGRemoveEnable = 0;
         },
         nullptr},
        {"rawSampleSize past the plane row",
         [](tagRADARPARAMETER& p) {
             p.chipConfigInfo.dataType = 0;
             p.chipConfigInfo.rawSampleSize = 100;
             p.chipConfigInfo._1DFFTCalcSize = 128;
         },
         nullptr},
        {"1DFFTOutputCols past the plane row and the spectrum",
         [](tagRADARPARAMETER& p) {
             p.chipConfigInfo._1DFFTOutputCols = 80;
             p.objectDetectInfo.rangeGateMax = 79;
         },
         nullptr},
        {"raw, 1DFFTOutputCols past the spectrum",
         [](tagRADARPARAMETER& p) {
             p.chipConfigInfo.dataType = 0;
             p.chipConfigInfo._1DFFTCalcSize = 32;
             p.chipConfigInfo._1DFFTOutputCols = 48;
         },
         nullptr},
        {"gates 60..10", [](tagRADARPARAMETER& p) {
             p.objectDetectInfo.rangeGateMin = 60;
             p.objectDetectInfo.rangeGateMax = 10;
         }, nullptr},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        Defaults();
        c.set(gRadarParameter);
        TraceRecorder traces;
        if (c.key != nullptr) {
            MttTestFilter filter;
            ObjectListenerFake listener;
            filter.AddObjectDetectListener(&listener, 1);
            TestRootNode root("Root");
            root.AddOutput(&filter);
            root.Start();
            if (filter.GetPlaneSize() < (1 << 20)) PushFramePlanes(filter, 1);
            StopTree(root);
            EXPECT_EQ(filter.GetProcessedCount(), 0);
            EXPECT_EQ(filter.GetQueuedBytes(0), 0);
            EXPECT_TRUE(listener.Calls().empty());
            EXPECT_EQ(traces.Count(DBG_LEVEL_WARNING, std::string("RadarProcessFilter_AlgorithmMTT: invalid configuration (") +
                                                          c.key + "), filter idle\r\n"),
                      1);
            continue;
        }
        int held = 0;
        const std::vector<ObjectListenerFake::Call> calls = RunScene(30, &held);
        EXPECT_EQ(traces.Count(DBG_LEVEL_WARNING, "invalid configuration"), 0);
        EXPECT_FALSE(calls.empty());
        if (gRadarParameter.objectDetectInfo.rangeGateMin > gRadarParameter.objectDetectInfo.rangeGateMax) {
            EXPECT_EQ(held, 0);
            for (const ObjectListenerFake::Call& call : calls) EXPECT_TRUE(call.objects.empty());
        }
    }
}

// A host thread adds and removes listeners and sets bounds while chunks are processed and the
// tree stops and starts: the staying listener hears a report every period of every run.
TEST_F(MttFilter, HostCallsDuringProcessing) {
    gRadarParameter.bgRemoveInfo.BGRemoveEnable = 0;
    MttTestFilter filter;
    ObjectListenerFake staying, coming;
    filter.AddObjectDetectListener(&staying, 1);
    std::atomic<bool> done{false};
    std::thread host([&] {
        const POINT square[4] = {{50, -60}, {150, -60}, {150, 60}, {50, 60}};
        for (int i = 0; !done; ++i) {
            filter.AddObjectDetectListener(&coming, 2);
            filter.SetDetectBound(i % 2 ? square : nullptr, i % 2 ? 4 : 0);
            filter.DelObjectDetectListener(&coming);
            std::this_thread::yield();
        }
    });
    const MttSampleFunc person = WalkingPerson(16, true, 64, GetRangeResolution(&gRadarParameter));
    for (int run = 0; run < 3; ++run) Run(filter, person, 12);
    done = true;
    host.join();
    const std::vector<ObjectListenerFake::Call> calls = staying.Calls();
    ASSERT_EQ(calls.size(), 12u);  // 4 reports in each of 3 runs
    for (size_t i = 0; i < calls.size(); ++i) EXPECT_EQ(calls[i].frame, 3 * (i % 4 + 1));
}

}  // namespace
