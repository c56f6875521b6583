// The MPT tracker against mpt_tracker_reference.py (numpy, written from the tracking steps and
// the Kalman step): per detection period the same tracks, candidates, ids and positions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/PeerRun.h"
#include "common/base/CPtrListCtrl.h"
#include "dataprocess/algorithms/CMptTargetTracker_internal.h"
#include "dataprocess/algorithms/MptPackedCell.h"

namespace {
// Absolute, unlike a relative bound, so it also works for velocities and accelerations near 0.
constexpr double kTolerance = 1e-9;

// One detection period as the peer printed it: the clusters that go in, and the tracker's state
// expected after they have been handled.
struct Period {
    std::vector<std::pair<int, int>> clusters;
    MptTrackList tracks;
    MptTrackList candidates;
    std::vector<int32_t> current, previous, filters;
    int32_t nextId = 0;
};

struct Scene {
    std::string name;
    int width = 0;
    int disappear = 0;
    std::vector<Period> periods;
};

// The extraction order is the field order of the peer's track and candidate lines and has to
// change together with the script. Starting from a zeroed record, a line that is too short leaves
// zeros in the remaining fields.
tagMPT_TRACK_RECORD ReadRecord(std::istringstream& in) {
    tagMPT_TRACK_RECORD r{};
    in >> r.id >> r.measuredRow >> r.measuredColumn >> r.missedCount >> r.filteredRow >> r.filteredColumn >>
        r.rowVelocity >> r.columnVelocity >> r.rowAcceleration >> r.columnAcceleration;
    return r;
}

// Reads to the end of the line, so a keyword with nothing behind it gives an empty list, which is
// a valid expectation.
std::vector<int32_t> ReadIds(std::istringstream& in) {
    std::vector<int32_t> ids;
    int32_t id;
    while (in >> id) ids.push_back(id);
    return ids;
}

// Reads the peer's text line by line. A scene line opens a scene, a period line opens a period in
// the latest scene, and other known words fill the latest period; unknown words are ignored. Empty
// text gives no scenes, which the calling test has to notice itself.
std::vector<Scene> ParseScenes(const std::string& text) {
    std::vector<Scene> scenes;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream in(line);
        std::string word;
        in >> word;
        if (word == "scene") {
            scenes.emplace_back();
            in >> scenes.back().name >> scenes.back().width >> scenes.back().disappear;
            continue;
        }
        // Lines ahead of the first scene are skipped, since back() on an empty vector is
        // undefined; the same holds below for lines ahead of a scene's first period.
        if (scenes.empty()) continue;
        std::vector<Period>& periods = scenes.back().periods;
        if (word == "period") {
            periods.emplace_back();
        } else if (periods.empty()) {
            continue;
        } else if (word == "cluster") {
            int row = 0, column = 0;
            in >> row >> column;
            periods.back().clusters.emplace_back(row, column);
        } else if (word == "track") {
            periods.back().tracks.push_back(ReadRecord(in));
        } else if (word == "candidate") {
            periods.back().candidates.push_back(ReadRecord(in));
        } else if (word == "ids") {
            in >> word;
            (word == "current" ? periods.back().current : periods.back().previous) = ReadIds(in);
        } else if (word == "next") {
            in >> periods.back().nextId;
        } else if (word == "filters") {
            periods.back().filters = ReadIds(in);
        }
    }
    return scenes;
}

const std::vector<Scene>& PeerScenes() {
    // A function-local static, so the script runs at the first call and later calls share its
    // scenes.
    static const std::vector<Scene> scenes = ParseScenes(zolt_test::RunPeerScript("mpt_tracker_reference.py", ""));
    return scenes;
}

::testing::AssertionResult SameRecords(const MptTrackList& expected, const MptTrackList& actual) {
    if (expected.size() != actual.size())
        return ::testing::AssertionFailure() << actual.size() << " records instead of " << expected.size();
    for (size_t i = 0; i < expected.size(); ++i) {
        const tagMPT_TRACK_RECORD& e = expected[i];
        const tagMPT_TRACK_RECORD& a = actual[i];
        // Both arrays list the fields in the same order, and the failure message names a field by
        // its index here: 0 is measuredRow, 2 filteredRow, 4 rowVelocity.
        const double ev[] = {e.measuredRow, e.measuredColumn, e.filteredRow,     e.filteredColumn,
                             e.rowVelocity, e.columnVelocity, e.rowAcceleration, e.columnAcceleration};
        const double av[] = {a.measuredRow, a.measuredColumn, a.filteredRow,     a.filteredColumn,
                             a.rowVelocity, a.columnVelocity, a.rowAcceleration, a.columnAcceleration};
        if (e.id != a.id || e.missedCount != a.missedCount)
            return ::testing::AssertionFailure() << "record " << i << ": id " << a.id << " missed " << a.missedCount
                                                 << " instead of id " << e.id << " missed " << e.missedCount;
        // The comparison is written as a negated <= so that a NaN in either record counts as a
        // mismatch; a plain > would let it pass.
        for (int k = 0; k < 8; ++k)
            if (!(std::fabs(ev[k] - av[k]) <= kTolerance))
                return ::testing::AssertionFailure()
                       << "record " << i << " (id " << e.id << ") field " << k << ": " << av[k] << " instead of " << ev[k];
    }
    return ::testing::AssertionSuccess();
}

void FillClusters(const std::vector<std::pair<int, int>>& cells, CPtrListCtrl& list) {
    // The list is reused from period to period, so the previous period's cells have to go first.
    list.DeleteAll();
    for (const auto& [row, column] : cells) list.AddData(PackMptCell(row, column));
}

// Keeps the container's own order. The long-run test compares the result with sorted ids, so it
// relies on the filters being iterated in ascending id.
std::vector<int32_t> FilterIds(const CMptTargetTracker& tracker) {
    std::vector<int32_t> ids;
    for (const auto& [id, filter] : tracker.GetKalmanFilters()) ids.push_back(id);
    return ids;
}

// Runs cluster lists through a fresh tracker, one period each.
class TrackerRun {
public:
    TrackerRun(int width, int disappear) { mTracker.Start(width, disappear); }
    // Returns the one tracker by reference, not a snapshot: a result kept from an earlier call
    // shows the state of the latest period, so it has to be checked before the next call.
    const CMptTargetTracker& Period(const std::vector<std::pair<int, int>>& cells) {
        FillClusters(cells, mClusters);
        mTracker.TrackTargets(&mClusters);
        return mTracker;
    }
    CMptTargetTracker& Tracker() { return mTracker; }

private:
    CMptTargetTracker mTracker;
    CPtrListCtrl mClusters;
};

TEST(MptTargetTracker, EveryPeriodOfEverySceneEqualsThePeer) {
    const std::vector<Scene>& scenes = PeerScenes();
    // Without this, a peer that printed nothing would let the loops below pass without a single
    // comparison.
    ASSERT_GE(scenes.size(), 10u) << "the python peer gave no scenes";
    for (const Scene& scene : scenes) {
        // A new tracker for each scene, while the periods inside a scene build on one another.
        // That is why the checks are ASSERTs: after one deviation the later periods would differ
        // as a consequence.
        TrackerRun run(scene.width, scene.disappear);
        for (size_t k = 0; k < scene.periods.size(); ++k) {
            SCOPED_TRACE(scene.name + " period " + std::to_string(k + 1));
            const Period& expected = scene.periods[k];
            const CMptTargetTracker& tracker = run.Period(expected.clusters);
            ASSERT_TRUE(SameRecords(expected.tracks, tracker.GetTracks())) << "tracks";
            ASSERT_TRUE(SameRecords(expected.candidates, tracker.GetCandidates())) << "candidates";
            ASSERT_EQ(expected.current, tracker.GetCurrentIds());
            ASSERT_EQ(expected.previous, tracker.GetPreviousIds());
            ASSERT_EQ(expected.nextId, tracker.GetNextTrackId());
            ASSERT_EQ(expected.filters, FilterIds(tracker));
        }
    }
}

TEST(MptTargetTracker, MapBoundsOfTheThreeWidths) {
    struct Case {
        int width, halfWidth, r60, r50;
    };
    // The expected values agree with the geometry: 64 * sin 60 = 55.4 rounds up to 56, and the 60-
    // and 50-degree lines reach that half width at rows 56 / tan 60 = 32.3 and 56 / tan 50 =
    // 46.99, cut to 32 and 46.
    for (const Case& c : {Case{64, 56, 32, 46}, Case{32, 28, 16, 23}, Case{128, 111, 64, 93}}) {
        const tagMPT_MAP_BOUNDS b = MakeMptMapBounds(c.width);
        EXPECT_EQ(c.halfWidth, b.halfWidth) << c.width;
        // The columns run from 0 to twice the half width, so the middle one has the half width as
        // its index: 0 to 112 with 56 in the middle.
        EXPECT_EQ(c.halfWidth, b.centre) << c.width;
        EXPECT_EQ(c.r60, b.r60) << c.width;
        EXPECT_EQ(c.r50, b.r50) << c.width;
    }
}

TEST(MptTargetTracker, ZonesOfClustersOnTheSixtyFourBinMap) {
    // A cluster exactly on a dividing line belongs to neither side: at column 56, row 4 is an
    // entry, row 5 is dropped and row 6 is interior. Left and right mirror around column 56, as
    // columns 5 and 107 do at row 50.
    enum Zone { kDropped, kEntry, kInterior };
    struct Case {
        int row, column;
        Zone zone;
    };
    // H 56: the boresight is column 56; at row 20 the 60- and 50-degree lines cross columns
    // 21, 32 (left) and 80, 91 (right); r60 32, r50 46.
    const Case cases[] = {
        {10, 59, kInterior}, {4, 56, kEntry},     {5, 56, kDropped},   {6, 56, kInterior},  {20, 26, kEntry},
        {20, 21, kDropped},  {20, 32, kDropped},  {20, 33, kInterior}, {20, 85, kEntry},    {20, 80, kDropped},
        {40, 1, kEntry},     {40, 0, kDropped},   {40, 112, kEntry},   {46, 56, kDropped},  {47, 56, kInterior},
        {50, 5, kEntry},     {50, 6, kInterior},  {50, 106, kInterior}, {50, 107, kEntry},  {58, 56, kInterior},
        {59, 56, kEntry},    {63, 56, kEntry},
    };
    const tagMPT_MAP_BOUNDS b = MakeMptMapBounds(64);
    for (const Case& c : cases) {
        CPtrListCtrl clusters;
        clusters.AddData(PackMptCell(c.row, c.column));
        // Fresh lists for a single cluster, so the zone follows from which list is filled, and two
        // empty lists mean it was dropped.
        MptTrackList entries, interior;
        ClassifyClusters(b, &clusters, entries, interior);
        const Zone zone = !entries.empty() ? kEntry : !interior.empty() ? kInterior : kDropped;
        EXPECT_EQ(c.zone, zone) << "row " << c.row << " column " << c.column;
        EXPECT_LE(entries.size() + interior.size(), 1u);
        for (const MptTrackList* list : {&entries, &interior})
            for (const tagMPT_TRACK_RECORD& r : *list) {
                // Id -1 marks a record that is not yet a track. Its filtered position starts at
                // the measured cell, and both accelerations start at -4.
                EXPECT_EQ(-1, r.id);
                EXPECT_EQ(c.row, r.filteredRow);
                EXPECT_EQ(c.column, r.measuredColumn);
                EXPECT_EQ(-4.0, r.rowAcceleration);
                EXPECT_EQ(-4.0, r.columnAcceleration);
            }
    }
}

TEST(MptTargetTracker, LeavingTheFieldOfView) {
    struct Case {
        // Fractional positions let a case sit closely on either side of a limit: at row 30 the
        // 50-degree line lies 30 * tan 50 = 35.75 columns from column 56, so 91.5 stays and 92.5
        // leaves.
        double row, column;
        int leaving;
    };
    // Past r50 (46) only the map's ends count; before it the distance to the 50-degree lines.
    const Case cases[] = {
        {30, 56, 0}, {4.9, 56, 1}, {59.5, 56, 1}, {30, 92.5, 1}, {30, 91.5, 0}, {30, 19.5, 1},
        {30, 20.5, 0}, {50, 107.5, 1}, {50, 107, 0}, {50, 4.5, 1}, {50, 5, 0}, {59.5, 90, 1},
    };
    const tagMPT_MAP_BOUNDS b = MakeMptMapBounds(64);
    for (const Case& c : cases)
        EXPECT_EQ(c.leaving, IsLeavingFieldOfView(b, c.row, c.column)) << c.row << ", " << c.column;
}

TEST(MptTargetTracker, PersonWalkingAwayIsACandidateThenTrackZeroAndCoastsOverRow46) {
    TrackerRun run(64, 15);
    const CMptTargetTracker& first = run.Period({{10, 59}});
    EXPECT_TRUE(first.GetTracks().empty());
    ASSERT_EQ(1u, first.GetCandidates().size());
    // One row per period up to the last one before r50. The track must keep id 0 throughout; a
    // lost match would show as a missed count or a second id.
    for (int row = 11; row <= 45; ++row) {
        const CMptTargetTracker& t = run.Period({{row, 59}});
        ASSERT_EQ(1u, t.GetTracks().size()) << row;
        EXPECT_EQ(0, t.GetTracks()[0].id);
        EXPECT_EQ(0, t.GetTracks()[0].missedCount);
    }
    // Row 46 is r50, where clusters are dropped, so the person gives no measurement in this
    // period: the track counts one miss and no candidate appears.
    const CMptTargetTracker& coasting = run.Period({{46, 59}});
    ASSERT_EQ(1u, coasting.GetTracks().size());
    EXPECT_EQ(1, coasting.GetTracks()[0].missedCount);
    EXPECT_TRUE(coasting.GetCandidates().empty());
    const CMptTargetTracker& again = run.Period({{47, 59}});
    ASSERT_EQ(1u, again.GetTracks().size());
    EXPECT_EQ(0, again.GetTracks()[0].id);
    EXPECT_EQ(0, again.GetTracks()[0].missedCount);
    // Still 1: the track was picked up again after the gap and not replaced by a new one.
    EXPECT_EQ(1, again.GetNextTrackId());
}

TEST(MptTargetTracker, LostTrackSurvivesDisappearCountPeriodsAndGoesAtTheNext) {
    // With 0 the loop below does not run and the first empty period already removes the track;
    // with 3 it survives misses 1, 2 and 3 and goes at the fourth.
    for (int disappear : {0, 3, 15}) {
        TrackerRun run(64, disappear);
        // The first period gives a candidate and the second, at the same cell, turns it into a
        // track.
        run.Period({{30, 56}});
        run.Period({{30, 56}});
        for (int missed = 1; missed <= disappear; ++missed) {
            const CMptTargetTracker& t = run.Period({});
            ASSERT_EQ(1u, t.GetTracks().size()) << disappear << " missed " << missed;
            EXPECT_EQ(missed, t.GetTracks()[0].missedCount);
            EXPECT_EQ(30.0, t.GetTracks()[0].filteredRow);
        }
        const CMptTargetTracker& gone = run.Period({});
        EXPECT_TRUE(gone.GetTracks().empty()) << disappear;
        EXPECT_TRUE(gone.GetKalmanFilters().empty());
        EXPECT_TRUE(gone.GetCurrentIds().empty());
    }
}

TEST(MptTargetTracker, ClusterTenCellsFromEveryTrackBecomesACandidate) {
    TrackerRun run(64, 15);
    run.Period({{20, 56}});
    run.Period({{20, 56}});
    // Seen from the track at (20, 56), the first cluster is 1 cell away and is taken. (20, 46) is
    // exactly 10 away and (30, 57) just over 10, so both become candidates, in the order of the
    // cluster list.
    const CMptTargetTracker& t = run.Period({{20, 57}, {30, 57}, {20, 46}});
    ASSERT_EQ(1u, t.GetTracks().size());
    EXPECT_EQ(0, t.GetTracks()[0].id);
    EXPECT_EQ(57.0, t.GetTracks()[0].measuredColumn);
    ASSERT_EQ(2u, t.GetCandidates().size());
    EXPECT_EQ(30.0, t.GetCandidates()[0].measuredRow);
    EXPECT_EQ(46.0, t.GetCandidates()[1].measuredColumn);
}

// 10^5 detection periods of people coming and going (tens of thousands of tracks): the filter
// list only ever holds the live ids, so memory stays flat, and no id comes back.
TEST(MptTargetTracker, OverALongRunTheFiltersAreThoseOfTheLiveIds) {
    TrackerRun run(64, 0);
    const std::vector<std::pair<int, int>> spots = {{15, 56}, {30, 40}, {30, 72}, {45, 56}, {40, 60}};
    // Serves as period 0, which keeps the tracker in step with the loop: periods 1 and 2 show the
    // spots, 3 is empty, and so on.
    run.Period({});
    // Below the first id, which is 0, so the comparison further down also holds for the first
    // tracks.
    int32_t lastSeen = -1;
    size_t mostFilters = 0;
    for (int period = 1; period < 100000; ++period) {
        // Two periods seen (a candidate, then a track), one missed (gone with MPT_DisappearCount 0).
        const CMptTargetTracker& t = run.Period(period % 3 != 0 ? spots : std::vector<std::pair<int, int>>{});
        std::vector<int32_t> live;
        for (const tagMPT_TRACK_RECORD& track : t.GetTracks()) live.push_back(track.id);
        std::sort(live.begin(), live.end());
        ASSERT_EQ(live, FilterIds(t)) << "period " << period;
        mostFilters = std::max(mostFilters, t.GetKalmanFilters().size());
        // The sampled periods move through the three phases, so every third of them has filters to
        // check: 2, 293, 584.
        if (period % 97 == 2) {
            for (const auto& [id, filter] : t.GetKalmanFilters())
                ASSERT_STREQ(("kalman" + std::to_string(id)).c_str(), filter->mName.GetString());
        }
        if (!live.empty()) {
            // Every track here is new: it lives one period.
            ASSERT_GT(live.front(), lastSeen) << "an id came back in period " << period;
            // live is sorted, so a smallest id above the largest one seen before proves that none
            // of them was used earlier.
            lastSeen = live.back();
        }
    }
    // A loose lower bound: 33333 periods with tracks, of up to five each, can hand out 166665 ids.
    EXPECT_GE(run.Tracker().GetNextTrackId(), 10000);
    // Equality shows that all the spots were tracked at the same time at some point, and that
    // filters never piled up beyond them.
    EXPECT_EQ(spots.size(), mostFilters);
    run.Period({});
    run.Period({});
    EXPECT_TRUE(run.Tracker().GetKalmanFilters().empty());
}

TEST(MptTargetTracker, StartAgainForgetsEverything) {
    TrackerRun run(64, 15);
    run.Period({{30, 56}});
    run.Period({{30, 56}});
    // Makes sure there is something to forget: a track with id 0 exists before the second Start.
    ASSERT_EQ(1, run.Tracker().GetNextTrackId());
    run.Tracker().Start(64, 15);
    EXPECT_EQ(0, run.Tracker().GetNextTrackId());
    EXPECT_EQ(0, run.Tracker().GetDetectionCount());
    EXPECT_TRUE(run.Tracker().GetTracks().empty());
    EXPECT_TRUE(run.Tracker().GetKalmanFilters().empty());
    // The first period after a start again only makes candidates.
    const CMptTargetTracker& t = run.Period({{30, 56}});
    EXPECT_TRUE(t.GetTracks().empty());
    EXPECT_EQ(1u, t.GetCandidates().size());
}
}  // namespace
