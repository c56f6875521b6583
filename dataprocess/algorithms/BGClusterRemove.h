#pragma once
// Static-clutter removal over range spectra: a two-stage exponential background per range bin,
// subtracted twice, carried across calls in the caller's two state matrices.
#include "dataprocess/math/CComplexMat.h"

// Filters rows 0..lastRow and columns 0..lastCol of input into output (which may be input
// itself). State cell j serves column j of every row. Only what input, output and both states
// hold is processed; a negative limit processes nothing.
void BGClusterRemove(const CComplexMat& input, int lastRow, int lastCol, CComplexMat& state1, CComplexMat& state2,
                     double alpha, double beta, CComplexMat& output);
