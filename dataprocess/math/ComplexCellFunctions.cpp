/*
 * Reads a magnitude or real part from one cell, through matching signatures.
 */
#include <cmath>

#include "dataprocess/math/ComplexCellFunctions_internal.h"

double GetComplexModulus(const tagComplex& cell) { return std::sqrt(cell.re * cell.re + cell.im * cell.im); }

double GetComplexRealPart(const tagComplex& cell) { return cell.re; }
