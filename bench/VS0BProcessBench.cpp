// The two-receiver host vital-sign filter's chunk work with the background on (per chirp: two
// profiles, chunk rows, running column sums, background blend, tracking; per chunk: phase rates,
// waves; every 20th chunk the estimation) on a breathing person:
// - K = 50 chirps of 64 bins: the slowest chunk beside the 50 ms chunk period, and numpy doing the
//   same steps on the same chunks, timed by python3 in the same run;
// - K = 1000 chirps: the slowest chunk beside the period, and beside it the direct column mean
//   over all K rows after every chirp (what the running sums replace);
// - the resident size over 10^5 chunks.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "dataprocess/processing/CRadarProcessFilter_AlgorithmVS0B.h"
#include "dataprocess/parameter/RadarParameter.h"
#include "bench/VitalSignBenchKit.h"
#include "tests/support/VS0BTestScene.h"

namespace {
constexpr int kBins = 64;
constexpr int kSceneChunks = 1200;  // one minute at K = 50, replayed in a loop
constexpr double kChunkPeriodUs = 50000;

void Configure(int chirpsPerSecond) {
    zolt_test::VS0BSetup setup;
    setup.chirpsPerSecond = chirpsPerSecond;
    setup.bgRemove = 1;
    setup.bgUpdate = 1;
    zolt_test::VS0BFixture::Configure(setup);
}

// The chunk work without the thread: the hooks the frame would call, called directly.
class BenchVS0BFilter : public CRadarProcessFilter_AlgorithmVS0B {
public:
    explicit BenchVS0BFilter(int chirpsPerSecond) {
        Configure(chirpsPerSecond);
        if (OnComputeDerivedValues() == nullptr) OnCreateAlgorithmState();
    }
    ~BenchVS0BFilter() override { OnFreeAlgorithmState(); }
    using CRadarProcessFilter_AlgorithmVS0B::ProcessFrame;
};

using SummingListener = SummingVitalSignListener;

// Chunks of a person at bin 10 breathing 24 and beating 72 times a minute, seen by both
// receivers; the four planes of each chunk one after another.
struct Scene {
    explicit Scene(int chirpsPerSecond, int chunks) : chunks(chunks) {
        zolt_test::VS0BSetup setup;
        setup.chirpsPerSecond = chirpsPerSecond;
        plane = static_cast<size_t>(chirpsPerSecond / 20) * kBins;
        samples.resize(4 * plane * static_cast<size_t>(chunks));
        for (int n = 0; n < chunks; ++n) {
            const zolt_test::VS0BChunk c = zolt_test::PersonChunk(setup, zolt_test::VS0BPerson{}, n);
            for (int p = 0; p < 4; ++p)
                std::copy(c.planes[p].begin(), c.planes[p].end(), samples.begin() + (4 * n + p) * plane);
        }
    }
    struct Planes {
        int16_t* p[4];
    };
    Planes Chunk(int64_t n) {
        int16_t* at = samples.data() + 4 * plane * static_cast<size_t>(n % chunks);
        return Planes{{at, at + plane, at + 2 * plane, at + 3 * plane}};
    }
    int chunks;
    size_t plane;
    std::vector<int16_t> samples;
};

Scene& SceneK50() {
    static Scene scene(1000, kSceneChunks);
    return scene;
}

// Each chunk timed, in passes over fresh filters: the mean chunk, and the slowest chunk taking
// each chunk's fastest pass (a pass preempted by another process on a busy machine does not
// count as the filter's time).
void TimeChunks(benchmark::State& state, int chirpsPerSecond, Scene& scene, int chunks, int passes) {
    std::vector<double> fastest(static_cast<size_t>(chunks), 1e30);
    double total = 0;
    for (auto _ : state) {
        for (int pass = 0; pass < passes; ++pass) {
            BenchVS0BFilter filter(chirpsPerSecond);
            SummingListener listener;
            filter.AddVitalSignListener(&listener, 0);
            for (int n = 0; n < chunks; ++n) {
                Scene::Planes planes = scene.Chunk(n);
                const auto start = std::chrono::steady_clock::now();
                filter.ProcessFrame(n + 1, planes.p);
                const double us =
                    std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
                total += us;
                fastest[static_cast<size_t>(n)] = std::min(fastest[static_cast<size_t>(n)], us);
            }
            benchmark::DoNotOptimize(listener.sum);
        }
    }
    const double slowest = *std::max_element(fastest.begin(), fastest.end());
    state.counters["us_mean"] = total / (static_cast<double>(chunks) * passes);
    state.counters["us_slowest"] = slowest;
    state.counters["slowest_of_period_pct"] = slowest / kChunkPeriodUs * 100;
}

// Two minutes at K = 50 (100 estimations), three passes.
void BM_VS0BChunkK50(benchmark::State& state) { TimeChunks(state, 1000, SceneK50(), 2400, 3); }

// 20000 chirps a second: K = 1000, 20 s (5 estimations), five passes.
void BM_VS0BChunkK1000(benchmark::State& state) {
    static Scene scene(20000, 60);
    TimeChunks(state, 20000, scene, 400, 5);
}

// The baseline the running sums replace: after every chirp the column means of both chunk
// matrices summed over all K rows, O(K^2 n) per chunk; a few chunks, per chunk.
void BM_DirectColumnMeanK1000(benchmark::State& state) {
    constexpr int K = 1000;
    static Scene scene(20000, 4);
    std::vector<double> matrix[2], mean[2];
    for (int r = 0; r < 2; ++r) {
        matrix[r].assign(2 * static_cast<size_t>(K) * kBins, 0.0);
        mean[r].assign(2 * kBins, 0.0);
    }
    double slowest = 0, total = 0;
    int chunks = 0;
    for (auto _ : state) {
        for (int n = 0; n < scene.chunks; ++n, ++chunks) {
            Scene::Planes planes = scene.Chunk(n);
            const auto start = std::chrono::steady_clock::now();
            for (int c = 0; c < K; ++c)
                for (int r = 0; r < 2; ++r) {
                    double* row = matrix[r].data() + 2 * static_cast<size_t>(c) * kBins;
                    for (int j = 0; j < kBins; ++j) {
                        row[2 * j] = planes.p[2 * r][static_cast<size_t>(c) * kBins + j];
                        row[2 * j + 1] = planes.p[2 * r + 1][static_cast<size_t>(c) * kBins + j];
                    }
                    std::fill(mean[r].begin(), mean[r].end(), 0.0);
                    for (int k = 0; k < K; ++k) {
                        const double* other = matrix[r].data() + 2 * static_cast<size_t>(k) * kBins;
                        for (int j = 0; j < 2 * kBins; ++j) mean[r][static_cast<size_t>(j)] += other[j];
                    }
                    for (double& v : mean[r]) v /= K;
                }
            benchmark::DoNotOptimize(mean[0].data());
            benchmark::DoNotOptimize(mean[1].data());
            const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
            slowest = std::max(slowest, us);
            total += us;
        }
    }
    state.counters["us_mean"] = total / chunks;
    state.counters["us_slowest"] = slowest;
    state.counters["slowest_of_period_pct"] = slowest / kChunkPeriodUs * 100;
}

// Resident pages after 10^5 chunks less those after the first 2000 (the counter "rss_growth_kB").
void BM_VS0BMemoryOver1e5Chunks(benchmark::State& state) {
    Scene& scene = SceneK50();
    for (auto _ : state) {
        BenchVS0BFilter filter(1000);
        SummingListener listener;
        filter.AddVitalSignListener(&listener, 0);
        int64_t n = 0;
        while (n < 2000) {
            Scene::Planes planes = scene.Chunk(n);
            filter.ProcessFrame(++n, planes.p);
        }
        const long before = ResidentKB();
        while (n < 100000) {
            Scene::Planes planes = scene.Chunk(n);
            filter.ProcessFrame(++n, planes.p);
        }
        state.counters["rss_growth_kB"] = static_cast<double>(ResidentKB() - before);
        benchmark::DoNotOptimize(listener.sum);
    }
}

// The same steps in numpy on the same chunks: per chirp the two profiles, running column sums,
// background blend and tracking; per chunk the chunk means, phase rates, history shift and two
// IIR waves (scipy); every 20th chunk the low-pass and breath waves, four spectra and the peaks.
const char* kNumpyScript = R"(
import sys, time
import numpy as np
from scipy.signal import lfilter
np.seterr(all="ignore")
K, B, C = 50, 64, 1200
raw = np.fromfile(sys.argv[1], dtype=np.int16).reshape(C, 4, K, B).astype(float)
planes = raw[:, 0::2] + 1j * raw[:, 1::2]
bw = ([1, 0, -2, 0, 1], [1, -3.543926344015114, 4.728592991264092, -2.822824764819922, 0.638196418261526])
hw = ([1, 0, -3, 0, 3, 0, -1], [1, -4.663332797490738, 9.395291741059907, -10.474457166909653, 6.821115558881548, -2.461193315803389, 0.385010362687355])
lp = ([1, 4, 6, 4, 1], [1, -0.547124978450359, 0.580792048866654, -0.121100564980978, 0.023598391099603])
win = 0.5 * (1 - np.cos(2 * np.pi * np.arange(300) / 299))
st = dict(chunk=np.zeros((2, K, B), complex), sums=np.zeros((2, B), complex), bg=np.zeros((2, B), complex),
          energy=np.zeros(B), pos=0.0, ridx=np.zeros(100, int), prev=None, hist=np.zeros((2, 300, B)),
          count=0, counter=0, est=np.full(60, 15.0))
def chirp(n, c):
    prof = planes[n % C, :, c, :].copy()
    st['sums'] += prof - st['chunk'][:, c, :]
    st['chunk'][:, c, :] = prof
    m = st['sums'] / K
    if st['count'] < 2000:
        st['bg'] = 0.99 * st['bg'] + 0.01 * m
        st['count'] += 1
    else:
        st['bg'] = 0.999 * st['bg'] + 0.001 * m
    prof -= st['bg']
    x = np.abs(prof[0] * np.conj(prof[1])); x[:3] = 0
    st['energy'] = 0.995 * st['energy'] + 0.005 * x
    b = 5 + int(np.argmax(st['energy'][5:B])); E = st['energy'][b]
    pos = 0.9994 * st['pos'] + 0.0006 * b
    if abs(int(pos + 0.5) - b) >= 2 or E < 0.33 * E + 1000:
        pos = 0.993 * pos + 0.007 * b
    st['pos'] = pos
def chunk(n):
    for c in range(K): chirp(n, c)
    st['counter'] += 1
    st['ridx'] = np.roll(st['ridx'], -1); st['ridx'][-1] = int(st['pos'] + 0.5)
    st['sums'] = st['chunk'].sum(axis=1)
    means = st['sums'][:, 5:B] / K
    if st['prev'] is None: st['prev'] = means
    rates = (st['prev'].real * means.imag - st['prev'].imag * means.real) / 500000
    st['prev'] = means
    st['hist'] = np.roll(st['hist'], -1, axis=1); st['hist'][:, -1, 5:B] = rates
    g = int(st['ridx'].mean() + 0.5)
    s = st['hist'][:, :, max(g - 1, 5):min(g + 2, B)].sum(axis=2)
    a = lfilter(*bw, s[0]) * 0.0205
    h = lfilter(*hw, s[0]) * 0.0087
    if st['counter'] % 20 == 0:
        waves = [a, lfilter(*bw, s[1]) * 0.0205, lfilter(*lp, s[0]) * 0.0585, lfilter(*lp, s[1]) * 0.0585]
        m = [np.abs(np.fft.fft(w * win))[:150] for w in waves]
        pb = m[0] * m[1]; pl = m[2] * m[3]
        p = 1 + int(np.argmax(pb[1:11]))
        st['est'][:-1] = st['est'][1:]; st['est'][-1] = (pb[p - 1:p + 2] * np.arange(p - 1, p + 2) * 4).sum() / pb[p - 1:p + 2].sum()
        d = 20 * np.log10(pl[12:30] + 1e-30).repeat(2) + 20 * np.log10(pl[24:60] + 1e-30)
        u = int(np.argmax(d))
for n in range(100): chunk(n)
N = 600
t = time.perf_counter()
for n in range(100, 100 + N): chunk(n)
print((time.perf_counter() - t) / N)
)";

void BM_NumpyVS0BChunkK50(benchmark::State& state) {
    RunNumpyBaseline(state, "zolt_vs0b_bench", kNumpyScript, SceneK50().samples);
}
}  // namespace

BENCHMARK(BM_VS0BChunkK50)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NumpyVS0BChunkK50)->UseManualTime()->Iterations(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VS0BChunkK1000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DirectColumnMeanK1000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VS0BMemoryOver1e5Chunks)->Iterations(1)->Unit(benchmark::kMillisecond);
