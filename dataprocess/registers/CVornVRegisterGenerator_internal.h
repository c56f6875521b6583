#pragma once
// Register lists of the Vorn V chips (chips 1 and up of chip type 6; chip 0 is a Quillet E
// front chip). Besides the chirp sequence (V2 descriptors) the chip-config list carries the
// on-chip data path: raw window, range FFT and Doppler FFT with their output windows.
#include "common/base/CPtrCtrl.h"
#include "dataprocess/parameter/RadarParameterSections.h"
#include "dataprocess/registers/CRadarWaveInfo_internal.h"

class CVornVRegisterGenerator : public CRadarWaveInfo {
public:
    void GenerateChipRegisters(int chipIndex, int chipType, int stepWidth, tagRADAR_EXTRA_WAVE_INFO* extra,
                               CPtrCtrl* modCalibrationList, CPtrCtrl* chipStopList, CPtrCtrl* chipConfigList,
                               CPtrCtrl* chipStartList, int* modCalibrationDelayTimeMS,
                               int* phaseCalibrationTimeUS);

    void AppendDataPathRegisters(CPtrCtrl* list);

    // 1DFFTWindowType / 2DFFTWindowType (rectangular, Hamming, Hanning, Blackman) as the chip's code.
    static int WindowCode(int windowType);

    double mRefFreqMHz = 100.0;
    int mChirpsPerFrame = 0;
    double mFramePreTimeUS = 0.0;
    double mFrameNOPTimeUS = 0.0;
    double mFrame2PDTimeUS = 0.0;
    int mLowPower = 0;
    int mSPIClockDiv = 0;
    int mIIREnable = 0;
    int mRawSampleOffset = 0;
    int mRawSampleRate = 1;
    int mRawSampleSize = 0;
    int mRangeWindowCode = 0;
    int mRangeFFTSize = 0;
    int mRangeOutputStartCol = 0;
    int mRangeOutputCols = 0;
    int mRangeOutputStartRow = 0;
    int mRangeOutputRows = 0;
    int mDopplerWindowCode = 0;
    int mDopplerFFTSize = 0;
    int mDopplerOutputStartCol = 0;
    int mDopplerOutputCols = 0;
    int mDopplerOutputStartRow = 0;
    int mDopplerOutputRows = 0;
    int mChipCount = 0;
    int mTxUseTDM = 0;
    int mTxChannelBit = 0;
    int mRxChannelBit = 0;
    double mRampHoldTimeUS = 600.0;
    int mCalibrationStepCount = 240;
    double mCalibrationTime1US = 10000.0;
    double mCalibrationTime2US = 144000.0;
    double mCalibrationTime3US = 200.0;
};
