/*
 * Follows objects across frames by linking each frame's clusters into lines and reporting the
 * strong, recent lines as targets. Update drives it all: existing lines claim clusters, unclaimed
 * clusters start new lines, weights are recomputed, and empty and duplicate lines go before
 * targets are built. A cluster's used flag is what keeps it from serving two lines. The manager
 * owns the lines; the caller's lists own their clusters and targets, which the two Free functions
 * delete.
 */
#include "dataprocess/algorithms/CLineManager_internal.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {
const int kMaxTargets = 9;
const int kDuplicatePoints = 3;  // lines sharing this many last positions are one target
const int kReportedApartPoints = 2;

double Distance(double dx, double dy) { return std::sqrt(dx * dx + dy * dy); }

// Frames since a point; 0 for a point that claims to be from the future.
uint64_t FramesSince(uint64_t frame, uint64_t pointFrame) { return frame >= pointFrame ? frame - pointFrame : 0; }
}  // namespace

int CompareLineWeight(void* a, void* b) {
    const auto* lineA = static_cast<const CObjectLine*>(a);
    const auto* lineB = static_cast<const CObjectLine*>(b);
    // Nulls sort last: a null a against a valid b gives 1.
    if (lineA == nullptr || lineB == nullptr) return (lineA == nullptr) - (lineB == nullptr);
    if (lineA->mWeight > lineB->mWeight) return -1;
    if (lineA->mWeight < lineB->mWeight) return 1;
    return 0;
}

CLineManager::CLineManager()
    : mHistoryFrames(16),
      mCellSize(1.0),
      mFrameTimeMs(32.0),
      mMultiOutput(1),
      mMaxDistance(1.5),
      mLifetimeFrames(100),
      mAverageCount(0),
      mNextLineId(0),
      mCellRows(0),
      mCellColumns(0) {}

CLineManager::~CLineManager() { Clear(); }

CObjectLine* CLineManager::GetLine(int index) {
    return static_cast<CObjectLine*>(const_cast<void*>(mLines.GetAt(index)));
}

void CLineManager::Clear() {
    // Targets keep plain pointers to these lines, so their line field must not be used after this.
    for (int i = 0; i < mLines.GetCount(); ++i) delete GetLine(i);
    mLines.DeleteAll();
    mNextLineId = 0;
}

void CLineManager::FreeClusterList(CPtrListCtrl* clusters) {
    if (clusters == nullptr) return;
    // The list holds void pointers, so each element is deleted as its real type before the entries
    // go. The list object itself stays with the caller.
    for (int i = 0; i < clusters->GetCount(); ++i)
        delete static_cast<tagLINE_CLUSTER_INFO*>(const_cast<void*>(clusters->GetAt(i)));
    clusters->DeleteAll();
}

void CLineManager::FreeTargetList(CPtrListCtrl* targets) {
    if (targets == nullptr) return;
    for (int i = 0; i < targets->GetCount(); ++i)
        delete static_cast<tagLINE_TARGET_INFO*>(const_cast<void*>(targets->GetAt(i)));
    targets->DeleteAll();
}

double CLineManager::MatchScore(CObjectLine* line, const tagLINE_CLUSTER_INFO* cluster) const {
    const tagLINE_POINT_INFO* last = line->GetLastPoint();
    // Measured from the predicted position, not the last seen one. The line must have a point,
    // which Update checks before it gets here.
    const double d = Distance(last->predictedColumn - cluster->column, last->predictedRow - cluster->row) * mCellSize;
    // Passing this test means mMaxDistance is above 0, so the division below is sound.
    if (!(d < mMaxDistance)) return 0.0;
    const double e = cluster->energy;
    // Distance costs up to 40 % of the energy, a change of energy 20 % of the difference. With
    // energy 10, last energy 8 and d at half the limit, the score is 10 - 2 - 0.4 = 7.6.
    return e - (d / mMaxDistance) * e * 0.4 - std::fabs(e - last->energy) * 0.2;
}

void CLineManager::ExtendWithBestCluster(CObjectLine* line, uint64_t frame, double threshold, CPtrListCtrl* clusters) {
    tagLINE_CLUSTER_INFO* best = nullptr;
    double bestScore = 0.0;
    for (int i = 0; i < clusters->GetCount(); ++i) {
        auto* cluster = static_cast<tagLINE_CLUSTER_INFO*>(const_cast<void*>(clusters->GetAt(i)));
        if (cluster->used) continue;
        const double score = MatchScore(line, cluster);
        // Starting from 0 with a strict comparison leaves out clusters beyond reach, which score
        // 0, and those with a negative score. Of equal scores the first wins.
        if (score > bestScore) {
            bestScore = score;
            best = cluster;
        }
    }
    if (best == nullptr) return;
    // Claims the cluster at once, so lines asked later in this frame cannot take it.
    best->used = 1;
    line->AddPoint(frame, best->energy, threshold, best->column, best->row, bestScore);
}

void CLineManager::Update(uint64_t frame, const CComplexMat& map, double maximum, double minimum, double minEnergy,
                          CPtrListCtrl* clusters, CPtrListCtrl* targets) {
    if (clusters == nullptr || targets == nullptr) return;
    // Starts at minEnergy and is passed by address to FindClusters; every point added in this
    // frame is given the resulting value.
    double threshold = minEnergy;
    FindClusters(frame, map, maximum, minimum, clusters, &threshold);

    // Lines seen recently choose first; then any line not yet extended this frame.
    const uint64_t gapLimit = static_cast<uint64_t>(std::max(0, mHistoryFrames));
    for (int i = 0; i < mLines.GetCount(); ++i) {
        CObjectLine* line = GetLine(i);
        const tagLINE_POINT_INFO* last = line->GetLastPoint();
        // The order check comes first because the unsigned difference would wrap for a point ahead
        // of this frame. Lines choose in list order, so those placed first by the last sort have
        // the better pick.
        if (last != nullptr && last->frame < frame && frame - last->frame <= gapLimit)
            ExtendWithBestCluster(line, frame, threshold, clusters);
    }
    for (int i = 0; i < mLines.GetCount(); ++i) {
        CObjectLine* line = GetLine(i);
        const tagLINE_POINT_INFO* last = line->GetLastPoint();
        // Gives lines with a longer gap a chance at what is left, before those clusters could
        // start new lines.
        if (last != nullptr && last->frame != frame) ExtendWithBestCluster(line, frame, threshold, clusters);
    }

    // A cluster near where a line extended this frame stood earlier is that line's echo.
    for (int c = 0; c < clusters->GetCount(); ++c) {
        auto* cluster = static_cast<tagLINE_CLUSTER_INFO*>(const_cast<void*>(clusters->GetAt(c)));
        for (int i = 0; i < mLines.GetCount() && !cluster->used; ++i) {
            CObjectLine* line = GetLine(i);
            const tagLINE_POINT_INFO* last = line->GetLastPoint();
            const tagLINE_POINT_INFO* second = line->GetPoint(1);
            if (last == nullptr || last->frame != frame || second == nullptr) continue;
            const double d =
                Distance(second->filteredColumn - cluster->column, second->filteredRow - cluster->row) * mCellSize;
            // The line gets no point from this; the flag only stops the cluster from starting a
            // line of its own below.
            if (d < mMaxDistance) cluster->used = 1;
        }
    }

    for (int c = 0; c < clusters->GetCount(); ++c) {
        auto* cluster = static_cast<tagLINE_CLUSTER_INFO*>(const_cast<void*>(clusters->GetAt(c)));
        if (cluster->used) continue;
        auto* line = new CObjectLine(++mNextLineId, mHistoryFrames, mLifetimeFrames);
        mLines.AddData(line);
        // With no prediction to compare against, the first point scores its full energy.
        line->AddPoint(frame, cluster->energy, threshold, cluster->column, cluster->row, cluster->energy);
    }

    // The order matters: UpdateWeights empties expired lines for DropEmptyLines to delete,
    // duplicates are judged by the fresh weights, and targets come last so they point only to
    // lines that survived.
    UpdateWeights(frame);
    if (clusters->GetCount() > 0) SortLinesByWeight();
    DropEmptyLines();
    DropDuplicateLines();
    GetTargets(frame, map.nCols, targets);
}

void CLineManager::UpdateWeights(uint64_t frame) {
    for (int i = 0; i < mLines.GetCount(); ++i) {
        CObjectLine* line = GetLine(i);
        const tagLINE_POINT_INFO* last = line->GetLastPoint();
        // A negative lifetime is tested first, since cast to unsigned it would become a huge
        // limit. With a lifetime of 100, a line last seen in frame 50 survives frame 150 and is
        // emptied in frame 151.
        if (last != nullptr && (mLifetimeFrames < 0 || last->frame > frame ||
                                frame - last->frame > static_cast<uint64_t>(mLifetimeFrames))) {
            line->DeleteAllPoints();
            line->mActive = 0;
        }
        line->mWeight = 0.0;
        if (!line->mActive) continue;
        // Sum the scores of the latest run of points without a gap longer than the history.
        double sum = 0.0;
        uint64_t previous = frame;
        for (int k = line->GetPointCount() - 1; k >= 0; --k) {
            const tagLINE_POINT_INFO* point = line->GetPoint(k);
            const uint64_t gap = FramesSince(previous, point->frame);
            // The first gap runs from the current frame to the newest point. With mMaxPoints 16, a
            // gap of 17 still continues the run and 18 ends it; testing gap > 1 first keeps gap -
            // 1 from wrapping at 0.
            if (gap > 1 && gap - 1 > static_cast<uint64_t>(std::max(0, line->mMaxPoints))) break;
            sum += point->score;
            previous = point->frame;
        }
        line->mWeight = sum < 0 ? 0.0 : sum;
    }
}

void CLineManager::SortLinesByWeight() {
    std::vector<void*> lines;
    for (int i = 0; i < mLines.GetCount(); ++i) lines.push_back(GetLine(i));
    // Only pointers move, so targets and other holders of a line stay valid. The stable sort keeps
    // lines of equal weight in their previous order.
    std::stable_sort(lines.begin(), lines.end(), [](void* a, void* b) { return CompareLineWeight(a, b) < 0; });
    for (size_t i = 0; i < lines.size(); ++i) mLines.Set(static_cast<int>(i), lines[i]);
}

void CLineManager::DeleteLineAt(int index) {
    // The object goes first, because GetLine needs the list entry to find it.
    delete GetLine(index);
    mLines.DeleteAt(index, 1);
}

void CLineManager::DropEmptyLines() {
    // Runs backwards, so a deletion shifts only entries already visited.
    for (int i = mLines.GetCount() - 1; i >= 0; --i)
        if (GetLine(i)->GetPointCount() == 0) DeleteLineAt(i);
}

void CLineManager::DropDuplicateLines() {
    int i = 0;
    while (i < mLines.GetCount()) {
        bool droppedFirst = false;
        int j = i + 1;
        while (j < mLines.GetCount()) {
            CObjectLine* first = GetLine(i);
            CObjectLine* second = GetLine(j);
            // Compares every pair and keeps the heavier line of a similar one; at equal weight the
            // one later in the list stays.
            if (!first->IsSimilar(second, kDuplicatePoints)) {
                ++j;
                continue;
            }
            if (second->mWeight < first->mWeight) {
                DeleteLineAt(j);
                // j stays put, because the next line has moved into its place.
                continue;
            }
            DeleteLineAt(i);
            // The line now at index i has not been compared as first yet, so i must not advance.
            droppedFirst = true;
            break;
        }
        if (!droppedFirst) ++i;
    }
}

void CLineManager::GetTargets(uint64_t frame, int columns, CPtrListCtrl* targets) {
    // The middle column counts as lateral 0: with 175 columns that is column 87.
    const int half = columns / 2;
    // At least 2, since the speed needs the two newest points and n - 2 must be a valid index.
    const int reportAfter = std::max(2, mHistoryFrames);
    int counted = 0;
    for (int i = 0; i < mLines.GetCount(); ++i) {
        CObjectLine* line = GetLine(i);
        const int n = line->GetPointCount();
        if (!line->mActive || n < reportAfter) continue;
        const tagLINE_POINT_INFO* last = line->GetPoint(n - 1);
        const tagLINE_POINT_INFO* second = line->GetPoint(n - 2);
        // Demands two recent points: a line whose second newest point is 3 frames old is left out
        // even if it was extended just now.
        if (FramesSince(frame, second->frame) > 2) continue;
        bool alreadyReported = false;
        for (int t = 0; t < targets->GetCount() && !alreadyReported; ++t) {
            const auto* target = static_cast<const tagLINE_TARGET_INFO*>(targets->GetAt(t));
            // Entries already in the list are compared too, and the list is not emptied here. Its
            // targets must therefore refer to lines that still exist.
            alreadyReported = line->IsSimilar(target->line, kReportedApartPoints) != 0;
        }
        if (alreadyReported) continue;
        // Counts only lines that passed all the tests above; the tenth ends the search.
        if (++counted > kMaxTargets) break;
        // With single output, only the first line that qualifies becomes a target.
        if (mMultiOutput == 0 && counted > 1) continue;

        double lateral = last->filteredColumn - half, depth = last->filteredRow;
        if (mAverageCount > 0) {
            // Half the history, so 16 frames average over points at most 8 frames old, newest
            // first and no more than mAverageCount. If none is recent enough, the last point's
            // position stands.
            const uint64_t window = static_cast<uint64_t>(std::max(0, mHistoryFrames / 2));
            double sumLateral = 0, sumDepth = 0;
            int averaged = 0;
            for (int k = n - 1; k >= 0 && averaged < mAverageCount; --k) {
                const tagLINE_POINT_INFO* point = line->GetPoint(k);
                if (FramesSince(frame, point->frame) > window) continue;
                sumLateral += point->filteredColumn - half;
                sumDepth += point->filteredRow;
                ++averaged;
            }
            if (averaged > 0) {
                lateral = sumLateral / averaged;
                depth = sumDepth / averaged;
            }
        }
        // Below 1 ms between the two points no speed can be told: report 0.
        const double elapsedMs = std::trunc(static_cast<double>(FramesSince(last->frame, second->frame)) * mFrameTimeMs);
        const double moved = Distance(lateral - (second->filteredColumn - half), depth - second->filteredRow);
        auto* target = new tagLINE_TARGET_INFO;
        target->lineId = line->mID;
        target->lineWeight = line->mWeight;
        target->energy = last->energy;
        // Measured from straight ahead: lateral 0 gives 0, and lateral equal to a positive depth
        // gives pi / 4.
        target->angle = M_PI / 2 - std::atan2(depth, lateral);
        // Cells become length per second: 2 cells of size 0.05 in one 32 ms frame give 2 x 0.05 x
        // 1000 / 32 = 3.125.
        target->speed = elapsedMs >= 1.0 ? moved * mCellSize * 1000 / elapsedMs : 0.0;
        // Stays in map cells, unlike the speed, which is scaled by mCellSize.
        target->distance = Distance(lateral, depth);
        // Borrowed, not owned: FreeTargetList deletes the target but leaves the line to the
        // manager, and a later Update may delete that line.
        target->line = line;
        targets->AddData(target);
    }
}
