/*
 * Decodes a register image into settings, then turns those into report text or fields of the radar
 * record. Decode fills mSettings and collects complaints in mMessage without stopping at a bad
 * field; AppendReport and Store read only mSettings, so they depend on Decode having run. The
 * chirp and size readers are free functions that take the image as an argument, so they need no
 * parser object.
 */
#include "dataprocess/registers/CQuilletDRegisterParser_internal.h"

#include <initializer_list>

#include "dataprocess/parameter/RadarGainTable_internal.h"
#include "dataprocess/parameter/RadarParameterEnums.h"

namespace {

// Bits 12, 4, 3, 2 and 1 of the mode word each select a data format; one at most may be set.
int CountSet(uint32_t word, std::initializer_list<int> bits) {
    int n = 0;
    for (int b : bits) n += (word >> b) & 1;
    return n;
}

uint32_t Bit(uint32_t word, int bit) { return (word >> bit) & 1; }

}  // namespace

tagREGISTER_PARSED_CHIRP QuilletRegister_ParseChirp(const CQuilletRegisterImage& r, uint32_t frequencyHighMask) {
    tagREGISTER_PARSED_CHIRP c;
    // A phase spans two registers, the low 12 bits of the first above the whole of the second:
    // 0x0001 and 0x86A0 give 100000 ticks, or 500 us at 5 ns a tick.
    const auto phase = [&](int high) { return (r[high] & 0xFFF) << 16 | r[high + 1]; };
    // The bit is inverted: clear means low power is on.
    c.lowPower = Bit(r[0x41], 4) == 0 ? 1 : 0;
    c.chirpsPerFrame = static_cast<int>(r[0x44] & 0x3FF);
    c.totalTicks = r[0x42] << 16 | r[0x43];
    c.startTicks = phase(0x45);
    c.upTicks = phase(0x47);
    c.downTicks = phase(0x49);
    c.stopTicks = phase(0x4B);
    c.preTicks = (r[0x4F] & 0x3FFF) << 16 | r[0x50];
    c.nopTicks = (r[0x51] & 0x3FFF) << 16 | r[0x52];
    c.powerDownCount = r[0x5B];
    c.frequencyWord = (r[0x53] & frequencyHighMask) << 16 | r[0x54];
    c.upStep = (r[0x55] & frequencyHighMask) << 16 | r[0x56];
    return c;
}

void QuilletRegister_ParseSizes(const CQuilletRegisterImage& r, tagREGISTER_PARSED_SETTINGS& s, CBaseStringA& message) {
    // Codes 0 to 4 double the size from 64 up to 1024, so code 3 gives 512; codes 5 to 7 add a
    // message.
    const uint32_t rawCode = (r[0x04] >> 8) & 7;
    if (rawCode <= 4)
        s.rawSampleSize = 64 << rawCode;
    else
        message.Append("invalid raw sample size\r\n");
    // Nine bits are read because 256 itself is allowed. Unlike the two size codes, a count from
    // 257 to 511 is still stored, with a message beside it.
    s.rangeOutputCols = static_cast<int>(r[0x05] & 0x1FF);
    if (s.rangeOutputCols > 256) message.AppendFormat("invalid fft output size: %d > 256\r\n", s.rangeOutputCols);
    // Codes 0, 1 and 2 give 64, 128 and 256 points.
    const uint32_t fftCode = (r[0x09] >> 10) & 3;
    if (fftCode == 3)
        message.AppendFormat("invalid fft calc size: %d\r\n", static_cast<int>(fftCode));
    else
        s.rangeFFTSize = 64 << fftCode;
}

CQuilletDRegisterParser::CQuilletDRegisterParser() : mImage(kQuilletDResetTable, kQuilletDResetTableCount) {}

void CQuilletDRegisterParser::Decode() {
    tagREGISTER_PARSED_SETTINGS& s = mSettings;
    const CQuilletRegisterImage& r = mImage;
    s.spiMerged = static_cast<int>(Bit(r[0x06], 13));
    // Joins the divider's fifth bit, kept in bit 12, to its low four bits and adds the one taken
    // off when it was written: 0x1103 gives 16 + 3 + 1 = 20.
    s.spiClockDiv = static_cast<int>(((r[0x06] >> 8) & 0x10) + (r[0x06] & 0xF) + 1);
    s.uartDivider = static_cast<int>(r[0x07]);
    s.uartFraction = static_cast<int>(r[0x08]);
    // Has to come before the rate and offset are read, because the data type it sets decides which
    // registers they come from.
    DecodeModeWord();
    if (s.dataType == RADAR_DATA_RAW) {
        static const int kRate[4] = {1, 2, 4, 8};
        s.rawSampleRate = kRate[(r[0x02] >> 12) & 3];
        s.rawOffsetUnit = static_cast<int>(r[0x02] & 0x3FF);
    } else {
        // This field holds the rate less one instead of an index into the table above: 0xC200
        // gives 4, and a rate of 3 is possible where 8 is not.
        s.rawSampleRate = static_cast<int>((r[0x0A] >> 14) & 3) + 1;
        s.rawOffsetUnit = static_cast<int>(r[0x0B] & 0x3FF);
    }
    QuilletRegister_ParseSizes(r, s, mMessage);
    s.dopplerFFTSize = static_cast<int>(r[0x0E] >> 8);
    s.dopplerInputStartCol = static_cast<int>(r[0x0D] & 0xFF);
    s.dopplerInputCols = static_cast<int>(r[0x0D] >> 8);
    s.peakGateMin = static_cast<int>(r[0x14] & 0xFF);
    s.peakGateMax = static_cast<int>(r[0x14] >> 8);
    s.peakVelocityMin = static_cast<int>(r[0x15] & 0xFF);
    s.peakVelocityMax = static_cast<int>(r[0x15] >> 8);
    s.peakActiveFrameCount = static_cast<int>(r[0x17] >> 8);
    s.peakInactiveFrameCount = static_cast<int>(r[0x17] & 0xFF);
    // A shift of up to 31 overflows 32 bits: the threshold is formed in 64.
    for (int k = 0; k < 16; ++k) {
        // The low 11 bits are the value and the rest is the shift: 0x14E2 is 1250 shifted by 2, or
        // 5000. Bits lost to halving do not come back, so a threshold of 5001 also reads as 5000.
        const uint32_t word = r[0x20 + k];
        s.peakThreshold[k] = static_cast<int64_t>(word & 0x7FF) << (word >> 11);
    }
    s.chirp = QuilletRegister_ParseChirp(r, 0xFFF);
    DecodeGains();
}

void CQuilletDRegisterParser::DecodeModeWord() {
    tagREGISTER_PARSED_SETTINGS& s = mSettings;
    const uint32_t mode = mImage[0x01];
    // With bit 5 clear, the data type and output type keep their earlier values and no message is
    // added.
    if (Bit(mode, 5) == 0) return;
    // A conflict returns before either type is changed: 0x0026 sets both bit 2 and bit 1, so it
    // yields the message alone.
    if (CountSet(mode, {1, 2, 3, 4, 12}) > 1) {
        mMessage.AppendFormat(
            "Multi data type: nDplOn(%d), nCfgDplRptOn(%d), nCfgRptOn(%d), nCfgFftOn(%d), nCfgRawOn(%d)\r\n",
            Bit(mode, 12), Bit(mode, 4), Bit(mode, 3), Bit(mode, 2), Bit(mode, 1));
        return;
    }
    // These defaults stand when bit 3 or no format bit is set, as those branches just add a
    // message. Bit 1 keeps the raw type and changes the output.
    s.dataType = RADAR_DATA_RAW;
    s.dspOutputType = RADAR_DSP_OUTPUT_ADC_IO;
    if (Bit(mode, 12) != 0) {
        s.dataType = RADAR_DATA_2DFFT;
        s.dspOutputType = RADAR_DSP_OUTPUT_DSP_SPI;
    } else if (Bit(mode, 4) != 0) {
        s.dataType = RADAR_DATA_2DFFT_PEAK;
        s.dspOutputType = RADAR_DSP_OUTPUT_DSP_SPI;
    } else if (Bit(mode, 3) != 0) {
        mMessage.Append("1dfft peak is not suggest on this chip\r\n");
    } else if (Bit(mode, 2) != 0) {
        s.dataType = RADAR_DATA_1DFFT;
        s.dspOutputType = RADAR_DSP_OUTPUT_DSP_SPI;
        // Bits 11 and 10 must both be set; if either is missing the message is added, but the 1-D
        // FFT type stays chosen.
        if (Bit(mode, 11) == 0 || Bit(mode, 10) == 0) mMessage.Append("1dfft need enable fft channel\r\n");
    } else if (Bit(mode, 1) != 0) {
        s.dspOutputType = RADAR_DSP_OUTPUT_DSP_SPI;
    } else {
        mMessage.Append("no data format configed\r\n");
    }
    // Tested last so that UART replaces whatever output a branch chose: 0x8E23 reads as raw data
    // over UART.
    if (Bit(mode, 0) != 0) s.dspOutputType = RADAR_DSP_OUTPUT_DSP_UART;
}

void CQuilletDRegisterParser::DecodeGains() {
    tagREGISTER_PARSED_SETTINGS& s = mSettings;
    const CQuilletRegisterImage& r = mImage;
    const int txCount = GetTxGainConfigCount(RADAR_CHIP_SENSOR_GEN1);
    // Both words must match exactly. The first matching row wins, so duplicate rows give the
    // lowest index, and without a match the row and power keep their earlier values.
    for (int row = 0; row < txCount; ++row) {
        const tagTXGAINCONFIG* tx = RadarGainTable_TxRow(RADAR_CHIP_SENSOR_GEN1, row);
        if (tx->code[0] == r[0x6D] && tx->code[1] == r[0x70]) {
            s.txRow = row;
            s.txPOutdBm = tx->POutdBm;
            break;
        }
    }
    // Listed in the order of the table's five codes, which the generator spreads over 0x61 to 0x64
    // and 0x6E; a different order here would compare the wrong words.
    const uint32_t rxWords[5] = {r[0x61], r[0x62], r[0x63], r[0x64], r[0x6E]};
    const int rxCount = GetRxGainConfigCount(RADAR_CHIP_SENSOR_GEN1);
    for (int row = 0; row < rxCount; ++row) {
        const tagRXGAINCONFIG* rx = RadarGainTable_RxRow(RADAR_CHIP_SENSOR_GEN1, row);
        bool same = true;
        for (int k = 0; k < 5; ++k) same = same && rx->code[k] == rxWords[k];
        if (same) {
            s.rxRow = row;
            s.rxGaindB = rx->GaindB;
            break;
        }
    }
}

void CQuilletDRegisterParser::AppendReport(CBaseStringA* report) const {
    const tagREGISTER_PARSED_SETTINGS& s = mSettings;
    const tagREGISTER_PARSED_CHIRP& c = s.chirp;
    RegisterParser_AppendGainLines(s, report);
    report->AppendFormat("SPIMerged = %d\r\nSPISpeed = %.2fM\r\nUARTBaudrate = %d\r\n", s.spiMerged,
                         RegisterParser_SpiSpeedMHz(s.spiClockDiv),
                         RegisterParser_UartBaud(s.uartDivider, s.uartFraction));
    RegisterParser_AppendFrequencyLines(c, CLOCKS, report);
    report->AppendFormat("enableLowPower = %d\r\ndspOutputType = %s\r\ndataType = %s\r\nchirpsPerFrame = %d\r\n",
                         c.lowPower, RegisterParser_DspOutputWord(s.dspOutputType),
                         RegisterParser_DataTypeWord(s.dataType), c.chirpsPerFrame);
    RegisterParser_AppendTimeLines(c, CLOCKS, report);
    RegisterParser_AppendRawLines(s.rawOffsetUnit, s, report);
    report->AppendFormat(
        "1DFFTCalcSize = %d\r\n1DFFTOutputCols = %d\r\n2DFFTCalcSize = %d\r\n2DFFTInputStartCol = %d\r\n"
        "2DFFTInputCols = %d\r\n2DFFTPeakDetectGateMin = %d\r\n2DFFTPeakDetectGateMax = %d\r\n"
        "2DFFTPeakDetectVelocityMin = %d\r\n2DFFTPeakDetectVelocityMax = %d\r\n"
        "2DFFTPeakActiveFrameCount = %d\r\n2DFFTPeakInactiveFrameCount = %d\r\n",
        s.rangeFFTSize, s.rangeOutputCols, s.dopplerFFTSize, s.dopplerInputStartCol, s.dopplerInputCols,
        s.peakGateMin, s.peakGateMax, s.peakVelocityMin, s.peakVelocityMax, s.peakActiveFrameCount,
        s.peakInactiveFrameCount);
    report->Append("2DFFTPeakThreshold = ");
    // The cast makes the argument match %lld on platforms where int64_t is another type. The last
    // value is followed by a comma too.
    for (int64_t threshold : s.peakThreshold) report->AppendFormat("%lld, ", static_cast<long long>(threshold));
    report->Append("\r\n\r\n");
}

void CQuilletDRegisterParser::Store(tagRADARPARAMETER* record, int chip) const {
    const tagREGISTER_PARSED_SETTINGS& s = mSettings;
    RegisterParser_StoreCommon(s, CLOCKS, s.rawOffsetUnit, record);
    RegisterParser_StoreGains(RADAR_CHIP_SENSOR_GEN1, s.txRow, s.rxRow, chip, record);
    tagRADAR_CHIPCONFIG_INFO& config = record->chipConfigInfo;
    config.UARTBaudrate = RegisterParser_UartBaud(s.uartDivider, s.uartFraction);
    // The record's names differ from the report's: the Doppler input start column is stored as the
    // 1-D FFT output start, and the Doppler input column count as the 2-D FFT output columns. The
    // 1-D output count comes from register 0x05 instead.
    config._1DFFTOutputStartCol = s.dopplerInputStartCol;
    config._1DFFTOutputCols = s.rangeOutputCols;
    config._2DFFTCalcSize = s.dopplerFFTSize;
    config._2DFFTOutputCols = s.dopplerInputCols;
}
