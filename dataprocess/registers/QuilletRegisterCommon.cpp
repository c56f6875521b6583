/*
 * Quantizes a chirp onto sequencer ticks and synthesizer steps, and builds the register words that
 * depend on it. The timing struct comes first: the frame words take their frequency from it, and
 * the wave registers are then appended from both. Further helpers work out slot patterns, clock
 * dividers, size codes and mode bits from their arguments alone. Rounding differs on purpose
 * between quantities, so a change of rounding changes the words sent to the chip.
 */
#include <cmath>
#include <cstdint>

#include "common/base/DbgOutput.h"
#include "common/base/NumberDigits.h"
#include "dataprocess/parameter/RadarNumberBounds_internal.h"
#include "dataprocess/parameter/RadarParameterEnums.h"
#include "dataprocess/registers/QuilletRegisterCommon_internal.h"

namespace {

// Number of fraction steps in one reference frequency; at 100 MHz one step is about 5.96 Hz.
constexpr double kTwo24 = 16777216.0;

// Ticks of a chirp time: rounded, halves away from zero.
int ChirpTicks(double timeUS, double tickNS) {
    // 0.5 us on 200 ns ticks is 2.5 and becomes 3, while QuilletRegister_FrameTicks would give 2.
    return RadarParameter_DoubleToInt(std::round(timeUS * 1000.0 / tickNS));
}

int SaturateToInt(int64_t value) {
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int>(value);
}

}  // namespace

tagQUILLET_CHIRP_TIMING QuilletRegister_QuantizeChirpTiming(CRadarWaveInfo& wave, double tickNS,
                                                            double refMHz) {
    tagQUILLET_CHIRP_TIMING timing;
    // Has to happen before the total is summed, since both the total and the down ticks use the
    // new down time. The caller's wave object keeps the change.
    if (wave.mWaveType == RADAR_WAVE_TRI_CW) wave.mChirpDownTimeUS = wave.mChirpUpTimeUS;
    const bool cw = wave.mWaveType == RADAR_WAVE_CW;
    double f3s = wave.mStartFreqMHz / 3.0;
    const double f3e = cw ? f3s : wave.mStopFreqMHz / 3.0;
    const double totalUS =
        wave.mChirpStartTimeUS + wave.mChirpUpTimeUS + wave.mChirpDownTimeUS + wave.mChirpStopTimeUS;

    // Rounding up means the start never falls below the requested one. The span is taken after
    // this step, so the ramp is measured from the start the chip really uses.
    f3s = std::ceil(f3s / refMHz * kTwo24) / kTwo24 * refMHz;
    const double deltaF = cw ? 0.0 : f3e - f3s;

    timing.totalTicks = ChirpTicks(totalUS, tickNS);
    timing.startTicks = ChirpTicks(wave.mChirpStartTimeUS, tickNS);
    timing.upTicks = ChirpTicks(wave.mChirpUpTimeUS, tickNS);
    timing.downTicks = ChirpTicks(wave.mChirpDownTimeUS, tickNS);
    // The stop phase takes the remainder so that the four phases add up to the total. With four
    // phases of 2.5 ticks the total is 10 and the first three round to 3, leaving 1; rounding the
    // stop phase too would make 12.
    timing.stopTicks = SaturateToInt(static_cast<int64_t>(timing.totalTicks) - timing.startTicks -
                                     timing.upTicks - timing.downTicks);

    // Frequency-word units per hertz, formed before it meets the ramp.
    const double k = kTwo24 / (refMHz * 1e6);
    // A ramp of n ticks is counted as n - 1 steps, so 10000 ticks make 9999.
    const double upSpan = static_cast<double>(timing.upTicks) - 1.0;
    const double downSpan = static_cast<double>(timing.downTicks) - 1.0;
    // A 100 MHz span over 10000 ticks at a 100 MHz reference gives 1677.89, cut to 1677. Keep the
    // grouping of the factors: a different floating-point rounding could tip the truncation by
    // one.
    timing.upStep = RadarParameter_DoubleToInt(std::trunc(deltaF * 1e6 / upSpan * k));
    timing.downStep = RadarParameter_DoubleToInt(std::trunc(deltaF * 1e6 / downSpan * -k));

    const double hertzPerUnit = refMHz * 1e6 / kTwo24;
    timing.startFreq3MHz = f3s;
    // Computed back from the truncated step, so it is the frequency reached and not the one asked
    // for; in the example above the ramp covers about 99.95 of the 100 MHz.
    timing.stopFreq3MHz = f3s + timing.upStep * hertzPerUnit * upSpan / 1e6;
    timing.stepTicks = 1;

    wave.mActualStartFreqMHz = timing.startFreq3MHz * 3.0;
    wave.mActualStopFreqMHz = cw ? wave.mStartFreqMHz : timing.stopFreq3MHz * 3.0;
    return timing;
}

int QuilletRegister_FrameTicks(double timeUS, double tickNS) {
    return RadarParameter_DoubleToInt(std::trunc(timeUS * 1000.0 / tickNS));
}

// Carries tick bits 16 to 27; the low 16 bits go into the next register. Status 2 with 0x12345
// ticks gives 0x2001 here and 0x2345 there.
uint32_t QuilletRegister_PhaseWord(int status, int ticks) {
    // Equals the chip tools' text form (one hex digit, then the top three of seven) below 2^28.
    return (static_cast<uint32_t>(status) << 12 | ((static_cast<uint32_t>(ticks) >> 16) & 0x0FFF)) &
           0xFFFF;
}

// CW gives 0, 0, 0, 0, TRI_CW gives 0, 1, 2, 3 and any other wave type 0, 1, 2, 0.
void QuilletRegister_PhaseStatus(int waveType, int status[4]) {
    status[0] = 0;
    status[1] = waveType == RADAR_WAVE_CW ? 0 : 1;
    status[2] = waveType == RADAR_WAVE_CW ? 0 : 2;
    status[3] = waveType == RADAR_WAVE_TRI_CW ? 3 : 0;
}

void QuilletRegister_FrequencyWord(double startFreq3MHz, double refMHz, int& integerPart,
                                   int& fraction) {
    double whole = 0.0;
    // For 8050 MHz at a 100 MHz reference the ratio is 80.5, so the integer part is 80 and the
    // fraction 8388608. A start already on the grid needs the rounding only to remove
    // floating-point error.
    const double part = std::modf(startFreq3MHz / refMHz, &whole);
    integerPart = RadarParameter_DoubleToInt(whole);
    fraction = RadarParameter_DoubleToInt(std::round(part * kTwo24));
}

bool QuilletRegister_SlotPattern(int chipCount, int txUseTDM, int chip, uint8_t& pattern,
                                 int& follower) {
    static const char* const kTwoChips[2] = {"10101010", "01010101"};
    static const char* const kFourChips[4] = {"10001000", "01000100", "00100010", "00010001"};
    const char* text = nullptr;
    bool known = true;
    if (chipCount == 1) {
        text = "11111111";
    } else if ((chipCount == 2 || chipCount == 4) && txUseTDM) {
        // In these tables each slot belongs to exactly one chip. The masks keep the chip index
        // inside the table.
        text = chipCount == 2 ? kTwoChips[chip & 1] : kFourChips[chip & 3];
    } else {
        known = chipCount == 2 || chipCount == 4;
        // Without time division chip 0 takes all slots and the others none. A count such as 3 gets
        // this pattern too, but the function returns false.
        text = chip == 0 ? "11111111" : "00000000";
    }
    pattern = BinStringToByteA(text, 8);
    follower = chip == 0 ? 0 : 1;
    return known;
}

void QuilletRegister_TracedSlotPattern(const char* className, int chipCount, int txUseTDM, int chip,
                                       uint8_t& pattern, int& follower, bool& traced) {
    // The pattern call has to stay first in the condition: it fills the outputs even when the
    // warning was already given.
    if (QuilletRegister_SlotPattern(chipCount, txUseTDM, chip, pattern, follower) || traced) return;
    DbgOutputA(DBG_LEVEL_WARNING,
               "%s: chipCount %d has no Tx slot pattern, using the pattern without TDM\r\n", className,
               chipCount);
    traced = true;
}

tagQUILLET_WAVE_WORDS QuilletRegister_WaveWords(const tagQUILLET_CHIRP_TIMING& timing, double tickNS,
                                                double refMHz, int chirpsPerFrame, int chipCount,
                                                int waveType, double framePreTimeUS, double frameNOPTimeUS,
                                                double frame2PDTimeUS) {
    tagQUILLET_WAVE_WORDS words;
    words.chirpsWord =
        static_cast<uint32_t>(QuilletRegister_ChirpsInFrame(chirpsPerFrame, chipCount, waveType));
    words.preTicks = static_cast<uint32_t>(QuilletRegister_FrameTicks(framePreTimeUS, tickNS));
    words.nopTicks = static_cast<uint32_t>(QuilletRegister_FrameTicks(frameNOPTimeUS, tickNS));
    int fraction = 0;
    // Uses the start raised onto the grid, so the frequency word agrees with the start the ramp
    // step was computed from.
    QuilletRegister_FrequencyWord(timing.startFreq3MHz, refMHz, words.integerPart, fraction);
    words.fraction = static_cast<uint32_t>(fraction);
    words.powerDown = static_cast<uint32_t>(QuilletRegister_Frame2PDUnits(frame2PDTimeUS));
    return words;
}

void QuilletRegister_AppendWaveRegisters(CPtrCtrl* list, int waveType, const tagQUILLET_CHIRP_TIMING& timing,
                                         const tagQUILLET_WAVE_WORDS& words) {
    int status[4];
    QuilletRegister_PhaseStatus(waveType, status);
    const int phaseTicks[4] = {timing.startTicks, timing.upTicks, timing.downTicks, timing.stopTicks};
    const uint32_t total = static_cast<uint32_t>(timing.totalTicks);
    const uint32_t step = static_cast<uint32_t>(timing.stepTicks);
    const uint32_t up = static_cast<uint32_t>(timing.upStep);
    // A negative step becomes its two's complement: -1677 is 0xFFFFF973, sent as 0xFFFF and
    // 0xF973.
    const uint32_t down = static_cast<uint32_t>(timing.downStep);
    const uint32_t f = words.fraction;

    RadarRegister_AppendItem(list, 0x42, QuilletRegister_High(total));
    RadarRegister_AppendItem(list, 0x43, QuilletRegister_Low(total));
    RadarRegister_AppendItem(list, 0x44, words.chirpsWord);
    // Each phase takes two registers, status with upper ticks first: start at 0x45 and 0x46, up to
    // stop at 0x4B and 0x4C.
    for (int k = 0; k < 4; ++k) {
        RadarRegister_AppendItem(list, 0x45 + 2 * k, QuilletRegister_PhaseWord(status[k], phaseTicks[k]));
        RadarRegister_AppendItem(list, 0x46 + 2 * k,
                                 QuilletRegister_Low(static_cast<uint32_t>(phaseTicks[k])));
    }
    RadarRegister_AppendItem(list, 0x4D, QuilletRegister_High(step));
    RadarRegister_AppendItem(list, 0x4E, QuilletRegister_Low(step));
    RadarRegister_AppendItem(list, 0x4F, QuilletRegister_High(words.preTicks));
    RadarRegister_AppendItem(list, 0x50, QuilletRegister_Low(words.preTicks));
    RadarRegister_AppendItem(list, 0x51, QuilletRegister_High(words.nopTicks));
    RadarRegister_AppendItem(list, 0x52, QuilletRegister_Low(words.nopTicks));
    // The integer part fills the high byte and the top 8 fraction bits the low byte: 80 and
    // 0x800000 give 0x5080, then 0x0000. The mask cuts an integer part above 255.
    RadarRegister_AppendItem(list, 0x53, (static_cast<uint32_t>(words.integerPart) << 8 | f >> 16) & 0xFFFF);
    RadarRegister_AppendItem(list, 0x54, f & 0xFFFF);
    RadarRegister_AppendItem(list, 0x55, QuilletRegister_High(up));
    RadarRegister_AppendItem(list, 0x56, QuilletRegister_Low(up));
    RadarRegister_AppendItem(list, 0x57, QuilletRegister_High(down));
    RadarRegister_AppendItem(list, 0x58, QuilletRegister_Low(down));
    RadarRegister_AppendItem(list, 0x59, 0x0000);
    RadarRegister_AppendItem(list, 0x5A, 0x0000);
    RadarRegister_AppendItem(list, 0x5B, words.powerDown);
    RadarRegister_AppendItem(list, 0x5C, words.powerDown);
}

int QuilletRegister_ChirpsInFrame(int chirpsPerFrame, int chipCount, int waveType) {
    const double perChip = static_cast<double>(chirpsPerFrame) / chipCount;
    // 33 chirps on 4 chips are 8.25 per chip: CW rounds to 8 and sends 32, other wave types go up
    // to 9 and send 36. The product is formed in 64 bits and then clamped.
    const double rounded = waveType == RADAR_WAVE_CW ? std::round(perChip) : std::ceil(perChip);
    return SaturateToInt(static_cast<int64_t>(RadarParameter_DoubleToInt(rounded)) * chipCount);
}

int QuilletRegister_Frame2PDUnits(double frame2PDTimeUS) {
    return RadarParameter_DoubleToInt(std::round(frame2PDTimeUS / 0.64));
}

void QuilletRegister_UartDivider(int baud, int& divider, int& fraction) {
    if (baud == 0) baud = 115200;
    // 115200 baud gives 434 and a remainder of about 0.0278, which is 28 in 1/1024 units after
    // truncation.
    divider = 50000000 / baud;
    fraction = RadarParameter_DoubleToInt(std::trunc((50000000.0 / baud - divider) * 1024.0));
}

int QuilletRegister_SpiClockHigh(int divider) {
    // Dividers up to 2 give 0, 3 gives 2 and 4 gives 3. Above that it is half the divider plus
    // one, so 5 gives 3 and 8 gives 5.
    const int d = divider - 1;
    if (d <= 1) return 0;
    if (d <= 3) return d;
    return divider / 2 + 1;
}

uint32_t QuilletRegister_RawSizeCode(int rawSampleSize) {
    switch (rawSampleSize) {
        case 128: return 0x010C;
        case 256: return 0x020C;
        case 512: return 0x030C;
        case 1024: return 0x040C;
        default: return 0x000C;  // 64 and any size the chip does not know
    }
}

uint32_t QuilletRegister_RangeFFTSizeCode(int rangeFFTSize) {
    switch (rangeFFTSize) {
        case 128: return 0x6401;
        case 256: return 0x6801;
        // 64 and sizes without a code of their own end here, including 512 and 1024, which the raw
        // size table does know.
        default: return 0x6001;
    }
}

// The FFT cases clear bit 1 and set one bit of their own, but do not clear each other's. Apply it
// once to a base mode word: 1DFFT followed by 2DFFT would leave both 0x0004 and 0x1000 set.
uint32_t QuilletRegister_ApplyDataTypeToMode(uint32_t mode, int dataType) {
    switch (dataType) {
        case RADAR_DATA_RAW:
        case RADAR_DATA_1DFFT_PADZERO: return mode & 0xF3FF;
        case RADAR_DATA_1DFFT: return (mode & 0xFFFD) | 0x0004;
        case RADAR_DATA_2DFFT: return (mode & 0xFFFD) | 0x1000;
        case RADAR_DATA_2DFFT_PEAK: return (mode & 0xFFFD) | 0x0010;
        default: return mode;
    }
}

uint32_t QuilletRegister_RunWord(int follower, int chipCount, int lowPower) {
    // High byte "11", follower, "0", "1", "000"; low byte "01", a, b, "0100".
    const uint32_t high = 0xC8 | (follower ? 0x20 : 0);
    // A single chip at normal power sets both bits and gives 0xC874. A follower among several
    // chips gives 0xE854, and a low-power chip 0 gives 0xC844.
    const uint32_t a = chipCount == 1 && !lowPower ? 0x20 : 0;
    const uint32_t b = !lowPower ? 0x10 : 0;
    return high << 8 | 0x44 | a | b;
}
