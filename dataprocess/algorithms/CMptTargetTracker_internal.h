#pragma once
// The MPT filter's tracker: tracks, candidates, one Kalman filter per live track, the id lists,
// the next track id and the number of detection periods since the start.
#include <cstdint>
#include <vector>

#include "common/base/CPtrCtrl.h"
#include "dataprocess/algorithms/MptTargetTracking_internal.h"

class CMptTargetTracker {
public:
    CMptTargetTracker();
    virtual ~CMptTargetTracker();
    CMptTargetTracker(const CMptTargetTracker&) = delete;
    CMptTargetTracker& operator=(const CMptTargetTracker&) = delete;

    // At every start: empty lists, next id 0, no detection period yet.
    void Start(int forwardCells, int disappearCount);
    // At stop: tracks, candidates and filters deleted, id lists emptied.
    void Stop();
    // One detection period with the packed cluster centroids of the accumulated map.
    void TrackTargets(CPtrCtrl* clusters);

    const tagMPT_MAP_BOUNDS& GetBounds() const { return mBounds; }
    const MptTrackList& GetTracks() const { return mTracks; }
    const MptTrackList& GetCandidates() const { return mCandidates; }
    const MptKalmanFilters& GetKalmanFilters() const { return mFilters; }
    const std::vector<int32_t>& GetCurrentIds() const { return mCurrentIds; }
    const std::vector<int32_t>& GetPreviousIds() const { return mPreviousIds; }
    int32_t GetNextTrackId() const { return mNextTrackId; }
    int64_t GetDetectionCount() const { return mDetectionCount; }

private:
    void FirstPeriod(CPtrCtrl* clusters);

    tagMPT_MAP_BOUNDS mBounds;
    int mDisappearCount;
    MptTrackList mTracks;
    MptTrackList mCandidates;
    MptKalmanFilters mFilters;
    std::vector<int32_t> mCurrentIds;
    std::vector<int32_t> mPreviousIds;
    int32_t mNextTrackId;
    int64_t mDetectionCount;
};
