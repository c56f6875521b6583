// The system-on-chip families' part of the register update: the generators' parameters from the
// record, the per-chip loop and the record fields they write back.
#include <algorithm>

#include "dataprocess/parameter/RadarGainTable.h"
#include "dataprocess/parameter/RadarNumberBounds_internal.h"
#include "dataprocess/registers/CSarvoSeriesRegisterGenerator_internal.h"
#include "dataprocess/registers/CVornIVRegisterGenerator_internal.h"
#include "dataprocess/registers/CVornVRegisterGenerator_internal.h"
#include "dataprocess/registers/RadarRegisterDriver_internal.h"
#include "dataprocess/registers/SocRegisterCommon_internal.h"

namespace {

// Later chips end their frame 1 us early so the chips' frames stay apart.
double FrameNOPTime(const tagRADAR_CHIPCONFIG_INFO& config, int chip) {
    // With 10 us configured, chip 0 keeps 10 and later chips get 9. Times up to 2 us are left
    // alone, so a shortened time stays above 1 us.
    if (chip == 0 || config.frameNOPTimeUS <= 2.0) return config.frameNOPTimeUS;
    return config.frameNOPTimeUS - 1.0;
}

// The parameters Sarvo and Vorn IV take from the record once per call.
void FillSoc(const tagRADARPARAMETER& record, CSocRegisterGenerator& gen, int minSPIClockDiv) {
    const tagRADAR_CHIPCONFIG_INFO& config = record.chipConfigInfo;
    gen.mRefFreqMHz = 100.0;
    // Copies the raw sample rate unclamped, so the clamp below has to follow it.
    RadarRegister_CopyFrameFields(record, gen);
    RadarRegister_CopyDopplerWindow(config, gen);
    gen.mSPIClockDiv = std::clamp(config.SPIClockDiv, minSPIClockDiv, 1024);
    gen.mRawSampleRate = std::clamp(config.rawSampleRate, 1, 255);
    // RunSoc also builds the ramp hold item from this value and the reference frequency, so both
    // must be set before the chip loop.
    gen.mRampHoldTimeUS = 600.0;
    gen.mCalibrationStepCount = 240;
}

template <class Generator>
void FillSocChip(const tagRADARPARAMETER& record, Generator& gen, int chip, int rxMask, int chipType) {
    const tagRADAR_CHIPCONFIG_INFO& config = record.chipConfigInfo;
    // Computed from the record, not from the generator's last value, so the 1 us does not add up
    // over the chips: 10 us gives 10, 9, 9, 9 and not 10, 9, 8, 7.
    gen.mFrameNOPTimeUS = FrameNOPTime(config, chip);
    RadarRegister_CopyChipChannels(config, chip, chipType, rxMask, gen);
}

template <class Generator>
void RunSoc(tagRADARPARAMETER& record, CRadarWaveInfo& wave, Generator& gen, const char* className,
            int minSPIClockDiv, int rxMask, int chipType) {
    // The wave part must be in place before CheckWaveType, which is passed nothing but the class
    // name.
    static_cast<CRadarWaveInfo&>(gen) = wave;
    gen.CheckWaveType(className);
    FillSoc(record, gen, minSPIClockDiv);
    // Not const, because the generator calls get pointers to two delay fields of the record. Every
    // chip is given the same two fields, so they hold no value per chip.
    tagRADAR_CHIPCONFIG_INFO& config = record.chipConfigInfo;
    RadarRegister_ForEachChip(record, 0, gen.mChipCount, [&](int chip, const tagRADAR_CHIP_LISTS& lists) {
        FillSocChip(record, gen, chip, rxMask, chipType);
        gen.GenerateModCalibrationRegisters(chip, config.chipType, lists.modCalibration,
                                            &config.ModCalibrationDelayTimeMS);
        gen.AppendStopRegisters(lists.chipStop);
        // Three steps add to the configuration list, and their order is the order of the items in
        // it: data path, wave plan, then the ramp hold item.
        gen.AppendDataPathRegisters(lists.chipConfig);
        gen.AppendWavePlan(chip, config.chipType, config.chirpUpDownStepWidth, &record.extraWaveInfo,
                           lists.chipConfig, &config.PhaseCalibrationTimeUS);
        RadarRegister_AppendItem(lists.chipConfig, 0x6000F160,
                                 SocRegister_RampHoldWord(gen.mRefFreqMHz, gen.mRampHoldTimeUS));
        gen.AppendStartRegisters(chip, lists.chipStart);
    });
    // Runs even when every chip was skipped; the wave part then goes back without any chip having
    // been generated.
    wave = gen;
}

}  // namespace

void RadarRegister_RunSarvo(tagRADARPARAMETER& record, CRadarWaveInfo& wave) {
    CSarvoSeriesRegisterGenerator gen;
    // The Sarvo limits are a divider of at least 20 and four Rx channels: a configured divider of
    // 8 is raised to 20.
    RunSoc(record, wave, gen, "CSarvoSeriesRegisterGenerator", 20, 0xF, RADAR_CHIP_SENSOR_SARVO);
}

void RadarRegister_RunVornIV(tagRADARPARAMETER& record, CRadarWaveInfo& wave) {
    CVornIVRegisterGenerator gen;
    // Vorn IV allows a divider down to 12 and keeps three Rx channels, so an Rx mask of 0xF
    // becomes 0x7.
    RunSoc(record, wave, gen, "CVornIVRegisterGenerator", 12, 0x7, RADAR_CHIP_SENSOR_VORNIV);
}

void RadarRegister_RunVornV(tagRADARPARAMETER& record, CRadarWaveInfo& wave) {
    CVornVRegisterGenerator gen;
    static_cast<CRadarWaveInfo&>(gen) = wave;
    gen.CheckWaveType("CVornVRegisterGenerator");
    tagRADAR_CHIPCONFIG_INFO& config = record.chipConfigInfo;
    gen.mRefFreqMHz = 100.0;
    RadarRegister_CopyFrameFields(record, gen);
    RadarRegister_CopyDopplerWindow(config, gen);
    // Replaces the time from RadarRegister_CopyFrameFields. Any chip number but 0 gives the same
    // result, so once before the loop is enough.
    gen.mFrameNOPTimeUS = FrameNOPTime(config, 1);  // every Vorn V chip is a later chip
    gen.mSPIClockDiv = std::clamp(config.SPIClockDiv, 12, 1024);
    gen.mIIREnable = config.IIREnable;
    gen.mRawSampleRate = std::clamp(config.rawSampleRate, 1, 255);
    gen.mRangeWindowCode = CVornVRegisterGenerator::WindowCode(config._1DFFTWindowType);
    gen.mRangeOutputStartRow = config._1DFFTOutputStartRow;
    gen.mRangeOutputRows = config._1DFFTOutputRows;
    gen.mDopplerWindowCode = CVornVRegisterGenerator::WindowCode(config._2DFFTWindowType);
    gen.mDopplerFFTSize = config._2DFFTCalcSize;
    // Starts at 1 because chip 0's lists belong to the front chip; starting at 0 would empty what
    // RadarRegister_RunVornVFrontChip put there. A chip count of 1 leaves nothing to do here.
    RadarRegister_ForEachChip(record, 1, gen.mChipCount, [&](int chip, const tagRADAR_CHIP_LISTS& lists) {
        gen.mTxChannelBit = config.TxChannelBit[chip];
        gen.mRxChannelBit = config.RxChannelBit[chip];
        // One call is given all four lists and both delay fields, where RunSoc makes a separate
        // call for each step.
        gen.GenerateChipRegisters(chip, config.chipType, config.chirpUpDownStepWidth, &record.extraWaveInfo,
                                  lists.modCalibration, lists.chipStop, lists.chipConfig, lists.chipStart,
                                  &config.ModCalibrationDelayTimeMS, &config.PhaseCalibrationTimeUS);
    });
    wave = gen;
}
