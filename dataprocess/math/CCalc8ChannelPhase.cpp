/*
 * Estimates an angle by finding the peak of a zero-padded transform. Init must run first: it sizes
 * both matrices and ties the plan to them, and CalcAngle then reuses those buffers on each call.
 * Since the buffers are shared state, one object serves one calculation at a time.
 */
#include "dataprocess/math/CCalc8ChannelPhase_internal.h"

#include <cmath>

#include "dataprocess/math/ComplexCellFunctions_internal.h"
#include "dataprocess/math/SpectrumShift_internal.h"

namespace {
constexpr int kLength = 64;
constexpr int kChannels = 8;
constexpr double kSpacing = 1.1;
} // namespace

CCalc8ChannelPhase::CCalc8ChannelPhase() = default;

CCalc8ChannelPhase::~CCalc8ChannelPhase() = default;

void CCalc8ChannelPhase::Init() {
    // On a repeated call the size is unchanged, so CComplexMat::Init keeps the cells and just
    // zeroes them again.
    mInput.Init(1, kLength, 1, 0.0, 0.0);
    mOutput.Init(1, kLength, 1, 0.0, 0.0);
    // Planning keeps the cells, so the zero padding of mInput survives it.
    mFFT.InitRowPlan(mInput, mOutput, -1, 0);
}

double CCalc8ChannelPhase::CalcAngle(const tagComplex* samples) {
    if (samples == nullptr || mInput.nCols < kChannels || mOutput.Size() == 0) return 0.0;
    tagComplex* input = mInput.buffer.GetArray();
    // Cells 8 to 63 are not written here; they must still hold the zeros from Init.
    for (int k = 0; k < kChannels; ++k) input[k] = samples[k];
    mFFT.ExecuteRowPlan();
    RowShiftComplexArray(mOutput.buffer.GetArray(), mOutput.nRows, mOutput.nCols, nullptr, nullptr);

    // The first of equal maxima wins.
    const tagComplex* output = mOutput.buffer.GetArray();
    const int cells = mOutput.Size();
    int best = 0;
    double largest = GetComplexModulus(output[0]);
    for (int k = 1; k < cells; ++k) {
        const double modulus = GetComplexModulus(output[k]);
        if (modulus > largest) {
            largest = modulus;
            best = k;
        }
    }
    const int n = mOutput.nCols;
    const int bin = best % n;
    // Bin 32 is the centre and gives 0; bin 16 gives asin(0.5 / 1.1), about 0.47 rad. Bins below
    // the centre are positive. Bin 0 gives the largest argument, 1 / 1.1, so asin stays inside its
    // domain.
    return std::asin(2.0 * (n / 2 - bin) / n / kSpacing);
}
