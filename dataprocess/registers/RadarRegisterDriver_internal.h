#pragma once
// The pieces of ZOLT_Interface_RadarParameter_UpdateRegister that each generator family plugs
// into. A family's run builds its generator on its own stack from the shared wave part and the
// record, generates its chips through RadarRegister_ForEachChip and hands the wave part back,
// reached frequencies included; the driver reports those.
#include <cstdint>

#include "common/base/CPtrCtrl.h"
#include "dataprocess/parameter/RadarGainTable.h"
#include "dataprocess/parameter/RadarNumberBounds_internal.h"
#include "dataprocess/parameter/RadarParameter.h"
#include "dataprocess/registers/CRadarWaveInfo_internal.h"
#include "dataprocess/parameter/RadarRegisterItem.h"

// Bit k set for every chirp phase k (start, up, down, stop) that the raw ADC window overlaps,
// from the stored samplesPerSecond.
uint8_t RadarRegister_CalcSampleWaveMask(const tagRADAR_CHIPCONFIG_INFO& config);

// The wave part every generator starts from; the actual frequencies start as the configured ones.
void RadarRegister_FillWaveInfo(const tagRADARPARAMETER& record, CRadarWaveInfo& wave);

// The record fields every generator family takes as they stand; a run overrides those its chips
// take otherwise after this.
template <class Generator>
void RadarRegister_CopyFrameFields(const tagRADARPARAMETER& record, Generator& gen) {
    const tagRADAR_CHIPCONFIG_INFO& config = record.chipConfigInfo;
    gen.mChirpsPerFrame = config.chirpsPerFrame;
    gen.mFramePreTimeUS = config.framePreTimeUS;
    gen.mFrameNOPTimeUS = config.frameNOPTimeUS;
    gen.mFrame2PDTimeUS = config.frame2PDTimeUS;
    gen.mLowPower = config.enableLowPower;
    gen.mRawSampleOffset = config.rawSampleOffset;
    gen.mRawSampleRate = config.rawSampleRate;
    gen.mRawSampleSize = config.rawSampleSize;
    gen.mRangeFFTSize = config._1DFFTCalcSize;
    gen.mRangeOutputStartCol = config._1DFFTOutputStartCol;
    gen.mRangeOutputCols = config._1DFFTOutputCols;
    gen.mChipCount = RadarParameter_GetBoundedChipCount(config.chipCount);
    gen.mTxUseTDM = config.TxUseTDM;
}

// The Doppler output window, for the generators of chips with an on-chip Doppler FFT.
template <class Generator>
void RadarRegister_CopyDopplerWindow(const tagRADAR_CHIPCONFIG_INFO& config, Generator& gen) {
    gen.mDopplerOutputStartCol = config._2DFFTOutputStartCol;
    gen.mDopplerOutputCols = config._2DFFTOutputCols;
    gen.mDopplerOutputStartRow = config._2DFFTOutputStartRow;
    gen.mDopplerOutputRows = config._2DFFTOutputRows;
}

// Chip `chip`'s channels and gain rows; rxMask keeps the Rx channels the chip has.
template <class Generator>
void RadarRegister_CopyChipChannels(const tagRADAR_CHIPCONFIG_INFO& config, int chip, int chipType,
                                    int rxMask, Generator& gen) {
    gen.mTxChannelBit = config.TxChannelBit[chip];
    gen.mRxChannelBit = config.RxChannelBit[chip] & rxMask;
    gen.mTxGainIndex = GetMatchTxGainConfigIndexByPOut(chipType, config.TxPOutdBm[chip]);
    gen.mRxGainIndex = GetMatchRxGainConfigIndexByGain(chipType, config.RxGaindB[chip]);
}

// The four lists of one chip, as the generators take them.
struct tagRADAR_CHIP_LISTS {
    CPtrCtrl* modCalibration;
    CPtrCtrl* chipStop;
    CPtrCtrl* chipConfig;
    CPtrCtrl* chipStart;
};

tagRADAR_CHIP_LISTS RadarRegister_GetChipLists(tagRADARPARAMETER& record, int chip);

// For chips first .. last - 1 (clipped to the record's four): empties the chip's four lists,
// then calls generate(chip, lists) unless the chip's address is 0.
template <typename Generate>
void RadarRegister_ForEachChip(tagRADARPARAMETER& record, int first, int last, Generate generate) {
    if (first < 0) first = 0;
    if (last > tagRADAR_REGISTER_INFO::CHIP_COUNT) last = tagRADAR_REGISTER_INFO::CHIP_COUNT;
    for (int chip = first; chip < last; ++chip) {
        const tagRADAR_CHIP_LISTS lists = RadarRegister_GetChipLists(record, chip);
        lists.modCalibration->DeleteAll();
        lists.chipStop->DeleteAll();
        lists.chipConfig->DeleteAll();
        lists.chipStart->DeleteAll();
        if (record.chipConfigInfo.chipAddr[chip] == 0) continue;
        generate(chip, lists);
    }
}

// Family runs. `wave` comes filled by RadarRegister_FillWaveInfo and goes back with the
// generator's wave part after its last chip.
void RadarRegister_RunQuilletD(tagRADARPARAMETER& record, CRadarWaveInfo& wave);  // chip type 0
void RadarRegister_RunQuilletE(tagRADARPARAMETER& record, CRadarWaveInfo& wave);  // 1, 2, 3
// Chip 0 of a Vorn V board (chip type 6), the Quillet E front chip.
void RadarRegister_RunVornVFrontChip(tagRADARPARAMETER& record, CRadarWaveInfo& wave);
void RadarRegister_RunSarvo(tagRADARPARAMETER& record, CRadarWaveInfo& wave);   // chip type 4
void RadarRegister_RunVornIV(tagRADARPARAMETER& record, CRadarWaveInfo& wave);  // chip type 5
// Chips 1 .. chipCount - 1 of a Vorn V board.
void RadarRegister_RunVornV(tagRADARPARAMETER& record, CRadarWaveInfo& wave);
