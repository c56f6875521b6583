/*
 * Turns the wave, gain and sampling settings into address and value pairs for the Sarvo chip,
 * appended to the caller's list. Calibration and the wave plan go through shared SoC templates
 * bound to the V1 pattern layout, while the stop, data path and start sequences are spelled out
 * here. The order of the calls and appends sets the order of the writes in the list. The stop
 * sequence writes 0 to 0x6000F100, and the start sequence opens by writing 0x101 there.
 */
#include <algorithm>
#include <cstdint>

#include "dataprocess/parameter/RadarGainTable_internal.h"
#include "dataprocess/registers/CSarvoSeriesRegisterGenerator_internal.h"
#include "dataprocess/registers/SocRegisterCommon_internal.h"

namespace {

uint32_t Word(int64_t value) { return SocRegister_Word(value); }

}  // namespace

void CSarvoSeriesRegisterGenerator::GenerateModCalibrationRegisters(int chipIndex, int chipType,
                                                                    CPtrCtrl* list, int* delayMS) {
    SocRegister_GenerateModCalibration<CSocPatGen_Generator_V1>(*this, g_SocSynthSarvo, 1.0, chipIndex,
                                                                chipType, list, delayMS);
}

void CSarvoSeriesRegisterGenerator::AppendStopRegisters(CPtrCtrl* list) {
    SocRegister_AppendSynthTable(g_SocSynthSarvo.synthStop, list);
    RadarRegister_AppendItem(
        list, 0x6000F050,
        SocRegister_CalibrationWord(SocRegister_CalibrationFreq(mStartFreqMHz), mRefFreqMHz));
    RadarRegister_AppendItem(list, 0x6000F060, 0x0000000A);
    RadarRegister_AppendItem(list, 0x6000F100, 0x00000000);
    // Bit 8 is set by the first write and cleared by the second, so both are needed in this order
    // and the register ends at 0.
    RadarRegister_AppendItem(list, 0x60000034, 0x00000100);
    RadarRegister_AppendItem(list, 0x60000034, 0x00000000);
}

// Raw and FFT output each get their own values; any other data type gets the SPI clock alone.
void CSarvoSeriesRegisterGenerator::AppendDataPathRegisters(CPtrCtrl* list) {
    // Kept at 1 or more because the offset is divided by it below.
    const int rate = std::max(mRawSampleRate, 1);
    const int64_t offset = mRawSampleOffset, size = mRawSampleSize;
    const uint32_t chirps = Word(mChirpsPerFrame) & 0xFFF;
    const uint32_t rx = Word(mRxChannelBit);
    if (mDataType == RADAR_DATA_RAW || mDataType == RADAR_DATA_HAS_RAW) {
        if (mDataType == RADAR_DATA_HAS_RAW) {
            RadarRegister_AppendItem(list, 0x60005000, Word(rate) & 0xFF);
            // The offset is divided by the rate, so 100 at rate 4 is written as 25, and never less
            // than 2. The plain raw branch writes it undivided.
            RadarRegister_AppendItem(list, 0x60005020, Word(std::max<int64_t>(2, offset / rate)));
            RadarRegister_AppendItem(list, 0x60005024, Word(size));
        } else {
            RadarRegister_AppendItem(list, 0x60005028, Word(rate) & 0xFFFF);
            RadarRegister_AppendItem(list, 0x60005020, Word(std::max<int64_t>(2, offset)));
            RadarRegister_AppendItem(list, 0x60005024, Word(rate == 1 ? size - 1 : size));
        }
        RadarRegister_AppendItem(list, 0x6000502C, mDataType == RADAR_DATA_HAS_RAW ? 0x10 : 0x12);
        RadarRegister_AppendItem(list, 0x60009000, rx << 8 | 0x31);
        // The size is cut to 11 bits so that it cannot run into the chirp count in the upper half.
        RadarRegister_AppendItem(list, 0x60009030, chirps << 16 | (Word(size) & 0x7FF));
    } else if (mDataType == RADAR_DATA_HAS_FFT) {
        const int64_t skip = offset / rate;
        RadarRegister_AppendItem(list, 0x60005000, Word(rate) & 0xFF);
        // Start in the upper half, end in the lower: offset 64, rate 4 and size 256 give a skip of
        // 16 and an end of 272, hence 0x00100110. The clamp keeps the end from spilling into the
        // skip field.
        RadarRegister_AppendItem(list, 0x60005004,
                                 Word(skip) << 16 | Word(std::clamp<int64_t>(size + skip, 1, 0xFFFF)));
        RadarRegister_AppendItem(list, 0x6000500C, mRangeFFTSize == 256 ? 1 : 0);
        // First and last output column, both inclusive: start 8 with 128 columns gives 8 and 135.
        // The sum is taken in 64 bits so that it cannot overflow an int.
        RadarRegister_AppendItem(list, 0x60005080,
                                 Word(mRangeOutputStartCol) << 16 |
                                     (Word(int64_t{mRangeOutputStartCol} - 1 + mRangeOutputCols) & 0xFFFF));
        RadarRegister_AppendItem(list, 0x6000502C, 0);
        RadarRegister_AppendItem(list, 0x60009000, rx << 8 | 0x2031);
        RadarRegister_AppendItem(list, 0x60009030, chirps << 16 | (Word(mRangeFFTSize) & 0x7FF));
    }
    SocRegister_AppendSPIClock(mSPIClockDiv, list);
}

void CSarvoSeriesRegisterGenerator::AppendWavePlan(int chipIndex, int chipType, int stepWidth,
                                                   tagRADAR_EXTRA_WAVE_INFO* extra, CPtrCtrl* list,
                                                   int* phaseCalibrationTimeUS) {
    SocRegister_AppendWavePlan<CSocPatGen_Generator_V1>(*this, 1.0, chipIndex, chipType, stepWidth, extra,
                                                        list, phaseCalibrationTimeUS);
}

void CSarvoSeriesRegisterGenerator::AppendStartRegisters(int chipIndex, CPtrCtrl* list) {
    // A gain index without a table row leaves its codes at 0 instead of stopping the sequence.
    const tagTXGAINCONFIG* tx = RadarGainTable_TxRow(RADAR_CHIP_SENSOR_SARVO, mTxGainIndex);
    const tagRXGAINCONFIG* rx = RadarGainTable_RxRow(RADAR_CHIP_SENSOR_SARVO, mRxGainIndex);
    const uint32_t t1 = tx != nullptr ? tx->code[0] : 0, t2 = tx != nullptr ? tx->code[1] : 0;
    const uint32_t r1 = rx != nullptr ? rx->code[0] : 0, r2 = rx != nullptr ? rx->code[1] : 0;

    RadarRegister_AppendItem(list, 0x6000F100, 0x00000101);
    // Four register blocks 0x200 apart, set alike; a non-zero mBistData adds bits 8 and 9 to the
    // first register of each.
    for (uint32_t k = 0; k < 4; ++k) {
        RadarRegister_AppendItem(list, 0x6000E244 + 0x200 * k, mBistData != 0 ? 0x305 : 0x005);
        RadarRegister_AppendItem(list, 0x6000E248 + 0x200 * k, 0x13);
        RadarRegister_AppendItem(list, 0x6000E24C + 0x200 * k, 0x1016);
        RadarRegister_AppendItem(list, 0x6000E25C + 0x200 * k, 0x86);
    }
    if (mChipCount == 1) {
        RadarRegister_AppendItem(list, 0x6000EA00, 0xA427);
        RadarRegister_AppendItem(list, 0x6000EA04, 0x0A04);
    } else if (chipIndex == 0) {
        RadarRegister_AppendItem(list, 0x6000EA00, 0xCC24);
        RadarRegister_AppendItem(list, 0x6000EA04, 0x8904);
    } else {
        RadarRegister_AppendItem(list, 0x6000EA00, 0xC227);
        RadarRegister_AppendItem(list, 0x6000EA04, 0x8004);
    }
    RadarRegister_AppendItem(list, 0x6000EA08, 0x208);
    // Only chip 0 drives its Tx output, and only when Tx 0 is enabled.
    const uint32_t txOff = (mTxChannelBit & 1) != 0 && chipIndex == 0 ? 0u : 0x100u;
    RadarRegister_AppendItem(list, 0x6000EA0C, t1 & ~txOff);
    RadarRegister_AppendItem(list, 0x6000EA10, t2 & ~txOff);
    // Three registers per Rx channel, 12 bytes apart, ending at 0x6000EA40 just below the next
    // write. A disabled channel loses bit 8 in the outer two and bit 10 of its gain code, but
    // still gets r2.
    for (uint32_t k = 0; k < 4; ++k) {
        const bool on = (mRxChannelBit >> k & 1) != 0;
        RadarRegister_AppendItem(list, 0x6000EA14 + 12 * k, on ? 0x130 : 0x030);
        RadarRegister_AppendItem(list, 0x6000EA18 + 12 * k, on ? r1 : r1 & ~0x400u);
        RadarRegister_AppendItem(list, 0x6000EA1C + 12 * k, on ? 0x123 : 0x023);
        RadarRegister_AppendItem(list, 0x6000E254 + 0x200 * k, r2);
    }
    RadarRegister_AppendItem(list, 0x6000EA44, 0x14E);
    if (mSourceType == RADAR_SOURCE_DEVKX2 || mSourceType == RADAR_SOURCE_DEVKX4)
        RadarRegister_AppendItem(list, 0x60000030, 0xAA55BB66);
}
