#pragma once
// The cell-averaging CFAR test shared by the range-Doppler peak search and the detection of the
// accumulated range-angle map: a 9 x 9 window without its inner 5 x 5 leaves 56 reference cells.
#include <cstdint>
#include <vector>

#include "dataprocess/math/CComplexMat.h"

constexpr int kMptCfarHalfWindow = 4;  // cells tested lie this far from every edge
constexpr int kMptCfarReferenceCells = 56;

// alpha = 56 (Pfa^(-1/56) - 1); NaN or infinite for a Pfa outside (0, 1], which then detects
// nothing (or, for Pfa 1, every positive cell), as the arithmetic gives.
double MptCaCfarScale(double pfa);

// Sum of the 56 reference cells around (row, col) of the real parts, added in row-major order;
// the cell must lie at least 4 cells inside the map.
double MptCaCfarDirectSum(const tagComplex* cells, int cols, int row, int col);

// Sets detected (resized to rows x cols, row-major) to 1 for every cell of rows 4 .. rows - 5
// and columns max(4, firstCol) .. min(cols - 5, lastCol) whose real part is strictly above
// scale x sum / 56, and to 0 elsewhere. The sums slide along the map; where a slid sum could
// round to the other side of the threshold the direct sum decides, so the decisions are always
// those of MptCaCfarDirectSum.
void MptCaCfarDetect(const CComplexMat& map, double scale, int firstCol, int lastCol, std::vector<uint8_t>& detected);
