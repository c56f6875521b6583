/*
 * Collects the raw samples of one channel and turns them into values and drawable points.
 * AddSamples appends to the pending bytes and shifts what is ready into a display array of fixed
 * size, pushing out the oldest. BuildPoints and GetSampleAt read that array with the same index
 * rule, N - scroll + offset, so a readout matches the drawn curve. The public methods defined here
 * take the lock, while the private helpers expect it to be held.
 */
#include "sttool/chart/CWaveBuffer.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "common/base/CPtrArrayCtrl.h"
#include "common/imaging/DrawLine.h"
#include "sttool/chart/WaveMath.h"

CWaveBuffer::CWaveBuffer() = default;
CWaveBuffer::~CWaveBuffer() = default;

int CWaveBuffer::ElementSize() const {
    switch (mSampleType) {
        case WAVE_SAMPLE_INT32: return 4;
        case WAVE_SAMPLE_DOUBLE: return 8;
        default: return 2;
    }
}

double CWaveBuffer::ValueAt(size_t index) const {
    const unsigned char* p = mDisplay.data() + index * static_cast<size_t>(ElementSize());
    switch (mSampleType) {
        case WAVE_SAMPLE_INT32: {
            int32_t v;
            std::memcpy(&v, p, sizeof(v));
            return v;
        }
        case WAVE_SAMPLE_DOUBLE: {
            double v;
            std::memcpy(&v, p, sizeof(v));
            return v;
        }
        default: {
            int16_t v;
            std::memcpy(&v, p, sizeof(v));
            return v;
        }
    }
}

void CWaveBuffer::SetSampleType(int type) {
    CAutoBaseLock guard(&mLock);
    mSampleType = type;
}

void CWaveBuffer::SetWholeScreens(int wholeScreens) {
    CAutoBaseLock guard(&mLock);
    mWholeScreens = wholeScreens;
}

// Sizes are compared in bytes, so a call that leaves the byte size alone keeps both the display
// and the pending samples. Two screens of 1024 int16 samples take 4096 bytes.
void CWaveBuffer::ResizeDisplay(int heldScreens, bool keep) {
    const size_t bytes = static_cast<size_t>(heldScreens) * mSamplesPerScreen * ElementSize();
    if (bytes != mDisplay.size()) {
        if (keep)
            mDisplay.resize(bytes, 0);
        else
            mDisplay.assign(bytes, 0);
        mPending.SetAvailSize(0);
    }
}

void CWaveBuffer::SetSamplesPerScreen(int n) {
    CAutoBaseLock guard(&mLock);
    mSamplesPerScreen = std::max(1, n);
    ResizeDisplay(mHeldScreens, false);
}

void CWaveBuffer::SetPointCount(int k) {
    CAutoBaseLock guard(&mLock);
    // One screen beyond k leaves room to scroll back: with k = 1 and N = 1024 the array holds 2048
    // samples and scroll 0 shows the second half.
    const int held = std::max(1, k + 1);
    if (held == mHeldScreens) return;
    mHeldScreens = held;
    ResizeDisplay(held, true);
}

void CWaveBuffer::AddSamples(const void* samples, int n) {
    CAutoBaseLock guard(&mLock);
    const int N = mSamplesPerScreen;
    if (N <= 0 || n <= 0 || samples == nullptr || mDisplay.empty()) return;
    const size_t E = static_cast<size_t>(ElementSize());
    // Counts on from the partly filled screen: with N = 1024, 1000 already in and n = 100, total
    // is 1100, which adds one screen and leaves 76.
    const int64_t total = int64_t{n} + mSamplesIntoScreen;
    mScreensReceived += total / N;
    mSamplesIntoScreen = static_cast<int>(total % N);

    mPending.AppendBuffer(samples, static_cast<uint32_t>(static_cast<size_t>(n) * E));
    const size_t P = mPending.GetAvailSize() / E;
    // In whole-screen mode the incomplete tail waits: N = 4 and P = 9 give R = 1 and M = 8.
    const size_t R = mWholeScreens != 0 ? P % static_cast<size_t>(N) : 0;
    const size_t M = P - R;
    const size_t D = mDisplay.size() / E;
    const unsigned char* pending = mPending.GetBuffer();
    // The display shifts left by M and the newest M go at its end; D = 8 and M = 3 keep five old
    // samples and put the new ones at index 5. The ranges overlap, hence memmove.
    if (M < D) {
        std::memmove(mDisplay.data(), mDisplay.data() + M * E, (D - M) * E);
        if (M > 0) std::memcpy(mDisplay.data() + (D - M) * E, pending, M * E);
    } else {
        // More samples are ready than fit, so the oldest M - D are passed over.
        std::memcpy(mDisplay.data(), pending + (M - D) * E, D * E);
    }
    // The R newest stay pending (an overlapping move to the front).
    mPending.SetBuffer(pending + M * E, static_cast<uint32_t>(R * E));
}

int64_t CWaveBuffer::GetScreensReceived() {
    CAutoBaseLock guard(&mLock);
    return mScreensReceived;
}

bool CWaveBuffer::GetSampleAt(const RECT& plot, double a, double b, int s, double z, int x,
                              tagWAVESAMPLEINFO* out) {
    CAutoBaseLock guard(&mLock);
    const int N = mSamplesPerScreen;
    const int w = plot.right - plot.left, H = plot.bottom - plot.top;
    if (N <= 0 || x < 0 || x >= w || mDisplay.empty()) return false;
    const int sc = std::clamp(s, 0, N);
    const double q = WaveSamplesPerPixel(N, z, w);
    const size_t count = mDisplay.size() / static_cast<size_t>(ElementSize());
    const int64_t i = RoundClamped(q * x + N - sc, 0, static_cast<int64_t>(count) - 1);
    const double value = ValueAt(static_cast<size_t>(i));
    if (out != nullptr) {
        // The scroll cancels out here, leaving the offset within the view: N = 1024, sc = 100 and
        // an offset of 5 give i = 929 and sample number 5. CWaveWnd::ShowReadout applies the
        // scroll itself.
        out->sampleNumber = static_cast<int>((sc + i) % N);
        out->sampleType = mSampleType;
        out->value = value;
        out->y = WaveValueToY(value, a, b, H);
    }
    return true;
}

template <class T>
void CWaveBuffer::BuildPointsOf(const RECT& plot, double a, double b, int s, double z, CPtrArrayCtrl* points,
                                double* minValue, double* maxValue) {
    const int N = mSamplesPerScreen;
    const int w = plot.right - plot.left, H = plot.bottom - plot.top;
    if (N <= 0 || w <= 0 || mDisplay.empty()) return;
    const int64_t W = WaveVisibleSamples(N, z);
    const double q = WaveSamplesPerPixel(N, z, w);
    // One point per sample when the plot has more columns than samples, else one per column: w =
    // 401 and W = 101 step by 4, while W = 1000 steps by 1 and passes over the samples between
    // columns.
    const double step = W > 1 ? std::max(1.0, (w - 1.0) / static_cast<double>(W - 1)) : 1.0;
    const int64_t count = static_cast<int64_t>(mDisplay.size() / sizeof(T));
    const T* samples = reinterpret_cast<const T*>(mDisplay.data());
    for (double u = 0; u < w; u += step) {
        const int x = static_cast<int>(RoundClamped(u, 0, w - 1));
        const int64_t offset = RoundClamped(u * q, 0, std::max<int64_t>(W - 1, 0));
        const int64_t index = std::clamp<int64_t>(int64_t{N} - s + offset, 0, count - 1);
        const double v = static_cast<double>(samples[index]);
        *minValue = std::min(*minValue, v);
        *maxValue = std::max(*maxValue, v);
        const int y = WaveValueToY(v, a, b, H);
        points->AddData(reinterpret_cast<const void*>(static_cast<uintptr_t>(PackPoint(plot.left + x, plot.top + y))));
    }
}

void CWaveBuffer::BuildPoints(const RECT& plot, double a, double b, int s, double z, CPtrArrayCtrl* points,
                              double* minValue, double* maxValue) {
    if (points == nullptr || minValue == nullptr || maxValue == nullptr) return;
    // Held for the whole pass so that AddSamples cannot shift the display halfway along a curve.
    CAutoBaseLock guard(&mLock);
    switch (mSampleType) {
        case WAVE_SAMPLE_INT32: BuildPointsOf<int32_t>(plot, a, b, s, z, points, minValue, maxValue); break;
        case WAVE_SAMPLE_DOUBLE: BuildPointsOf<double>(plot, a, b, s, z, points, minValue, maxValue); break;
        default: BuildPointsOf<int16_t>(plot, a, b, s, z, points, minValue, maxValue); break;
    }
}

std::vector<double> CWaveBuffer::GetDisplayValues() {
    CAutoBaseLock guard(&mLock);
    std::vector<double> values(mDisplay.size() / static_cast<size_t>(ElementSize()));
    for (size_t i = 0; i < values.size(); ++i) values[i] = ValueAt(i);
    return values;
}

int CWaveBuffer::GetPendingCount() {
    CAutoBaseLock guard(&mLock);
    return static_cast<int>(mPending.GetAvailSize() / static_cast<uint32_t>(ElementSize()));
}
