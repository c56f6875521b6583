// The data path, the chip start and the search for the end of the sampling window of
// CQuilletERegisterGenerator.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "dataprocess/parameter/RadarNumberBounds_internal.h"
#include "dataprocess/parameter/RadarParameterEnums.h"
#include "dataprocess/registers/CQuilletERegisterGenerator_internal.h"

namespace {

// Rounds up while the value is still a double; the range handling of the conversion is left to
// RadarParameter_DoubleToInt.
int CeilToInt(double value) { return RadarParameter_DoubleToInt(std::ceil(value)); }
int FloorToInt(double value) { return RadarParameter_DoubleToInt(std::floor(value)); }

}  // namespace

// Works in microseconds, with 2.5 undecimated samples per µs. The window end t is compared with
// the running sums of the phase times to pick the phase, and b is the part of t inside that phase
// in 0.64 µs units. Both counts are held to 1..255, and 255 units are 163.2 µs, so an end 163 µs
// or more into one of the first three phases moves to the start of the next phase.
void CQuilletERegisterGenerator::FindSampleEndPhase(double startUS, double upUS, double downUS,
                                                    double stopUS, int& a, int& b,
                                                    int& phase) const {
    const double s = startUS;
    const double u = upUS;
    const double d = downUS;
    a = 1;
    // Counts the units from the first sample to the end of the start phase. With s = 50 and an
    // offset of 100, sampling begins at 40 µs, so 10 / 0.64 rounds up to 16, and the margin below
    // makes it 21.
    if (mRawSampleOffset <= s * 2.5) a = CeilToInt((s - mRawSampleOffset / 2.5) / 0.64);
    // Saturates instead of adding near INT32_MAX, where the sum would overflow a signed int.
    a = a > INT32_MAX - 5 ? INT32_MAX : a + 5;
    // A wait longer than the start phase is cut to the whole units that fit; a phase under 0.64 µs
    // gives 0 here, which the clamp raises to 1.
    if (s < a * 0.64) a = FloorToInt(s / 0.64);
    a = std::clamp(a, 1, 255);

    // Widened before the multiplication so that rate times size is not computed in 32 bits. The
    // defaults give 4 * 256 + 100 = 1124 samples, or 449.6 µs.
    int64_t endSample = static_cast<int64_t>(mRawSampleRate) * mRawSampleSize + mRawSampleOffset;
    // With window coefficients on and no raw data in the output, the window ends at the last
    // coefficient instead of the last raw sample.
    if (mWinCoefEnable && mDataType != RADAR_DATA_RAW && mDataType != RADAR_DATA_HAS_RAW) {
        endSample = (static_cast<int64_t>(mWinCoefSize) + mWinCoefStart) * mRawSampleRate +
                    mRawSampleOffset;
    }
    const double t = static_cast<double>(endSample) / 2.5;

    double r = 0.0;
    double length = 0.0;
    // Phase 0 also needs the end to lie after the point a units before the end of the start phase.
    // With s = 100, offset 25, rate 1 and size 100, a is 146, that point is 6.56 µs and t is 50
    // µs, so phase 0 is taken and b becomes 79.
    if (t < s && s - a * 0.64 < t && t < 163) {
        phase = 0;
        r = t;
        length = s;
    } else if (t < s + u && (t < s || t - s < 163)) {
        phase = 1;
        // An end still before this phase was refused by phase 0, so the count starts at zero and
        // the final clamp turns it into 1.
        r = t < s ? 0.0 : t - s;
        length = u;
    } else if (t < s + u + d && (t < s + u || t - s - u < 163)) {
        phase = 2;
        r = t < s + u ? 0.0 : t - s - u;
        length = d;
    } else {
        phase = 3;
        length = stopUS;
        if (t < s + u + d) {
            r = 0.0;
        } else if (t < s + u + d + stopUS) {
            r = t - s - u - d;
        } else {
            // Here t is past the whole chirp and so at least as long as the stop phase; the length
            // check below then trims b to the whole units of that phase.
            r = t;
        }
    }
    b = CeilToInt(r / 0.64);
    // Rounding up may step past the end of the phase, in which case the count is rounded down to
    // stay inside it.
    if (length < b * 0.64) b = FloorToInt(length / 0.64);
    b = std::clamp(b, 1, 255);
}

// Builds the packed words from the members and appends them in a fixed order. It also writes to
// the object: the column clamp and the IIR switch-off must happen before the words that use them,
// and both carry over to the next chip.
void CQuilletERegisterGenerator::AppendDataPathRegisters(int chip, CPtrCtrl* list) {
    const int d = mSPIClockDiv - 1;
    const uint32_t ud = static_cast<uint32_t>(d);
    const uint32_t h = static_cast<uint32_t>(QuilletRegister_SpiClockHigh(mSPIClockDiv));
    // The divider minus one is split over two registers: bits 0-3 go here and bits 4-6 stay in
    // place in 0x31. A divider of 20 gives 19 = 0x13, so 3 goes here and 0x10 there.
    uint32_t spi = 0x0100 | (h & 0x0F) << 4 | (ud & 0x0F);
    if (mSPIMerged) spi += 0x2000;

    uint32_t reg31 = ((h >> 4) & 0x3) | (ud & 0x70);
    // The parser takes a clear bit 10 as the new data format, so the chip index placed from bit 8
    // up must stay below 4.
    if (mNewDataFormat) {
        reg31 += static_cast<uint32_t>(chip) << 8;
    } else {
        reg31 += 0x0400;
        if (mDataType == RADAR_DATA_2DFFT) reg31 += 0x0300;
    }
    // CQuilletERegisterParser reads bit 13 as the range ROI flag, and a set bit is reported as ROI
    // off.
    if (mRangeOutputStartCol == 0 && mRangeOutputStartRow == 0 && mRangeOutputRows > 255) {
        reg31 += 0x2000;
    }

    // The rate is 1, 2, 4 or 8 here; the chip skips the offset in decimated samples.
    int offset = RadarParameter_DoubleToInt(
        std::round(static_cast<double>(mRawSampleOffset) / RadarParameter_PositiveDivisor(mRawSampleRate)));
    // An offset of exactly one decimated sample is written as none, so 4 raw samples at rate 4
    // give 0, while 100 give 25.
    if (offset == 1) offset = 0;
    uint32_t sizeCode = QuilletRegister_RawSizeCode(mRawSampleSize);
    if (mDataType == RADAR_DATA_2DFFT_PEAK) sizeCode &= 0xFF08;

    uint32_t reg35 = 0;
    const uint32_t start = static_cast<uint32_t>(mWinCoefStart);
    if (mChipType == RADAR_CHIP_SENSOR_GEN2) {
        // Last coefficient index in the high byte, first in the low byte: start 0 and size 128
        // give 0x7F00. This chip type gets the word whether or not mWinCoefEnable is set.
        reg35 = ((start - 1u + static_cast<uint32_t>(mWinCoefSize)) & 0xFF) << 8 | (start & 0xFF);
    } else if (mWinCoefEnable) {
        reg35 = (mWinCoefSize == 128 ? 0x0900u : 0x0800u) | (start & 0xFF);
    }
    const uint32_t reg02 = static_cast<uint32_t>(offset);
    // Must come before registers 0x05 and 0x3E, which both carry the column count.
    mRangeOutputCols = std::clamp(mRangeOutputCols, 1, 256);
    const bool twoD = mDataType == RADAR_DATA_2DFFT || mDataType == RADAR_DATA_2DFFT_PEAK;
    // For the 2D types the row field of 0x0D holds the Doppler FFT size, and the configured range
    // rows are not written.
    const uint32_t rows0D = static_cast<uint32_t>(twoD ? mDopplerFFTSize : mRangeOutputRows);
    const auto rangeWord = [](int count, int first) {
        // Stores the count minus one above the first index, so 32 from 0 becomes 0x1F00 and 256
        // still fits the byte. The parser adds the one back.
        return ((static_cast<uint32_t>(count) - 1u) << 8 | static_cast<uint32_t>(first)) & 0xFFFF;
    };

    RadarRegister_AppendItem(list, 0x06, spi);
    RadarRegister_AppendItem(list, 0x31, reg31);
    RadarRegister_AppendItem(list, 0x07, static_cast<uint32_t>(mUARTDiv));
    RadarRegister_AppendItem(list, 0x08, static_cast<uint32_t>(mUARTFraction));
    RadarRegister_AppendItem(list, 0x02, reg02);
    RadarRegister_AppendItem(list, 0x04, sizeCode);
    RadarRegister_AppendItem(list, 0x09,
                           static_cast<uint32_t>(mRangeWindowCode) << 8 |
                               QuilletRegister_RangeFFTSizeCode(mRangeFFTSize));
    RadarRegister_AppendItem(list, 0x35, reg35);
    // Repeats the offset of 0x02 beneath two fixed bits; the parser reads this copy for every type
    // but raw.
    RadarRegister_AppendItem(list, 0x0B, 0x0C00 | reg02);
    RadarRegister_AppendItem(list, 0x05, static_cast<uint32_t>(mRangeOutputCols));
    RadarRegister_AppendItem(list, 0x0E,
                           (static_cast<uint32_t>(mRangeOutputStartCol) << 8 |
                            static_cast<uint32_t>(mRangeOutputStartRow)) & 0xFFFF);
    RadarRegister_AppendItem(list, 0x0D,
                           (rows0D & 0x1FF) | static_cast<uint32_t>(mDopplerWindowCode) << 14);
    RadarRegister_AppendItem(list, 0x33, rangeWord(mDopplerOutputRows, mDopplerOutputStartRow));
    RadarRegister_AppendItem(list, 0x34, rangeWord(mDopplerOutputCols, mDopplerOutputStartCol));
    RadarRegister_AppendItem(list, 0x32, mDataType == RADAR_DATA_2DFFT_PEAK ? 0x2000 : 0x0000);
    RadarRegister_AppendItem(list, 0x3C, mDataType == RADAR_DATA_2DFFT_PEAK ? 0x1004 : 0x0004);
    RadarRegister_AppendItem(list, 0x3B, 0x0801);

    // Time-divided chips share one filter state, which the IIR would smear across chips.
    if (mChipCount > 1 && mTxUseTDM) mIIREnable = 0;
    uint32_t reg3E = 0;
    // Only these three types set a count and bit 12; the others write 0. A raw size of 256 gives
    // 0x1100.
    switch (mDataType) {
        case RADAR_DATA_RAW: reg3E = static_cast<uint32_t>(mRawSampleSize) | 0x1000; break;
        case RADAR_DATA_1DFFT: reg3E = static_cast<uint32_t>(mRangeOutputCols) | 0x1000; break;
        case RADAR_DATA_2DFFT:
            reg3E = static_cast<uint32_t>(static_cast<int64_t>(mDopplerOutputCols) * mDopplerOutputRows) |
                    0x1000;
            break;
        default: break;
    }
    uint32_t reg3F = (mBistData ? 1u : 0u) + (static_cast<uint32_t>(mIIRCoef) << 8);
    if (mAdcOvfDetectEnable) reg3F += 0x0080;
    for (uint32_t k = 0; k < 8; ++k) {
        // Thresholds 512, 256 and so on down to 4 map to codes 0 to 7, so 256 adds 0x0010. A value
        // that is not one of these powers of two matches nothing and leaves the code of 512.
        if (mAdcOvfDetectThreshold == (1 << (9 - k))) reg3F += k << 4;
    }
    // Bit 9 is inverted: set means the IIR is off.
    uint32_t reg3A = mIIREnable ? 0xA408 : 0xA608;
    // Bits 4-5 hold 0, 1 or 2 for rates 2, 4 and 8; every other rate sets bit 6, which the parser
    // reads as rate 1.
    switch (mRawSampleRate) {
        case 2: break;
        case 4: reg3A += 0x0010; break;
        case 8: reg3A += 0x0020; break;
        default: reg3A += 0x0040; break;
    }
    if (mAutoBootup) reg3A &= 0xDFFF;

    RadarRegister_AppendItem(list, 0x3E, reg3E);
    RadarRegister_AppendItem(list, 0x3F, reg3F);
    RadarRegister_AppendItem(list, 0x3A, reg3A);
    RadarRegister_AppendItem(list, 0x36,
                           (static_cast<uint32_t>(mCFarCoef2Index) << 5 |
                            static_cast<uint32_t>(mCFarCoef1Index)) & 0xFFFF);
    RadarRegister_AppendItem(list, 0x37,
                           (static_cast<uint32_t>(mCFarCoef3Value) << 8 |
                            static_cast<uint32_t>(mCFarCoef2Value)) & 0xFFFF);
    // 0x3C again, on purpose: this second write carries CFAR coefficient 1.
    RadarRegister_AppendItem(list, 0x3C, 0x1000 | static_cast<uint32_t>(mCFarCoef1Value));
}

// Writes the run and mode words after adapting them to the output type, the data type and auto
// boot.
void CQuilletERegisterGenerator::AppendStartRegisters(int follower, CPtrCtrl* list) {
    const bool boot = mAutoBootup != 0;
    uint32_t mode = 0x8C62;
    // The three base words differ in the bits the parser decodes: bit 0 means UART, bit 6 without
    // bit 0 means SPI, and neither means ADC IO.
    if (mDspOutputType == RADAR_DSP_OUTPUT_ADC_IO) mode = 0x8E22;
    if (mDspOutputType == RADAR_DSP_OUTPUT_DSP_UART) mode = 0x8C23;
    mode = QuilletRegister_ApplyDataTypeToMode(mode, mDataType);
    if (boot) mode += ((mRxChannelBit & 1) ? 0x0100u : 0u) + ((mRxChannelBit & 2) ? 0x0180u : 0u);
    uint32_t run = QuilletRegister_RunWord(follower, mChipCount, mLowPower);
    // Auto boot clears bits 15, 11 and 6 of the run word.
    if (boot) run &= 0x77BF;
    const bool twoD = mDataType == RADAR_DATA_2DFFT || mDataType == RADAR_DATA_2DFFT_PEAK;

    RadarRegister_AppendItem(list, 0x72, boot ? 0x02D0 : 0x02D3);
    RadarRegister_AppendItem(list, 0x41, run);
    RadarRegister_AppendItem(list, 0x00, twoD ? 0x0000 : 0x2000);
    RadarRegister_AppendItem(list, 0x01, mode);
    RadarRegister_AppendItem(list, 0x40, 0x0207);
}
