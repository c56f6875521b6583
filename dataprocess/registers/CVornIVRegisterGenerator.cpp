/*
 * Turns the wave, sampling and gain parameters held in the generator into address and value pairs
 * for one Vorn IV chip. Each method appends to a list the caller supplies, and the parameters must
 * be filled in before the call. Calibration and the wave plan go through shared templates, here
 * bound to the V1 descriptor generator and a frequency ratio of 3.0; the stop, data path and start
 * lists are mostly written out directly. Entry order matters, because several addresses are
 * appended more than once with different values.
 */
#include <algorithm>
#include <cstdint>

#include "dataprocess/parameter/RadarGainTable_internal.h"
#include "dataprocess/registers/CVornIVRegisterGenerator_internal.h"
#include "dataprocess/registers/SocRegisterCommon_internal.h"

namespace {

uint32_t Word(int64_t value) { return SocRegister_Word(value); }

// Column or row window: (start + count - 1) in the high half, start in the low, each masked.
uint32_t Window(int start, int count, uint32_t mask) {
    // Start 10 and count 20 with mask 0x3FF give last column 29, so the word is 0x001D000A. The
    // sum is formed in 64 bits so that a large start and count can't overflow an int.
    return (Word(int64_t{start} + count - 1) & mask) << 16 | (Word(start) & mask);
}

}  // namespace

void CVornIVRegisterGenerator::GenerateModCalibrationRegisters(int chipIndex, int chipType, CPtrCtrl* list,
                                                               int* delayMS) {
    SocRegister_GenerateModCalibration<CSocPatGen_Generator_V1>(*this, g_SocSynthVornIV, 3.0, chipIndex,
                                                                chipType, list, delayMS);
}

void CVornIVRegisterGenerator::AppendStopRegisters(CPtrCtrl* list) {
    SocRegister_AppendSynthTable(g_SocSynthVornIV.synthStop, list);
    // The calibration word is worked out at the synthesizer's third of the radio frequency: a
    // start of 60000 MHz enters as 20000.
    RadarRegister_AppendItem(
        list, 0x6000F050,
        SocRegister_CalibrationWord(SocRegister_CalibrationFreq(mStartFreqMHz / 3.0), mRefFreqMHz));
    RadarRegister_AppendItem(list, 0x6000F060, 0x0000000A);
    RadarRegister_AppendItem(list, 0x6000F100, 0x00000000);
    // Bit 8 is raised and then cleared, so these two entries must stay in this order for the
    // register to end at 0.
    RadarRegister_AppendItem(list, 0x60000034, 0x00000100);
    RadarRegister_AppendItem(list, 0x60000034, 0x00000000);
}

void CVornIVRegisterGenerator::AppendDataPathRegisters(CPtrCtrl* list) {
    // The rate divides the sample offset below, so it is held to at least 1.
    const int rate = std::max(mRawSampleRate, 1);
    RadarRegister_AppendItem(list, 0x60005030,
                             mDataType == RADAR_DATA_HAS_RDM   ? 2
                             : mDataType == RADAR_DATA_HAS_FFT ? 1
                                                               : 0);
    // The sample count goes in the high half and the offset, counted after rate reduction, in the
    // low half. The clamps keep each half within its 16 bits and above 0: size 256, offset 64 and
    // rate 4 give 0x01000010, and an offset of 0 is written as 1.
    RadarRegister_AppendItem(list, 0x60005008,
                             Word(std::clamp(mRawSampleSize, 1, 0xFFFF)) << 16 |
                                 Word(std::clamp(mRawSampleOffset / rate, 1, 0xFFFF)));
    RadarRegister_AppendItem(list, 0x60005004, Word(rate));
    RadarRegister_AppendItem(list, 0x60005014, mRangeFFTSize == 256 ? 0x10 : 0);
    // The column window at 0x60005010 comes from the range output for FFT data and from the
    // Doppler output for RDM data, which also needs a row window of 8-bit fields. Other data types
    // append neither.
    if (mDataType == RADAR_DATA_HAS_FFT) {
        RadarRegister_AppendItem(list, 0x60005010, Window(mRangeOutputStartCol, mRangeOutputCols, 0x3FF));
    } else if (mDataType == RADAR_DATA_HAS_RDM) {
        RadarRegister_AppendItem(list, 0x60005010, Window(mDopplerOutputStartCol, mDopplerOutputCols, 0x3FF));
        RadarRegister_AppendItem(list, 0x60005024, Window(mDopplerOutputStartRow, mDopplerOutputRows, 0xFF));
    }
    RadarRegister_AppendItem(list, 0x6000501C, 0);
    RadarRegister_AppendItem(list, 0x60005020, 0);
    SocRegister_AppendSPIClock(mSPIClockDiv, list);
}

void CVornIVRegisterGenerator::AppendWavePlan(int chipIndex, int chipType, int stepWidth,
                                              tagRADAR_EXTRA_WAVE_INFO* extra, CPtrCtrl* list,
                                              int* phaseCalibrationTimeUS) {
    SocRegister_AppendWavePlan<CSocPatGen_Generator_V1>(*this, 3.0, chipIndex, chipType, stepWidth, extra,
                                                        list, phaseCalibrationTimeUS);
}

void CVornIVRegisterGenerator::AppendStartRegisters(int chipIndex, CPtrCtrl* list) {
    const tagTXGAINCONFIG* tx = RadarGainTable_TxRow(RADAR_CHIP_SENSOR_VORNIV, mTxGainIndex);
    const tagRXGAINCONFIG* rx = RadarGainTable_RxRow(RADAR_CHIP_SENSOR_VORNIV, mRxGainIndex);
    // Without a matching gain row the codes stay 0, and the registers are still written.
    uint32_t t[5] = {};
    if (tx != nullptr) std::copy(tx->code, tx->code + 5, t);
    const uint32_t r1 = rx != nullptr ? rx->code[0] : 0;

    RadarRegister_AppendItem(list, 0x6000F100, 0x00000101);
    // The three blocks lie 0x100 apart, at 0x6000D138, 0x6000D238 and 0x6000D338.
    for (uint32_t k = 0; k < 3; ++k) {
        const uint32_t step = 0x100 * k;
        RadarRegister_AppendItem(list, 0x6000D138 + step, 0);
        RadarRegister_AppendItem(list, 0x6000D144 + step, mBistData != 0 ? 0x305 : 0x00D);
        RadarRegister_AppendItem(list, 0x6000D148 + step, 0x13);
        RadarRegister_AppendItem(list, 0x6000D14C + step, 0xE06);
        RadarRegister_AppendItem(list, 0x6000D154 + step, 0x4781);
        RadarRegister_AppendItem(list, 0x6000D15C + step, 0x86);
    }
    RadarRegister_AppendItem(list, 0x6000E06C, 1);
    RadarRegister_AppendItem(list, 0x6000E04C, 0xFEAE);
    RadarRegister_AppendItem(list, 0x6000E078, 0xA);
    // These two addresses belong to the k = 1 block above. They must follow the loop, since
    // 0x6000D25C changes there from 0x86 to 0x8A.
    RadarRegister_AppendItem(list, 0x6000D254, 0x4781);
    RadarRegister_AppendItem(list, 0x6000D25C, 0x8A);
    // Only chip 0 drives its Tx outputs, and only when Tx 0 is enabled.
    uint32_t e = 0x1111;
    // The other gain bits of the codes are kept; just the bits masked here are cleared. Chip 1
    // takes this branch even when Tx 0 is enabled.
    if (!((mTxChannelBit & 1) != 0 && chipIndex == 0)) {
        t[0] &= ~0xEu;
        t[1] &= ~1u;
        t[2] &= ~1u;
        t[3] &= ~0x100u;
        t[4] &= ~0x100u;
        e = 0x1100;
    }
    RadarRegister_AppendItem(list, 0x6000E004, t[0]);
    RadarRegister_AppendItem(list, 0x6000E008, t[1]);
    RadarRegister_AppendItem(list, 0x6000E00C, t[2]);
    RadarRegister_AppendItem(list, 0x6000E010, e);
    RadarRegister_AppendItem(list, 0x6000E014, t[3]);
    RadarRegister_AppendItem(list, 0x6000E018, t[4]);
    RadarRegister_AppendItem(list, 0x6000E028, r1);
    RadarRegister_AppendItem(list, 0x6000E03C, r1);
    RadarRegister_AppendItem(list, 0x6000E050, r1);
    // The chip's receiver set-up writes the three gain addresses again, after the gain code.
    for (uint32_t k = 0; k < 3; ++k) {
        // Blocks 0x14 apart also reach 0x6000E04C at k = 2, so that register ends at 0x145 instead
        // of the 0xFEAE written earlier.
        const uint32_t step = 0x14 * k;
        RadarRegister_AppendItem(list, 0x6000E01C + step, 0xF13);
        RadarRegister_AppendItem(list, 0x6000E020 + step, 0xA411);
        RadarRegister_AppendItem(list, 0x6000E024 + step, 0x145);
        RadarRegister_AppendItem(list, 0x6000E028 + step, 0x520);
        RadarRegister_AppendItem(list, 0x6000E02C + step, 0x1A3);
    }
    RadarRegister_AppendItem(list, 0x60000888, 0xC);
    RadarRegister_AppendItem(list, 0x60000714, 1);
    if (mSourceType == RADAR_SOURCE_DEVKX2 || mSourceType == RADAR_SOURCE_DEVKX4)
        RadarRegister_AppendItem(list, 0x60000030, 0xAA55BB66);
}
