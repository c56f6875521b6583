#include "dataprocess/algorithms/CLineManager_internal.h"

#include <cmath>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "LineTrackerScenario.h"

namespace {
using Blob = LineTrackerScenario::Blob;

void ExpectSameTracking(const std::vector<TrackedFrame>& peer, const std::vector<TrackedFrame>& ours) {
    ASSERT_EQ(peer.size(), ours.size()) << "python3 with numpy and scipy must run the peer";
    for (size_t k = 0; k < ours.size(); ++k) {
        const TrackedFrame& p = peer[k];
        const TrackedFrame& o = ours[k];
        SCOPED_TRACE("frame " + std::to_string(o.frame));
        EXPECT_EQ(p.lineCount, o.lineCount);
        ASSERT_EQ(p.clusters.size(), o.clusters.size());
        for (size_t i = 0; i < o.clusters.size(); ++i) {
            EXPECT_EQ(p.clusters[i].column, o.clusters[i].column) << "cluster " << i;
            EXPECT_EQ(p.clusters[i].row, o.clusters[i].row) << "cluster " << i;
            EXPECT_NEAR(p.clusters[i].energy, o.clusters[i].energy, 1e-9) << "cluster " << i;
        }
        ASSERT_EQ(p.targets.size(), o.targets.size());
        for (size_t i = 0; i < o.targets.size(); ++i) {
            EXPECT_EQ(p.targets[i].id, o.targets[i].id) << "target " << i;
            EXPECT_NEAR(p.targets[i].weight, o.targets[i].weight, 1e-7) << "target " << i;
            EXPECT_NEAR(p.targets[i].energy, o.targets[i].energy, 1e-9) << "target " << i;
            EXPECT_NEAR(p.targets[i].angle, o.targets[i].angle, 1e-9) << "target " << i;
            EXPECT_NEAR(p.targets[i].speed, o.targets[i].speed, 1e-7) << "target " << i;
            EXPECT_NEAR(p.targets[i].distance, o.targets[i].distance, 1e-9) << "target " << i;
        }
    }
}

// A blob crossing the map sideways at one cell per frame.
LineTrackerScenario CrossingBlob() {
    LineTrackerScenario s;
    s.config.cellSize = 0.05;
    s.config.maxDistance = 0.5;
    s.config.averageCount = 4;
    for (uint64_t f = 1; f <= 60; ++f) s.AddFrame(f, {{20.0 + 1.5 * f, 30.0 + 0.25 * f, 60.0, 1.5}}, 25.0, 100 + f);
    return s;
}

TEST(CLineManager, CrossingBlobKeepsOneLineAndMatchesPeer) {
    const LineTrackerScenario s = CrossingBlob();
    const std::vector<TrackedFrame> ours = TrackWithLibrary(s);
    for (const TrackedFrame& f : ours) {
        SCOPED_TRACE("frame " + std::to_string(f.frame));
        // Reported from the line's history-length-th point on, always as line 1.
        ASSERT_EQ(f.frame >= 16 ? 1u : 0u, f.targets.size());
        if (f.targets.empty()) continue;
        EXPECT_EQ(1, f.targets[0].id);
        EXPECT_GT(f.targets[0].speed, 0.0);
    }
    ExpectSameTracking(TrackWithPeer(s), ours);
}

TEST(CLineManager, ConstantMapGivesNoCandidate) {
    LineTrackerScenario s;
    s.AddMap(1, std::vector<double>(static_cast<size_t>(s.rows) * s.cols, 40.0), 25.0);
    const std::vector<TrackedFrame> ours = TrackWithLibrary(s);
    EXPECT_TRUE(ours[0].clusters.empty());
    EXPECT_EQ(0, ours[0].lineCount);
}

// Seven weak peaks come before a strong one in row-major order: the first five weak ones still
// form clusters, the rest stay below the threshold, the strong one passes it.
TEST(CLineManager, FirstFiveCandidatesClusterEvenWhenWeak) {
    LineTrackerScenario s;
    std::vector<Blob> blobs;
    for (int k = 0; k < 7; ++k) blobs.push_back({10.0 + 15 * k, 4.0 + 2 * k, 30.0, 0.6});
    blobs.push_back({64.0, 50.0, 100.0, 0.6});
    s.AddFrame(1, blobs, 25.0, 7, 1.0);
    const std::vector<TrackedFrame> ours = TrackWithLibrary(s);
    ASSERT_EQ(6u, ours[0].clusters.size());
    EXPECT_EQ(64, ours[0].clusters[5].column);
    EXPECT_EQ(50, ours[0].clusters[5].row);
    ExpectSameTracking(TrackWithPeer(s), ours);
}

TEST(CLineManager, AtMostElevenClustersPerFrame) {
    LineTrackerScenario s;
    std::vector<Blob> blobs;
    for (int k = 0; k < 20; ++k) blobs.push_back({8.0 + 6 * k, 10.0 + 2 * (k % 5), 80.0, 0.7});
    s.AddFrame(1, blobs, 25.0, 3, 1.0);
    const std::vector<TrackedFrame> ours = TrackWithLibrary(s);
    EXPECT_EQ(11u, ours[0].clusters.size());
    ExpectSameTracking(TrackWithPeer(s), ours);
}

// Line A walks P1, P2, P3 and stops; later a second blob walks the same three cells and opens
// line B. Sharing their last three positions, the two are one target: only one is kept.
LineTrackerScenario SamePathTwice(double minEnergy) {
    LineTrackerScenario s;
    s.config.historyFrames = 4;
    s.config.maxDistance = 2.5;
    const double path[3][2] = {{50, 20}, {52, 20}, {54, 20}};
    for (int k = 0; k < 3; ++k) s.AddFrame(1 + k, {{path[k][0], path[k][1], 60.0, 0.5}}, minEnergy, 11 + k, 0.5);
    for (int k = 0; k < 3; ++k) s.AddFrame(10 + k, {{path[k][0], path[k][1], 60.0, 0.5}}, minEnergy, 21 + k, 0.5);
    return s;
}

TEST(CLineManager, DuplicateLinesKeepTheStronger) {
    for (double minEnergy : {25.0, 1000.0}) {  // B active and stronger; neither active (a tie)
        SCOPED_TRACE(minEnergy);
        const LineTrackerScenario s = SamePathTwice(minEnergy);
        const std::vector<TrackedFrame> ours = TrackWithLibrary(s);
        EXPECT_EQ(2, ours[3].lineCount);  // B opened beside A
        EXPECT_EQ(1, ours.back().lineCount);
        ExpectSameTracking(TrackWithPeer(s), ours);
    }
    // The survivor is B (id 2): A is the weaker, and on a tie the earlier in the list.
    const LineTrackerScenario s = SamePathTwice(25.0);
    CLineManager manager;
    ApplyConfig(s.config, manager);
    for (const LineTrackerFrame& f : s.frames) TrackOneFrame(manager, s, f);
    ASSERT_EQ(1, manager.GetLineCount());
    EXPECT_EQ(2, manager.GetLine(0)->mID);
}

// Twelve blobs moving side by side in separate rows.
LineTrackerScenario TwelveBlobs(int multiOutput) {
    LineTrackerScenario s;
    s.config.historyFrames = 8;
    s.config.multiOutput = multiOutput;
    s.config.maxDistance = 3.0;
    for (uint64_t f = 1; f <= 12; ++f) {
        std::vector<Blob> blobs;
        for (int k = 0; k < 12; ++k) blobs.push_back({20.0 + f + 7 * (k % 6), 6.0 + 5 * k, 60.0 + k, 0.6});
        s.AddFrame(f, blobs, 25.0, 300 + f, 1.0);
    }
    return s;
}

TEST(CLineManager, TargetCountFollowsMultiOutputAndStopsAtNine) {
    const struct {
        int multiOutput;
        size_t targets;
    } cases[] = {{1, 9}, {0, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.multiOutput);
        const LineTrackerScenario s = TwelveBlobs(c.multiOutput);
        const std::vector<TrackedFrame> ours = TrackWithLibrary(s);
        EXPECT_EQ(c.targets, ours.back().targets.size());
        for (const TrackedFrame& f : ours) EXPECT_LE(f.targets.size(), c.targets);
        ExpectSameTracking(TrackWithPeer(s), ours);
    }
}

TEST(CLineManager, SilentLineIsDeletedAndIdsAreNotReused) {
    LineTrackerScenario s;
    s.config.lifetimeFrames = 10;
    s.AddFrame(1, {{30, 30, 60, 0.6}}, 25.0, 1, 1.0);
    s.AddFrame(2, {{30, 30, 60, 0.6}}, 25.0, 2, 1.0);
    const std::vector<double> quiet(static_cast<size_t>(s.rows) * s.cols, 0.0);
    for (uint64_t f = 3; f <= 13; ++f) s.AddMap(f, quiet, 25.0);
    s.AddFrame(14, {{90, 10, 60, 0.6}}, 25.0, 14, 1.0);

    CLineManager manager;
    ApplyConfig(s.config, manager);
    std::vector<int> counts;
    for (const LineTrackerFrame& f : s.frames) counts.push_back(TrackOneFrame(manager, s, f).lineCount);
    EXPECT_EQ(1, counts[10]);  // frame 11: 9 frames of silence
    EXPECT_EQ(1, counts[11]);  // frame 12: exactly the lifetime
    EXPECT_EQ(0, counts[12]);  // frame 13: past it
    ASSERT_EQ(1, manager.GetLineCount());
    EXPECT_EQ(2, manager.GetLine(0)->mID);

    manager.Clear();
    EXPECT_EQ(0, manager.GetLineCount());
    TrackOneFrame(manager, s, s.frames.back());
    ASSERT_EQ(1, manager.GetLineCount());
    EXPECT_EQ(1, manager.GetLine(0)->mID);
}

// One region over a whole 256 x 512 map: the walk needs no deep recursion.
TEST(CLineManager, RegionCoveringTheWholeMapFills) {
    LineTrackerScenario s;
    s.rows = 256;
    s.cols = 512;
    std::vector<double> map(static_cast<size_t>(s.rows) * s.cols);
    for (int r = 0; r < s.rows; ++r)
        for (int c = 0; c < s.cols; ++c) map[static_cast<size_t>(r) * s.cols + c] = 99.7 + 0.3 * c / s.cols;  // all at the top level
    map[0] = 0.0;  // the minimum, the one cell outside the region
    s.AddMap(1, map, 25.0);

    CLineManager manager;
    ApplyConfig(s.config, manager);
    CComplexMat m(s.rows, s.cols, 1);
    for (size_t i = 0; i < map.size(); ++i) m.buffer.GetArray()[i].re = map[i];
    CPtrListCtrl clusters, targets;
    manager.Update(1, m, 100.0, 0.0, 25.0, &clusters, &targets);
    ASSERT_EQ(1, clusters.GetCount());
    const auto* cluster = static_cast<const tagLINE_CLUSTER_INFO*>(clusters.GetAt(0));
    EXPECT_EQ(s.rows * s.cols - 1, cluster->cells.GetCount());
    CLineManager::FreeClusterList(&clusters);
    CLineManager::FreeTargetList(&targets);
}
}  // namespace
