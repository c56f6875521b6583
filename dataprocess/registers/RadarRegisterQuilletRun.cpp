// The Quillet families' part of the register update: the generators' parameters from the record.
#include <algorithm>
#include <bitset>
#include <cstdint>

#include "dataprocess/parameter/RadarGainTable.h"
#include "dataprocess/parameter/RadarNumberBounds_internal.h"
#include "dataprocess/registers/CQuilletDRegisterGenerator_internal.h"
#include "dataprocess/registers/CQuilletERegisterGenerator_internal.h"
#include "dataprocess/registers/RadarRegisterDriver_internal.h"

namespace {

// For the Vorn V front chip, whose run skips RadarRegister_CopyFrameFields and so gets no chip
// count in its generator.
int BoundedChipCount(const tagRADARPARAMETER& record) {
    return RadarParameter_GetBoundedChipCount(record.chipConfigInfo.chipCount);
}

template <typename Generator>
void FillPerChip(const tagRADARPARAMETER& record, int chip, int chipType, Generator& gen) {
    // The mask 0x3 keeps two Rx channels: a configured 0x7 becomes 0x3.
    RadarRegister_CopyChipChannels(record.chipConfigInfo, chip, chipType, 0x3, gen);
    // The offsets lie in one flat array, four per chip, so chip 2 takes entries 8 to 11.
    std::copy(record.calibrationInfo.IVCMOffset + 4 * chip,
              record.calibrationInfo.IVCMOffset + 4 * chip + 4, gen.mIVCMOffset);
}

// The link parameters both Quillet generators take from the record in the same way.
template <typename Generator>
void FillLink(const tagRADARPARAMETER& record, Generator& gen) {
    const tagRADAR_CHIPCONFIG_INFO& config = record.chipConfigInfo;
    gen.mSPIMerged = config.SPIMerged;
    // The baud rate becomes a divider and a fraction, both written straight into the generator.
    QuilletRegister_UartDivider(config.UARTBaudrate, gen.mUARTDiv, gen.mUARTFraction);
    gen.mIVCMCalibration = record.calibrationInfo.IsIVCMCalibration;
}

// An unsupported rate falls back to 1, not to the nearest supported one: 3 and 16 both give 1.
int RateOfQuilletE(int rate) {
    return rate == 1 || rate == 2 || rate == 4 || rate == 8 ? rate : 1;
}

// RadarRegister_CopyFrameFields has to come first: it stores the raw sample rate that is replaced
// further down and the range FFT size that the window coefficient check reads.
void FillQuilletE(const tagRADARPARAMETER& record, CQuilletERegisterGenerator& gen) {
    const tagRADAR_CHIPCONFIG_INFO& config = record.chipConfigInfo;
    gen.mChipType = config.chipType;
    RadarRegister_CopyFrameFields(record, gen);
    FillLink(record, gen);
    gen.mSPIClockDiv = std::clamp(config.SPIClockDiv, 2, 128);
    gen.mIIREnable = config.IIREnable;
    gen.mIIRCoef = config.IIRCoef;
    gen.mAdcOvfDetectEnable = config.AdcOvfDetectEnable;
    gen.mAdcOvfDetectThreshold = config.AdcOvfDetectThreshold;
    gen.mCFarCoef1Index = std::clamp(config.CFarCoef1Index, 0, 30);
    gen.mCFarCoef2Index = std::clamp(config.CFarCoef2Index, 1, 31);
    // Keeps the first index strictly below the second: 10 and 5 become 4 and 5. The second is at
    // least 1 after its clamp, so the first cannot drop below 0.
    if (gen.mCFarCoef1Index >= gen.mCFarCoef2Index) gen.mCFarCoef1Index = gen.mCFarCoef2Index - 1;
    gen.mCFarCoef1Value = std::clamp(config.CFarCoef1Value, 0, 255);
    gen.mCFarCoef2Value = std::clamp(config.CFarCoef2Value, 0, 255);
    gen.mCFarCoef3Value = std::clamp(config.CFarCoef3Value, 0, 255);
    gen.mNewDataFormat = config.newDataFormat;
    gen.mRawSampleRate = RateOfQuilletE(config.rawSampleRate);
    gen.mRangeWindowCode = QuilletE_WindowCode(config._1DFFTWindowType);
    gen.mWinCoefSize = config._1DFFTWinCoefSize;
    // The coefficients are switched off unless there are fewer of them than FFT points; an equal
    // count already turns them off.
    gen.mWinCoefEnable = config._1DFFTWinCoefSize < config._1DFFTCalcSize ? config._1DFFTWinCoefEnable : 0;
    gen.mWinCoefStart = config._1DFFTWinCoefStart;
    // Moves the start back so that the coefficients end with the FFT: size 512, start 300 and 256
    // coefficients would reach 556, so the start becomes 256. The sum is formed in 64 bits so that
    // large settings cannot overflow. More coefficients than points give a negative start, but
    // then the enable above is already 0.
    if (static_cast<int64_t>(gen.mWinCoefStart) + gen.mWinCoefSize > gen.mRangeFFTSize) {
        gen.mWinCoefStart = static_cast<int>(
            std::clamp<int64_t>(static_cast<int64_t>(gen.mRangeFFTSize) - gen.mWinCoefSize, INT32_MIN, INT32_MAX));
    }
    gen.mRangeOutputStartRow = config._1DFFTOutputStartRow;
    gen.mRangeOutputRows = config._1DFFTOutputRows;
    gen.mDopplerWindowCode = QuilletE_WindowCode(config._2DFFTWindowType);
    gen.mDopplerFFTSize = config._2DFFTCalcSize;
    RadarRegister_CopyDopplerWindow(config, gen);
    gen.mAutoBootup = config.registerAutoBootupEnable;
}

}  // namespace

void RadarRegister_RunQuilletD(tagRADARPARAMETER& record, CRadarWaveInfo& wave) {
    const tagRADAR_CHIPCONFIG_INFO& config = record.chipConfigInfo;
    CQuilletDRegisterGenerator gen;
    // Assigns only the base part, so the generator's own fields keep their defaults until they are
    // set below.
    static_cast<CRadarWaveInfo&>(gen) = wave;
    gen.mReserved = 0;
    gen.mStepModeFlag = 0;
    gen.mStepLength = 4;
    RadarRegister_CopyFrameFields(record, gen);
    FillLink(record, gen);
    gen.mSPIClockDiv = std::clamp(config.SPIClockDiv, 3, 32);
    // Replaces the offset copied by RadarRegister_CopyFrameFields, so it must stay after that
    // call. Only the upper end is limited.
    gen.mRawSampleOffset = std::min(config.rawSampleOffset, 1023);
    gen.mWindowCode = QuilletD_WindowCode(config._1DFFTWindowType);
    gen.mDopplerFFTSize = config._2DFFTCalcSize;
    gen.mRangeOutputColsReg0D = config._1DFFTOutputCols;
    gen.mPeakGateMin = config._2DFFTPeakDetectGateMin;
    gen.mPeakGateMax = config._2DFFTPeakDetectGateMax;
    gen.mPeakVelocityMin = config._2DFFTPeakDetectVelocityMin;
    gen.mPeakVelocityMax = config._2DFFTPeakDetectVelocityMax;
    gen.mPeakActiveFrameCount = config._2DFFTPeakActiveFrameCount;
    gen.mPeakInactiveFrameCount = config._2DFFTPeakInactiveFrameCount;
    std::copy(config._2DFFTPeakThreshold, config._2DFFTPeakThreshold + 16, gen.mPeakThreshold);

    // One generator serves all chips, so whatever differs per chip must be set again in each pass.
    // The modulation calibration list is emptied by the loop but gets no items, as the generator
    // is not handed it.
    RadarRegister_ForEachChip(record, 0, gen.mChipCount, [&](int chip, const tagRADAR_CHIP_LISTS& lists) {
        FillPerChip(record, chip, RADAR_CHIP_SENSOR_GEN1, gen);
        gen.GenerateChipRegisters(chip, lists.chipStop, lists.chipConfig, lists.chipStart);
    });
    // Slices the generator back to its wave part, which carries the frequencies to the update
    // driver.
    wave = gen;
}

void RadarRegister_RunQuilletE(tagRADARPARAMETER& record, CRadarWaveInfo& wave) {
    CQuilletERegisterGenerator gen;
    static_cast<CRadarWaveInfo&>(gen) = wave;
    FillQuilletE(record, gen);
    const int chipType = record.chipConfigInfo.chipType;
    RadarRegister_ForEachChip(record, 0, gen.mChipCount, [&](int chip, const tagRADAR_CHIP_LISTS& lists) {
        // Gain rows are matched against the configured chip type, since this run serves three of
        // them.
        FillPerChip(record, chip, chipType, gen);
        gen.GenerateChipRegisters(chip, lists.chipStop, lists.chipConfig, lists.chipStart);
    });
    wave = gen;
}

void RadarRegister_RunVornVFrontChip(tagRADARPARAMETER& record, CRadarWaveInfo& wave) {
    const tagRADAR_CHIPCONFIG_INFO& config = record.chipConfigInfo;
    CQuilletERegisterGenerator gen;  // the chip's own defaults, but for the fields below
    static_cast<CRadarWaveInfo&>(gen) = wave;
    // These four replace what the wave part or the defaults brought in: the front chip delivers
    // raw ADC data whatever the record asks of the chips behind it.
    gen.mDataType = RADAR_DATA_RAW;
    gen.mDspOutputType = RADAR_DSP_OUTPUT_ADC_IO;
    gen.mBistData = 0;
    gen.mChipType = RADAR_CHIP_SENSOR_GEN21;
    // The front chip chirps once for every Tx channel of the Vorn V chip behind it.
    const int64_t txChannels = std::bitset<3>(static_cast<unsigned>(config.TxChannelBit[1]) & 0x7).count();
    // With TxChannelBit[1] at 0x5 two channels are on, so 32 chirps per frame become 64; with no
    // channel on the count is 0. The product is 64 bits wide and is clamped before it is narrowed.
    gen.mChirpsPerFrame = static_cast<int>(
        std::clamp<int64_t>(config.chirpsPerFrame * txChannels, INT32_MIN, INT32_MAX));
    gen.mFramePreTimeUS = config.framePreTimeUS;
    gen.mFrameNOPTimeUS = config.frameNOPTimeUS;
    gen.mFrame2PDTimeUS = config.frame2PDTimeUS;
    gen.mLowPower = config.enableLowPower;
    FillLink(record, gen);
    gen.mSPIClockDiv = std::clamp(config.SPIClockDiv, 2, 128);
    gen.mIIREnable = 1;
    gen.mIIRCoef = 5;
    gen.mAdcOvfDetectEnable = 1;
    gen.mAdcOvfDetectThreshold = 4;
    gen.mNewDataFormat = config.newDataFormat;
    // The raw window is fixed here and does not follow the record's sample settings.
    gen.mRawSampleOffset = 0;
    gen.mRawSampleRate = 1;
    gen.mRawSampleSize = 1024;
    gen.mAutoBootup = 1;
    const int chipCount = BoundedChipCount(record);
    // Covers chip 0 at most, so the lists of chips 1 and up are left to RadarRegister_RunVornV.
    RadarRegister_ForEachChip(record, 0, std::min(chipCount, 1), [&](int chip, const tagRADAR_CHIP_LISTS& lists) {
        gen.mTxChannelBit = config.TxChannelBit[0];
        gen.mRxChannelBit = config.RxChannelBit[0] & 0x3;
        // The front chip takes gain row 0 directly; the record's gains are not matched.
        gen.mTxGainIndex = 0;
        gen.mRxGainIndex = 0;
        std::copy(record.calibrationInfo.IVCMOffset, record.calibrationInfo.IVCMOffset + 4,
                  gen.mIVCMOffset);
        gen.GenerateChipRegisters(chip, lists.chipStop, lists.chipConfig, lists.chipStart);
    });
    wave = gen;
}
