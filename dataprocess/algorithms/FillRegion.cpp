/*
 * Collects one connected region by a depth-first walk whose whole state lives in the cells. Enter
 * claims a cell, links it to its parent and marks in each neighbour the direction that now leads
 * to a claimed cell. NextDirection uses these marks to skip useless steps, and Run alternates
 * between stepping forward and climbing back along the parent links. The marks and taken flags
 * stay set afterwards, so a later walk over the same cells does not enter this region again.
 */
#include "dataprocess/algorithms/FillRegion.h"

namespace {
const int kDirectionCount = 8;
const int kAllMarks = (1 << kDirectionCount) - 1;
// Directions 0-7 as (column, row) steps.
const int kStepColumn[kDirectionCount] = {-1, 0, 1, 0, 1, 1, -1, -1};
const int kStepRow[kDirectionCount] = {0, -1, 0, 1, 1, -1, 1, -1};
// The direction that leads back: opposite steps.
const int kBack[kDirectionCount] = {2, 3, 0, 1, 7, 6, 5, 4};

class RegionWalk {
public:
    RegionWalk(tagLINE_CELL_INFO* cells, int rows, int columns, tagLINE_CLUSTER_INFO* cluster)
        : mCells(cells), mRows(rows), mColumns(columns), mCluster(cluster) {}

    tagLINE_CELL_INFO* At(int column, int row) const {
        if (column < 0 || row < 0 || column >= mColumns || row >= mRows) return nullptr;
        // Widened before multiplying, so a large map cannot overflow int.
        return &mCells[static_cast<long long>(row) * mColumns + column];
    }

    // Null covers three cases alike: outside the map, already claimed, or level 0.
    tagLINE_CELL_INFO* Enterable(int column, int row) const {
        tagLINE_CELL_INFO* cell = At(column, row);
        return cell != nullptr && !cell->taken && cell->level >= 1 ? cell : nullptr;
    }

    void Enter(tagLINE_CELL_INFO* cell, int column, int row, const tagLINE_CELL_INFO* parent, int parentColumn,
               int parentRow) {
        mCluster->cells.AddData(cell);
        // The start cell gets -1, which is how Run recognises the end of the climb back.
        cell->parentColumn = parent != nullptr ? parentColumn : -1;
        cell->parentRow = parent != nullptr ? parentRow : -1;
        cell->taken = 1;
        // Entering column 3, row 2 marks its direction 0 neighbour at column 2, row 2 with bit 2,
        // because direction 2 leads from there back to column 3.
        if (column > 0 && row > 0 && column + 1 < mColumns && row + 1 < mRows) {
            // Inside the border every neighbour exists: no bounds to test.
            for (int d = 0; d < kDirectionCount; ++d)
                cell[kStepRow[d] * mColumns + kStepColumn[d]].neighbourMarks |= 1 << kBack[d];
        } else {
            for (int d = 0; d < kDirectionCount; ++d) {
                tagLINE_CELL_INFO* neighbour = At(column + kStepColumn[d], row + kStepRow[d]);
                if (neighbour != nullptr) neighbour->neighbourMarks |= 1 << kBack[d];
            }
        }
        // The first cell of an empty cluster becomes strongest here and weakest below. A later new
        // strongest can skip the weakest test because it exceeds a value already seen. Values 5,
        // 8, 3 end with 8 and 3; ties keep the earlier cell.
        if (mCluster->strongest == nullptr || cell->value > mCluster->strongest->value)
            mCluster->strongest = cell;
        else if (mCluster->weakest == nullptr || cell->value < mCluster->weakest->value)
            mCluster->weakest = cell;
        if (mCluster->weakest == nullptr) mCluster->weakest = cell;
    }

    // Advances the cell's search past marked directions; -1 when none is left.
    static int NextDirection(tagLINE_CELL_INFO* cell) {
        const unsigned marks = static_cast<unsigned>(cell->neighbourMarks) & kAllMarks;
        if (marks == kAllMarks) return -1;
        // With marks 0, 1 and 2 set and direction 0 tried last, the scan starts at 1 and finds
        // direction 3.
        const int from = cell->searchDirection + 1;
        // The first unmarked direction at or after `from`, by a bit scan.
        const unsigned open = from < kDirectionCount ? ~marks & kAllMarks & (kAllMarks << from) : 0u;
        // Storing 8 when nothing is open keeps later calls at -1. The zero test comes first
        // because __builtin_ctz is undefined for 0.
        cell->searchDirection = open != 0 ? __builtin_ctz(open) : kDirectionCount;
        return open != 0 ? cell->searchDirection : -1;
    }

    void Run(int startColumn, int startRow) {
        tagLINE_CELL_INFO* start = Enterable(startColumn, startRow);
        // An unusable start leaves the cluster untouched.
        if (start == nullptr) return;
        Enter(start, startColumn, startRow, nullptr, -1, -1);
        int column = startColumn, row = startRow;
        tagLINE_CELL_INFO* current = start;
        int direction = 0;  // a cell first tries direction 0 before its search starts
        for (;;) {
            if (direction >= 0) {
                const int nextColumn = column + kStepColumn[direction], nextRow = row + kStepRow[direction];
                if (tagLINE_CELL_INFO* next = Enterable(nextColumn, nextRow)) {
                    Enter(next, nextColumn, nextRow, current, column, row);
                    current = next;
                    column = nextColumn;
                    row = nextRow;
                    direction = 0;
                    continue;
                }
                // The first try of direction 0 is not recorded in searchDirection, so an unmarked
                // direction 0 may be tried a second time. After that the direction only rises,
                // which bounds the work per cell.
                direction = NextDirection(current);
                continue;
            }
            // This cell is exhausted: resume its parent, or end at the start.
            if (current->parentColumn < 0) return;
            column = current->parentColumn;
            row = current->parentRow;
            current = At(column, row);
            // The parent continues after the last direction its own search chose, not from the
            // beginning.
            direction = NextDirection(current);
        }
    }

private:
    tagLINE_CELL_INFO* mCells;
    int mRows;
    int mColumns;
    tagLINE_CLUSTER_INFO* mCluster;
};
}  // namespace

void FillRegion(tagLINE_CELL_INFO* cells, int rows, int columns, int startColumn, int startRow,
                tagLINE_CLUSTER_INFO* cluster) {
    if (cells == nullptr || cluster == nullptr || rows <= 0 || columns <= 0) return;
    RegionWalk(cells, rows, columns, cluster).Run(startColumn, startRow);
}
