#pragma once
// Small builders of maps and lists for the MPT detection tests.
#include <cstdint>
#include <utility>
#include <vector>

#include "common/base/CPtrListCtrl.h"
#include "dataprocess/algorithms/MptPackedCell.h"
#include "dataprocess/math/CComplexMat.h"

inline CComplexMat FilledMap(int rows, int cols, double re, double im = 0.0) {
    return CComplexMat(rows, cols, 1, re, im);
}

// (row, column) pairs of a list of packed cells, in list order.
inline std::vector<std::pair<int, int>> Cells(CPtrListCtrl& list) {
    std::vector<std::pair<int, int>> cells;
    for (int i = 0; i < list.GetCount(); ++i) cells.emplace_back(MptCellRow(list.GetAt(i)), MptCellColumn(list.GetAt(i)));
    return cells;
}

using CellList = std::vector<std::pair<int, int>>;
