#pragma once
// Half swaps that move the zero-frequency bin of FFT output to the middle (and back), along
// rows or along columns of a row-major cell array, over ranges of rows and columns. A given
// range is normalised in place as CComplexMat::CheckOperatorRange does; null is the whole
// dimension.
#include "dataprocess/math/MatrixTypes.h"

// Each selected row over its selected columns.
void RowShiftComplexArray(tagComplex* cells, int rows, int cols, tagMATRIX_OPERATOR_RANGE* rowRange,
                          tagMATRIX_OPERATOR_RANGE* colRange);
void RowShiftComplexArray_Invert(tagComplex* cells, int rows, int cols, tagMATRIX_OPERATOR_RANGE* rowRange,
                                 tagMATRIX_OPERATOR_RANGE* colRange);
// The selected rows as whole segments of their selected columns.
void ColShiftComplexArray(tagComplex* cells, int rows, int cols, tagMATRIX_OPERATOR_RANGE* rowRange,
                          tagMATRIX_OPERATOR_RANGE* colRange);
void ColShiftComplexArray_Invert(tagComplex* cells, int rows, int cols, tagMATRIX_OPERATOR_RANGE* rowRange,
                                 tagMATRIX_OPERATOR_RANGE* colRange);
