/*
 * Produces the four register lists of one Vorn V chip: calibration, stop, configuration and start.
 * GenerateChipRegisters first sets the calibration timing members, then hands the object to shared
 * templates bound to the V2 descriptor generator. The configuration list takes the data path
 * first, then the wave plan and the ramp hold word, while the start list is a fixed table. Sizes
 * are mostly written as a last index, that is count minus one, masked to the width of their field.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "common/base/NumberTheory.h"
#include "dataprocess/registers/CVornVRegisterGenerator_internal.h"
#include "dataprocess/registers/SocRegisterCommon_internal.h"

namespace {

uint32_t Word(int64_t value) { return SocRegister_Word(value); }

// log2(size / 64) rounded: 64 -> 0 ... 1024 -> 4; sizes off the scale take the nearest end.
uint32_t FFTSizeCode(int size) {
    // A negative size would make the logarithm NaN, which has no valid integer conversion. In
    // range, 256 gives log2(4) = 2; 32 is pulled up to 0 and 2048 down to 4.
    if (size <= 0) return 0;
    return static_cast<uint32_t>(std::clamp(std::round(std::log2(size / 64.0)), 0.0, 4.0));
}

// Entries are appended in table order, which matters for 0x60002018 and 0x60001008: each appears
// twice and must end on its second value.
const uint32_t kStartList[][2] = {
    {0x60000450, 0x00010040}, {0x60000454, 0x00010040}, {0x60000478, 0x00010040}, {0x6000047C, 0x00010040},
    {0x60000460, 0x00010040}, {0x60000464, 0x00010040}, {0x60000468, 0x00010040}, {0x6000046C, 0x00010040},
    {0x60000440, 0x00010001}, {0x60000444, 0x00010001}, {0x60000448, 0x00010001}, {0x6000044C, 0x00010008},
    {0x60001034, 0x0000000B}, {0x60005100, 0x00000006}, {0x60002018, 0x00000004}, {0x60002018, 0x01010004},
    {0x60002040, 0x00000000}, {0x60001008, 0x00001100}, {0x60001008, 0x00000001}, {0x60005000, 0x00010110},
};

}  // namespace

// Types 0 and 3 trade places while 1 and 2 keep their number; an unknown type gets the same code
// as type 0.
int CVornVRegisterGenerator::WindowCode(int windowType) {
    switch (windowType) {
        case 0:
            return 3;
        case 1:
            return 1;
        case 2:
            return 2;
        case 3:
            return 0;
        default:
            return 3;
    }
}

void CVornVRegisterGenerator::GenerateChipRegisters(int chipIndex, int chipType, int stepWidth,
                                                    tagRADAR_EXTRA_WAVE_INFO* extra,
                                                    CPtrCtrl* modCalibrationList, CPtrCtrl* chipStopList,
                                                    CPtrCtrl* chipConfigList, CPtrCtrl* chipStartList,
                                                    int* modCalibrationDelayTimeMS,
                                                    int* phaseCalibrationTimeUS) {
    // Set on every call, so values a caller put in these members are replaced. This has to come
    // before the calibration template and the ramp hold word, which work from this object.
    mRampHoldTimeUS = 600.0;
    mCalibrationStepCount = 240;
    mCalibrationTime1US = 10000.0;
    mCalibrationTime2US = 144000.0;
    mCalibrationTime3US = 200.0;

    // The synthesizer tables are those of Vorn IV; the descriptor layout is what differs.
    SocRegister_GenerateModCalibration<CSocPatGen_Generator_V2>(
        *this, g_SocSynthVornIV, 3.0, chipIndex, chipType, modCalibrationList, modCalibrationDelayTimeMS);
    // Clears the register that the last entry of the start table sets to 0x00010110.
    RadarRegister_AppendItem(chipStopList, 0x60005000, 0x00000000);
    AppendDataPathRegisters(chipConfigList);
    SocRegister_AppendWavePlan<CSocPatGen_Generator_V2>(*this, 3.0, chipIndex, chipType, stepWidth, extra,
                                                        chipConfigList, phaseCalibrationTimeUS);
    RadarRegister_AppendItem(chipConfigList, 0x6000F160,
                             SocRegister_RampHoldWord(mRefFreqMHz, mRampHoldTimeUS));
    for (const auto& item : kStartList) RadarRegister_AppendItem(chipStartList, item[0], item[1]);
}

void CVornVRegisterGenerator::AppendDataPathRegisters(CPtrCtrl* list) {
    const int rate = std::max(mRawSampleRate, 1);
    // The offset is counted after rate reduction: offset 64 at rate 4 skips 16 samples.
    const uint32_t skip = Word(mRawSampleOffset / rate) & 0xFFF;
    // Held in 64 bits so that the row products below are formed without int overflow.
    const int64_t txCount = GetOneBitCount(mTxChannelBit);
    // Three Tx bits land in bits 4-6 and two Rx bits in bits 0-1: masks 3 and 3 give 0x33.
    RadarRegister_AppendItem(list, 0x60001004, (Word(mTxChannelBit) & 7) << 4 | (Word(mRxChannelBit) & 3));
    RadarRegister_AppendItem(list, 0x60005040, rate < 2 ? 0x100 : Word(rate >> 2));
    // With 256 samples and a skip of 16 the word is 0x001000FF.
    RadarRegister_AppendItem(list, 0x60005054, skip << 16 | (Word(int64_t{mRawSampleSize} - 1) & 0xFFF));
    RadarRegister_AppendItem(list, 0x60005058, 0);
    RadarRegister_AppendItem(list, 0x60005060, skip);
    RadarRegister_AppendItem(list, 0x60005064, 0);
    RadarRegister_AppendItem(list, 0x60005094, Word(mRangeWindowCode) << 8 | FFTSizeCode(mRangeFFTSize));
    RadarRegister_AppendItem(list, 0x600050E0, 0);
    RadarRegister_AppendItem(
        list, 0x600050E4,
        (Word(mRangeOutputStartCol) & 0x3FF) << 16 | (Word(int64_t{mRangeOutputCols} - 1) & 0x3FF));
    // Both branches count rows over all enabled Tx channels: two channels with a Doppler size of
    // 64 end at row 127. Outside 2D FFT data the start row stays 0 and the count comes from
    // mRangeOutputRows.
    if (mDataType == RADAR_DATA_2DFFT)
        RadarRegister_AppendItem(
            list, 0x600050E8,
            (Word(mRangeOutputStartRow) & 0x3FF) << 16 | (Word(txCount * mDopplerFFTSize - 1) & 0x3FF));
    else
        RadarRegister_AppendItem(list, 0x600050E8, Word(txCount * mRangeOutputRows - 1) & 0x3FF);
    RadarRegister_AppendItem(list, 0x600050C4, 0x00010000 | Word(mDopplerWindowCode));
    // 32 columns and a Doppler size of 64 give 0x001F003F.
    RadarRegister_AppendItem(
        list, 0x600050C8,
        (Word(int64_t{mRangeOutputCols} - 1) & 0xFF) << 16 | (Word(int64_t{mDopplerFFTSize} - 1) & 0xFF));
    RadarRegister_AppendItem(list, 0x600050F0, 0);
    RadarRegister_AppendItem(
        list, 0x600050F4,
        (Word(mDopplerOutputStartCol) & 0xFF) << 16 | (Word(int64_t{mDopplerOutputCols} - 1) & 0xFF));
    RadarRegister_AppendItem(
        list, 0x600050F8,
        (Word(mDopplerOutputStartRow) & 0xFF) << 16 | (Word(int64_t{mDopplerOutputRows} - 1) & 0xFF));
    // Test data takes priority over the data type, and the IIR setting counts for raw data alone.
    // A data type not named here leaves the mode at 0.
    uint32_t mode = 0;
    if (mBistData != 0)
        mode = 0x10;
    else if (mDataType == RADAR_DATA_RAW)
        mode = mIIREnable != 0 ? 2 : 1;
    else if (mDataType == RADAR_DATA_1DFFT)
        mode = 4;
    else if (mDataType == RADAR_DATA_2DFFT)
        mode = 8;
    RadarRegister_AppendItem(list, 0x60001000, mode);
}
