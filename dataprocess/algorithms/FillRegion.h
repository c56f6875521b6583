#pragma once
// Growth of one 8-connected region of cells with a level of 1 or more, from a start cell.
#include "dataprocess/algorithms/LineTrackRecords.h"

// Walks the region depth first through the cells' parent links (no recursion, so a region may
// cover the whole map), appending each cell to the cluster and tracking its strongest and
// weakest cell. Cells is row-major, rows x columns.
void FillRegion(tagLINE_CELL_INFO* cells, int rows, int columns, int startColumn, int startRow,
                tagLINE_CLUSTER_INFO* cluster);
