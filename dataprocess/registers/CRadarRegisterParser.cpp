/*
 * Converts decoded register values to physical units and writes them as report lines or record
 * fields. The functions keep no state: each takes the settings or the chirp, and where times or
 * frequencies are involved the chip's tick length and synthesizer reference as well. Report and
 * record go through the same conversions, so a change to one conversion moves both outputs
 * together. The record holds frequencies in Hz and unrounded values, while the report prints MHz
 * and a fixed number of decimals.
 */
#include <cmath>

#include "dataprocess/parameter/RadarEnumWords_internal.h"
#include "dataprocess/parameter/RadarGainTable_internal.h"
#include "dataprocess/parameter/RadarNumberBounds_internal.h"
#include "dataprocess/registers/CRadarRegisterParser_internal.h"

namespace {

// 2 to the 24th, the scale of the 24-bit fraction in a frequency word.
constexpr double kTwo24 = 16777216.0;

}  // namespace

// At 40 ns, 100 ticks are 4 µs. The 64-bit parameter leaves room for sums that no longer fit a
// 32-bit register value.
double RegisterParser_TicksToUS(uint64_t ticks, double tickNS) {
    return static_cast<double>(ticks) * tickNS / 1000.0;
}

// Rounds up to whole microseconds, so neighbouring counts can share a result: 33 (21.12) and 34
// (21.76) both give 22.
double RegisterParser_PowerDownUS(uint32_t count) { return std::ceil(static_cast<double>(count) * 0.64); }

// The synthesizer runs at a third of the radio frequency, hence the factor 3. At a 100 MHz
// reference, 0x50800000 is 80.5, which gives 8050 MHz and a start of 24150 MHz.
double RegisterParser_StartFreqMHz(uint32_t frequencyWord, double refMHz) {
    return (static_cast<double>(frequencyWord & 0xFFFFFF) / kTwo24 + static_cast<double>(frequencyWord >> 24)) *
           refMHz * 3.0;
}

// Adds the climb at synthesizer level and multiplies by 3 at the end, which is why the start is
// divided by 3 first. With a 100 MHz reference, a step of 4096 and 1025 ticks, the climb is 1024
// steps or 25 MHz, so the stop lies 75 MHz above the start.
double RegisterParser_StopFreqMHz(uint32_t frequencyWord, uint32_t upStep, uint32_t upTicks, double refMHz) {
    const double start = RegisterParser_StartFreqMHz(frequencyWord, refMHz);
    // The first tick is at the start frequency, so n ticks make n - 1 steps. Subtracting as a
    // double keeps a tick count of 0 from wrapping to a huge unsigned number; it gives -1.
    const double span = static_cast<double>(upTicks) - 1.0;
    return (static_cast<double>(upStep) / kTwo24 * refMHz * span + start / 3.0) * 3.0;
}

// The fraction counts 1024ths of a clock: 434 and 28 make about 434.027 clocks, and 50 MHz divided
// by that truncates to 115200 baud.
int RegisterParser_UartBaud(int divider, int fraction) {
    const double clocks = static_cast<double>(fraction) / 1024.0 + static_cast<double>(divider);
    // A divider of 0 has no baud rate; dividing would put infinity into an int.
    if (clocks <= 0.0) return 0;
    return RadarParameter_DoubleToInt(std::trunc(50000000.0 / clocks));
}

// The divider must not be 0. The Quillet E decoder ensures this by adding 1 to the register value;
// its default of 5 gives about 9.537.
double RegisterParser_SpiSpeedMHz(int clockDivider) { return 47.6837158203125 / clockDivider; }

// Codes 0 and 3 trade places between register and record, while 1 and 2 are the same in both. The
// cases must stay in step with RegisterParser_WindowWord, or the report and the record would name
// different windows.
int RegisterParser_WindowType(int windowCode) {
    switch (windowCode) {
        case 0: return 3;
        case 1: return 1;
        case 2: return 2;
        default: return 0;
    }
}

const char* RegisterParser_WindowWord(int windowCode) {
    switch (windowCode) {
        case 0: return "Blackman";
        case 1: return "Hamming";
        case 2: return "Hanning";
        default: return "Rectangle(No-window)";
    }
}

// The flag is inverted: a clear register bit means the region of interest is in use.
const char* RegisterParser_RoiWord(int flag) { return flag == 0 ? "TRUE" : "FALSE"; }

const char* RegisterParser_DspOutputWord(int dspOutputType) {
    return RadarEnum_ValueToWord(gRadarDspOutputTypeWords, dspOutputType);
}

const char* RegisterParser_DataTypeWord(int dataType) {
    return RadarEnum_ValueToWord(gRadarDataTypeWords, dataType);
}

// Prints the struct defaults when no table row matched, so these lines alone do not show whether a
// match was found.
void RegisterParser_AppendGainLines(const tagREGISTER_PARSED_SETTINGS& s, CBaseStringA* report) {
    report->AppendFormat("nTxGain = %.1f dBm\r\nnRxGain = %.1f dB\r\n", s.txPOutdBm, s.rxGaindB);
}

void RegisterParser_AppendFrequencyLines(const tagREGISTER_PARSED_CHIRP& c, const tagREGISTER_PARSER_CLOCKS& k,
                                         CBaseStringA* report) {
    report->AppendFormat("freqStart = %.1fMHz\r\nfreqStop = %.1fMHz\r\n",
                         RegisterParser_StartFreqMHz(c.frequencyWord, k.refMHz),
                         RegisterParser_StopFreqMHz(c.frequencyWord, c.upStep, c.upTicks, k.refMHz));
}

void RegisterParser_AppendTimeLines(const tagREGISTER_PARSED_CHIRP& c, const tagREGISTER_PARSER_CLOCKS& k,
                                    CBaseStringA* report) {
    // The NOP count is widened to 64 bits before the chip's extra ticks are added, so a count near
    // the 32-bit limit cannot wrap. The power-down time is counted in its own 0.64 µs units and
    // does not use the tick length.
    report->AppendFormat(
        "T_PreTimeUS = %.2f\r\nT_NopTimeUS = %.2f\r\nT_2pdTimeUS = %.2f\r\nchirpsTimeUS = %.2f\r\n"
        "chirpStartTimeUS = %.2f\r\nchirpUpTimeUS = %.2f\r\nchirpDownTimeUS = %.2f\r\nchirpStopTimeUS = %.2f\r\n",
        RegisterParser_TicksToUS(c.preTicks, k.tickNS),
        RegisterParser_TicksToUS(uint64_t{c.nopTicks} + static_cast<uint64_t>(k.nopExtraTicks), k.tickNS),
        RegisterParser_PowerDownUS(c.powerDownCount), RegisterParser_TicksToUS(c.totalTicks, k.tickNS),
        RegisterParser_TicksToUS(c.startTicks, k.tickNS), RegisterParser_TicksToUS(c.upTicks, k.tickNS),
        RegisterParser_TicksToUS(c.downTicks, k.tickNS), RegisterParser_TicksToUS(c.stopTicks, k.tickNS));
}

void RegisterParser_AppendChirpLines(const tagREGISTER_PARSED_CHIRP& c, const tagREGISTER_PARSER_CLOCKS& k,
                                     CBaseStringA* report) {
    RegisterParser_AppendFrequencyLines(c, k, report);
    report->AppendFormat("enableLowPower = %d\r\nchirpsPerFrame = %d\r\n", c.lowPower, c.chirpsPerFrame);
    RegisterParser_AppendTimeLines(c, k, report);
}

void RegisterParser_AppendRawLines(int offset, const tagREGISTER_PARSED_SETTINGS& s, CBaseStringA* report) {
    report->AppendFormat("rawSampleOffset = %d\r\nrawSampleRate = %d\r\nrawSampleSize = %d\r\n", offset,
                         s.rawSampleRate, s.rawSampleSize);
}

// The record must not be null; Parse checks this before it calls Store. The raw offset is passed
// in because its unit depends on the chip, and s.rawOffsetUnit alone may still need scaling by the
// rate.
void RegisterParser_StoreCommon(const tagREGISTER_PARSED_SETTINGS& s, const tagREGISTER_PARSER_CLOCKS& k,
                                int rawOffset, tagRADARPARAMETER* record) {
    tagRADAR_CHIPCONFIG_INFO& config = record->chipConfigInfo;
    const tagREGISTER_PARSED_CHIRP& c = s.chirp;
    config.SPIMerged = s.spiMerged;
    config.SPIClockDiv = s.spiClockDiv;
    config.dataType = s.dataType;
    config.dspOutputType = s.dspOutputType;
    config.rawSampleOffset = rawOffset;
    config.rawSampleRate = s.rawSampleRate;
    config.rawSampleSize = s.rawSampleSize;
    // The helpers return MHz and the record takes Hz, so 24150 MHz is stored as 2.415e10.
    config.idleFreq = RegisterParser_StartFreqMHz(c.frequencyWord, k.refMHz) * 1e6;
    config.topFreq = RegisterParser_StopFreqMHz(c.frequencyWord, c.upStep, c.upTicks, k.refMHz) * 1e6;
    config._1DFFTCalcSize = s.rangeFFTSize;
    config.enableLowPower = c.lowPower;
    config.chirpsPerFrame = c.chirpsPerFrame;
    config.framePreTimeUS = RegisterParser_TicksToUS(c.preTicks, k.tickNS);
    // Has to add the same extra ticks as the report line. With 40 ns ticks and 7 extra, a register
    // count of 1568 makes 1575 ticks or 63 µs.
    config.frameNOPTimeUS =
        RegisterParser_TicksToUS(uint64_t{c.nopTicks} + static_cast<uint64_t>(k.nopExtraTicks), k.tickNS);
    config.frame2PDTimeUS = RegisterParser_PowerDownUS(c.powerDownCount);
    config.chirpStartTimeUS = RegisterParser_TicksToUS(c.startTicks, k.tickNS);
    config.chirpUpTimeUS = RegisterParser_TicksToUS(c.upTicks, k.tickNS);
    config.chirpDownTimeUS = RegisterParser_TicksToUS(c.downTicks, k.tickNS);
    config.chirpStopTimeUS = RegisterParser_TicksToUS(c.stopTicks, k.tickNS);
}

void RegisterParser_StoreGains(int chipType, int txRow, int rxRow, int chip, tagRADARPARAMETER* record) {
    // The record holds four chips; any other slot would be written out of bounds.
    if (chip < 0 || chip >= tagRADAR_REGISTER_INFO::CHIP_COUNT) return;
    // A row of -1 falls back to row 0, so an unmatched gain still stores a value from the table.
    const tagTXGAINCONFIG* tx = RadarGainTable_TxRow(chipType, txRow < 0 ? 0 : txRow);
    const tagRXGAINCONFIG* rx = RadarGainTable_RxRow(chipType, rxRow < 0 ? 0 : rxRow);
    // When the lookup gives no row, the record keeps the gain it had.
    if (tx != nullptr) record->chipConfigInfo.TxPOutdBm[chip] = tx->POutdBm;
    if (rx != nullptr) record->chipConfigInfo.RxGaindB[chip] = rx->GaindB;
}

// Copies the counts and start positions as decoded, but translates the two window codes, because
// the record numbers its window types differently from the registers.
void RegisterParser_StoreWindows(const tagREGISTER_PARSED_SETTINGS& s, tagRADARPARAMETER* record) {
    tagRADAR_CHIPCONFIG_INFO& config = record->chipConfigInfo;
    config.IIREnable = s.iirEnable;
    config._1DFFTOutputStartCol = s.rangeOutputStartCol;
    config._1DFFTOutputCols = s.rangeOutputCols;
    config._1DFFTOutputStartRow = s.rangeOutputStartRow;
    config._1DFFTOutputRows = s.rangeOutputRows;
    config._2DFFTCalcSize = s.dopplerFFTSize;
    config._2DFFTOutputStartCol = s.dopplerOutputStartCol;
    config._2DFFTOutputCols = s.dopplerOutputCols;
    config._2DFFTOutputStartRow = s.dopplerOutputStartRow;
    config._2DFFTOutputRows = s.dopplerOutputRows;
    config._1DFFTWindowType = RegisterParser_WindowType(s.rangeWindowCode);
    config._2DFFTWindowType = RegisterParser_WindowType(s.dopplerWindowCode);
}

void RegisterParser_AppendRangeWindowLines(const tagREGISTER_PARSED_SETTINGS& s, bool withRows,
                                           CBaseStringA* report) {
    report->AppendFormat(
        "1DFFTWinType = %s\r\n1DFFTCalcSize = %d\r\n1DFFTROIEnable = %s\r\n1DFFTOutputStartCol = %d\r\n"
        "1DFFTOutputCols = %d\r\n",
        RegisterParser_WindowWord(s.rangeWindowCode), s.rangeFFTSize, RegisterParser_RoiWord(s.rangeRoiFlag),
        s.rangeOutputStartCol, s.rangeOutputCols);
    // The row lines are optional so that a caller can leave them out; the Quillet E parser asks
    // for them.
    if (withRows)
        report->AppendFormat("1DFFTOutputStartRow = %d\r\n1DFFTOutputRows = %d\r\n", s.rangeOutputStartRow,
                             s.rangeOutputRows);
}
