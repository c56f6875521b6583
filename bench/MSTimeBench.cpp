// The millisecond tick beside the clock read it is made from.
#include <benchmark/benchmark.h>

#include <ctime>

#include "common/base/MSTime.h"

namespace {
void BM_MS_GetTime(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(MS_GetTime());
}

void BM_ClockGettimeMonotonic(benchmark::State& state) {
    for (auto _ : state) {
        timespec ts;
        clock_gettime(CLOCK_MONOTONIC, &ts);
        benchmark::DoNotOptimize(ts);
    }
}
}  // namespace

BENCHMARK(BM_MS_GetTime);
BENCHMARK(BM_ClockGettimeMonotonic);
