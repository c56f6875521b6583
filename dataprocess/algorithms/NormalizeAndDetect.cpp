#include "dataprocess/algorithms/NormalizeAndDetect.h"

#include "dataprocess/algorithms/CFAR2D.h"

void NormalizeMapEnergy(const CComplexMat& Z, CComplexMat& E) {
    const tagComplex* cells = Z.buffer.GetArray();
    const int n = Z.Size();
    if (cells == nullptr || n <= 0) {
        E.Free();
        return;
    }
    // The first of equal maxima; a NaN cell is never taken after the first.
    double peak = cells[0].re;
    for (int k = 1; k < n; ++k)
        if (cells[k].re > peak) peak = cells[k].re;
    CComplexMat normalised = Z.Copy();
    tagComplex* y = normalised.buffer.GetArray();
    for (int k = 0; k < n; ++k) y[k].re = (y[k].re + 1) / (peak + 1) + 1;
    normalised.EnergyTo(normalised);
    E = normalised;
}

void NormalizeAndDetect(const CComplexMat& Z, double pfa, CComplexMat& detection) {
    CComplexMat energy;
    NormalizeMapEnergy(Z, energy);
    CFAR2D(energy, pfa, detection);
}
