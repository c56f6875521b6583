// The MTT filter's chunk work (range spectra, range weight, background and clutter removal,
// Doppler spectra, cross products, the tracker's peak search and projection) and its reports
// (map scoring, peak search, Kalman smoothing) per 32-chirp frame of two 16-chirp chunks,
// against numpy doing the same steps on the same data, timed by python3 in the same run; the
// report alone; the raw path with a 256-point range FFT; and the resident size over 10^5 chunks.
//
// Goals: a frame (two chunks and two thirds of a report) within 2 % of the 32 ms frame period
// (640 us of CPU) on one core, and at least 5 times the numpy frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "dataprocess/processing/CRadarProcessFilter_AlgorithmMTT.h"
#include "dataprocess/algorithms/CSingleObjectTrack_internal.h"
#include "dataprocess/algorithms/RadarResolution.h"
#include "dataprocess/parameter/RadarParameter.h"

namespace {
struct Profile {
    int dataType;
    int samples;
    int rangeSize;
};
const Profile kDefault{1, 64, 64};
const Profile kRaw256{0, 256, 256};
constexpr int kChunkChirps = 16;
constexpr int kFrameChirps = 32;

void Configure(const Profile& p) {
    tagRADARPARAMETER& r = gRadarParameter;
    ZOLT_Interface_RadarParameter_Init(&r);
    tagRADAR_CHIPCONFIG_INFO& c = r.chipConfigInfo;
    c.chipType = 0;
    c.chipCount = 1;
    c.TxUseTDM = 0;
    c.RxChannelBit[0] = 3;
    c.dataType = p.dataType;
    c.samplesPerChirp = p.samples;
    c.chirpsPerFrame = kFrameChirps;
    c._2DFFTCalcSize = kChunkChirps;
    c.chirpsPerSecond = 1000;  // (1000 / 16) / 16: a report every 3 chunks
    c.rawSampleSize = p.samples;
    c._1DFFTCalcSize = p.rangeSize;
    c._1DFFTOutputStartCol = 0;
    c._1DFFTOutputCols = 64;
    c._1DFFTWindowType = 1;
    c._2DFFTWindowType = 2;
    c.samplesPerSecond = 1000000;
    c.chirpUpTimeUS = p.samples;
    c.chirpDownTimeUS = 20;
    c.rawSampleRate = 1;
    c.idleFreq = 60e9;
    c.topFreq = 61e9;
    c.DSRate = 1;
    c.frameTimeUS = 32000;
    r.bgRemoveInfo.BGRemoveEnable = 1;
    r.bgRemoveInfo.BGStaticTimeMS = 0;
    r.bgRemoveInfo.BGUpdateEnable = 1;
    r.bgRemoveInfo.BGMixCoef = 0.05;
    r.bgRemoveInfo.BGClusterRemoveEnable = 1;
    r.bgRemoveInfo.BGClusterAlpha = 0.9;
    r.bgRemoveInfo.BGClusterBeta = 0.8;
    r.objectDetectInfo.objectDetectType = 3;
    r.objectDetectInfo.rangeGateMin = 5;
    r.objectDetectInfo.rangeGateMax = 63;
    r.objectDetectInfo.rangeGateCount = 64;
}

// The chunk work without the pipeline: started (its thread waits for planes that never come),
// then chunks handed to ProcessFrame directly.
class BenchMttFilter : public CRadarProcessFilter_AlgorithmMTT {
public:
    explicit BenchMttFilter(const Profile& p) {
        Configure(p);
        OnStart();
    }
    using CRadarProcessFilter_AlgorithmMTT::ProcessFrame;
};

class CountingListener : public IRadarObjectDetectListener {
public:
    void OnRadarObjectDisplayInfoList(uint64_t, CPtrCtrl* objects, uint64_t) override {
        ++calls;
        found += objects->GetCount();
    }
    uint64_t calls = 0, found = 0;
};

// A person walking to and fro in front of a wall, as bins (1-D FFT) or chirps (raw): the four
// planes I0 Q0 I1 Q1 of one 16-chirp chunk.
std::vector<std::vector<int16_t>> ChunkPlanes(const Profile& p, int chunk) {
    std::vector<std::vector<int16_t>> planes(4, std::vector<int16_t>(static_cast<size_t>(kChunkChirps * p.samples)));
    const double bin = 20 + 8 * std::sin(chunk / 40.0), angle = 0.3 * std::sin(chunk / 25.0);
    for (int rx = 0; rx < 2; ++rx)
        for (int r = 0; r < kChunkChirps; ++r)
            for (int s = 0; s < p.samples; ++s) {
                double re = (s * 7 + r * 3 + rx) % 11 - 5.0, im = (s * 5 + r + 2 * rx) % 13 - 6.0;
                const double targets[2][3] = {
                    {bin, 3000, 2 * M_PI * 0.12 * (chunk * kChunkChirps + r) - rx * 2.5 * M_PI * std::sin(angle)},
                    {40, 4000, 0.7 - 0.4 * rx}};
                for (const auto& t : targets) {
                    double amp = 0, ph = t[2];
                    if (p.dataType == 0) {
                        amp = t[1] * 0.5;
                        ph += 2 * M_PI * t[0] * s / p.samples;
                    } else if (std::fabs(s - t[0]) <= 2.5) {
                        amp = t[1] / (1 + 1.5 * std::fabs(s - t[0]));
                    }
                    re += amp * std::cos(ph);
                    im += amp * std::sin(ph);
                }
                planes[2 * rx][static_cast<size_t>(r * p.samples + s)] = static_cast<int16_t>(std::lround(re));
                planes[2 * rx + 1][static_cast<size_t>(r * p.samples + s)] = static_cast<int16_t>(std::lround(im));
            }
    return planes;
}

// A loop of 240 chunks, so that the person moves while the timing runs.
struct SceneLoop {
    static constexpr int kChunks = 240;
    explicit SceneLoop(const Profile& p) {
        for (int k = 0; k < kChunks; ++k) {
            chunks.push_back(ChunkPlanes(p, k));
            pointers.emplace_back();
            for (auto& plane : chunks.back()) pointers.back().push_back(plane.data());
        }
    }
    int16_t* const* At(int64_t chunk) { return pointers[static_cast<size_t>(chunk % kChunks)].data(); }
    std::vector<std::vector<std::vector<int16_t>>> chunks;
    std::vector<std::vector<int16_t*>> pointers;
};

void RunFrames(benchmark::State& state, const Profile& p) {
    BenchMttFilter filter(p);
    CountingListener listener;
    filter.AddObjectDetectListener(&listener, 0);
    SceneLoop scene(p);
    int64_t chunk = 0;
    for (auto _ : state)
        for (int k = 0; k < kFrameChirps / kChunkChirps; ++k) {
            ++chunk;
            filter.ProcessFrame(chunk, scene.At(chunk));
        }
    state.SetItemsProcessed(state.iterations());
    state.counters["reports"] = static_cast<double>(listener.calls);
    state.counters["found_share"] =
        listener.calls > 0 ? static_cast<double>(listener.found) / static_cast<double>(listener.calls) : 0.0;
}

void BM_MttFrame(benchmark::State& state) { RunFrames(state, kDefault); }
void BM_MttRawFrame256(benchmark::State& state) { RunFrames(state, kRaw256); }

// One report on a map filled by 3 chunks of the scene (the map is refilled outside the timing).
void BM_MttReport(benchmark::State& state) {
    Configure(kDefault);
    const double rr = GetRangeResolution(&gRadarParameter);
    CSingleObjectTrack tracker;
    tracker.Init(0.005, rr, GetVelocityResolution(&gRadarParameter), nullptr, 0);
    // Cross products of a blob moving over the gate window.
    std::vector<CComplexMat> chunks;
    for (int k = 0; k < 30; ++k) {
        CComplexMat m(kChunkChirps, 59, 1);
        for (int i = 0; i < kChunkChirps; ++i)
            for (int c = 0; c < 59; ++c) {
                const double d2 = (i - 8.0) * (i - 8.0) + (c - 15.0 - k) * (c - 15.0 - k);
                const double amp = 2e6 * std::exp(-d2 / 3.0) + 50.0 * ((i * 7 + c * 3) % 5);
                const double ph = 0.4 * std::sin(k / 5.0) + (i - 8.0) / 16 * 4.6;
                m.SetOneValue(i, c, amp * std::cos(ph), -amp * std::sin(ph));
            }
        chunks.push_back(m);
    }
    size_t next = 0;
    double row = 0, col = 0, value = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The gate window starts at bin 5, as in the filter.
        for (int k = 0; k < 3; ++k) tracker.Process(chunks[next++ % chunks.size()], 5);
        state.ResumeTiming();
        tracker.LocatePeak(&row, &col, &value);
        benchmark::DoNotOptimize(value);
    }
    state.SetItemsProcessed(state.iterations());
}

// Resident pages after 10^5 chunks less those after the first 1000 (the counter "rss_growth_kB").
void BM_MttMemoryOver1e5Chunks(benchmark::State& state) {
    auto residentKB = [] {
        std::ifstream statm("/proc/self/statm");
        long pages = 0, resident = 0;
        statm >> pages >> resident;
        return resident * 4;
    };
    for (auto _ : state) {
        BenchMttFilter filter(kDefault);
        CountingListener listener;
        filter.AddObjectDetectListener(&listener, 0);
        SceneLoop scene(kDefault);
        int64_t chunk = 0;
        while (chunk < 1000) ++chunk, filter.ProcessFrame(chunk, scene.At(chunk));
        const long before = residentKB();
        while (chunk < 100000) ++chunk, filter.ProcessFrame(chunk, scene.At(chunk));
        state.counters["rss_growth_kB"] = static_cast<double>(residentKB() - before);
        benchmark::DoNotOptimize(listener.calls);
    }
}

// The same steps in numpy, vectorised where numpy can: bins into spectra, range weight,
// background mean and subtraction, the clutter recurrence (a loop over the chirps), windowed
// Doppler FFTs with the half swap and the running mean, cross products, the tracker's box
// means, peak centroid and projection (trigonometry on the selected cells, np.add.at); every
// third chunk a report: log10, 5 x 5 box mean, score, windowed peak centroid, Kalman filters,
// history. Printed: CPU seconds per frame of two chunks (the machine may be shared: compare with
// the CPU column of BM_MttFrame).
const char* kNumpyScript = R"(
import sys, time, math
import numpy as np
from scipy import ndimage
rows, bins, cols, g0, g1 = 16, 64, 64, 5, 63
chunks = np.fromfile(sys.argv[1], dtype=np.int16).astype(float).reshape(-1, 4, rows, bins)
dwin = 0.5 * (1 - np.cos(2 * np.pi * np.arange(rows) / (rows - 1)))
weight = (np.arange(cols) + 50.0) ** 3.5
scale = complex(7.54709580222772e-11, 6.560590289905074e-11)
rr, wave = 0.15, 0.005
bg = np.zeros((2, cols), complex); s1 = np.zeros((2, cols), complex); s2 = np.zeros((2, cols), complex)
dmean = np.zeros((2, rows, cols), complex)
state = {"map": np.zeros((200, 140)), "hist": [np.zeros((200, 140)) for _ in range(4)],
         "win": [0, 200, 0, 140], "k": [[0.0001, 1.0], [0.0001, 1.0]], "range": 0.0}
ii, cc = np.meshgrid(np.arange(rows), np.arange(g0, g1 + 1), indexing="ij")
turn = np.exp(1j * (ii - rows * 0.5) / rows * 4.6)
def box(m, a, b):
    return ndimage.uniform_filter(m, (b, a), mode="constant") * (a * b) / \
        ndimage.uniform_filter(np.ones_like(m), (b, a), mode="constant") / (a * b)
def centroid(m, r0, r1, c0, c1):
    w = m[r0:r1, c0:c1]
    pr, pc = np.unravel_index(np.argmax(w), w.shape)
    a, b = max(0, pr - 9), min(w.shape[0], pr + 10)
    c, d = max(0, pc - 9), min(w.shape[1], pc + 10)
    i, j = np.mgrid[a:b, c:d]
    dist = np.abs(i - pr) + np.abs(j - pc)
    ww = np.where(dist <= 1, w[a:b, c:d], np.where(dist <= 4, w[a:b, c:d] / np.maximum(dist, 1), 0))
    s = ww.sum()
    return (c0 + (j * ww).sum() / s, r0 + (i * ww).sum() / s, w[pr, pc]) if int(s) != 0 else (c0 - 1, r0 - 1, w[pr, pc])
def chunk(planes):
    a = planes[0::2, :, :cols] + 1j * planes[1::2, :, :cols]
    a *= weight
    bg[:] = 0.95 * bg + 0.05 * a.mean(axis=1)
    a -= bg[:, None, :]
    for i in range(rows):
        s1[:] = 0.1 * a[:, i] + 0.9 * s1
        y = a[:, i] - s1
        s2[:] = 0.2 * y + 0.8 * s2
        a[:, i] = y - s2
    d = np.fft.fftshift(np.fft.fft(a * dwin[None, :, None], axis=1), axes=1) / rows
    dmean[:] = 0.9 * dmean + 0.1 * d
    d = d - dmean
    x = (np.conj(d[1]) * d[0] * scale)[:, g0:g1 + 1]
    s = box(np.abs(x), 3, 3)
    dd = s - 2.5 * box(s, 1, 10)
    dd[dd < 0] = 0
    col, row, v = centroid(dd, 0, dd.shape[0], 0, dd.shape[1])
    state["range"] = (col + g0) * rr - 0.09 if v > 50000 else -1.0
    sel = np.zeros(dd.shape, bool); sel[4:rows - 4, 2:-2] = True; sel &= dd > 0
    z = x[sel] * turn[sel]
    p = np.where((np.abs(z.real) > 1e-16) & (np.abs(z.imag) > 1e-16), np.angle(z), 0)
    ang = np.arcsin(np.clip(p * wave * 0.5 / np.pi / 0.00625, -1, 1))
    c = cc[sel]
    keep = (np.abs(ang) < 1.4660765716752366) | (c < 0.5 / rr)
    dep = np.trunc(np.cos(ang) * c + 0.5) - 2
    lat = np.trunc(np.sin(ang) * c + 100.5) - 2
    off = lat - 100
    fov = (off != 0) & (np.sqrt(dep ** 2 + off ** 2) >= 0.5 / rr) & (dep / np.maximum(np.abs(off), 1) <= 0.3457)
    keep &= ~fov
    r = np.clip(199 - lat[keep], 0, 199).astype(int)
    k = np.clip(dep[keep], 0, 139).astype(int)
    np.add.at(state["map"], (r, k), dd[sel][keep])
def report():
    m = state["map"]
    nz = m != 0
    m[nz] = np.log10(m[nz] + 1)
    m = box(m, 5, 5)
    h = state["hist"]
    score = 2 * m + h[0] + h[1] + h[2] + h[3]
    w = state["win"]
    col, row, v = centroid(score, w[0], w[1], w[2], w[3])
    if v > 1:
        for f, z in zip(state["k"], (row, col)):
            g = f[1] / (f[1] + 0.0005); f[1] = f[1] - g * f[1] + 0.0001; f[0] += g * (z - f[0])
        r, c = int(state["k"][0][0] + 0.5), int(state["k"][1][0] + 0.5)
        state["win"] = [max(0, r - 6), min(200, r + 7), max(0, c - 6), min(140, c + 7)]
    else:
        state["win"] = [max(0, w[0] - 2), min(200, w[1] + 2), max(0, w[2] - 2), min(140, w[3] + 2)]
    state["hist"] = h[1:] + [m]
    state["map"] = np.zeros((200, 140))
n = 0
def step(j):
    global n
    chunk(chunks[j % len(chunks)].copy())
    n += 1
    if n % 3 == 0:
        report()
for j in range(12): step(j)
frames = 150
t = time.process_time()
for j in range(2 * frames): step(j)
print((time.process_time() - t) / frames)
)";

void BM_NumpyMttFrame(benchmark::State& state) {
    const std::string data = "/tmp/zolt_mtt_bench.bin", script = "/tmp/zolt_mtt_bench.py";
    if (FILE* f = std::fopen(data.c_str(), "wb")) {
        for (int chunk = 0; chunk < SceneLoop::kChunks; ++chunk)
            for (const auto& plane : ChunkPlanes(kDefault, chunk))
                std::fwrite(plane.data(), sizeof(int16_t), plane.size(), f);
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
        state.SetIterationTime(seconds);
    }
    state.SetItemsProcessed(state.iterations());
    std::remove(data.c_str());
    std::remove(script.c_str());
}
}  // namespace

BENCHMARK(BM_MttFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NumpyMttFrame)->UseManualTime()->Iterations(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MttReport)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MttRawFrame256)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MttMemoryOver1e5Chunks)->Iterations(1)->Unit(benchmark::kMillisecond);
