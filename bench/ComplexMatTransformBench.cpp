// Per-frame transforms of CComplexMat next to plain loops making the same libm calls, and the
// running-sum smoothing next to a naive box mean.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "dataprocess/math/CComplexMat.h"

namespace {
// Times CComplexMat's energy, magnitude, phase and smoothing operations against hand-written loops
// on the same seeded 256 x 1024 matrix. RunTo calls a transform through a member pointer and
// RunLoop applies a per-element lambda, so each pair differs just in who does the work. Output is
// allocated before timing, and ClobberMemory keeps the stores from being dropped.
constexpr int kRows = 256;
constexpr int kCols = 1024;

CComplexMat Spectrum() {
    std::mt19937 rng(1);
    std::uniform_real_distribution<double> dist(-100.0, 100.0);
    CComplexMat m(kRows, kCols);
    for (int i = 0; i < m.Size(); ++i) m.buffer.GetArray()[i] = tagComplex{dist(rng), dist(rng)};
    return m;
}

using ToForm = void (CComplexMat::*)(CComplexMat&, tagMATRIX_OPERATOR_RANGE*, tagMATRIX_OPERATOR_RANGE*,
                                     tagMATRIX_OPERATOR_RANGE*, tagMATRIX_OPERATOR_RANGE*) const;

void RunTo(benchmark::State& state, ToForm to) {
    const CComplexMat src = Spectrum();
    CComplexMat dst(kRows, kCols);
    for (auto _ : state) {
        (src.*to)(dst, nullptr, nullptr, nullptr, nullptr);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kRows * kCols);
}

// A template rather than a function pointer, so the compiler can inline each lambda into the loop
// and the baseline pays no call per element. The imaginary part of the result is set to 0.
template <class Fn>
void RunLoop(benchmark::State& state, Fn value) {
    const CComplexMat src = Spectrum();
    std::vector<tagComplex> dst(static_cast<size_t>(kRows) * kCols);
    const tagComplex* in = src.buffer.GetArray();
    for (auto _ : state) {
        for (size_t k = 0; k < dst.size(); ++k) dst[k] = tagComplex{value(in[k]), 0.0};
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kRows * kCols);
}

void BM_EnergyTo(benchmark::State& state) { RunTo(state, &CComplexMat::EnergyTo); }
void BM_EnergyLoop(benchmark::State& state) {
    RunLoop(state, [](const tagComplex& c) {
        const double p = c.re * c.re + c.im * c.im;
        // Powers below 1 give 0, which avoids negative values and the logarithm of 0. For 3 + 4i
        // the power is 25 and the result about 13.98.
        return p >= 1.0 ? 10.0 * std::log10(p) : 0.0;
    });
}
void BM_ModTo(benchmark::State& state) { RunTo(state, &CComplexMat::ModTo); }
void BM_ModLoop(benchmark::State& state) {
    RunLoop(state, [](const tagComplex& c) { return std::sqrt(c.re * c.re + c.im * c.im); });
}
void BM_PhaseTo(benchmark::State& state) { RunTo(state, &CComplexMat::PhaseTo); }
void BM_PhaseLoop(benchmark::State& state) {
    RunLoop(state, [](const tagComplex& c) {
        // Both parts must exceed 1e-16 in magnitude, so a value on either axis gives 0: -5 + 0i
        // yields 0, not pi.
        return std::fabs(c.re) > 1e-16 && std::fabs(c.im) > 1e-16 ? std::atan2(c.im, c.re) : 0.0;
    });
}

void BM_SmoothTo5x5(benchmark::State& state) {
    const CComplexMat src = Spectrum();
    CComplexMat dst(kRows, kCols);
    for (auto _ : state) {
        src.SmoothTo(dst, 5, 5, MATRIX_VALUE_BOTH);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kRows * kCols);
}

// Every cell sums its whole clipped 5 x 5 window.
void BM_NaiveBoxMean5x5(benchmark::State& state) {
    const CComplexMat src = Spectrum();
    std::vector<tagComplex> dst(static_cast<size_t>(kRows) * kCols);
    const tagComplex* in = src.buffer.GetArray();
    for (auto _ : state) {
        for (int i = 0; i < kRows; ++i) {
            // The window is cut at the matrix edges: row 0 uses rows 0 to 2, row 255 uses 253 to
            // 255.
            const int r0 = std::max(0, i - 2), r1 = std::min(kRows - 1, i + 2);
            for (int j = 0; j < kCols; ++j) {
                const int c0 = std::max(0, j - 2), c1 = std::min(kCols - 1, j + 2);
                double re = 0.0, im = 0.0;
                for (int r = r0; r <= r1; ++r)
                    for (int c = c0; c <= c1; ++c) {
                        re += in[r * kCols + c].re;
                        im += in[r * kCols + c].im;
                    }
                // Divides by the cells actually summed: 25 inside the matrix, 9 in a corner, 15
                // along an edge away from the corners and their neighbours.
                const int n = (r1 - r0 + 1) * (c1 - c0 + 1);
                dst[static_cast<size_t>(i) * kCols + j] = tagComplex{re / n, im / n};
            }
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kRows * kCols);
}
} // namespace

BENCHMARK(BM_EnergyTo);
BENCHMARK(BM_EnergyLoop);
BENCHMARK(BM_ModTo);
BENCHMARK(BM_ModLoop);
BENCHMARK(BM_PhaseTo);
BENCHMARK(BM_PhaseLoop);
BENCHMARK(BM_SmoothTo5x5);
BENCHMARK(BM_NaiveBoxMean5x5);
