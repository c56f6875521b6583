#pragma once
// Per channel and range bin: the mean of the positive real parts of frames, and a per-channel
// noise floor averaged over the upper bins.
#include "dataprocess/math/CComplexMat.h"
#include "dataprocess/zolt_dataprocess_export.h"

class ZOLT_DATAPROCESS_API CRadarSNRCollector {
public:
    CRadarSNRCollector();
    virtual ~CRadarSNRCollector();
    CRadarSNRCollector(const CRadarSNRCollector&) = delete;
    CRadarSNRCollector& operator=(const CRadarSNRCollector&) = delete;

    void StartCollection(int channels, int bins, int noiseStart);
    void StopCollection();
    void ResetCollection();
    int GetChannelCount();
    // Rows are successive observations; column b is bin b (columns past the bin count are ignored).
    void UpdateSNRInfo(int channel, const CComplexMat& frame);
    void UpdateResult();
    // means: the channel's row of bin means, owned by the collector.
    void GetResult(int channel, double*& means, double& noise);

private:
    int mCollecting;
    int* mCount;
    double* mSum;
    double* mMean;
    double* mNoise;
    int mChannelCount;
    int mBinCount;
    int mNoiseStartBin;
};
