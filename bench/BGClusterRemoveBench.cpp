// The clutter filter on a 16 x 64 range matrix against numpy running the same recurrence
// (vectorised over the columns, a loop over the rows) on the same seeded data, timed by
// python3 in the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>

#include "dataprocess/algorithms/BGClusterRemove.h"

namespace {
// Runs BGClusterRemove and a numpy version of its recurrence over the same seeded 16 x 64 complex
// matrix. Both keep two rows of running state from one pass to the next, so the passes form one
// continuous sequence. The script carries its own copy of the sizes and factors, which must be
// kept equal to these.
const int kRows = 16, kCols = 64;
// In the script's recurrence the first average keeps 0.95 of its old value and takes 0.05 of the
// new row; the second does the same with 0.9 and 0.1 on what is left after subtracting the first.
const double kAlpha = 0.95, kBeta = 0.9;

CComplexMat SeededMatrix() {
    std::mt19937 rng(2828);
    std::normal_distribution<double> value(0.0, 1000.0);
    CComplexMat m(kRows, kCols);
    for (int i = 0; i < m.Size(); ++i) m.buffer.GetArray()[i] = {value(rng), value(rng)};
    return m;
}

void BM_BGClusterRemove(benchmark::State& state) {
    const CComplexMat input = SeededMatrix();
    CComplexMat output(kRows, kCols, 1), s1(1, kCols, 1), s2(1, kCols, 1);
    for (auto _ : state) {
        // The size arguments are last indices, 15 and 63, not counts.
        BGClusterRemove(input, kRows - 1, kCols - 1, s1, s2, kAlpha, kBeta, output);
        benchmark::DoNotOptimize(output.buffer.GetArray());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kRows * kCols);
}

const char* kNumpyScript = R"(
import sys, time
import numpy as np
rows, cols, alpha, beta = 16, 64, 0.95, 0.9
raw = np.fromfile(sys.argv[1], dtype=np.float64)
x = (raw[0::2] + 1j * raw[1::2]).reshape(rows, cols)
s1 = np.zeros(cols, dtype=complex)
s2 = np.zeros(cols, dtype=complex)
out = np.empty_like(x)
def run():
    global s1, s2
    for i in range(rows):
        s1 = (1 - alpha) * x[i] + alpha * s1
        y = x[i] - s1
        s2 = (1 - beta) * y + beta * s2
        out[i] = y - s2
run()
n = 2000
t = time.perf_counter()
for _ in range(n): run()
print((time.perf_counter() - t) / n)
)";

void BM_NumpyBGClusterRemove(benchmark::State& state) {
    const std::string data = "/tmp/zolt_bg_cluster_bench.bin", script = "/tmp/zolt_bg_cluster_bench.py";
    const CComplexMat input = SeededMatrix();
    if (FILE* f = std::fopen(data.c_str(), "wb")) {
        // The elements go out as raw pairs of doubles, real part first, which the script separates
        // again with raw[0::2] and raw[1::2].
        std::fwrite(input.buffer.GetArray(), sizeof(tagComplex), static_cast<size_t>(input.Size()), f);
        std::fclose(f);
    }
    if (FILE* f = std::fopen(script.c_str(), "w")) {
        std::fputs(kNumpyScript, f);
        std::fclose(f);
    }
    for (auto _ : state) {
        double seconds = 0;
        FILE* pipe = popen(("OMP_NUM_THREADS=1 /usr/bin/python3 " + script + " " + data).c_str(), "r");
        if (pipe == nullptr || std::fscanf(pipe, "%lf", &seconds) != 1) state.SkipWithError("python3 failed");
        if (pipe != nullptr) pclose(pipe);
        // Takes the script's mean per pass, so python's start-up is not counted.
        state.SetIterationTime(seconds);
    }
    state.SetItemsProcessed(state.iterations() * kRows * kCols);
}
}  // namespace

BENCHMARK(BM_BGClusterRemove);
BENCHMARK(BM_NumpyBGClusterRemove)->UseManualTime()->Iterations(1)->Unit(benchmark::kMicrosecond);
