/*
 * Averages the positive real parts of frames per channel and bin, and derives a noise level per
 * channel from the upper bins. UpdateSNRInfo adds frames to the sums and counts, UpdateResult
 * turns these into means and noise, and GetResult reads them out. All of it works only between a
 * successful StartCollection and StopCollection. The per-bin arrays are flat, one row of bins per
 * channel.
 */
#include "dataprocess/math/CRadarSNRCollector.h"

#include <cstdlib>
#include <cstring>

CRadarSNRCollector::CRadarSNRCollector()
    : mCollecting(0),
      mCount(nullptr),
      mSum(nullptr),
      mMean(nullptr),
      mNoise(nullptr),
      mChannelCount(0),
      mBinCount(0),
      mNoiseStartBin(0) {}

CRadarSNRCollector::~CRadarSNRCollector() { StopCollection(); }

void CRadarSNRCollector::StartCollection(int channels, int bins, int noiseStart) {
    StopCollection();
    // At least one bin must lie below the noise range and one inside it; the latter keeps the
    // divisor in UpdateResult above zero.
    if (channels <= 0 || bins <= 0 || noiseStart <= 0 || noiseStart >= bins) return;
    const size_t cells = static_cast<size_t>(channels) * static_cast<size_t>(bins);
    mCount = static_cast<int*>(std::calloc(cells, sizeof(int)));
    mSum = static_cast<double*>(std::calloc(cells, sizeof(double)));
    mMean = static_cast<double*>(std::calloc(cells, sizeof(double)));
    mNoise = static_cast<double*>(std::calloc(static_cast<size_t>(channels), sizeof(double)));
    if (!mCount || !mSum || !mMean || !mNoise) {
        StopCollection();  // a failed allocation leaves the collector stopped
        return;
    }
    mChannelCount = channels;
    mBinCount = bins;
    mNoiseStartBin = noiseStart;
    mCollecting = 1;
}

void CRadarSNRCollector::StopCollection() {
    std::free(mCount);
    std::free(mSum);
    std::free(mMean);
    std::free(mNoise);
    mCount = nullptr;
    mSum = nullptr;
    mMean = nullptr;
    mNoise = nullptr;
    mChannelCount = 0;
    mBinCount = 0;
    mNoiseStartBin = 0;
    mCollecting = 0;
}

void CRadarSNRCollector::ResetCollection() {
    if (!mCollecting) return;
    const size_t cells = static_cast<size_t>(mChannelCount) * static_cast<size_t>(mBinCount);
    // The arrays are cleared in place, so a pointer obtained from GetResult stays valid but then
    // shows zeros.
    std::memset(mCount, 0, cells * sizeof(int));
    std::memset(mSum, 0, cells * sizeof(double));
    std::memset(mMean, 0, cells * sizeof(double));
    std::memset(mNoise, 0, static_cast<size_t>(mChannelCount) * sizeof(double));
}

int CRadarSNRCollector::GetChannelCount() { return mChannelCount; }

void CRadarSNRCollector::UpdateSNRInfo(int channel, const CComplexMat& frame) {
    if (!mCollecting || channel < 0 || channel >= mChannelCount) return;
    const int cols = frame.nCols < mBinCount ? frame.nCols : mBinCount;
    for (int r = 0; r < frame.nRows; ++r) {
        for (int b = 0; b < cols; ++b) {
            double re = frame.GetOneValue(r, b).re;
            // Zero, negative and vanishingly small values count neither in the sum nor in the
            // count, so they do not pull the mean down.
            if (re <= 1e-16) continue;
            // With 64 bins, bin 5 of channel 2 is cell 2 * 64 + 5 = 133. The cast makes the
            // product a size_t, so it cannot overflow int.
            const size_t cell = static_cast<size_t>(channel) * mBinCount + b;
            mSum[cell] += re;
            mCount[cell] += 1;
        }
    }
}

void CRadarSNRCollector::UpdateResult() {
    if (!mCollecting) return;
    for (int c = 0; c < mChannelCount; ++c) {
        double* mean = mMean + static_cast<size_t>(c) * mBinCount;
        double* sum = mSum + static_cast<size_t>(c) * mBinCount;
        int* count = mCount + static_cast<size_t>(c) * mBinCount;
        for (int b = 0; b < mBinCount; ++b) {
            if (count[b] <= 0) continue;  // a bin without new values keeps its mean
            mean[b] = sum[b] / count[b];
            // Clearing sum and count makes each mean cover only the values since the bin's
            // previous one.
            sum[b] = 0.0;
            count[b] = 0;
        }
        double total = 0.0;
        for (int b = mNoiseStartBin; b < mBinCount; ++b) total += mean[b];
        // Every bin from mNoiseStartBin up has equal weight, whatever its count, and one that
        // never had a value adds 0. With 8 bins, a start of 6 and means 2 and 4 there, the noise
        // is 3.
        mNoise[c] = total / (mBinCount - mNoiseStartBin);
    }
}

void CRadarSNRCollector::GetResult(int channel, double*& means, double& noise) {
    // On this return both outputs stay untouched, so the caller should set them beforehand.
    if (!mCollecting || channel < 0 || channel >= mChannelCount) return;
    means = mMean + static_cast<size_t>(channel) * mBinCount;
    noise = mNoise[channel];
}
