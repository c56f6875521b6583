#include "dataprocess/algorithms/NormalizeAndDetect.h"

#include "dataprocess/algorithms/CFAR2D.h"

void NormalizeAndDetect(const CComplexMat& Z, double pfa, CComplexMat& detection) {
    const tagComplex* cells = Z.buffer.GetArray();
    const int n = Z.Size();
    if (cells == nullptr || n <= 0) {
        detection.Free();
        return;
    }
    // The first of equal maxima; a NaN cell is never taken.
    double peak = cells[0].re;
    for (int k = 1; k < n; ++k)
        if (cells[k].re > peak) peak = cells[k].re;
    CComplexMat energy = Z.Copy();
    tagComplex* y = energy.buffer.GetArray();
    for (int k = 0; k < n; ++k) y[k].re = (y[k].re + 1) / (peak + 1) + 1;
    energy.EnergyTo(energy);
    CFAR2D(energy, pfa, detection);
}
