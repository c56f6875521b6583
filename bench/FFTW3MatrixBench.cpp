// CFFTW3Matrix's Execute*Plan next to fftw_execute of an identical plan made directly.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include "dataprocess/math/CFFTW3Matrix.h"

namespace {
// Times a forward transform of a 256 x 1024 complex matrix in three shapes: along the rows, along
// the columns, or over the whole matrix in 2D. The benchmark argument carries the Kind, from which
// the wrapper side and PlanDirect each make their plan before the timed loop. FFTW_MEASURE may
// overwrite the arrays while it tries out algorithms, so the input is filled only once the plan
// exists. Planning is never part of the measured time.
constexpr int kRows = 256;
constexpr int kCols = 1024;

enum Kind { kRowPlan, kColPlan, kPlan2D };

// Writes the same cell values as the loop in RunDirect, so both sides transform equal data. Cell
// 18, for example, gets re = (18 % 17) * 0.25 = 0.25 and im = (18 % 5) * -0.5 = -1.5.
void FillInput(CComplexMat& in) {
    for (int i = 0; i < in.Size(); ++i) in.buffer.GetArray()[i] = tagComplex{(i % 17) * 0.25, (i % 5) * -0.5};
}

void BM_Matrix(benchmark::State& state) {
    const Kind kind = static_cast<Kind>(state.range(0));
    CComplexMat in(kRows, kCols), out(kRows, kCols);
    CFFTW3Matrix fft;
    if (kind == kRowPlan) fft.InitRowPlan(in, out, FFTW_FORWARD, FFTW_MEASURE);
    if (kind == kColPlan) fft.InitColPlan(in, out, FFTW_FORWARD, FFTW_MEASURE);
    if (kind == kPlan2D) fft.Init2DPlan(in, out, FFTW_FORWARD, FFTW_MEASURE);
    FillInput(in);
    for (auto _ : state) {
        if (kind == kRowPlan) fft.ExecuteRowPlan();
        if (kind == kColPlan) fft.ExecuteColPlan();
        if (kind == kPlan2D) fft.Execute2DPlan();
        benchmark::ClobberMemory();
    }
}

// The returned plan belongs to the caller, who ends it with fftw_destroy_plan. It is bound to the
// two arrays given here, so they must outlive every fftw_execute of it.
fftw_plan PlanDirect(Kind kind, fftw_complex* in, fftw_complex* out) {
    int rowLength = kCols, colLength = kRows;
    // Rows: 256 transforms of length 1024, whose cells are adjacent (stride 1) and whose starts
    // lie 1024 cells apart (distance kCols).
    if (kind == kRowPlan)
        return fftw_plan_many_dft(1, &rowLength, kRows, in, nullptr, 1, kCols, out, nullptr, 1, kCols, FFTW_FORWARD,
                                  FFTW_MEASURE);
    // Columns: 1024 transforms of length 256. Stride kCols steps down one row and distance 1 moves
    // to the next column, so row 2 of column 3 is read at 2 * 1024 + 3 = 2051.
    if (kind == kColPlan)
        return fftw_plan_many_dft(1, &colLength, kCols, in, nullptr, kCols, 1, out, nullptr, kCols, 1, FFTW_FORWARD,
                                  FFTW_MEASURE);
    return fftw_plan_dft_2d(kRows, kCols, in, out, FFTW_FORWARD, FFTW_MEASURE);
}

// Owns the plan but not the arrays: the caller provides kRows * kCols cells in each and frees them
// after the return.
void RunDirect(benchmark::State& state, fftw_complex* in, fftw_complex* out) {
    const Kind kind = static_cast<Kind>(state.range(0));
    fftw_plan plan = PlanDirect(kind, in, out);
    for (int i = 0; i < kRows * kCols; ++i) {
        in[i][0] = (i % 17) * 0.25;
        in[i][1] = (i % 5) * -0.5;
    }
    for (auto _ : state) {
        fftw_execute(plan);
        benchmark::ClobberMemory();
    }
    fftw_destroy_plan(plan);
}

// The same plan on cells allocated the way matrices allocate them.
void BM_Direct(benchmark::State& state) {
    // The casts below rely on tagComplex being two consecutive doubles, real part first, which is
    // the layout of fftw_complex.
    std::unique_ptr<tagComplex[]> in(new tagComplex[kRows * kCols]), out(new tagComplex[kRows * kCols]);
    RunDirect(state, reinterpret_cast<fftw_complex*>(in.get()), reinterpret_cast<fftw_complex*>(out.get()));
}

// For reference: FFTW's own SIMD-aligned allocation.
void BM_DirectFFTWAlloc(benchmark::State& state) {
    fftw_complex* in = fftw_alloc_complex(kRows * kCols);
    fftw_complex* out = fftw_alloc_complex(kRows * kCols);
    RunDirect(state, in, out);
    // Memory from fftw_alloc_complex must go back through fftw_free, not through free or delete.
    fftw_free(in);
    fftw_free(out);
}

// Both executions alternated in one loop, so that load from elsewhere hits them alike:
// the counter "ratio" is direct time / matrix time (1.0: no cost of the wrapper).
void BM_Interleaved(benchmark::State& state) {
    const Kind kind = static_cast<Kind>(state.range(0));
    CComplexMat in(kRows, kCols), out(kRows, kCols);
    CFFTW3Matrix fft;
    if (kind == kRowPlan) fft.InitRowPlan(in, out, FFTW_FORWARD, FFTW_MEASURE);
    if (kind == kColPlan) fft.InitColPlan(in, out, FFTW_FORWARD, FFTW_MEASURE);
    if (kind == kPlan2D) fft.Init2DPlan(in, out, FFTW_FORWARD, FFTW_MEASURE);
    FillInput(in);
    std::unique_ptr<tagComplex[]> din(new tagComplex[kRows * kCols]), dout(new tagComplex[kRows * kCols]);
    fftw_plan plan = PlanDirect(kind, reinterpret_cast<fftw_complex*>(din.get()),
                                reinterpret_cast<fftw_complex*>(dout.get()));
    // Gives the direct plan the very cells the wrapper transforms. This has to follow PlanDirect,
    // whose planning may overwrite din.
    std::copy(in.buffer.GetArray(), in.buffer.GetArray() + in.Size(), din.get());
    using Clock = std::chrono::steady_clock;
    // The braces start both sums at zero; without them the += below would add to indeterminate
    // values.
    Clock::duration matrixTime{}, directTime{};
    bool matrixFirst = true;  // the order swaps every round, so neither side always runs on a cold cache
    for (auto _ : state) {
        for (int side = 0; side < 2; ++side) {
            // With matrixFirst true, side 0 runs the matrix and side 1 the direct plan; with false
            // it is the other way round. Each round therefore runs both exactly once.
            const bool matrix = (side == 0) == matrixFirst;
            const auto start = Clock::now();
            if (matrix && kind == kRowPlan) fft.ExecuteRowPlan();
            if (matrix && kind == kColPlan) fft.ExecuteColPlan();
            if (matrix && kind == kPlan2D) fft.Execute2DPlan();
            if (!matrix) fftw_execute(plan);
            benchmark::ClobberMemory();
            (matrix ? matrixTime : directTime) += Clock::now() - start;
        }
        matrixFirst = !matrixFirst;
    }
    fftw_destroy_plan(plan);
    // A direct total of 9 ms against a matrix total of 10 ms gives 0.9, so values below 1 mean
    // that the wrapper is slower.
    state.counters["ratio"] = std::chrono::duration<double>(directTime).count() /
                              std::chrono::duration<double>(matrixTime).count();
}
}  // namespace

BENCHMARK(BM_Interleaved)->Arg(kRowPlan)->Arg(kColPlan)->Arg(kPlan2D)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Matrix)->Arg(kRowPlan)->Arg(kColPlan)->Arg(kPlan2D)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Direct)->Arg(kRowPlan)->Arg(kColPlan)->Arg(kPlan2D)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DirectFFTWAlloc)->Arg(kRowPlan)->Arg(kColPlan)->Arg(kPlan2D)->Unit(benchmark::kMicrosecond);
