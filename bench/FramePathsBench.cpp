// The per-frame matrix and signal paths the algorithms lean on, each beside a plain loop doing
// the same arithmetic on a 256 x 1024 frame (complex cells, or one real signal per row). The
// filter loops are the direct form that scipy.signal.lfilter(b, a, x) computes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "dataprocess/math/CComplexMat.h"
#include "dataprocess/math/FirFilter.h"
#include "dataprocess/math/IIRFilter.h"
#include "dataprocess/math/PhaseUnwrap.h"

namespace {
// Pairs library routines with hand-written loops over the same seeded data and reports cells per
// second through Items(), so the two rates of a pair compare directly. Inputs, windows and filter
// taps are built before the timed loops. The window and scaling pairs change their matrix in place
// from one iteration to the next, while the statistics, filter and unwrap pairs read constant
// input and write a separate result. Each pass ends in ClobberMemory or DoNotOptimize, which keeps
// the compiler from dropping results that nobody reads.
constexpr int kRows = 256;
constexpr int kCols = 1024;
constexpr int kTaps = 64;

// The fixed seed gives both sides of a pair identical cells. Braced initialisation evaluates its
// elements left to right, so the first draw of each pair goes to re and the second to im.
CComplexMat Frame() {
    std::mt19937 rng(1);
    std::uniform_real_distribution<double> dist(-100.0, 100.0);
    CComplexMat m(kRows, kCols);
    for (int i = 0; i < m.Size(); ++i) m.buffer.GetArray()[i] = tagComplex{dist(rng), dist(rng)};
    return m;
}

// Returns 256 signals of 1024 samples back to back, signal i starting at index i * 1024. Equal
// bounds give equal samples on every call, because the seed is fixed.
std::vector<double> Signals(double low, double high) {
    std::mt19937 rng(2);
    std::uniform_real_distribution<double> dist(low, high);
    std::vector<double> x(static_cast<size_t>(kRows) * kCols);
    for (double& v : x) v = dist(rng);
    return x;
}

// Values near 1 keep repeated in-place scaling finite over many iterations.
std::vector<double> Window(int n) {
    std::vector<double> w(static_cast<size_t>(n));
    // A factor differs from 1 by at most 1e-9, so even a million passes change a cell by only
    // about 0.1 %.
    for (int k = 0; k < n; ++k) w[static_cast<size_t>(k)] = 1.0 + 1e-9 * std::cos(k);
    return w;
}

// Counts 256 * 1024 = 262144 cells per iteration. The 64-bit iteration count stands first, so the
// whole product is formed in 64 bits.
void Items(benchmark::State& state) { state.SetItemsProcessed(state.iterations() * kRows * kCols); }

void BM_ApplyRowWindow(benchmark::State& state) {
    CComplexMat m = Frame();
    const std::vector<double> w = Window(kCols);
    for (auto _ : state) {
        m.ApplyRowWindow(w.data(), kCols);
        benchmark::ClobberMemory();
    }
    Items(state);
}
void BM_RowWindowLoop(benchmark::State& state) {
    CComplexMat m = Frame();
    const std::vector<double> w = Window(kCols);
    for (auto _ : state) {
        tagComplex* c = m.buffer.GetArray();
        // c advances by one row per i, so c[k] is column k of the current row and every row meets
        // the same w[k].
        for (int i = 0; i < kRows; ++i, c += kCols)
            for (int k = 0; k < kCols; ++k) {
                c[k].re *= w[k];
                c[k].im *= w[k];
            }
        benchmark::ClobberMemory();
    }
    Items(state);
}

void BM_ApplyColWindow(benchmark::State& state) {
    CComplexMat m = Frame();
    // One factor per row here, so the window has kRows entries rather than kCols.
    const std::vector<double> w = Window(kRows);
    for (auto _ : state) {
        m.ApplyColWindow(w.data(), kRows);
        benchmark::ClobberMemory();
    }
    Items(state);
}
void BM_ColWindowLoop(benchmark::State& state) {
    CComplexMat m = Frame();
    const std::vector<double> w = Window(kRows);
    for (auto _ : state) {
        tagComplex* c = m.buffer.GetArray();
        for (int i = 0; i < kRows; ++i, c += kCols) {
            // The factor stays the same along a row, which lets the loop walk the cells in memory
            // order although the window runs down the columns.
            const double f = w[i];
            for (int k = 0; k < kCols; ++k) {
                c[k].re *= f;
                c[k].im *= f;
            }
        }
        benchmark::ClobberMemory();
    }
    Items(state);
}

void BM_MulValue(benchmark::State& state) {
    CComplexMat m = Frame();
    for (auto _ : state) {
        // The twin loop scales re by the first factor and im by the second, which is not a complex
        // multiplication. Both lie so close to 1 that repeated scaling neither overflows nor fades
        // to zero.
        m.MulValue(1.000000001, 0.999999999);
        benchmark::ClobberMemory();
    }
    Items(state);
}
void BM_MulValueLoop(benchmark::State& state) {
    CComplexMat m = Frame();
    for (auto _ : state) {
        tagComplex* c = m.buffer.GetArray();
        for (int k = 0; k < kRows * kCols; ++k) {
            c[k].re *= 1.000000001;
            c[k].im *= 0.999999999;
        }
        benchmark::ClobberMemory();
    }
    Items(state);
}

// Row selects the direction at compile time. Creating and destroying the result matrix is part of
// each timed pass, just as RunStatisticsLoop builds its result vector anew in each pass.
template <bool Row>
void RunStatistics(benchmark::State& state, eMATRIX_STATISTICS_TYPE type) {
    const CComplexMat m = Frame();
    for (auto _ : state) {
        CComplexMat r = Row ? m.StatisticsRow(type) : m.StatisticsCol(type);
        benchmark::DoNotOptimize(r.buffer.GetArray());
    }
    Items(state);
}
// Per row (column): the mean of the cells, or the cell with the largest real part.
template <bool Row>
void RunStatisticsLoop(benchmark::State& state, eMATRIX_STATISTICS_TYPE type) {
    const CComplexMat m = Frame();
    // One result per row (256) or one per column (1024).
    const int outer = Row ? kRows : kCols;
    for (auto _ : state) {
        std::vector<tagComplex> r(static_cast<size_t>(outer), tagComplex{0.0, 0.0});
        const tagComplex* c = m.buffer.GetArray();
        // Only the mean has a branch of its own; any other type is handled as the maximum, so a
        // further statistic needs another branch here.
        if (type == MATRIX_STATISTICS_MEAN) {
            for (int i = 0; i < kRows; ++i)
                for (int k = 0; k < kCols; ++k) {
                    // Both directions visit the cells in memory order and differ only in the
                    // accumulator they pick: i for rows, k for columns.
                    tagComplex& s = r[static_cast<size_t>(Row ? i : k)];
                    s.re += c[i * kCols + k].re;
                    s.im += c[i * kCols + k].im;
                }
            // The divisor is the number of cells summed into one result: 1024 for a row mean, 256
            // for a column mean.
            const int n = Row ? kCols : kRows;
            for (tagComplex& s : r) s = tagComplex{s.re / n, s.im / n};
        } else {
            for (int i = 0; i < kRows; ++i)
                for (int k = 0; k < kCols; ++k) {
                    tagComplex& s = r[static_cast<size_t>(Row ? i : k)];
                    const tagComplex& v = c[i * kCols + k];
                    // The first cell of a row (k == 0) or column (i == 0) is taken
                    // unconditionally; otherwise the zero start value would win over negative
                    // data. Real parts -3 and -7 thus give -3, not 0. The strict comparison keeps
                    // the earliest of equal cells, and the imaginary part travels along with its
                    // real part.
                    if ((Row ? k : i) == 0 || v.re > s.re) s = v;
                }
        }
        benchmark::DoNotOptimize(r.data());
    }
    Items(state);
}
void BM_StatisticsRowMean(benchmark::State& state) { RunStatistics<true>(state, MATRIX_STATISTICS_MEAN); }
void BM_StatisticsRowMeanLoop(benchmark::State& state) { RunStatisticsLoop<true>(state, MATRIX_STATISTICS_MEAN); }
void BM_StatisticsColMean(benchmark::State& state) { RunStatistics<false>(state, MATRIX_STATISTICS_MEAN); }
void BM_StatisticsColMeanLoop(benchmark::State& state) { RunStatisticsLoop<false>(state, MATRIX_STATISTICS_MEAN); }
void BM_StatisticsRowMax(benchmark::State& state) { RunStatistics<true>(state, MATRIX_STATISTICS_MAX); }
void BM_StatisticsRowMaxLoop(benchmark::State& state) { RunStatisticsLoop<true>(state, MATRIX_STATISTICS_MAX); }
void BM_StatisticsColMax(benchmark::State& state) { RunStatistics<false>(state, MATRIX_STATISTICS_MAX); }
void BM_StatisticsColMaxLoop(benchmark::State& state) { RunStatisticsLoop<false>(state, MATRIX_STATISTICS_MAX); }

// Bell-shaped taps with their peak at index 32: h[32] = 1, while h[0] = exp(-10.24), about 3.6e-5.
// With an even number of taps there are 32 before the peak and 31 after it. They are not scaled to
// sum to 1.
std::vector<double> LowPass() {
    std::vector<double> h(kTaps);
    for (int j = 0; j < kTaps; ++j) h[static_cast<size_t>(j)] = std::exp(-0.01 * (j - kTaps / 2) * (j - kTaps / 2));
    return h;
}

// Every row is one signal of its own, filtered as one frame.
void BM_FirFilter64(benchmark::State& state) {
    const std::vector<double> x = Signals(-1.0, 1.0);
    std::vector<double> y(x.size());
    const std::vector<double> h = LowPass();
    // One filter object serves all rows and iterations. It is set up for the same length, kCols,
    // that every fa_fir_filter call passes, and is released only after the timed loop.
    fa_fir_filter_t* fir = fa_fir_filter_coff_init(kCols, kTaps, h.data());
    for (auto _ : state) {
        for (int i = 0; i < kRows; ++i) {
            const size_t row = static_cast<size_t>(i) * kCols;
            fa_fir_filter(fir, &x[row], &y[row], kCols);
        }
        benchmark::ClobberMemory();
    }
    fa_fir_filter_uninit(fir);
    Items(state);
}
// y[n] = sum over j < taps of h[j] x[n - j], the history carried from the previous signal.
void BM_FirLoop64(benchmark::State& state) {
    const std::vector<double> x = Signals(-1.0, 1.0);
    std::vector<double> y(x.size());
    const std::vector<double> h = LowPass();
    // Holds 63 samples of history followed by the 1024 of the current row, 1087 in all. The zeros
    // stand for the samples before the very first row.
    std::vector<double> line(kTaps - 1 + kCols, 0.0);
    for (auto _ : state) {
        for (int i = 0; i < kRows; ++i) {
            const size_t row = static_cast<size_t>(i) * kCols;
            std::copy(&x[row], &x[row] + kCols, line.begin() + (kTaps - 1));
            for (int n = 0; n < kCols; ++n) {
                // Points at x[n], so newest[-j] is the sample j steps earlier. For n = 0 it is
                // line[63], and j = 63 reads line[0], the oldest sample kept; no read falls before
                // the buffer.
                const double* newest = &line[static_cast<size_t>(n + kTaps - 1)];
                double sum = 0.0;
                for (int j = 0; j < kTaps; ++j) sum += newest[-j] * h[static_cast<size_t>(j)];
                y[row + static_cast<size_t>(n)] = sum;
            }
            // The last 63 samples become the history of the next row. This must come after the row
            // is filtered, and the two ranges do not overlap because the line is far longer than
            // 126 samples.
            std::copy(line.end() - (kTaps - 1), line.end(), line.begin());
        }
        benchmark::ClobberMemory();
    }
    Items(state);
}

// A fourth-order low-pass (butter(4, 0.2)).
const double kIirB[] = {0.004824343357716228, 0.019297373430864913, 0.02894606014629737, 0.019297373430864913,
                        0.004824343357716228};
// The leading coefficient has to stay 1: BM_IIRLoop starts its feedback at j = 1 and never divides
// by kIirA[0].
const double kIirA[] = {1.0, -2.369513007182038, 2.313988414415880, -1.054665405878568, 0.187379492368185};

void BM_IIRFilter(benchmark::State& state) {
    const std::vector<double> x = Signals(-1.0, 1.0);
    std::vector<double> y(x.size());
    for (auto _ : state) {
        for (int i = 0; i < kRows; ++i) {
            // Fresh writable copies for every row keep the shared constants and the following rows
            // independent of what the call does with its arrays. The copying counts towards the
            // measured time.
            double a[5], b[5];
            std::copy(kIirA, kIirA + 5, a);
            std::copy(kIirB, kIirB + 5, b);
            const size_t row = static_cast<size_t>(i) * kCols;
            IIRFilter(&x[row], &y[row], kCols, a, b, 5);
        }
        benchmark::ClobberMemory();
    }
    Items(state);
}
void BM_IIRLoop(benchmark::State& state) {
    const std::vector<double> x = Signals(-1.0, 1.0);
    std::vector<double> y(x.size());
    for (auto _ : state) {
        for (int i = 0; i < kRows; ++i) {
            const double* in = &x[static_cast<size_t>(i) * kCols];
            double* out = &y[static_cast<size_t>(i) * kCols];
            for (int n = 0; n < kCols; ++n) {
                double sum = kIirB[0] * in[n];
                // The bound j <= n treats samples before the row as zero: at n = 2 only j = 1 and
                // j = 2 contribute. Each row thus starts from rest, unlike in BM_FirLoop64. The
                // feedback reads out[n - j], so n has to run upwards.
                for (int j = 1; j < 5 && j <= n; ++j) sum += kIirB[j] * in[n - j] - kIirA[j] * out[n - j];
                out[n] = sum;
            }
        }
        benchmark::ClobberMemory();
    }
    Items(state);
}

void BM_PhaseUnwrap(benchmark::State& state) {
    // Independent draws over a full turn put about a quarter of all neighbours more than pi apart,
    // so the correction is exercised often.
    const std::vector<double> x = Signals(-M_PI, M_PI);
    std::vector<double> y(x.size());
    for (auto _ : state) {
        for (int i = 0; i < kRows; ++i) {
            const size_t row = static_cast<size_t>(i) * kCols;
            benchmark::DoNotOptimize(PhaseUnwrap(&x[row], &y[row], kCols, false));
        }
        benchmark::ClobberMemory();
    }
    Items(state);
}
// numpy.unwrap's rule: a jump of more than pi between raw neighbours adds a turn.
void BM_PhaseUnwrapLoop(benchmark::State& state) {
    const std::vector<double> x = Signals(-M_PI, M_PI);
    std::vector<double> y(x.size());
    for (auto _ : state) {
        for (int i = 0; i < kRows; ++i) {
            const double* in = &x[static_cast<size_t>(i) * kCols];
            double* out = &y[static_cast<size_t>(i) * kCols];
            double turns = 0.0;
            // The first sample has no predecessor and passes unchanged; it is the reference for
            // the rest of the row.
            out[0] = in[0];
            for (int n = 1; n < kCols; ++n) {
                const double d = in[n] - in[n - 1];
                // turns is a running total that applies to all later samples of the row. For 3.0
                // followed by -3.0, d is -6.0, turns becomes 1 and the output is -3.0 + 6.283 =
                // 3.283. A difference of exactly pi changes nothing.
                if (d > M_PI) turns -= 1.0;
                if (d < -M_PI) turns += 1.0;
                out[n] = in[n] + 2.0 * M_PI * turns;
            }
        }
        benchmark::ClobberMemory();
    }
    Items(state);
}
}  // namespace

BENCHMARK(BM_ApplyRowWindow);
BENCHMARK(BM_RowWindowLoop);
BENCHMARK(BM_ApplyColWindow);
BENCHMARK(BM_ColWindowLoop);
BENCHMARK(BM_MulValue);
BENCHMARK(BM_MulValueLoop);
BENCHMARK(BM_StatisticsRowMean);
BENCHMARK(BM_StatisticsRowMeanLoop);
BENCHMARK(BM_StatisticsColMean);
BENCHMARK(BM_StatisticsColMeanLoop);
BENCHMARK(BM_StatisticsRowMax);
BENCHMARK(BM_StatisticsRowMaxLoop);
BENCHMARK(BM_StatisticsColMax);
BENCHMARK(BM_StatisticsColMaxLoop);
BENCHMARK(BM_FirFilter64);
BENCHMARK(BM_FirLoop64);
BENCHMARK(BM_IIRFilter);
BENCHMARK(BM_IIRLoop);
BENCHMARK(BM_PhaseUnwrap);
BENCHMARK(BM_PhaseUnwrapLoop);
