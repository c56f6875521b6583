#pragma once
// Two-dimensional CA-CFAR of the MPT filter's energy map (dB in the real parts).
#include "dataprocess/math/CComplexMat.h"

// D gets E's shape, zero, with real part 1 where a cell four or more cells inside E passes the
// 56-cell CA-CFAR test for Pfa and is above 2 dB. D may be E.
void CFAR2D(const CComplexMat& E, double pfa, CComplexMat& D);
