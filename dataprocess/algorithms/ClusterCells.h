#pragma once
// 4-connected clusters of the detected cells of the MPT filter's range-angle map.
#include "common/base/CPtrCtrl.h"
#include "dataprocess/math/CComplexMat.h"

// clusters is emptied, then receives, in the row-major order of each cluster's first cell, the
// packed centroid (MptPackedCell.h: sum of rows / count, sum of columns / count, integer
// division) of every cluster of more than 3 cells. A cell belongs to the detection when its
// |real part| is at least 1e-16. The fill keeps its work list on the heap, so a cluster as
// large as the map needs no deeper stack than a single cell.
void ClusterCells(const CComplexMat& D, CPtrCtrl* clusters);
