#pragma once
// Sub-cell position of the strongest cell in a window of a matrix: the real parts around the peak
// (within a Manhattan distance of 4, damped by the distance beyond 1) weight the row and column.
#include "dataprocess/math/CComplexMat.h"

// Rows firstRow..lastRow and columns firstCol..lastCol (negative last: the matrix's last; both
// ranges clamped to the matrix). column and row receive the centroid in matrix indices, value the
// peak's real part. Without weight (or on an empty matrix or range) the result is
// (firstCol - 1, firstRow - 1) and, when nothing could be read, a value of 0.
void FindPeakCentroid(const CComplexMat& matrix, int firstRow, int lastRow, int firstCol, int lastCol,
                      double* column, double* row, double* value);
