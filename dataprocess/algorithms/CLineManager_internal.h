#pragma once
// Follows several targets across frames on a top-view energy map: clusters of strong cells
// extend target lines, open new ones, and the strongest lines are reported as targets. No lock:
// the owner calls it on its frame thread.
#include <cstdint>
#include <vector>

#include "common/base/CPtrArrayCtrl.h"
#include "common/base/CPtrListCtrl.h"
#include "dataprocess/algorithms/CObjectLine_internal.h"
#include "dataprocess/algorithms/LineTrackRecords.h"
#include "dataprocess/math/CComplexMat.h"

class CLineManager {
public:
    CLineManager();
    virtual ~CLineManager();
    CLineManager(const CLineManager&) = delete;
    CLineManager& operator=(const CLineManager&) = delete;

    // One frame of the map (real parts are energies; rows are depth, columns lateral with the
    // boresight in the middle). Fills clusters with tagLINE_CLUSTER_INFO* and targets with
    // tagLINE_TARGET_INFO*, both for the caller to free (FreeClusterList, FreeTargetList).
    void Update(uint64_t frame, const CComplexMat& map, double maximum, double minimum, double minEnergy,
                CPtrListCtrl* clusters, CPtrListCtrl* targets);
    // Deletes every line; ids start at 1 again.
    void Clear();

    static void FreeClusterList(CPtrListCtrl* clusters);
    static void FreeTargetList(CPtrListCtrl* targets);

    int GetLineCount() const { return mLines.GetCount(); }
    CObjectLine* GetLine(int index);

    int mHistoryFrames;
    double mCellSize;
    double mFrameTimeMs;
    int mMultiOutput;
    double mMaxDistance;
    int64_t mLifetimeFrames;
    int mAverageCount;
    int64_t mNextLineId;

private:
    void FindClusters(uint64_t frame, const CComplexMat& map, double maximum, double minimum, CPtrListCtrl* clusters,
                      double* threshold);
    void ResetCells(int rows, int columns);
    double MatchScore(CObjectLine* line, const tagLINE_CLUSTER_INFO* cluster) const;
    void ExtendWithBestCluster(CObjectLine* line, uint64_t frame, double threshold, CPtrListCtrl* clusters);
    void UpdateWeights(uint64_t frame);
    void SortLinesByWeight();
    void DeleteLineAt(int index);
    void DropEmptyLines();
    void DropDuplicateLines();
    void GetTargets(uint64_t frame, int columns, CPtrListCtrl* targets);

    CPtrArrayCtrl mLines;  // CObjectLine*, owned
    std::vector<tagLINE_CELL_INFO> mCells;
    int mCellRows;
    int mCellColumns;
    std::vector<tagLINE_CELL_INFO*> mCandidates;  // scratch of FindClusters, row-major
    std::vector<const tagLINE_POINT_INFO*> mRecentLines;  // scratch: last points of recent lines
};

// Orders lines by weight, largest first; null entries last.
int CompareLineWeight(void* a, void* b);
