// The host vital-sign filter's chunk work (K = 50 chirps of 64 range bins: profile, clutter,
// histories, gate tracking, waves every chunk and the estimation every 20th) on a breathing
// person, with the slowest chunk beside the 50 ms chunk period; numpy doing the same steps on the
// same chunks, timed by python3 in the same run; and the resident size over 10^5 chunks.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "dataprocess/processing/CRadarProcessFilter_AlgorithmVS0A.h"
#include "dataprocess/parameter/RadarParameter.h"
#include "bench/VitalSignBenchKit.h"

namespace {
constexpr int kChirps = 50;
constexpr int kBins = 64;
constexpr int kSceneChunks = 1200;  // one minute, replayed in a loop

void Configure() {
    tagRADAR_CHIPCONFIG_INFO& chip = gRadarParameter.chipConfigInfo;
    chip.dataType = 1;
    chip.chirpsPerSecond = kChirps * 20;
    chip.samplesPerChirp = kBins;
    chip.rawSampleSize = kBins;
    chip._1DFFTCalcSize = kBins;
    chip._1DFFTOutputCols = kBins;
    chip.samplesPerSecond = 1000000;
    chip.chirpUpTimeUS = kBins;
    chip.rawSampleRate = 1;
    chip.waveType = 1;
    chip.idleFreq = 59.5e9;
    chip.topFreq = 60.5e9;
    gRadarParameter.objectDetectInfo.rangeGateMin = 5;
    gRadarParameter.objectDetectInfo.rangeGateMax = 15;
    gRadarParameter.bgRemoveInfo.BGClusterAlpha = 0.95;
    gRadarParameter.bgRemoveInfo.BGClusterBeta = 0.9;
    gRadarParameter.calibrationInfo.antennaSpace = 6.25;
}

// The chunk work without the thread: the hooks the frame would call, called directly.
class BenchVS0AFilter : public CRadarProcessFilter_AlgorithmVS0A {
public:
    BenchVS0AFilter() {
        Configure();
        if (OnComputeDerivedValues() == nullptr) OnCreateAlgorithmState();
    }
    ~BenchVS0AFilter() override { OnFreeAlgorithmState(); }
    using CRadarProcessFilter_AlgorithmVS0A::ProcessFrame;
};

using SummingListener = SummingVitalSignListener;

// A person at bin 10 (9 and 11 at half amplitude) breathing 24 and beating 72 times a minute:
// I planes of every chunk, then Q planes.
const std::vector<int16_t>& ScenePlanes() {
    static const std::vector<int16_t> planes = [] {
        std::vector<int16_t> v(2 * static_cast<size_t>(kSceneChunks) * kChirps * kBins, 0);
        const size_t plane = static_cast<size_t>(kChirps) * kBins;
        for (int n = 0; n < kSceneChunks; ++n)
            for (int c = 0; c < kChirps; ++c) {
                const double t = (static_cast<double>(n) * kChirps + c) / (kChirps * 20);
                const double x = std::sin(2 * M_PI * 0.4 * t) + 0.05 * std::sin(2 * M_PI * 1.2 * t);
                const double phase = 4 * M_PI * x / 5.0;
                for (int b = 9; b <= 11; ++b) {
                    const double a = b == 10 ? 2000 : 1000;
                    const size_t at = 2 * plane * n + static_cast<size_t>(c) * kBins + b;
                    v[at] = static_cast<int16_t>(std::lround(a * std::cos(phase)));
                    v[at + plane] = static_cast<int16_t>(std::lround(a * std::sin(phase)));
                }
            }
        return v;
    }();
    return planes;
}

struct ChunkPlanes {
    int16_t* planes[2];
};

ChunkPlanes Chunk(int64_t n) {
    const size_t plane = static_cast<size_t>(kChirps) * kBins;
    int16_t* at = const_cast<int16_t*>(ScenePlanes().data()) + 2 * plane * static_cast<size_t>(n % kSceneChunks);
    return ChunkPlanes{{at, at + plane}};
}

// Two minutes of chunks (120 estimations, 2100 wave reports), each timed, in three passes over
// fresh filters: the mean chunk, and the slowest chunk taking each chunk's fastest pass (a pass
// preempted by another process on a busy machine does not count as the filter's time).
void BM_VS0AChunk(benchmark::State& state) {
    constexpr int kChunks = 2400;
    constexpr int kPasses = 3;
    std::vector<double> fastest(kChunks, 1e30);
    double total = 0;
    for (auto _ : state) {
        for (int pass = 0; pass < kPasses; ++pass) {
            BenchVS0AFilter filter;
            SummingListener listener;
            filter.AddVitalSignListener(&listener, 0);
            for (int n = 0; n < kChunks; ++n) {
                ChunkPlanes chunk = Chunk(n);
                const auto start = std::chrono::steady_clock::now();
                filter.ProcessFrame(n + 1, chunk.planes);
                const double us =
                    std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
                total += us;
                fastest[static_cast<size_t>(n)] = std::min(fastest[static_cast<size_t>(n)], us);
            }
            benchmark::DoNotOptimize(listener.sum);
        }
    }
    const double slowest = *std::max_element(fastest.begin(), fastest.end());
    state.counters["us_mean"] = total / (kChunks * kPasses);
    state.counters["us_slowest"] = slowest;
    state.counters["slowest_of_period_pct"] = slowest / 50000 * 100;
}

// Resident pages after 10^5 chunks less those after the first 2000 (the counter "rss_growth_kB").
void BM_VS0AMemoryOver1e5Chunks(benchmark::State& state) {
    for (auto _ : state) {
        BenchVS0AFilter filter;
        SummingListener listener;
        filter.AddVitalSignListener(&listener, 0);
        int64_t n = 0;
        while (n < 2000) {
            ChunkPlanes chunk = Chunk(n);
            filter.ProcessFrame(++n, chunk.planes);
        }
        const long before = ResidentKB();
        while (n < 100000) {
            ChunkPlanes chunk = Chunk(n);
            filter.ProcessFrame(++n, chunk.planes);
        }
        state.counters["rss_growth_kB"] = static_cast<double>(ResidentKB() - before);
        benchmark::DoNotOptimize(listener.sum);
    }
}

// The same steps in numpy on the same chunks: mean profile, two-stage clutter filter, history
// shifts, phases, three unwrapped columns, two IIR waves (scipy) per chunk, and every 20th chunk
// gate tracking and the low-pass, FFT and peak search.
const char* kNumpyScript = R"(
import sys, time
import numpy as np
from scipy.signal import lfilter
K, B, C = 50, 64, 1200
raw = np.fromfile(sys.argv[1], dtype=np.int16).reshape(C, 2, K, B).astype(float)
bw = ([1, 0, -2, 0, 1], [1, -3.545176149409333, 4.730382424030191, -2.823032327684235, 0.637854138346737])
hw = ([1, 0, -3, 0, 3, 0, -1], [1, -4.663332797490738, 9.395291741059907, -10.474457166909653, 6.821115558881548, -2.461193315803389, 0.385010362687355])
lp = ([1, 4, 6, 4, 1], [1, -1.360886909083341, 1.077076648353222, -0.385433672539133, 0.059488647154421])
win = 0.5 * (1 - np.cos(2 * np.pi * np.arange(299) / 298))
s1 = np.zeros(B, complex); s2 = np.zeros(B, complex)
mags = np.zeros((100, B)); phases = np.zeros((300, B))
count = [0]
est = np.full(60, 15.0)
def chunk(n):
    global s1, s2, mags, phases
    x = raw[n % C, 0].mean(axis=0) + 1j * raw[n % C, 1].mean(axis=0)
    s1 = 0.05 * x + 0.95 * s1; y = x - s1
    s2 = 0.1 * y + 0.9 * s2; clean = y - s2
    mags = np.roll(mags, -1, axis=0); mags[-1] = np.abs(clean)
    phases = np.roll(phases, -1, axis=0); phases[-1] = np.angle(x)
    count[0] += 1
    g = 10
    if count[0] >= 300:
        u = np.unwrap(phases[:, g - 1:g + 2], axis=0)
        s = np.diff(u, axis=0).sum(axis=1)
        a = lfilter(*bw, s) * 0.020533357026306
        b = lfilter(*hw, s) * 0.0087
        if count[0] % 20 == 0:
            gate = 5 + int(np.argmax(mags[:, 5:16].mean(axis=0)))
            z = win * 0.0244 * lfilter(*lp, s)
            m = np.abs(np.fft.fft(z))
            p = 1 + int(np.argmax(m[1:9]))
            est[:-1] = est[1:]; est[-1] = (m[p - 1:p + 2] * np.arange(p - 1, p + 2) * 4).sum() / m[p - 1:p + 2].sum()
            np.sort(est)[15:45].mean()
for n in range(300): chunk(n)
N = 2400
t = time.perf_counter()
for n in range(300, 300 + N): chunk(n)
print((time.perf_counter() - t) / N)
)";

void BM_NumpyVS0AChunk(benchmark::State& state) {
    RunNumpyBaseline(state, "zolt_vs0a_bench", kNumpyScript, ScenePlanes());
}
}  // namespace

BENCHMARK(BM_VS0AChunk)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NumpyVS0AChunk)->UseManualTime()->Iterations(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VS0AMemoryOver1e5Chunks)->Iterations(1)->Unit(benchmark::kMillisecond);
