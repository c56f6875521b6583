// The shared pieces of the register update: what every family run takes from the record and
// the lists it fills. The runs and the update driver both build on this file, never on each
// other.
#include "dataprocess/registers/RadarRegisterDriver_internal.h"

#include <cstdint>

// The phase ends are laid out on one axis in samples, and the window's two ends are looked up on
// it. At 1e6 samples per second, phases of 10, 100, 10 and 10 us end at 10, 110, 120 and 130;
// offset 20, rate 1 and size 64 span 20 to 84, which gives mask 0x2.
uint8_t RadarRegister_CalcSampleWaveMask(const tagRADAR_CHIPCONFIG_INFO& config) {
    const double r = config.samplesPerSecond / 1e6;
    double ends[4];
    ends[0] = config.chirpStartTimeUS * r;
    ends[1] = ends[0] + config.chirpUpTimeUS * r;
    ends[2] = ends[1] + config.chirpDownTimeUS * r;
    ends[3] = ends[2] + config.chirpStopTimeUS * r;
    const int64_t first = config.rawSampleOffset;
    const int64_t last =
        first + static_cast<int64_t>(config.rawSampleRate) * config.rawSampleSize;
    int w = -1;
    int z = -1;
    // Counting down leaves the lowest matching phase in w and z. The test is strict, so a window
    // that stops exactly on a phase's end also counts the next phase.
    for (int k = 3; k >= 0; --k) {
        if (ends[k] > static_cast<double>(first)) w = k;
        if (ends[k] > static_cast<double>(last)) z = k;
    }
    // z stays -1 when the window reaches the end of the stop phase or passes it; the mask is then
    // 0, not a partial one.
    if (w < 0 || z < 0 || w > z) return 0;
    uint8_t mask = 0;
    for (int k = w; k <= z; ++k) mask |= static_cast<uint8_t>(1u << k);
    return mask;
}

void RadarRegister_FillWaveInfo(const tagRADARPARAMETER& record, CRadarWaveInfo& wave) {
    const tagRADAR_CHIPCONFIG_INFO& config = record.chipConfigInfo;
    wave.mStartFreqMHz = config.idleFreq / 1e6;
    wave.mStopFreqMHz = config.topFreq / 1e6;
    wave.mActualStartFreqMHz = wave.mStartFreqMHz;
    wave.mActualStopFreqMHz = wave.mStopFreqMHz;
    wave.mChirpStartTimeUS = config.chirpStartTimeUS;
    wave.mChirpUpTimeUS = config.chirpUpTimeUS;
    wave.mChirpDownTimeUS = config.chirpDownTimeUS;
    wave.mChirpStopTimeUS = config.chirpStopTimeUS;
    wave.mSampleWaveMask = RadarRegister_CalcSampleWaveMask(config);
    wave.mSourceType = config.sourceType;
    wave.mWaveType = config.waveType;
    wave.mDataType = config.dataType;
    wave.mBistData = config.bistData;
    wave.mDspOutputType = config.dspOutputType;
}

// The members share one type, so the compiler cannot catch a swapped order here. The index is not
// checked; RadarRegister_ForEachChip clips it before calling.
tagRADAR_CHIP_LISTS RadarRegister_GetChipLists(tagRADARPARAMETER& record, int chip) {
    tagRADAR_REGISTER_INFO& info = record.registerInfo;
    return {&info.modCalibrationRegister[chip], &info.chipStopRegister[chip],
            &info.chipConfigRegister[chip], &info.chipStartRegister[chip]};
}
