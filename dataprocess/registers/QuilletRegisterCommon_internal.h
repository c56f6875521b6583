#pragma once
// What the Quillet D and Quillet E generators share: the chirp quantization onto the
// sequencer's ticks and the synthesizer's grid, and the words both chips build the same way.
#include <cstdint>

#include "common/base/CPtrCtrl.h"
#include "dataprocess/registers/CRadarWaveInfo_internal.h"
#include "dataprocess/registers/RadarRegisterDriver_internal.h"


inline uint32_t QuilletRegister_High(uint32_t x) { return (x >> 16) & 0xFFFF; }
inline uint32_t QuilletRegister_Low(uint32_t x) { return x & 0xFFFF; }

// The chirp on the chip's grids. Tick counts and step counts are as the chip takes them.
struct tagQUILLET_CHIRP_TIMING {
    double startFreq3MHz = 0.0;  // a third of the start frequency, raised onto the grid
    double stopFreq3MHz = 0.0;   // a third of the stop frequency the ramp reaches
    int totalTicks = 0;
    int startTicks = 0;
    int upTicks = 0;
    int downTicks = 0;
    int stopTicks = 0;
    int upStep = 0;    // frequency-word steps per tick on the way up
    int downStep = 0;  // negative or 0
    int stepTicks = 1;
};

// Quantizes the wave part onto ticks of tickNS and a synthesizer of refMHz with a 24-bit
// fraction, in the order the chip's tools do it (K formed first; ceil, round, trunc). Makes the
// down time the up time for TRI_CW and stores the reached frequencies (× 3) in the wave part.
tagQUILLET_CHIRP_TIMING QuilletRegister_QuantizeChirpTiming(CRadarWaveInfo& wave, double tickNS,
                                                            double refMHz);

// Ticks of a frame time: truncated, not rounded.
int QuilletRegister_FrameTicks(double timeUS, double tickNS);

// Status code (3 bits) in front of the upper tick bits, as the chip reads a phase's first word.
uint32_t QuilletRegister_PhaseWord(int status, int ticks);
// Status codes of the start, up, down and stop phases for the wave type (0..2).
void QuilletRegister_PhaseStatus(int waveType, int status[4]);

// Integer and fractional frequency word: N and F of the grid value F3s / refMHz.
void QuilletRegister_FrequencyWord(double startFreq3MHz, double refMHz, int& integerPart,
                                   int& fraction);

// Tx slot pattern byte and follower flag of chip `chip` among chipCount chips. Counts without
// a pattern give the pattern without time division; the result says whether one existed.
bool QuilletRegister_SlotPattern(int chipCount, int txUseTDM, int chip, uint8_t& pattern,
                                 int& follower);

// Chirps in the frame, a multiple of the chip count.
int QuilletRegister_ChirpsInFrame(int chirpsPerFrame, int chipCount, int waveType);

// Frame power-down time in 0.64 µs units.
int QuilletRegister_Frame2PDUnits(double frame2PDTimeUS);

// UART divider and its 1/1024 fraction from a baud rate (0 means 115200).
void QuilletRegister_UartDivider(int baud, int& divider, int& fraction);

// The h term of the SPI clock word from d = divider - 1.
int QuilletRegister_SpiClockHigh(int divider);

// Size code of register 0x04 by the raw sample size.
uint32_t QuilletRegister_RawSizeCode(int rawSampleSize);
// Size code of register 0x09 by the range FFT size.
uint32_t QuilletRegister_RangeFFTSizeCode(int rangeFFTSize);

// QuilletRegister_SlotPattern with one warning line per generator (traced) for a chip count
// that has no pattern.
void QuilletRegister_TracedSlotPattern(const char* className, int chipCount, int txUseTDM, int chip,
                                       uint8_t& pattern, int& follower, bool& traced);

// What the two chips put into their wave registers beyond the quantized chirp itself.
struct tagQUILLET_WAVE_WORDS {
    uint32_t chirpsWord = 0;  // register 0x44
    uint32_t preTicks = 0;
    uint32_t nopTicks = 0;
    int integerPart = 0;     // frequency word N
    uint32_t fraction = 0;   // frequency word F, as the chip keeps it
    uint32_t powerDown = 0;  // frame power-down units, registers 0x5B and 0x5C
};

// The frame's words as both chips form them: chirps in the frame, frame ticks of tickNS (times
// truncated), the frequency word on the refMHz grid and the power-down units. Each chip adjusts
// what it keeps differently.
tagQUILLET_WAVE_WORDS QuilletRegister_WaveWords(const tagQUILLET_CHIRP_TIMING& timing, double tickNS,
                                                double refMHz, int chirpsPerFrame, int chipCount,
                                                int waveType, double framePreTimeUS, double frameNOPTimeUS,
                                                double frame2PDTimeUS);

// The words of QuilletRegister_WaveWords from a Quillet generator's settings, and the Tx slot
// pattern of chip `chip` (traced once per generator through `traced` when the count has none).
template <class Generator>
tagQUILLET_WAVE_WORDS QuilletRegister_GeneratorWaveWords(const Generator& gen, const char* className,
                                                         int chip, const tagQUILLET_CHIRP_TIMING& timing,
                                                         double tickNS, double refMHz, bool& traced,
                                                         uint8_t& pattern) {
    int follower = 0;
    QuilletRegister_TracedSlotPattern(className, gen.mChipCount, gen.mTxUseTDM, chip, pattern, follower,
                                      traced);
    return QuilletRegister_WaveWords(timing, tickNS, refMHz, gen.mChirpsPerFrame, gen.mChipCount,
                                     gen.mWaveType, gen.mFramePreTimeUS, gen.mFrameNOPTimeUS,
                                     gen.mFrame2PDTimeUS);
}

// Appends the wave registers 0x42 to 0x5C, which both chips build the same way.
void QuilletRegister_AppendWaveRegisters(CPtrCtrl* list, int waveType, const tagQUILLET_CHIRP_TIMING& timing,
                                         const tagQUILLET_WAVE_WORDS& words);

// Data-type rules of the mode word (register 0x01).
uint32_t QuilletRegister_ApplyDataTypeToMode(uint32_t mode, int dataType);

// Register 0x41 of the chip-start list: follower flag, low power, chip count.
uint32_t QuilletRegister_RunWord(int follower, int chipCount, int lowPower);
