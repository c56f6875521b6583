#pragma once
// The parameters the Sarvo and Vorn IV register generators share, after the wave part, in the
// order the chips' tools keep them. The driver fills them; per-chip ones before every chip.
#include "dataprocess/registers/CRadarWaveInfo_internal.h"

class CSocRegisterGenerator : public CRadarWaveInfo {
public:
    double mRefFreqMHz = 100.0;
    int mChirpsPerFrame = 0;
    double mFramePreTimeUS = 0.0;
    double mFrameNOPTimeUS = 0.0;
    double mFrame2PDTimeUS = 0.0;
    int mLowPower = 0;
    int mSPIClockDiv = 0;
    int mRawSampleOffset = 0;
    int mRawSampleRate = 1;
    int mRawSampleSize = 0;
    int mRangeFFTSize = 0;
    int mRangeOutputStartCol = 0;
    int mRangeOutputCols = 0;
    int mDopplerOutputStartCol = 0;
    int mDopplerOutputCols = 0;
    int mDopplerOutputStartRow = 0;
    int mDopplerOutputRows = 0;
    int mChipCount = 0;
    int mTxUseTDM = 0;
    int mTxChannelBit = 0;
    int mRxChannelBit = 0;
    int mTxGainIndex = 0;
    int mRxGainIndex = 0;
    double mRampHoldTimeUS = 600.0;
    int mCalibrationStepCount = 240;
    double mCalibrationTime1US = 0.0;
    double mCalibrationTime2US = 144000.0;
    double mCalibrationTime3US = 200.0;
};
