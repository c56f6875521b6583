#pragma once
// Functions of one complex cell, usable as keys of the matrix statistics.
#include "dataprocess/math/MatrixTypes.h"

// sqrt(re * re + im * im), without scaling.
double GetComplexModulus(const tagComplex& cell);
// The real part: the default key of the matrix statistics.
double GetComplexRealPart(const tagComplex& cell);
