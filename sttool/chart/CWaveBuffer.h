#pragma once
// One channel of the waveform chart: the samples on display (held screens x samples per screen,
// oldest first) and the samples not yet moved there, under the channel's own lock so that
// another thread may append.
#include <cstdint>
#include <vector>

#include "common/base/CBaseBuffer.h"
#include "common/base/CBaseLock.h"
#include "common/platform/win_types.h"

class CPtrArrayCtrl;

enum eWAVE_SAMPLE_TYPE { WAVE_SAMPLE_INT16 = 0, WAVE_SAMPLE_INT32 = 1, WAVE_SAMPLE_DOUBLE = 2 };

struct tagWAVESAMPLEINFO {
    int sampleNumber;
    int sampleType;
    double value;
    int y;  // within the plot
};

class CWaveBuffer {
public:
    CWaveBuffer();
    virtual ~CWaveBuffer();
    CWaveBuffer(const CWaveBuffer&) = delete;
    CWaveBuffer& operator=(const CWaveBuffer&) = delete;

    // 0 int16, 1 int32, 2 double; other values count as int16. Set before samples arrive.
    void SetSampleType(int type);
    int GetSampleType() const { return mSampleType; }
    void SetWholeScreens(int wholeScreens);
    // N := n (at least 1); the display array is sized to held screens x N (zeroed when its byte
    // size changes) and the pending samples dropped.
    void SetSamplesPerScreen(int n);
    int GetSamplesPerScreen() const { return mSamplesPerScreen; }
    // Held screens := k + 1; a new size keeps the leading bytes, the rest zero, pending dropped.
    void SetPointCount(int k);
    int GetHeldScreens() const { return mHeldScreens; }
    void AddSamples(const void* samples, int n);
    int64_t GetScreensReceived();

    // The sample under plot column x for view range a..b, scroll s and zoom z.
    bool GetSampleAt(const RECT& plot, double a, double b, int s, double z, int x, tagWAVESAMPLEINFO* out);
    // The curve's points (PackPoint, window coordinates) appended to points; the smallest and
    // largest value drawn widen *minValue and *maxValue.
    void BuildPoints(const RECT& plot, double a, double b, int s, double z, CPtrArrayCtrl* points, double* minValue,
                     double* maxValue);

    // The display array as values (oldest first), for the chart's tests and read-outs.
    std::vector<double> GetDisplayValues();
    int GetPendingCount();

private:
    int ElementSize() const;
    double ValueAt(size_t index) const;
    void ResizeDisplay(int heldScreens, bool keep);
    template <class T>
    void BuildPointsOf(const RECT& plot, double a, double b, int s, double z, CPtrArrayCtrl* points, double* minValue,
                       double* maxValue);

    CBaseLock mLock;
    int mSampleType = WAVE_SAMPLE_INT16;
    int mSamplesPerScreen = 1024;
    int mHeldScreens = 2;
    int mWholeScreens = 0;
    std::vector<unsigned char> mDisplay;
    CBaseBuffer mPending;
    int64_t mScreensReceived = 0;
    int mSamplesIntoScreen = 0;
};
