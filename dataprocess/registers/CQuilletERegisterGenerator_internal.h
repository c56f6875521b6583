#pragma once
// Register writes of one Quillet E chip (chip types 1 to 3, and the front chip of a Vorn V
// board): 40 ns sequencer ticks, a synthesizer at a third of the radio frequency on a 100 MHz
// reference. The defaults are the chip's own; the driver overwrites them. One object serves
// every chip of an update, and what it changes stays (TRI_CW down time, clamps, IIR off).
#include "common/base/CPtrCtrl.h"
#include "dataprocess/registers/CRadarWaveInfo_internal.h"
#include "dataprocess/registers/QuilletRegisterCommon_internal.h"

class CQuilletERegisterGenerator : public CRadarWaveInfo {
public:
    ~CQuilletERegisterGenerator() override = default;

    // Appends chip `chip`'s stop, config and start writes.
    void GenerateChipRegisters(int chip, CPtrCtrl* stopList, CPtrCtrl* configList,
                               CPtrCtrl* startList);

    // Wait counts a, b (0.64 µs units) and the chirp phase p in which the ADC window ends,
    // from the quantized phase times in µs.
    void FindSampleEndPhase(double startUS, double upUS, double downUS, double stopUS, int& a,
                            int& b, int& phase) const;

    int mChipType = 1;
    int mReserved = 0;
    int mStepModeFlag = 0;  // 0: whole-tick chirp stepping, the only mode generated
    int mStepLength = 4;
    int mChirpsPerFrame = 32;
    double mFramePreTimeUS = 1.0;
    double mFrameNOPTimeUS = 63.0;
    double mFrame2PDTimeUS = 22.0;
    int mLowPower = 1;
    int mSPIClockDiv = 5;
    int mSPIMerged = 0;
    int mUARTDiv = 434;
    int mUARTFraction = 28;
    int mIIREnable = 1;
    int mIIRCoef = 5;
    int mAdcOvfDetectEnable = 0;
    int mAdcOvfDetectThreshold = 512;
    int mCFarCoef1Index = 3;
    int mCFarCoef2Index = 5;
    int mCFarCoef1Value = 8;
    int mCFarCoef2Value = 6;
    int mCFarCoef3Value = 4;
    int mNewDataFormat = 1;
    int mRawSampleOffset = 100;
    int mRawSampleRate = 4;
    int mRawSampleSize = 256;
    int mRangeWindowCode = 1;
    int mRangeFFTSize = 256;
    int mWinCoefEnable = 0;
    int mWinCoefStart = 0;
    int mWinCoefSize = 0;
    int mRangeOutputStartCol = 0;
    int mRangeOutputCols = 32;
    int mRangeOutputStartRow = 0;
    int mRangeOutputRows = 32;
    int mDopplerWindowCode = 1;
    int mDopplerFFTSize = 32;
    int mDopplerOutputStartCol = 0;
    int mDopplerOutputCols = 32;
    int mDopplerOutputStartRow = 0;
    int mDopplerOutputRows = 32;
    int mChipCount = 1;
    int mTxUseTDM = 1;
    int mTxChannelBit = 1;
    int mRxChannelBit = 3;
    int mTxGainIndex = 0;
    int mRxGainIndex = 0;
    int mIVCMCalibration = 0;  // carried for the record's sake; the chip has no IVCM words
    int mIVCMOffset[4] = {};
    int mAutoBootup = 0;

private:
    void AppendWaveRegisters(int chip, const tagQUILLET_CHIRP_TIMING& timing, CPtrCtrl* list);
    void AppendGainRegisters(CPtrCtrl* list);
    void AppendDataPathRegisters(int chip, CPtrCtrl* list);
    void AppendStartRegisters(int follower, CPtrCtrl* list);

    bool mPatternTraced = false;
};

// Window code of registers 0x09 and 0x0D from the record's window type.
int QuilletE_WindowCode(int windowType);
