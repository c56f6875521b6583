#include "dataprocess/algorithms/NormalizeAndDetect.h"

#include "dataprocess/algorithms/CFAR2D.h"

void NormalizeMapEnergy(const CComplexMat& Z, CComplexMat& E) {
    const tagComplex* cells = Z.buffer.GetArray();
    const int n = Z.Size();
    if (cells == nullptr || n <= 0) {
        E.Free();
        return;
    }
    // The largest real part; a NaN cell is never taken after the first. Four lanes keep the
    // comparisons independent.
    double lanes[4] = {cells[0].re, cells[0].re, cells[0].re, cells[0].re};
    for (int k = 1; k < n; ++k)
        if (cells[k].re > lanes[k & 3]) lanes[k & 3] = cells[k].re;
    double peak = lanes[0];
    for (double lane : lanes)
        if (lane > peak) peak = lane;
    CComplexMat normalised(Z.nRows, Z.nCols);
    tagComplex* y = normalised.buffer.GetArray();
    for (int k = 0; k < n; ++k) y[k] = tagComplex{(cells[k].re + 1) / (peak + 1) + 1, cells[k].im};
    // Into a matrix of its own: the energy of a matrix into itself goes through a copy.
    if (E.nRows != Z.nRows || E.nCols != Z.nCols) E.Init(Z.nRows, Z.nCols);
    normalised.EnergyTo(E);
}

void NormalizeAndDetect(const CComplexMat& Z, double pfa, CComplexMat& detection) {
    CComplexMat energy;
    NormalizeMapEnergy(Z, energy);
    CFAR2D(energy, pfa, detection);
}
