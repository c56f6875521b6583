#pragma once
// What the system-on-chip register generators (Sarvo, Vorn IV, Vorn V) share: the calibration
// frequency and word, the synthesizer tables, the modulation-calibration list and the wave plan
// handed to the chirp-pattern generator. Templates over the generator class (the members named
// below) and the pattern generator version.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "common/base/CPtrCtrl.h"
#include "common/base/DbgOutput.h"
#include "dataprocess/parameter/RadarNumberBounds_internal.h"
#include "dataprocess/parameter/RadarParameterEnums.h"
#include "dataprocess/parameter/RadarParameterSections.h"
#include "dataprocess/registers/CSocPatGen_Generator_internal.h"
#include "dataprocess/parameter/RadarRegisterItem.h"

constexpr int SOC_SYNTH_REGISTER_COUNT = 18;  // 0x6000F000 .. 0x6000F044
constexpr uint32_t SOC_WAIT_ADDRESS = 0xFFFFFFFF;

// One family's fixed modulation-calibration prologue and synthesizer values.
struct tagSOC_SYNTH_FAMILY {
    const uint32_t (*prologue)[2];
    int prologueCount;
    const uint32_t* synthModCalibration;  // SOC_SYNTH_REGISTER_COUNT values each
    const uint32_t* synthStop;
};

extern const tagSOC_SYNTH_FAMILY g_SocSynthSarvo;
extern const tagSOC_SYNTH_FAMILY g_SocSynthVornIV;  // also the Vorn V chips'

// fcal = ceil((F - 100) / 12.5) * 12.5 MHz, F in the plan's terms.
inline double SocRegister_CalibrationFreq(double startFreqMHz) {
    return std::ceil((startFreqMHz - 100.0) / 12.5) * 12.5;
}

inline uint32_t SocRegister_CalibrationWord(double fcal, double refFreqMHz) {
    return static_cast<uint32_t>(
               RadarParameter_DoubleToInt(std::trunc(1048576.0 * fcal / (refFreqMHz * 8.0)))) &
           0x0FFFFFFF;
}

// 0x6000F160: the ramp hold in reference cycles, less the sequencer's own 178.
inline uint32_t SocRegister_RampHoldWord(double refFreqMHz, double rampHoldTimeUS) {
    const int cycles = RadarParameter_DoubleToInt(std::trunc(refFreqMHz * rampHoldTimeUS - 128.0 - 50.0));
    return 0x00020000u | (static_cast<uint32_t>(cycles) & 0xFFFF);
}

void SocRegister_AppendSynthTable(const uint32_t* values, CPtrCtrl* list);
// The three 0x60000018 writes that set the data link's SPI clock divider.
void SocRegister_AppendSPIClock(int divider, CPtrCtrl* list);

// Register words take the two's complement of whatever the configuration holds; sums and
// differences of its ints are formed in 64 bits first.
inline uint32_t SocRegister_Word(int64_t value) { return static_cast<uint32_t>(value); }

// The modulation-calibration list of one chip; the wait it ends with goes to *delayMS too.
template <class PatGen, class Gen>
void SocRegister_GenerateModCalibration(const Gen& g, const tagSOC_SYNTH_FAMILY& family, double freqDivisor,
                                        int chipIndex, int chipType, CPtrCtrl* list, int* delayMS) {
    if (list == nullptr) return;
    list->DeleteAll();
    const double fcal = SocRegister_CalibrationFreq(g.mStartFreqMHz / freqDivisor);
    for (int i = 0; i < family.prologueCount; ++i)
        RadarRegister_AppendItem(list, family.prologue[i][0], family.prologue[i][1]);
    SocRegister_AppendSynthTable(family.synthModCalibration, list);
    RadarRegister_AppendItem(list, 0x6000F050, SocRegister_CalibrationWord(fcal, g.mRefFreqMHz));
    RadarRegister_AppendItem(list, 0x6000F060, 0x0000000A);
    RadarRegister_AppendItem(list, 0x6000F100, 0x00000000);

    PatGen pattern;
    pattern.mChipIndex = chipIndex;
    pattern.mChipType = chipType;
    pattern.mRefClockMHz = g.mRefFreqMHz;
    pattern.mItemCount = 0;
    pattern.GenerateCalibration(fcal, 16384.0, g.mCalibrationTime1US, g.mCalibrationTime2US,
                                g.mCalibrationTime3US, g.mCalibrationStepCount, list);

    RadarRegister_AppendItem(list, 0x6000F160, SocRegister_RampHoldWord(g.mRefFreqMHz, g.mRampHoldTimeUS));
    RadarRegister_AppendItem(list, 0x6000F100, 0x00000101);
    const int delay = RadarParameter_DoubleToInt(std::ceil(
        (g.mCalibrationTime1US + g.mCalibrationTime2US + g.mCalibrationTime3US + 50000.0) / 1000.0));
    if (delayMS != nullptr) *delayMS = delay;
    RadarRegister_AppendItem(list, SOC_WAIT_ADDRESS, static_cast<uint32_t>(delay));
}

// The main chirp in the plan's frequency terms.
template <class Gen>
tagSOCPATGEN_PLAN_CONTENT SocRegister_MainContent(const Gen& g, double freqDivisor, int stepWidth) {
    tagSOCPATGEN_PLAN_CONTENT c;
    c.startFreq = g.mStartFreqMHz / freqDivisor;
    c.stopFreq = g.mWaveType == RADAR_WAVE_CW ? c.startFreq : g.mStopFreqMHz / freqDivisor;
    c.timeT0 = g.mChirpStartTimeUS;
    c.timeT1 = g.mChirpUpTimeUS;
    c.timeT2 = g.mChirpDownTimeUS;
    c.timeT3 = g.mChirpStopTimeUS;
    c.duration = g.mChirpStartTimeUS + 30.0 + g.mChirpUpTimeUS + 30.0;
    c.stepWidth = stepWidth;
    c.sawMode = g.mWaveType == RADAR_WAVE_SAW_CW ? 1 : 0;
    c.lowPower = g.mLowPower;
    c.phaseMask = g.mSampleWaveMask;
    return c;
}

// Fills the plan with the main chirp and the first `waves` extra waves; returns how many of
// them found a place (the item or content arrays hold four).
template <class PatGen, class Gen>
int SocRegister_FillPlan(PatGen& pattern, const Gen& g, double freqDivisor, int stepWidth,
                         const tagRADAR_EXTRA_WAVE_INFO* extra, int waves) {
    const tagSOCPATGEN_PLAN_CONTENT main = SocRegister_MainContent(g, freqDivisor, stepWidth);
    auto frameItem = [&](double freq) {
        tagSOCPATGEN_PLAN_ITEM item;
        item.preFreq = item.nopFreq = freq;
        item.preTime = g.mFramePreTimeUS;
        item.nopTime = g.mFrameNOPTimeUS;
        item.lowPower = g.mLowPower;
        return item;
    };
    auto extraContent = [&](int k) {
        tagSOCPATGEN_PLAN_CONTENT c = main;
        c.startFreq = extra->extraIdleFreq[k] / 1e6;
        c.stopFreq = extra->extraTopFreq[k] / 1e6;
        return c;
    };
    for (tagSOCPATGEN_PLAN_ITEM& item : pattern.mItems) item = tagSOCPATGEN_PLAN_ITEM();
    int placed = 0;
    tagSOCPATGEN_PLAN_ITEM& first = pattern.mItems[0];
    first = frameItem(main.startFreq);
    first.contents[0] = main;
    first.contentCount = 1;
    first.repeat = g.mChirpsPerFrame;
    pattern.mItemCount = 1;
    if (extra == nullptr || extra->extraWaveCount < 1) return 0;
    if (extra->frameAlternate == 0) {
        first.combineMode = extra->chirpCombineMode;
        first.repeat = static_cast<int>(g.mChirpsPerFrame / (int64_t{extra->extraWaveCount} + 1));
        for (; placed < waves && first.contentCount < SOCPATGEN_PLAN_CONTENT_MAX; ++placed)
            first.contents[first.contentCount++] = extraContent(placed);
    } else {
        for (; placed < waves && pattern.mItemCount < SOCPATGEN_PLAN_ITEM_MAX; ++placed) {
            tagSOCPATGEN_PLAN_ITEM& item = pattern.mItems[pattern.mItemCount++];
            item = frameItem(extra->extraIdleFreq[placed] / 1e6);
            item.contents[0] = extraContent(placed);
            item.contentCount = 1;
            item.repeat = g.mChirpsPerFrame;
        }
    }
    return placed;
}

// The chirp sequence of one chip. Extra waves that would wrap a descriptor field are left out,
// last first, with their phase-calibration time 0.
template <class PatGen, class Gen>
void SocRegister_AppendWavePlan(Gen& g, double freqDivisor, int chipIndex, int chipType, int stepWidth,
                                tagRADAR_EXTRA_WAVE_INFO* extra, CPtrCtrl* list,
                                int* phaseCalibrationTimeUS) {
    PatGen pattern;
    pattern.mChipIndex = chipIndex;
    pattern.mChipType = chipType;
    pattern.mRefClockMHz = g.mRefFreqMHz;
    const int requested = extra != nullptr ? std::clamp(extra->extraWaveCount, 0, 4) : 0;
    int placed = SocRegister_FillPlan(pattern, g, freqDivisor, stepWidth, extra, requested);
    while (placed > 0 && !pattern.PatternFits()) {
        --placed;
        DbgOutputA(DBG_LEVEL_ERROR, "SocPatGen: extra wave %d does not fit the chirp pattern, left out\r\n",
                   placed);
        placed = SocRegister_FillPlan(pattern, g, freqDivisor, stepWidth, extra, placed);
    }
    if (extra != nullptr) {
        const tagSOCPATGEN_PLAN_CONTENT main = SocRegister_MainContent(g, freqDivisor, stepWidth);
        for (int k = 0; k < requested; ++k)
            extra->phaseCalibrationTimeUS[k] =
                k < placed ? RadarParameter_DoubleToInt(std::trunc(main.duration)) : 0;
    }
    pattern.GeneratePattern(&g.mActualStartFreqMHz, &g.mActualStopFreqMHz, list);
    if (phaseCalibrationTimeUS != nullptr) {
        const tagSOCPATGEN_PLAN_ITEM& first = pattern.mItems[0];
        *phaseCalibrationTimeUS = pattern.mItemCount > 0 && first.contentCount > 0
                                      ? RadarParameter_DoubleToInt(std::trunc(first.contents[0].duration))
                                      : 0;
    }
}
