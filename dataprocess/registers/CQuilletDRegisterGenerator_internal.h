#pragma once
// Register writes of one Quillet D chip (chip type 0): 5 ns sequencer ticks, a synthesizer at a
// third of the radio frequency on an 800 MHz reference. One object serves every chip of an
// update; what it changes (TRI_CW down time, clamped sizes, reached frequencies) stays.
#include "common/base/CPtrCtrl.h"
#include "dataprocess/registers/CRadarWaveInfo_internal.h"
#include "dataprocess/registers/QuilletRegisterCommon_internal.h"

class CQuilletDRegisterGenerator : public CRadarWaveInfo {
public:
    ~CQuilletDRegisterGenerator() override = default;

    // Appends chip `chip`'s stop, config and start writes.
    void GenerateChipRegisters(int chip, CPtrCtrl* stopList, CPtrCtrl* configList,
                               CPtrCtrl* startList);

    int mReserved = 0;
    int mStepModeFlag = 0;  // 0: whole-tick chirp stepping, the only mode generated
    int mStepLength = 4;
    int mChirpsPerFrame = 0;
    double mFramePreTimeUS = 0.0;
    double mFrameNOPTimeUS = 0.0;
    double mFrame2PDTimeUS = 0.0;
    int mLowPower = 0;
    int mSPIClockDiv = 3;
    int mSPIMerged = 0;
    int mUARTDiv = 0;
    int mUARTFraction = 0;
    int mRawSampleOffset = 0;
    int mRawSampleRate = 0;
    int mRawSampleSize = 0;
    int mWindowCode = 0;
    int mRangeFFTSize = 0;
    int mRangeOutputCols = 0;
    int mDopplerFFTSize = 0;
    int mRangeOutputStartCol = 0;
    int mRangeOutputColsReg0D = 0;
    int mPeakGateMin = 0;
    int mPeakGateMax = 0;
    int mPeakVelocityMin = 0;
    int mPeakVelocityMax = 0;
    int mPeakActiveFrameCount = 0;
    int mPeakInactiveFrameCount = 0;
    int mPeakThreshold[16] = {};
    int mChipCount = 1;
    int mTxUseTDM = 0;
    int mTxChannelBit = 0;
    int mRxChannelBit = 0;
    int mTxGainIndex = 0;
    int mRxGainIndex = 0;
    int mIVCMCalibration = 0;
    int mIVCMOffset[4] = {};

private:
    void AppendWaveRegisters(int chip, const tagQUILLET_CHIRP_TIMING& timing, CPtrCtrl* list);
    void AppendGainRegisters(CPtrCtrl* list);
    void AppendDataPathRegisters(CPtrCtrl* list);
    void AppendStartRegisters(int chip, int follower, CPtrCtrl* list);

    bool mPatternTraced = false;
};

// The chip's 16-bit threshold float: value halved while above 2047, exponent in bits 11 up.
uint32_t QuilletD_ThresholdWord(int threshold);
// Range window code of register 0x09 from the record's window type.
int QuilletD_WindowCode(int windowType);
