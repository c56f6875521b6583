/*
 * Turns the settings held in the generator object into three lists of register writes for one
 * chip: stop, configuration and start. The chirp timing is quantized first and handed to the wave
 * step; the gain and data path steps then add to the same configuration list, and the start list
 * is filled last. Out-of-range sizes are corrected in the members themselves, so a later call for
 * another chip starts from the corrected values.
 */
#include "dataprocess/registers/CQuilletDRegisterGenerator_internal.h"

#include <algorithm>
#include <cstdint>

#include "dataprocess/parameter/RadarGainTable_internal.h"
#include "dataprocess/parameter/RadarParameterEnums.h"

namespace {

constexpr double kTickNS = 5.0;
constexpr double kRefMHz = 800.0;

// Rx gain code with the IVCM offsets: two 5-bit fields moved apart, each kept in 0..31.
uint32_t OffsetRxCode(uint32_t code, int64_t hiOffset, int64_t loOffset) {
    // Clamping each field by itself keeps an offset from carrying or borrowing into the other:
    // code 0x3E0 (31 and 0) with offsets 3 and -2 stays 0x3E0.
    const int64_t hi = std::clamp<int64_t>(((code >> 5) & 0x1F) + hiOffset, 0, 31);
    const int64_t lo = std::clamp<int64_t>((code & 0x1F) + loOffset, 0, 31);
    return static_cast<uint32_t>(hi << 5 | lo);
}

}  // namespace

uint32_t QuilletD_ThresholdWord(int threshold) {
    int value = threshold;
    uint32_t exponent = 0;
    // Each halving drops the lowest bit and adds one to the exponent: 5000 becomes 2500, then 1250
    // with exponent 2, giving 0x14E2. The largest int takes 20 halvings, which still fits the five
    // exponent bits.
    while (value > 2047) {
        value /= 2;
        ++exponent;
    }
    return (exponent << 11 | static_cast<uint32_t>(value)) & 0xFFFF;
}

int QuilletD_WindowCode(int windowType) {
    switch (windowType) {
        case 2: return 2;
        case 3: return 0;
        default: return 1;  // 0, 1 and unknown types
    }
}

void CQuilletDRegisterGenerator::GenerateChipRegisters(int chip, CPtrCtrl* stopList,
                                                       CPtrCtrl* configList, CPtrCtrl* startList) {
    CheckWaveType("CQuilletDRegisterGenerator");
    static const uint32_t kStop[][2] = {{0x40, 0x4207}, {0x41, 0x0004}, {0x09, 0xE901},
                                        {0x01, 0x0000}, {0x67, 0x0000}, {0x72, 0x0650}};
    for (const auto& item : kStop) RadarRegister_AppendItem(stopList, item[0], item[1]);

    const tagQUILLET_CHIRP_TIMING timing = QuilletRegister_QuantizeChirpTiming(*this, kTickNS, kRefMHz);
    AppendWaveRegisters(chip, timing, configList);
    AppendGainRegisters(configList);
    AppendDataPathRegisters(configList);
    // The follower value is what this call is for; the pattern it fills goes unused here, since
    // AppendWaveRegisters takes its own from the wave words.
    uint8_t pattern = 0;
    int follower = 0;
    QuilletRegister_SlotPattern(mChipCount, mTxUseTDM, chip, pattern, follower);
    AppendStartRegisters(chip, follower, startList);
}

void CQuilletDRegisterGenerator::AppendWaveRegisters(int chip, const tagQUILLET_CHIRP_TIMING& timing,
                                                     CPtrCtrl* list) {
    uint8_t pattern = 0;
    tagQUILLET_WAVE_WORDS words = QuilletRegister_GeneratorWaveWords(
        *this, "CQuilletDRegisterGenerator", chip, timing, kTickNS, kRefMHz, mPatternTraced, pattern);
    // Keeps the fraction to 24 bits before the words are appended, so nothing above bit 23 reaches
    // the list.
    words.fraction &= 0xFFFFFF;
    QuilletRegister_AppendWaveRegisters(list, mWaveType, timing, words);
    RadarRegister_AppendItem(list, 0x5D, 0x1919);
    RadarRegister_AppendItem(list, 0x5E, static_cast<uint32_t>(pattern) << 8);
}

void CQuilletDRegisterGenerator::AppendGainRegisters(CPtrCtrl* list) {
    // Chip type 0 has both tables; an index past a table gives its row 0.
    const tagTXGAINCONFIG* tx = RadarGainTable_TxRow(RADAR_CHIP_SENSOR_GEN1, mTxGainIndex);
    const tagRXGAINCONFIG* rx = RadarGainTable_RxRow(RADAR_CHIP_SENSOR_GEN1, mRxGainIndex);
    uint32_t c[5] = {};
    uint32_t t1 = 0;
    uint32_t t2 = 0;
    if (rx) std::copy(rx->code, rx->code + 5, c);
    if (tx) {
        t1 = tx->code[0];
        t2 = tx->code[1];
    }
    if (mIVCMCalibration) {
        // Widened to 64 bits first, so that negating the smallest int cannot overflow.
        const int64_t o[4] = {mIVCMOffset[0], mIVCMOffset[1], mIVCMOffset[2], mIVCMOffset[3]};
        // Codes 0 and 1 move against the offsets and codes 2 and 3 with them, so codes 0 and 2
        // drift apart by twice the offset: fields of 16 with an offset of 3 become 13 and 19.
        c[0] = OffsetRxCode(c[0], -o[0], -o[1]);
        c[1] = OffsetRxCode(c[1], -o[2], -o[3]);
        c[2] = OffsetRxCode(c[2], o[0], o[1]);
        c[3] = OffsetRxCode(c[3], o[2], o[3]);
    }
    const bool rx0 = mRxChannelBit & 1;
    const bool rx1 = mRxChannelBit & 2;
    for (int k = 0; k < 4; ++k) RadarRegister_AppendItem(list, 0x61 + k, c[k]);
    // The top two bits of the code are cleared before the Rx enables are added, so the sum cannot
    // carry out of 16 bits even if the table row already holds them.
    RadarRegister_AppendItem(list, 0x6E, (c[4] & 0x3FFF) + (rx0 ? 0x8000 : 0) + (rx1 ? 0x4000 : 0));
    RadarRegister_AppendItem(list, 0x66, (rx0 ? 0x0A00u : 0u) + (rx1 ? 0x0500u : 0u));
    RadarRegister_AppendItem(list, 0x6C, 0x9990);
    RadarRegister_AppendItem(list, 0x6D, t1);
    // Without Tx channel 0, bits 13 and 9 of the table code are cleared and the rest is kept.
    RadarRegister_AppendItem(list, 0x70, (mTxChannelBit & 1) ? t2 : t2 & 0xDDFF);
    RadarRegister_AppendItem(list, 0x76, 0x0021);
}

void CQuilletDRegisterGenerator::AppendDataPathRegisters(CPtrCtrl* list) {
    // The offset has ten bits and shares its registers with other fields, so the cap at 1023 keeps
    // a large offset out of the rate bits above it.
    const uint32_t offset = static_cast<uint32_t>(std::min(mRawSampleOffset, 1023));
    uint32_t rateBits = 0;
    uint32_t rateCode = 0x0200;
    // The rate goes out in two codings: bits 12 and 13 of 0x02, which the parser reads for raw
    // data, and bits 14 and 15 of 0x0A, which it reads otherwise. Rate 3 exists only in the second
    // and rate 8 only in the first; the other coding then stays at its value for rate 1.
    switch (mRawSampleRate) {
        case 2: rateBits = 0x1000; rateCode = 0x4200; break;
        case 3: rateCode = 0x8200; break;
        case 4: rateBits = 0x2000; rateCode = 0xC200; break;
        case 8: rateBits = 0x3000; break;
        default: break;
    }
    uint32_t sizeCode = QuilletRegister_RawSizeCode(mRawSampleSize);
    // For peak output the low byte becomes exactly 0x1B, while the size code from bit 8 up is
    // kept.
    if (mDataType == RADAR_DATA_2DFFT_PEAK) sizeCode = (sizeCode & 0xFF1B) | 0x001B;
    // A bad column count becomes the full 256 instead of the nearest bound: 0 and 300 both give
    // 256.
    if (mRangeOutputCols < 1 || mRangeOutputCols > 256) mRangeOutputCols = 256;
    const int d = mSPIClockDiv - 1;
    const uint32_t h = static_cast<uint32_t>(QuilletRegister_SpiClockHigh(mSPIClockDiv));
    const uint32_t ud = static_cast<uint32_t>(d);
    // The divider is sent less one, with its fifth bit moved to bit 12: a divider of 20 gives 19,
    // so bit 12 is set and the low four bits hold 3.
    uint32_t spi = 0x0100 | (ud & 0x10) << 8 | (h & 0x0F) << 4 | (ud & 0x0F);
    if (mSPIMerged) spi += 0x2000;
    // The column count and start column share register 0x0D, one byte each, so both must fit in 8
    // bits before they are packed.
    mRangeOutputColsReg0D = std::clamp(mRangeOutputColsReg0D, 1, 255);
    mRangeOutputStartCol = std::clamp(mRangeOutputStartCol, 0, 255);
    mDopplerFFTSize = std::clamp(mDopplerFFTSize, 1, 255);

    RadarRegister_AppendItem(list, 0x02, offset | rateBits);
    RadarRegister_AppendItem(list, 0x04, sizeCode);
    RadarRegister_AppendItem(list, 0x09,
                           static_cast<uint32_t>(mWindowCode) << 8 |
                               QuilletRegister_RangeFFTSizeCode(mRangeFFTSize));
    RadarRegister_AppendItem(list, 0x0A, rateCode);
    RadarRegister_AppendItem(list, 0x0B, 0xC000 | offset);
    RadarRegister_AppendItem(list, 0x05, static_cast<uint32_t>(mRangeOutputCols));
    RadarRegister_AppendItem(list, 0x06, spi);
    RadarRegister_AppendItem(list, 0x07, static_cast<uint32_t>(mUARTDiv));
    RadarRegister_AppendItem(list, 0x08, static_cast<uint32_t>(mUARTFraction));
    RadarRegister_AppendItem(list, 0x0D,
                           static_cast<uint32_t>(mRangeOutputColsReg0D) << 8 |
                               static_cast<uint32_t>(mRangeOutputStartCol));
    RadarRegister_AppendItem(list, 0x0E, static_cast<uint32_t>(mDopplerFFTSize) << 8);
    // Cuts both values to their low byte, so a negative bound cannot spill into its neighbour: -3
    // goes out as 0xFD.
    const auto pair = [](int high, int low) {
        return (static_cast<uint32_t>(high) & 0xFF) << 8 | (static_cast<uint32_t>(low) & 0xFF);
    };
    RadarRegister_AppendItem(list, 0x14, pair(mPeakGateMax, mPeakGateMin));
    RadarRegister_AppendItem(list, 0x15, pair(mPeakVelocityMax, mPeakVelocityMin));
    RadarRegister_AppendItem(list, 0x17, pair(mPeakActiveFrameCount, mPeakInactiveFrameCount));
    for (int k = 0; k < 16; ++k) {
        RadarRegister_AppendItem(list, 0x20 + k, QuilletD_ThresholdWord(mPeakThreshold[k]));
    }
}

void CQuilletDRegisterGenerator::AppendStartRegisters(int chip, int follower, CPtrCtrl* list) {
    const bool rx0 = mRxChannelBit & 1;
    const bool rx1 = mRxChannelBit & 2;
    // Bit 5 is set in all three words. The default also sets bit 1, ADC output clears it, and UART
    // output adds bit 0 to it; the parser tests these same bits.
    uint32_t mode = 0x8E22;
    if (mDspOutputType == RADAR_DSP_OUTPUT_ADC_IO) mode = 0x8E20;
    if (mDspOutputType == RADAR_DSP_OUTPUT_DSP_UART) mode = 0x8E23;
    RadarRegister_AppendItem(list, 0x72, chip == 0 ? 0x0793 : 0x0790);
    RadarRegister_AppendItem(list, 0x67, 0x0040u + (rx0 ? 0x1800u : 0u) + (rx1 ? 0x0600u : 0u));
    RadarRegister_AppendItem(list, 0x01, QuilletRegister_ApplyDataTypeToMode(mode, mDataType));
    RadarRegister_AppendItem(list, 0x41, QuilletRegister_RunWord(follower, mChipCount, mLowPower));
    RadarRegister_AppendItem(list, 0x40, 0x0207);
}
