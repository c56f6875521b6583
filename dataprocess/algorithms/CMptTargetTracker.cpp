/*
 * Drives tracking over the track, candidate and Kalman filter lists that the object keeps between
 * calls. Start empties them and sets the bounds and the disappear count, then each TrackTargets
 * call handles one list of packed clusters. The first call only stores candidates; later ones
 * confirm, age or associate tracks, depending on whether interior clusters and tracks exist. Every
 * call ends with the Kalman update.
 */
#include "dataprocess/algorithms/CMptTargetTracker_internal.h"

#include "dataprocess/algorithms/MptPackedCell.h"

CMptTargetTracker::CMptTargetTracker()
    : mBounds(MakeMptMapBounds(0)), mDisappearCount(0), mNextTrackId(0), mDetectionCount(0) {}

CMptTargetTracker::~CMptTargetTracker() = default;

void CMptTargetTracker::Start(int forwardCells, int disappearCount) {
    // Clearing first keeps tracks of an earlier run from sharing ids with new ones, since
    // numbering restarts at 0.
    Stop();
    mBounds = MakeMptMapBounds(forwardCells);
    mDisappearCount = disappearCount;
    mNextTrackId = 0;
    mDetectionCount = 0;
}

void CMptTargetTracker::Stop() {
    mTracks.clear();
    mCandidates.clear();
    mFilters.clear();
    mCurrentIds.clear();
    mPreviousIds.clear();
}

void CMptTargetTracker::FirstPeriod(CPtrCtrl* clusters) {
    mCandidates.clear();
    if (clusters == nullptr) return;
    // No track yet: what lies strictly inside the 60-degree lines is only remembered.
    for (int n = 0, count = clusters->GetCount(); n < count; ++n) {
        const void* cell = clusters->GetAt(n);
        const int v = MptCellRow(cell), h = MptCellColumn(cell);
        if (IsInsideOuterLines(mBounds, v, h))
            mCandidates.push_back(MptRecordFromCluster(v, h));
    }
}

void CMptTargetTracker::TrackTargets(CPtrCtrl* clusters) {
    ++mDetectionCount;
    if (mDetectionCount == 1) {
        FirstPeriod(clusters);
    } else {
        MptTrackList entries;
        if (clusters == nullptr || clusters->GetCount() == 0) {
            AgeTracks(mBounds, mDisappearCount, mTracks);
        } else {
            MptTrackList interior;
            ClassifyClusters(mBounds, clusters, entries, interior);
            if (!interior.empty() && mTracks.empty())
                ConfirmCandidates(mCandidates, interior, entries, mNextTrackId, mTracks);
            else if (interior.empty() && !mTracks.empty())
                AgeTracks(mBounds, mDisappearCount, mTracks);
            else if (!interior.empty())
                AssociateTracks(mBounds, mDisappearCount, mTracks, interior, mCandidates, entries, mNextTrackId);
        }
        // Swapped only after the branches above, because confirming and associating still need the
        // previous period's candidates. A period without clusters leaves entries empty and so
        // drops them all.
        mCandidates.swap(entries);
    }
    UpdateTrackKalman(mTracks, mCurrentIds, mPreviousIds, mFilters);
}
