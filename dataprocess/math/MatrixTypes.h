#pragma once
// Cell, range and part types shared by every complex matrix operation.
#include <cstddef>
#include <cstdint>

#include "dataprocess/zolt_dataprocess_export.h"

// Laid out as FFTW's double complex, so a cell array goes to FFTW as it is. Visible, so that
// the exported CSmartArray<tagComplex> is visible too.
struct ZOLT_DATAPROCESS_API tagComplex {
    double re;
    double im;
};
static_assert(sizeof(tagComplex) == 16, "FFTW's complex layout");
static_assert(offsetof(tagComplex, im) == 8, "FFTW's complex layout");

// Rows or columns of one matrix; normalised in place by every ranged operation.
struct ZOLT_DATAPROCESS_API tagMATRIX_OPERATOR_RANGE {
    int start;
    int end;  // inclusive; negative means the last index
    int step; // below 1 means 1
};

enum eMATRIX_VALUE_TYPE {
    MATRIX_VALUE_REAL = 0,
    MATRIX_VALUE_IMAG = 1,
    MATRIX_VALUE_BOTH = 2,
};

enum eMATRIX_STATISTICS_TYPE {
    MATRIX_STATISTICS_SUM = 0,
    MATRIX_STATISTICS_MEAN = 1,
    MATRIX_STATISTICS_MAX = 2, // the cell with the largest key
    MATRIX_STATISTICS_MIN = 3, // the cell with the smallest key
};

// Key of a cell for the maximum and minimum statistics.
typedef double (*MatrixKeyFunc)(const tagComplex& cell);

// Per-cell callback of CopyTo, Copy and CustomOperator.
typedef void (*MatrixCellFunc)(int row, int col, const tagComplex& src, tagComplex& dst, uint64_t user);
// Per-pair callback of Compare; non-zero means the pair matches.
typedef int (*MatrixCompareFunc)(int row, int col, const tagComplex& cell, tagComplex& other, double tolerance,
                                 uint64_t user);
