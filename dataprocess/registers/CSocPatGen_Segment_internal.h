#pragma once
// Frequency segments of the chirp-pattern sequencer: a start frequency quantized to the
// sequencer's frequency unit, a step per point, the cycles spent per point and the point count.
// The rounding steps keep the order the chip's tools use, so the words match to the bit.
#include <array>
#include <cmath>
#include <cstdint>

#include "dataprocess/parameter/RadarNumberBounds_internal.h"

constexpr double SOCPATGEN_EPSILON = 1e-16;  // a time at or below this is an absent phase
constexpr int SOCPATGEN_HOLD_LIMIT = 0x0FFFFFFF;

// Tag positions and kinds.
enum {
    SOCPATGEN_POS_T0 = 0,
    SOCPATGEN_POS_PRE = 4,
    SOCPATGEN_POS_NOP = 5,
};
enum {
    SOCPATGEN_KIND_CHIRP = 0,
    SOCPATGEN_KIND_CALIBRATION = 1,
    SOCPATGEN_KIND_TRANSITION = 2,
};

template <class Layout>
class CSocPatGen_SegmentEncoder {
public:
    using Content = typename Layout::Content;
    using ChirpSet = std::array<Content, 4>;

    explicit CSocPatGen_SegmentEncoder(double refClockMHz)
        : mClock(refClockMHz), mUnit(refClockMHz * 8.0 * std::ldexp(1.0, -20)) {}

    double Unit() const { return mUnit; }

    // Start code, step code, width, count and mode; the reached start and stop when asked.
    void Encode(Content& d, double f, double g, int mode, int width, int points, double* reachedStart,
                double* reachedStop) const {
        const double q = f / mUnit;
        double c;
        if (g > f) {
            c = std::ceil(std::ceil(q) * mUnit / mUnit);
        } else {
            // A negative frequency has no unsigned code: it becomes 0.
            const int t = RadarParameter_DoubleToInt(std::trunc(q));
            c = static_cast<double>(static_cast<uint32_t>(t < 0 ? 0 : t)) * mUnit / mUnit;
        }
        const uint32_t startCode =
            static_cast<uint32_t>(RadarParameter_DoubleToInt(std::trunc(c))) & Layout::START_CODE_MASK;
        const double start = static_cast<double>(startCode) * mUnit;
        int step = 0;
        double stop = start;
        if (points > 1) {
            const double intervals = static_cast<double>(points) - 1.0;
            step = RadarParameter_DoubleToInt(std::trunc(((g - start) * 1e6 / intervals) / mUnit / 1e6));
            stop = intervals * (static_cast<double>(step) * mUnit * 1e6) / 1e6 + start;
        }
        d.SetBits(Layout::START_CODE_FIRST, Layout::START_CODE_LAST, startCode);
        d.SetBits(Layout::STEP_WIDTH_FIRST, Layout::STEP_WIDTH_LAST, static_cast<uint32_t>(width));
        d.SetBits(Layout::STEP_CODE_FIRST, Layout::STEP_CODE_LAST, static_cast<uint32_t>(step));
        d.SetBits(Layout::POINT_COUNT_FIRST, Layout::POINT_COUNT_LAST, static_cast<uint32_t>(points));
        d.SetBits(Layout::STEP_MODE_FIRST, Layout::STEP_MODE_LAST, static_cast<uint32_t>(mode));
        if (reachedStart != nullptr) *reachedStart = start;
        if (reachedStop != nullptr) *reachedStop = stop;
    }

    // A constant frequency for n cycles; beyond the step width's reach as n one-cycle points.
    void Hold(Content& d, double f, int cycles, int wait, double* reachedStart) const {
        ResetFlags(d, wait);
        if (cycles <= SOCPATGEN_HOLD_LIMIT)
            Encode(d, f, f, 0, cycles, 1, reachedStart, nullptr);
        else
            Encode(d, f, f, 0, 1, cycles, reachedStart, nullptr);
    }

    void Ramp(Content& d, double f, double g, int mode, int width, int points, int wait, double* reachedStart,
              double* reachedStop) const {
        ResetFlags(d, wait);
        Encode(d, f, g, mode, width, points, reachedStart, reachedStop);
    }

    // One chirp as four phase contents T0..T3; a phase whose time is absent stays invalid.
    ChirpSet MakeChirpSet(double f0, double f1, double t0, double t1, double t2, double t3, int width,
                          int saw, int wait, double* rampStart, double* rampStop) const {
        // A width of 0 would divide the point count by zero.
        if (width < 1) width = 1;
        ChirpSet set;
        if (t0 > SOCPATGEN_EPSILON) {
            Hold(set[0], f0, HoldCycles(t0), wait, &f0);
            set[0].mValid = 1;
        }
        if (t1 > SOCPATGEN_EPSILON) {
            const int mode = std::fabs(f1 - f0) < SOCPATGEN_EPSILON ? 0 : 3;
            Ramp(set[1], f0, f1, mode, width, RampPoints(t1, width), wait, rampStart, &f1);
            if (rampStop != nullptr) *rampStop = f1;
            set[1].mValid = 1;
        }
        if (t2 > SOCPATGEN_EPSILON) {
            const int mode = f0 == f1 ? 0 : (saw != 0 ? 1 : 2);
            Ramp(set[2], f1, f0, mode, width, RampPoints(t2, width), wait, nullptr, nullptr);
            set[2].mValid = 1;
        }
        if (t3 > SOCPATGEN_EPSILON) {
            Hold(set[3], f0, HoldCycles(t3), wait, nullptr);
            set[3].mValid = 1;
        }
        return set;
    }

    int HoldCycles(double t) const {
        return RadarParameter_DoubleToInt(std::round(mClock * (std::round(mClock * t) / mClock)));
    }
    int RampPoints(double t, int width) const {
        return RadarParameter_DoubleToInt(std::round(mClock * (std::round(mClock * t) / mClock) / width));
    }

private:
    static void ResetFlags(Content& d, int wait) {
        Layout::WriteWait(d, wait);
        d.SetBits(Layout::CHIRP_HEADER_BIT, Layout::CHIRP_HEADER_BIT, 0);
        d.SetBits(Layout::FRAME_HEADER_BIT, Layout::FRAME_HEADER_BIT, 0);
    }

    double mClock;
    double mUnit;
};
