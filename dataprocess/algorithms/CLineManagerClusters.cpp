// Clusters of one frame: the map quantised to levels, regions grown from strong cells, trimmed
// to their stronger half, and reduced to weighted centres.
#include <algorithm>
#include <cmath>

#include "dataprocess/algorithms/CLineManager_internal.h"
#include "dataprocess/algorithms/FillRegion.h"

namespace {
const int kCandidateLevel = 63;  // a quarter of the map's span
const int kMaxLevel = 255;
const int kAlwaysMadeClusters = 5;
const int kMaxClusters = 10;  // making stops once the list holds more

void ResetSearch(tagLINE_CELL_INFO* cell) {
    cell->searchDirection = -1;
    cell->neighbourMarks = 0;
    cell->parentColumn = -1;
    cell->parentRow = -1;
    cell->taken = 0;
}

void StartCluster(tagLINE_CLUSTER_INFO* cluster, tagLINE_CELL_INFO* candidate) {
    cluster->column = candidate->column;
    cluster->row = candidate->row;
    cluster->energy = candidate->value;
    cluster->strongest = candidate;
    cluster->weakest = candidate;
    cluster->used = 0;
}

// Centre and energy weighted by value squared, over the cells within 2 of the strongest. A
// region whose weights sum to 0, or overflow (energies near the double range), keeps its
// candidate's cell.
void WeighCluster(tagLINE_CLUSTER_INFO* cluster) {
    const double floor = cluster->strongest->value - 2;
    double weights = 0, energy = 0, column = 0, row = 0;
    const void* const* cells = cluster->cells.GetDataPtr();
    for (int i = 0; i < cluster->cells.GetCount(); ++i) {
        const auto* cell = static_cast<const tagLINE_CELL_INFO*>(cells[i]);
        if (!(cell->value >= floor)) continue;
        const double w = cell->value * cell->value;
        weights += w;
        energy += cell->value * w;
        column += cell->column * w;
        row += cell->row * w;
    }
    const double centreColumn = column / weights, centreRow = row / weights;
    if (!(weights > 0) || !std::isfinite(centreColumn) || !std::isfinite(centreRow)) return;
    cluster->energy = energy / weights;
    cluster->column = static_cast<int>(std::round(centreColumn));
    cluster->row = static_cast<int>(std::round(centreRow));
}
}  // namespace

void CLineManager::ResetCells(int rows, int columns) {
    if (rows != mCellRows || columns != mCellColumns) {
        mCells.assign(static_cast<size_t>(rows) * columns, tagLINE_CELL_INFO{});
        mCellRows = rows;
        mCellColumns = columns;
    }
    for (tagLINE_CELL_INFO& cell : mCells) {
        cell.column = -1;
        cell.row = -1;
        cell.value = 0;
        cell.level = 0;
        ResetSearch(&cell);
    }
}

void CLineManager::FindClusters(uint64_t frame, const CComplexMat& map, double maximum, double minimum,
                                CPtrListCtrl* clusters, double* threshold) {
    const int rows = map.buffer.GetArray() != nullptr && map.nRows > 0 && map.nCols > 0 ? map.nRows : 0;
    const int columns = rows > 0 ? map.nCols : 0;
    ResetCells(rows, columns);
    mCandidates.clear();

    // Levels are decided in double: a flat map (no span) has no candidate, and a quotient
    // beyond int is capped before it is converted.
    const double span = maximum - minimum;
    if (span > 0) {
        const double step = span * 0.00390625;
        const tagComplex* values = map.buffer.GetArray();
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c) {
                const size_t index = static_cast<size_t>(r) * columns + c;
                const double value = values[index].re;
                const double level = std::trunc((value - minimum) / step);
                if (!(level > kCandidateLevel)) continue;
                tagLINE_CELL_INFO& cell = mCells[index];
                cell.value = value;
                cell.column = c;
                cell.row = r;
                cell.level = static_cast<int>(std::min(level, static_cast<double>(kMaxLevel)));
                mCandidates.push_back(&cell);
            }
    }
    *threshold = std::max(*threshold * 0.5, maximum * 0.5);

    // Each region keeps only the cells in the upper half of its own level range.
    for (tagLINE_CELL_INFO* candidate : mCandidates) {
        if (candidate->taken || candidate->level <= 0) continue;
        tagLINE_CLUSTER_INFO region;
        StartCluster(&region, candidate);
        FillRegion(mCells.data(), rows, columns, candidate->column, candidate->row, &region);
        const int cut = (region.strongest->level + region.weakest->level) / 2;
        const void* const* cells = region.cells.GetDataPtr();
        for (int i = 0; i < region.cells.GetCount(); ++i) {
            auto* cell = static_cast<tagLINE_CELL_INFO*>(const_cast<void*>(cells[i]));
            if (cell->level < cut) cell->level = 0;
        }
    }
    for (tagLINE_CELL_INFO* candidate : mCandidates) ResetSearch(candidate);

    // Lines seen in the last frames, gathered once: every candidate is measured against them.
    mRecentLines.clear();
    for (int i = 0; i < mLines.GetCount(); ++i) {
        CObjectLine* line = GetLine(i);
        const tagLINE_POINT_INFO* last = line->GetLastPoint();
        if (line->mActive && last != nullptr && last->frame <= frame && frame - last->frame <= 2)
            mRecentLines.push_back(last);
    }
    for (tagLINE_CELL_INFO* candidate : mCandidates) {
        if (candidate->taken || candidate->level <= 0) continue;
        // Near a line seen in the last frames a weaker cell still counts: the line's own
        // energy sets the bar.
        double localThreshold = *threshold;
        double nearest = mMaxDistance;
        for (const tagLINE_POINT_INFO* last : mRecentLines) {
            const double dc = candidate->column - last->filteredColumn, dr = candidate->row - last->filteredRow;
            const double d = std::sqrt(dc * dc + dr * dr) * mCellSize;
            if (d < nearest) {
                localThreshold = std::min(last->energy * 0.5, localThreshold);
                nearest = d;
            }
        }
        if (localThreshold <= 1.0) localThreshold = 1.0;

        if (candidate->value >= localThreshold || clusters->GetCount() < kAlwaysMadeClusters) {
            auto* cluster = new tagLINE_CLUSTER_INFO;
            StartCluster(cluster, candidate);
            clusters->AddData(cluster);
            FillRegion(mCells.data(), rows, columns, candidate->column, candidate->row, cluster);
            WeighCluster(cluster);
        }
        if (clusters->GetCount() > kMaxClusters) break;
    }
}
