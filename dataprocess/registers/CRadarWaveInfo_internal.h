#pragma once
// The part every register generator shares: what the driver hands over from the record and
// the frequencies the chip's synthesizer really reaches. The driver sets every field.
#include <cstdint>

class CRadarWaveInfo {
public:
    virtual ~CRadarWaveInfo() = default;

    // An unknown wave type is played as a saw chirp, with a warning line naming the generator.
    void CheckWaveType(const char* className);

    double mStartFreqMHz = 0.0;        // idleFreq / 1e6
    double mStopFreqMHz = 0.0;         // topFreq / 1e6
    double mActualStartFreqMHz = 0.0;  // replaced by the generator with the reached value
    double mActualStopFreqMHz = 0.0;
    double mChirpStartTimeUS = 0.0;
    double mChirpUpTimeUS = 0.0;
    double mChirpDownTimeUS = 0.0;
    double mChirpStopTimeUS = 0.0;
    uint8_t mSampleWaveMask = 0;  // bit k: the ADC window overlaps chirp phase k
    int mSourceType = 0;
    int mWaveType = 0;  // eRADAR_WAVE_TYPE
    int mDataType = 0;
    int mBistData = 0;
    int mDspOutputType = 0;
};
