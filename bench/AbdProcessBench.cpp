// The ABD filter's frame work (spectrum per frame, the presence detector every fourth frame)
// against numpy doing the same steps on the same data, timed by python3 in the same run; the
// raw path (window and a 256-point FFT per chirp) likewise; and the resident size over 10^5
// frames.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "dataprocess/processing/CRadarProcessFilter_AlgorithmABD.h"
#include "dataprocess/parameter/RadarParameter.h"

namespace {
// Drives the ABD filter's frame work directly, without its thread, and sets it beside a numpy
// script run by a python3 child process. A Profile fixes the data type and sizes; the filter's
// constructor copies it into the global gRadarParameter, and SeededPlanes makes the same samples
// for both sides. The C++ benchmarks hand two plane pointers to ProcessFrame, while RunNumpy
// passes the planes and the script through files in /tmp and reads back one time in seconds. The
// memory benchmark reuses the filter and compares resident size early and late in a long run.
struct Profile {
    int dataType;
    int chirps;
    int samples;
    int fftSize;
};
const Profile kDefault{1, 32, 64, 64};  // 32 chirps x 64 bins of 1-D FFT output
// Data type 0 with 256 samples per chirp, as many as the FFT has points. The script's non-"cycle"
// branch hard-codes the same 32 x 256 shape, so the two must change together.
const Profile kRaw{0, 32, 256, 256};

// The frame work without the thread: the hooks the frame would call, called directly.
class BenchAbdFilter : public CRadarProcessFilter_AlgorithmABD {
public:
    // The hooks take no arguments, so the profile goes into the global configuration before they
    // are called. Building a second filter overwrites those global settings.
    explicit BenchAbdFilter(const Profile& p) {
        tagRADAR_CHIPCONFIG_INFO& chip = gRadarParameter.chipConfigInfo;
        chip.dataType = p.dataType;
        chip.chirpsPerFrame = p.chirps;
        chip.samplesPerChirp = p.samples;
        chip.rawSampleSize = p.samples;
        chip._1DFFTCalcSize = p.fftSize;
        chip._1DFFTWindowType = 1;
        chip._1DFFTScaleEnable = 1;
        OnComputeDerivedValues();
        OnCreateAlgorithmState();
    }
    ~BenchAbdFilter() override { OnFreeAlgorithmState(); }
    using CRadarProcessFilter_AlgorithmABD::ProcessFrame;
};

// Folds one element of each reported array into a running sum, which the benchmarks pass to
// DoNotOptimize so that the results count as used. It reads index 3, so the array must hold at
// least four entries.
class CountingListener : public IRadarABDResultListener {
public:
    void OnRadarABDProcessResult_250M(uint64_t, unsigned int* const current, unsigned int* const, eDETECTSTATUS_250M,
                                      int, int, int, int, uint64_t) override {
        sum += current[3];
    }
    uint64_t sum = 0;
};

// The fixed seed gives identical data on each call with the same profile, which is what makes the
// C++ and numpy timings comparable. One plane follows the other: kDefault gives 2 x 32 x 64 = 4096
// values, the second plane starting at 2048. The bounds of +-3000 fit in int16_t.
std::vector<int16_t> SeededPlanes(const Profile& p) {
    std::mt19937 rng(3636);
    std::uniform_int_distribution<int> value(-3000, 3000);
    std::vector<int16_t> v(2 * static_cast<size_t>(p.chirps) * static_cast<size_t>(p.samples));
    for (int16_t& x : v) x = static_cast<int16_t>(value(rng));
    return v;
}

// One iteration is four consecutive frames. The frame number runs on across iterations (1 to 4,
// then 5 to 8), so each iteration holds exactly one detector frame and costs the same mix of work.
void BM_AbdFourFrameCycle(benchmark::State& state) {
    BenchAbdFilter filter(kDefault);
    CountingListener listener;
    filter.AddListener(&listener, 0);
    std::vector<int16_t> planes = SeededPlanes(kDefault);
    int16_t* const work[2] = {planes.data(), planes.data() + planes.size() / 2};
    int64_t frame = 0;
    for (auto _ : state)
        for (int i = 0; i < 4; ++i) filter.ProcessFrame(++frame, work);
    benchmark::DoNotOptimize(listener.sum);
    state.SetItemsProcessed(state.iterations() * 4);
    // kIsRate divides the frame count by the elapsed time and kInvert takes the reciprocal,
    // leaving time per frame: 4000 frames in 0.02 s are 200000 per second, hence 5e-6 s.
    state.counters["us_per_frame"] = benchmark::Counter(
        static_cast<double>(state.iterations() * 4), benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
        benchmark::Counter::OneK::kIs1000);
}

void BM_AbdRawPath(benchmark::State& state) {
    BenchAbdFilter filter(kRaw);
    std::vector<int16_t> planes = SeededPlanes(kRaw);
    int16_t* const work[2] = {planes.data(), planes.data() + planes.size() / 2};
    for (auto _ : state) filter.ProcessFrame(1, work);  // not a detector frame: window and FFT only
    state.SetItemsProcessed(state.iterations());
}

// Resident pages after 10^5 frames less those after the first 1000 (the counter "rss_growth_kB").
void BM_AbdMemoryOver1e5Frames(benchmark::State& state) {
    // The second field of statm is the resident page count, turned into kB at 4 kB per page. If
    // the file can't be read, the result is 0.
    auto residentKB = [] {
        std::ifstream statm("/proc/self/statm");
        long pages = 0, resident = 0;
        statm >> pages >> resident;
        return resident * 4;
    };
    for (auto _ : state) {
        BenchAbdFilter filter(kDefault);
        CountingListener listener;
        filter.AddListener(&listener, 0);
        std::vector<int16_t> planes = SeededPlanes(kDefault);
        int16_t* const work[2] = {planes.data(), planes.data() + planes.size() / 2};
        int64_t frame = 0;
        while (frame < 1000) filter.ProcessFrame(++frame, work);
        // The first 1000 frames, 250 detector cycles, let buffers that are first touched during
        // processing settle, so that start-up cost is not taken for growth.
        const long before = residentKB();
        while (frame < 100000) filter.ProcessFrame(++frame, work);
        state.counters["rss_growth_kB"] = static_cast<double>(residentKB() - before);
        benchmark::DoNotOptimize(listener.sum);
    }
}

// The same steps in numpy: bins copied into a complex spectrum per frame; every fourth frame
// the fixed-point detector vectorised over the 7 bins (a loop over the 64 chirps).
const char* kNumpyScript = R"(
import sys, time
import numpy as np
mode = sys.argv[2]
chirps, samples = (32, 64) if mode == "cycle" else (32, 256)
raw = np.fromfile(sys.argv[1], dtype=np.int16).astype(np.int64).reshape(2, chirps, samples)
i_plane, q_plane = raw[0], raw[1]
window = 0.54 - 0.46 * np.cos(2 * np.pi * np.arange(samples) / (samples - 1))
fast = np.zeros((2, 7), dtype=np.int64)
slow = np.zeros((2, 7), dtype=np.int64)
history = np.zeros((50, 7), dtype=np.int64)
state = {"index": 0}
thresholds = np.array([50, 50, 33, 28, 22, 21, 20], dtype=np.int64)
def mag(a, b):
    lo, hi = np.minimum(a, b), np.maximum(a, b)
    return ((lo * 11) >> 5) - (hi >> 5) + hi
def detect(spectrum):
    global fast, slow
    x = np.stack([np.trunc(spectrum.real[:, :7]), np.trunc(spectrum.imag[:, :7])]).astype(np.int64)
    new = x[:, 0] * 64 - (fast >> 4) + fast
    out = (x[:, 0] * 1024 - new) >> 10
    fast = new
    a = ((out + 0x8000) & 0xFFFF) - 0x8000
    a = np.where(a < 0, ((1 - a + 0x8000) & 0xFFFF) - 0x8000, a)
    current = mag(a[0], a[1]) & 0xFFFF
    acc = np.zeros((2, 7), dtype=np.int64)
    for n in range(64):
        row = x[:, min(n, x.shape[1] - 1)]
        d = row * 1024 - (slow >> 7)
        slow = slow + d
        acc += d >> 10
    acc = np.clip(acc, -(1 << 31), (1 << 31) - 1)
    acc = np.where(acc < 0, 1 - acc, acc)
    history[state["index"]] = mag(acc[0], acc[1])
    state["index"] = (state["index"] + 1) % 50
    average = np.minimum(history.sum(axis=0), 0xFFFFFFFF) >> 4
    near = current[2:].max()
    level = average // 10 - thresholds
    return current, average, near, level[2:].max()
spectrum = np.zeros((chirps, 64), dtype=complex)
def cycle():
    for f in range(4):
        spectrum[:, :64] = i_plane[:, :64] + 1j * q_plane[:, :64]
    return detect(spectrum)
def raw_path():
    x = q_plane * window + 1j * (i_plane * window)
    return np.fft.fft(x, axis=1) / (samples * 0.0625)
run = cycle if mode == "cycle" else raw_path
run()
n = 2000
t = time.perf_counter()
for _ in range(n): run()
print((time.perf_counter() - t) / n / (4 if mode == "cycle" else 1))
)";

// The script does its own timing: one warm-up run, then 2000 timed runs, printing the mean in
// seconds, divided by 4 in "cycle" mode. Interpreter start and file loading therefore stay out of
// the result.
void RunNumpy(benchmark::State& state, const Profile& p, const char* mode) {
    const std::string data = "/tmp/zolt_abd_bench.bin", script = "/tmp/zolt_abd_bench.py";
    const std::vector<int16_t> planes = SeededPlanes(p);
    if (FILE* f = std::fopen(data.c_str(), "wb")) {
        // Written as bare int16 values with no header, since np.fromfile reads them back and
        // reshapes them to (2, chirps, samples).
        std::fwrite(planes.data(), sizeof(int16_t), planes.size(), f);
        std::fclose(f);
    }
    if (FILE* f = std::fopen(script.c_str(), "w")) {
        std::fputs(kNumpyScript, f);
        std::fclose(f);
    }
    for (auto _ : state) {
        double seconds = 0;
        // OMP_NUM_THREADS=1 holds OpenMP code in the child to one thread, to match the
        // single-threaded calls on the C++ side.
        FILE* pipe = popen(("OMP_NUM_THREADS=1 /usr/bin/python3 " + script + " " + data + " " + mode).c_str(), "r");
        // A script that dies prints no number, so fscanf does not return 1 and the benchmark is
        // marked as failed.
        if (pipe == nullptr || std::fscanf(pipe, "%lf", &seconds) != 1) state.SkipWithError("python3 failed");
        if (pipe != nullptr) pclose(pipe);
        state.SetIterationTime(seconds);
    }
    state.SetItemsProcessed(state.iterations());
}

// Per frame (a quarter of the four-frame cycle), to set beside BM_AbdFourFrameCycle's us_per_frame.
void BM_NumpyAbdPerFrame(benchmark::State& state) { RunNumpy(state, kDefault, "cycle"); }
void BM_NumpyAbdRawPath(benchmark::State& state) { RunNumpy(state, kRaw, "raw"); }
}  // namespace

BENCHMARK(BM_AbdFourFrameCycle)->Unit(benchmark::kMicrosecond);
// UseManualTime reports the value given to SetIterationTime instead of the child's whole run. One
// iteration is enough because the averaging happens inside the script.
BENCHMARK(BM_NumpyAbdPerFrame)->UseManualTime()->Iterations(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AbdRawPath)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NumpyAbdRawPath)->UseManualTime()->Iterations(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AbdMemoryOver1e5Frames)->Iterations(1)->Unit(benchmark::kMillisecond);
