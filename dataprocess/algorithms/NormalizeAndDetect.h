#pragma once
// Detection of the MPT filter's accumulated range-angle map: normalised to its peak, turned into
// dB, and searched with the two-dimensional CA-CFAR.
#include "dataprocess/math/CComplexMat.h"

// Real parts become (re + 1) / (peak + 1) + 1, imaginary parts are kept, the energy in dB goes
// to CFAR2D; detection receives its mask (Z's shape). Z is left as it is.
void NormalizeAndDetect(const CComplexMat& Z, double pfa, CComplexMat& detection);
