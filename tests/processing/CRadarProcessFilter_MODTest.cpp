// The MOD filter fed through a pipeline root: I and Q planes of generated scenes in, range
// spectra, range-Doppler maps, energy maps, objects and gesture inputs out, each run checked
// against the python peer that computes the same steps with numpy.
#include "dataprocess/processing/CRadarProcessFilter_MOD.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/base/DbgOutput.h"
#include "dataprocess/processing/CObjectDetect_internal.h"
#include "dataprocess/algorithms/RadarObjectRecords.h"
#include "dataprocess/algorithms/RadarResolution.h"
#include "tests/processing/ModFilterFixture.h"
#include "tests/support/PeerRun.h"
#include "tests/processing/ProcessFrameTestKit.h"
#include "tests/support/PipelineTestKit.h"

using namespace zolt_test;

namespace {

// Gives the tests here their own suite name. Setup, scene handling and the peer check come from
// the base, whose SetUp puts the default record back before each test.
class ModFilter : public ModFilterFixture {};

// name, type, samples, rows, raw, 1DFFTCalcSize, start, cols, windows, scales, calibration,
// background (remove, update, ms), clutter, detection type, frames, dump from.
const Scene kScenes[] = {
    {"raw, Hamming, scaled, calibrated, type 0", 0, 64, 16, 64, 64, 0, 64, 1, 2, 1, 1, 1, 0, 0, 0, 0, 0, 6, 1},
    {"has_raw, 40 samples into 128 points, from column 8", 5, 64, 16, 40, 128, 8, 64, 3, 1, 0, 0, 0, 0, 0, 0, 1, 0, 6,
     1},
    {"1dfft, clutter, unscaled", 1, 64, 16, 64, 64, 0, 64, 1, 1, 0, 0, 0, 0, 0, 0, 1, 0, 6, 1},
    {"has_fft, calibrated, 2D scaled, type 1", 7, 64, 32, 64, 64, 0, 64, 1, 2, 0, 1, 1, 0, 0, 0, 1, 1, 30, 25},
    {"2dfft", 3, 64, 16, 64, 64, 0, 64, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 4, 1},
};

// Each scene gets a fresh listener, because ExpectPeerAgrees matches reports from the first one
// on. After the peer check come direct checks of the raw planes, the type 3 matrices and the user
// values.
TEST_F(ModFilter, ScenesMatchThePeer) {
    for (const Scene& s : kScenes) {
        SCOPED_TRACE(s.name);
        ModListener l;
        // Types 0 and 5 carry time samples, so they are fed chirps; the other scenes are fed
        // planes that already hold range bins.
        const bool raw = s.dataType == 0 || s.dataType == 5;
        RunScene(s, raw ? RawMovers(s.samples) : BinMovers(), l);
        ASSERT_EQ(l.ffts.size(), static_cast<size_t>(s.frames));
        ExpectPeerAgrees(l);
        // Raw data is reported before windowing; other data never.
        ASSERT_EQ(l.raws.size(), raw ? static_cast<size_t>(s.frames) : 0u);
        if (raw) {
            const SampleFunc sample = RawMovers(s.samples);
            // A reported raw row is as wide as the larger of sample count and transform size. With
            // 40 samples into 128 points it has 128 columns, and columns 40 to 127 must be zero.
            const int cols = std::max(s.rawSamples, s.rangeSize);
            for (int v = 0; v < 2; ++v)
                for (int r = 0; r < s.rows; ++r)
                    for (int c = 0; c < cols; ++c) {
                        // Frames are numbered from 1, so entry 2 is frame 3. The generator can be
                        // asked for it again because its result depends only on its arguments.
                        const tagComplex z = l.raws[2].second[v][static_cast<size_t>(r * cols + c)];
                        const auto iq = c < s.rawSamples ? sample(3, v, r, c) : std::make_pair<int16_t, int16_t>(0, 0);
                        ASSERT_EQ(z.re, iq.first);
                        ASSERT_EQ(z.im, iq.second);
                    }
        }
        // For type 3 the first two matrices must stay zero and the last two must be identical byte
        // for byte; this scene enables neither background nor clutter removal.
        if (s.dataType == 3)
            for (const FFTReport& r : l.ffts)
                for (int v = 0; v < 2; ++v) {
                    for (const tagComplex& z : r.a[v]) ASSERT_TRUE(z.re == 0 && z.im == 0);
                    for (const tagComplex& z : r.k[v]) ASSERT_TRUE(z.re == 0 && z.im == 0);
                    ASSERT_EQ(0, std::memcmp(r.d[v].data(), r.x[v].data(), r.d[v].size() * sizeof(tagComplex)));
                }
        // RunScene registers the object listener with the value 2, so a callback must bring back
        // the value of its own registration and not that of the other two.
        for (uint64_t u : l.users) EXPECT_EQ(u, 2u);
    }
}

// Reports must start with the frame that completes the background. At 32 ms per frame 2000 / 32 =
// 62.5 gives 63 frames, so of the 66 frames pushed, 63 to 66 are reported, four in all.
TEST_F(ModFilter, BackgroundIsLearnedFirst) {
    struct Case {
        double frameTimeUS;
        int backgroundFrames;
        // Expected frames in 500 ms: 500 / 32 = 15.6 gives 16 and 500 / 50 gives 10, but 500 / 100
        // = 5 is raised to 8.
        int historyFrames;
        // Expected frames in 10 s: 10000 / 32 = 312.5 gives 313.
        int64_t lifetimeFrames;
    };
    // 2000 ms of background at each frame time; the tracker remembers 500 ms, keeps 10 s.
    const Case cases[] = {{32000, 63, 16, 313}, {50000, 40, 10, 200}, {100000, 20, 8, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frameTimeUS);
        // Configure does not write the frame time, so this value holds for both update runs and
        // for the tracker check after them.
        gRadarParameter.chipConfigInfo.frameTimeUS = c.frameTimeUS;
        for (int update : {0, 1}) {
            SCOPED_TRACE(update);
            Scene s{"background", 1, 64, 16, 64, 64, 0, 64, 1, 1, 0, 0, 0, 1, update, 2000, 1, 1,
                    c.backgroundFrames + 3, c.backgroundFrames};
            // Declared before the filter and so destroyed after it, which keeps the registered
            // pointer valid for the filter's whole life.
            ModListener l;
            Configure(s);
            CRadarProcessFilter_MOD filter;
            filter.AddDataProcessListener(&l, 1);
            filter.AddObjectDetectListener(&l, 2);
            filter.AddGestureRecognizeListener(&l, 3);
            Run(filter, BinMovers());
            EXPECT_EQ(filter.GetBackgroundFrames(), c.backgroundFrames);
            ASSERT_EQ(l.ffts.size(), 4u);
            EXPECT_EQ(l.ffts[0].frame, static_cast<uint64_t>(c.backgroundFrames));
            ASSERT_EQ(l.objects.size(), 4u);
            // The cell by cell comparison runs for the 63 frame case; the other frame times are
            // checked by their counts and first frame number.
            if (c.frameTimeUS == 32000) ExpectPeerAgrees(l);
        }
        // The tracker's settings follow the frame time.
        CRadarProcessFilter_MOD filter;
        TestRootNode root("Root");
        root.AddOutput(&filter);
        root.Start();
        EXPECT_EQ(filter.GetObjectDetect().GetLineManager().mHistoryFrames, c.historyFrames);
        EXPECT_EQ(filter.GetObjectDetect().GetLineManager().mLifetimeFrames, c.lifetimeFrames);
        StopTree(root);
    }
}

// The bound belongs to the filter and not to a run: a second start must offer a mask again without
// a new SetDetectBound call, and stopping must not drop the points. Each later call replaces the
// whole bound, checked after the next start.
TEST_F(ModFilter, DetectBoundSurvivesStopAndIsReplaced) {
    Configure(kScenes[2]);
    CRadarProcessFilter_MOD filter;
    const POINT triangle[3] = {{0, 0}, {40, -20}, {40, 20}};
    filter.SetDetectBound(triangle, 3);
    for (int run = 0; run < 2; ++run) {
        TestRootNode root("Root");
        root.AddOutput(&filter);
        root.Start();
        EXPECT_TRUE(filter.GetObjectDetect().HasDetectMask()) << run;
        EXPECT_EQ(filter.GetObjectDetect().DetectMaskAt(50, 64), 0);
        StopTree(root);
        EXPECT_EQ(filter.GetDetectBoundCount(), 3);
        EXPECT_EQ(filter.GetDetectBoundPointCount(), 3);
    }
    struct Case {
        const POINT* points;
        int count;
        // The stored count repeats the argument even when the points are not kept, so the two can
        // differ: two points of the triangle give a count of 2, no kept points and no mask.
        int keptPoints;
        bool mask;
    };
    const POINT square[4] = {{0, -5}, {0, 5}, {10, 5}, {10, -5}};
    const Case cases[] = {{triangle, 2, 0, false}, {nullptr, 5, 0, false}, {square, 4, 4, true}, {nullptr, 0, 0, false}};
    for (const Case& c : cases) {
        filter.SetDetectBound(c.points, c.count);
        EXPECT_EQ(filter.GetDetectBoundCount(), c.count);
        EXPECT_EQ(filter.GetDetectBoundPointCount(), c.keptPoints);
        TestRootNode root("Root");
        root.AddOutput(&filter);
        root.Start();
        EXPECT_EQ(filter.GetObjectDetect().HasDetectMask(), c.mask);
        StopTree(root);
    }
}

// With an unusable record the filter must still start and stop, name the field in a warning, take
// in no plane and report nothing.
TEST_F(ModFilter, InvalidRecordsLeaveTheFilterIdle) {
    struct Case {
        const char* name;
        std::function<void()> set;
        const char* key;
    };
    // NaN needs a case of its own: every ordered comparison with it is false, so a test such as
    // value <= 0 does not catch it.
    const Case cases[] = {
        {"frameTimeUS 0", [] { gRadarParameter.chipConfigInfo.frameTimeUS = 0; }, "frameTimeUS"},
        {"frameTimeUS NaN",
         [] { gRadarParameter.chipConfigInfo.frameTimeUS = std::numeric_limits<double>::quiet_NaN(); }, "frameTimeUS"},
        {"range resolution 0", [] { gRadarParameter.chipConfigInfo.rawSampleSize = 0; }, "rawSampleSize"},
        {"no output columns", [] { gRadarParameter.chipConfigInfo._1DFFTOutputCols = 0; }, "1DFFTOutputCols"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Defaults must run for each case because Configure leaves frameTimeUS alone, and a zero
        // or NaN would carry over. The case's own change comes last, since Configure would
        // overwrite rawSampleSize and the output columns.
        Defaults();
        Configure(kScenes[0]);
        c.set();
        TraceRecorder traces;
        ModListener l;
        CRadarProcessFilter_MOD filter;
        filter.AddDataProcessListener(&l, 1);
        TestRootNode root("Root");
        root.AddOutput(&filter);
        root.Start();
        EXPECT_TRUE(traces.Has(DBG_LEVEL_WARNING, std::string("RadarProcessFilter_MOD: invalid configuration (") +
                                                      c.key + "), filter idle\r\n"))
            << (traces.Messages("invalid").empty() ? "" : traces.Messages("invalid")[0]);
        // The plane must be dropped on arrival: with nothing queued, nothing is left to process
        // while the tree stops.
        root.Push(MakePlane(1, 0, 0, static_cast<size_t>(filter.GetPlaneSize())));
        EXPECT_EQ(filter.GetQueuedBytes(0), 0);
        StopTree(root);
        EXPECT_EQ(filter.GetProcessedCount(), 0);
        EXPECT_TRUE(l.ffts.empty());
    }
}

TEST_F(ModFilter, OddRecordsRunClean) {
    struct Case {
        const char* name;
        Scene scene;
        std::function<void()> set;
        // False where only the counts are checked. DSRate, for one, is not among the values that
        // PeerSettings sends.
        bool peer;
    };
    // The windows pass their limits by known amounts: 100 raw samples in rows of 64, 80 output
    // columns from a 48 point spectrum, and columns 40 to 103 of a 64 point one.
    const Case cases[] = {
        {"DSRate 0", kScenes[0], [] { gRadarParameter.chipConfigInfo.DSRate = 0; }, false},
        {"BGAccAvgCount 0, type 1", kScenes[3], [] { gRadarParameter.bgRemoveInfo.BGAccAvgCount = 0; }, true},
        {"rawSampleSize past the plane row", {"", 0, 64, 16, 100, 64, 0, 64, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 3, 1}, [] {},
         true},
        {"output columns past the row and the spectrum", {"", 1, 64, 16, 64, 48, 0, 80, 1, 1, 0, 0, 0, 0, 0, 0, 1, 0, 3, 1},
         [] {}, true},
        {"raw output window past the spectrum", {"", 0, 64, 16, 64, 64, 40, 64, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 3, 1},
         [] {}, true},
        {"2dfft rows wider than the maps", {"", 3, 80, 16, 64, 64, 0, 64, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 3, 1}, [] {},
         true},
        {"angle channel 7 of 2", kScenes[0], [] { gRadarParameter.objectDetectInfo.horzAngleRxIndex[0] = 7; }, true},
        {"gates past the map", kScenes[0],
         [] {
             gRadarParameter.objectDetectInfo.rangeGateMin = -9;
             gRadarParameter.objectDetectInfo.rangeGateMax = 500;
         },
         true},
        {"chipCount 9", kScenes[0], [] { gRadarParameter.chipConfigInfo.chipCount = 9; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModListener l;
        Defaults();
        Configure(c.scene);
        // Applied between Configure and Run, because Run passes these fields to the peer from
        // gRadarParameter. Scene values reach the peer from mScene instead, so a change to one of
        // those belongs in the scene and not in the setter.
        c.set();
        CRadarProcessFilter_MOD filter;
        filter.AddDataProcessListener(&l, 1);
        filter.AddObjectDetectListener(&l, 2);
        filter.AddGestureRecognizeListener(&l, 3);
        const bool raw = c.scene.dataType == 0 || c.scene.dataType == 5;
        Run(filter, raw ? RawMovers(c.scene.samples) : BinMovers());
        EXPECT_EQ(filter.GetProcessedCount(), c.scene.frames);
        EXPECT_EQ(l.ffts.size(), static_cast<size_t>(c.scene.frames));
        if (c.peer) ExpectPeerAgrees(l);
    }
}

}  // namespace
