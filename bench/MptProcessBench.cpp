// The MPT filter's frame on the set-up it was built for (two chips transmitting in turn: Tx 2 x
// Rx 4 raw, 256-point range FFT, 64 output bins, 32 chirps of 997 us: 32 ms frames), with point
// and object listeners: the mean ProcessFrame over a detection cycle of 4 frames, the detection
// frame alone, the energy report, OnStart, and numpy doing the same steps on the same data, timed
// by python3 in the same run. Goals: a cycle's mean at most 2% of the frame period (640 us), the
// detection frame at most 4% (1280 us), at least 5x numpy.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "dataprocess/processing/CRadarProcessFilter_AlgorithmMPT.h"
#include "dataprocess/parameter/RadarParameter.h"

namespace {
// Measures a started MPT filter on raw chirps of eight channels, and the same work in numpy.
// Configure fills the global gRadarParameter and BenchMptFilter then calls OnStart; Scene supplies
// 64 ready frames, built once and shared. Frames are numbered from 1 and each fourth is a
// detection frame, so one benchmark averages over all frames while RunDetectionFrames times only
// the last of each four. CountingListener receives the reports and Report turns its sums into
// counters. The numpy benchmark passes scene and script through files in /tmp and reads back one
// time.
constexpr int kChirps = 32;
constexpr int kSamples = 256;
constexpr int kChannels = 8;
// The filter's setting, the untimed loop and the object counter all use this constant and change
// together. The script has its own literal 4.
constexpr int kDetectRate = 4;
// A multiple of kDetectRate, so the detection frames fall on the same scene steps in each round:
// 4, 8 and so on, with frame 64 at step 0.
constexpr int kSceneFrames = 64;

// Starts from the Init call and overwrites the fields this set-up needs; the rest keep what that
// call leaves. It writes the shared global, so it has to run before OnStart.
void Configure() {
    tagRADARPARAMETER& r = gRadarParameter;
    ZOLT_Interface_RadarParameter_Init(&r);
    tagRADAR_CHIPCONFIG_INFO& c = r.chipConfigInfo;
    c.chipType = 2;
    c.chipCount = 2;
    c.TxUseTDM = 1;
    // Two bits set stand for two receivers per chip: 2 chips give 4 receivers, and with 2
    // transmitters in turn 8 virtual channels, which is kChannels.
    for (int& bits : c.RxChannelBit) bits = 3;
    c.dataType = 0;
    c.samplesPerChirp = kSamples;
    c.chirpsPerFrame = kChirps;
    c._2DFFTCalcSize = kChirps;
    c.rawSampleSize = kSamples;
    c._1DFFTCalcSize = kSamples;
    c._1DFFTOutputStartCol = 0;
    // Only 64 of the 256 range bins are kept, the w = 64 of the script.
    c._1DFFTOutputCols = 64;
    c._1DFFTWindowType = 1;
    c._2DFFTWindowType = 2;
    c.samplesPerSecond = 1000000;
    // 256 samples at 1000000 per second take 256 us. With the 741 us below, a chirp lasts 997 us
    // and 32 chirps take 31904 us, which fits the 32000 us frame.
    c.chirpUpTimeUS = 256;
    c.chirpStartTimeUS = 0;
    c.chirpDownTimeUS = 741;  // 997 us a chirp
    c.chirpStopTimeUS = 0;
    c.rawSampleRate = 1;
    c.idleFreq = 60e9;
    c.topFreq = 61e9;
    c.DSRate = 1;
    c.frameTimeUS = 32000;
    r.calibrationInfo.antennaSpace = 2.5;
    r.bgRemoveInfo.BGClusterAlpha = 0.9;
    r.bgRemoveInfo.BGClusterBeta = 0.8;
    r.bgRemoveInfo.BGAccAvgCount = 64;
    tagRADAR_OBJECTDETECT_INFO& od = r.objectDetectInfo;
    od.objectDetectType = 2;
    // The script clears the columns below 3 and from 61 up, which leaves the same gate of 3 to 60.
    od.rangeGateMin = 3;
    od.rangeGateMax = 60;
    od.objectMinEnergy = 100;
    od.horzAngleRxIndex[0] = -1;
    od.horzAngleRxIndex[1] = -1;
    od.MOD_ObjectAreaRadius = 0.5;
    od.MPT_InterpolationRate = 1;
    od.MPT_MTIFuncType = 0;
    // The same 0.02 is a literal in the script's alpha, so both thresholds have to be changed
    // together.
    od.MPT_Threshold = 0.02;
    od.MPT_DetectFrameRate = kDetectRate;
    od.MPT_DisappearCount = 15;
}

// The frame work without the pipeline: started (its thread waits for planes that never come),
// then frames handed to ProcessFrame directly.
class BenchMptFilter : public CRadarProcessFilter_AlgorithmMPT {
public:
    // The base class is constructed before Configure runs, so these settings can take effect only
    // from OnStart onward.
    BenchMptFilter() {
        Configure();
        OnStart();
    }
    using CRadarProcessFilter_AlgorithmMPT::ProcessFrame;
};

// One object implements three listener interfaces, so a benchmark chooses the reports it pays for
// by where it registers the object. The callbacks only add up sizes, which keeps their own cost
// low.
class CountingListener : public IRadarObjectDetectListener,
                         public IRadarPointCloudListener,
                         public IRadarDataProcessListener {
public:
    void OnRadarObjectDisplayInfoList(uint64_t, CPtrCtrl* objects, uint64_t) override { objectSum += objects->GetCount(); }
    void OnRadarPointCloudInfoList(uint64_t, CPtrCtrl* points, uint64_t) override { pointSum += points->GetCount(); }
    // Raw and FFT reports arrive through the same interface as the energy report and are dropped.
    void OnRadarDataRawInfo(uint64_t, int, int, const CComplexMat*, uint64_t) override {}
    void OnRadarDataFFTInfo(uint64_t, int, int, const CComplexMat*, const CComplexMat*, const CComplexMat*,
                            const CComplexMat*, uint64_t) override {}
    void OnRadarDataEnergyInfo(uint64_t, int, int, const CComplexMat*, const CComplexMat&, const CComplexMat&,
                               const CComplexMat& xy, uint64_t) override {
        // Sums cells, not calls; RunDetectionFrames divides by the map size to get the number of
        // reports.
        energySum += xy.Size();
    }
    uint64_t objectSum = 0, pointSum = 0, energySum = 0;
};

// Two people walking: raw chirps of eight virtual channels with noise.
std::vector<std::vector<int16_t>> ScenePlanes(int frame) {
    std::vector<std::vector<int16_t>> planes(2 * kChannels, std::vector<int16_t>(kChirps * kSamples));
    // One target moves out by 0.3 bins a frame and the other in by 0.25, so they meet at bin 30 at
    // frame 60, shortly before the 64-frame loop ends.
    const double bins[2] = {12.0 + 0.3 * frame, 45.0 - 0.25 * frame};
    const double doppler[2] = {0.09, -0.06};
    const double phase[2] = {-0.5, 1.1};
    for (int v = 0; v < kChannels; ++v)
        for (int r = 0; r < kChirps; ++r)
            for (int s = 0; s < kSamples; ++s) {
                double re = (s * 7 + r * 3 + v) % 11 - 5.0, im = (s * 5 + r + 2 * v) % 13 - 6.0;
                for (int t = 0; t < 2; ++t) {
                    // The first term is the range tone, bins[t] turns per chirp, which a 256-point
                    // FFT shows at that bin. The Doppler term adds a fixed part of a turn per
                    // chirp: 0.09 x 32 is 2.88 rows from the centre of a 32-row spectrum, -0.06 is
                    // 1.92 rows to the other side. The last term is the direction, a phase step
                    // per channel.
                    const double ph = 2 * M_PI * (bins[t] * s / kSamples + doppler[t] * r) + phase[t] * v;
                    re += 2000 * std::cos(ph);
                    im += 2000 * std::sin(ph);
                }
                // Two tones of 2000 and the small pattern stay near 4000 at most, so the cast to
                // int16_t cannot overflow. Real parts go to even planes and imaginary parts to odd
                // ones, the order the script's reshape expects.
                planes[2 * v][static_cast<size_t>(r * kSamples + s)] = static_cast<int16_t>(std::lround(re));
                planes[2 * v + 1][static_cast<size_t>(r * kSamples + s)] = static_cast<int16_t>(std::lround(im));
            }
    return planes;
}

struct SceneLoop {
    SceneLoop() {
        for (int f = 0; f < kSceneFrames; ++f) {
            frames.push_back(ScenePlanes(f % 100));
            pointers.emplace_back();
            // The addresses stay valid while frames grows, because a moved vector keeps its heap
            // storage. They would not follow a copy of the struct.
            for (auto& plane : frames.back()) pointers.back().push_back(plane.data());
        }
    }
    // Wraps the running frame number, so a benchmark can run for as many frames as the library
    // asks.
    int16_t* const* At(int64_t frame) { return pointers[static_cast<size_t>(frame % kSceneFrames)].data(); }
    std::vector<std::vector<std::vector<int16_t>>> frames;
    std::vector<std::vector<int16_t*>> pointers;
};

SceneLoop& Scene() {
    // Building takes over 8 million sine and cosine pairs (64 frames x 8 channels x 8192 samples x
    // 2 targets), so it is done once and shared by the benchmarks.
    static SceneLoop scene;
    return scene;
}

void Report(benchmark::State& state, const CountingListener& l, int64_t frames) {
    state.counters["points_per_frame"] = static_cast<double>(l.pointSum) / static_cast<double>(frames);
    // Objects are divided by the number of completed detection cycles, in whole numbers: 10 frames
    // count as 2. The lower limit of 1 avoids a division by zero in trial runs of fewer than 4
    // frames.
    state.counters["objects_per_detection"] =
        static_cast<double>(l.objectSum) / std::max<double>(1.0, static_cast<double>(frames / kDetectRate));
}

// Mean over whole detection cycles: every iteration is one frame.
void BM_MptFrameMeanOverCycle(benchmark::State& state) {
    BenchMptFilter filter;
    CountingListener l;
    filter.AddObjectDetectListener(&l, 0);
    filter.AddPointCloudListener(&l, 0);
    SceneLoop& scene = Scene();
    int64_t frame = 0;
    // A detection frame comes once in four iterations, so the mean is that of a cycle only over
    // many iterations; a run of one iteration has no detection frame in it.
    for (auto _ : state) {
        ++frame;
        filter.ProcessFrame(frame, scene.At(frame));
    }
    Report(state, l, frame);
    state.SetItemsProcessed(state.iterations());
}

// The detection frame alone (the three frames before it run untimed).
void RunDetectionFrames(benchmark::State& state, bool energy) {
    BenchMptFilter filter;
    CountingListener l;
    filter.AddObjectDetectListener(&l, 0);
    filter.AddPointCloudListener(&l, 0);
    // The data listener is added only on request, so the difference between the two detection
    // benchmarks is the cost of the reports.
    if (energy) filter.AddDataProcessListener(&l, 0);
    SceneLoop& scene = Scene();
    int64_t frame = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Frames 1 to 3 of each cycle still have to be processed, since the detection frame works
        // on what they accumulated; they are just kept out of the timing.
        for (int k = 1; k < kDetectRate; ++k) ++frame, filter.ProcessFrame(frame, scene.At(frame));
        ++frame;
        state.ResumeTiming();
        // The frame number is a multiple of kDetectRate here: 4 in the first iteration, 8 in the
        // second.
        filter.ProcessFrame(frame, scene.At(frame));
    }
    Report(state, l, frame);
    // Turns summed cells into a number of reports, taking each map as 64 x 128 = 8192 cells. A
    // different map size needs a different divisor.
    state.counters["energy_reports"] = static_cast<double>(l.energySum) / (64.0 * 128.0);
}

void BM_MptDetectionFrame(benchmark::State& state) { RunDetectionFrames(state, false); }
void BM_MptDetectionFrameWithEnergyReport(benchmark::State& state) { RunDetectionFrames(state, true); }

void BM_MptOnStart(benchmark::State& state) {
    Configure();
    // The plain class is used because BenchMptFilter starts itself on construction; here each
    // iteration times one start with its stop.
    CRadarProcessFilter_AlgorithmMPT filter;
    for (auto _ : state) {
        filter.OnStart();
        filter.OnStop();
    }
}

// The same steps in numpy, vectorised where numpy allows: range FFTs of the eight channels,
// mean-chirp MTI, windowed Doppler FFTs with the half swap, mean magnitude, the 9 x 9 CA-CFAR
// by box sums, top five per range column, the 64-point angle FFT per peak, the range-angle map,
// 3 x 3 smoothing, accumulation; every 4th frame the normalised CFAR, labelling of 4-connected
// clusters and nearest-neighbour matching of their centroids to tracks.
const char* kNumpyScript = R"(
import sys, time, math
import numpy as np
from scipy import ndimage
rows, samples, w, ch = 32, 256, 64, 8
frames = np.fromfile(sys.argv[1], dtype=np.int16).astype(float).reshape(-1, ch, 2, rows, samples)
k = np.arange(samples)
rwin = 0.54 - 0.46 * np.cos(2 * np.pi * k / (samples - 1))
m = 16
dwin = 0.5 * (1 - np.cos(2 * np.pi * np.arange(m) / (m - 1)))
h = math.ceil(math.sin(math.pi / 3) * w)
alpha = 56 * (0.02 ** (-1 / 56) - 1)
ring = np.ones((9, 9)); ring[2:7, 2:7] = 0
state0 = np.zeros((ch, w), complex)
z = np.zeros((w, 2 * h + 1), complex)
tracks = []
def cfar(v):
    s = ndimage.correlate(v, ring, mode="constant")
    hit = np.zeros(v.shape, bool)
    hit[4:-4, 4:-4] = v[4:-4, 4:-4] > alpha * s[4:-4, 4:-4] / 56
    return hit
def frame(n, planes):
    global state0, z, tracks
    raw = (planes[:, 0] + 1j * planes[:, 1]) * rwin
    a = np.fft.fft(raw, axis=2)[:, :, :w]
    mm = np.zeros_like(a)
    mm[:, :m] = a[:, :m] - state0[:, None, :]
    state0 = a[:, :m].mean(axis=1)
    mm[:, :m] *= dwin[None, :, None]
    x = np.fft.fftshift(np.fft.fft(mm, axis=1), axes=1)
    mag = np.abs(x).mean(axis=0)
    hit = cfar(mag)
    hit[:, :3] = False; hit[:, 61:] = False
    ii, cc = np.nonzero(hit)
    vals = mag[ii, cc]
    mean = vals.mean() if len(vals) else 0.0
    p = np.zeros((w, 2 * h + 1), complex)
    for c in np.unique(cc):
        sel = np.nonzero(cc == c)[0]
        best = sel[np.argsort(-vals[sel], kind="stable")][:5]
        for j in best:
            if vals[j] <= mean: continue
            g = ii[j]
            s = x[:, g, c]
            spec = np.fft.fftshift(np.fft.fft(s, 64))
            ang = math.asin(2 * (32 - int(np.argmax(np.abs(spec)))) / 64 / 1.1)
            f, l = int(math.cos(ang) * c), int(math.sin(ang) * c)
            if f < w and -h < l < h:
                val = np.abs(s).sum()
                if val > p[f, l + h].real: p[f, l + h] = complex(val, g - 16)
    q = ndimage.uniform_filter(p.real, 3, mode="constant") + 1j * ndimage.uniform_filter(p.imag, 3, mode="constant")
    if n % 4 == 1: z = np.zeros_like(z)
    z = z + q
    if n % 4 == 0:
        y = (z.real + 1) / (z.real.max() + 1) + 1
        pw = y * y + z.imag * z.imag
        e = np.where(pw >= 1, 10 * np.log10(np.maximum(pw, 1)), 0.0)
        det = cfar(e) & (e > 2)
        lab, count = ndimage.label(det)
        cents = [c for c, size in zip(ndimage.center_of_mass(det, lab, range(1, count + 1)),
                 ndimage.sum(det, lab, range(1, count + 1))) if size > 3]
        new = []
        for c in cents:
            d = [math.hypot(c[0] - t[0], c[1] - t[1]) for t in tracks]
            if d and min(d) < 10: tracks[int(np.argmin(d))] = c
            else: new.append(c)
        tracks = (tracks + new)[-8:]
    pts = [(r, c) for r, c in zip(*np.nonzero(p.real >= 1))]
    return len(pts)
for i in range(4): frame(i + 1, frames[i])
n = 200
t = time.perf_counter()
for j in range(n): frame(j + 5, frames[(j + 4) % len(frames)])
print((time.perf_counter() - t) / n)
)";

void BM_NumpyMptPerFrame(benchmark::State& state) {
    const std::string data = "/tmp/zolt_mpt_bench.bin", script = "/tmp/zolt_mpt_bench.py";
    if (FILE* f = std::fopen(data.c_str(), "wb")) {
        // Writes the frames the filter benchmarks use, 16 planes each. The script takes channel,
        // real or imaginary part, chirp and sample from the position in the file.
        for (int frame = 0; frame < kSceneFrames; ++frame)
            for (const auto& plane : Scene().frames[static_cast<size_t>(frame)])
                std::fwrite(plane.data(), sizeof(int16_t), plane.size(), f);
        std::fclose(f);
    }
    if (FILE* f = std::fopen(script.c_str(), "w")) {
        std::fputs(kNumpyScript, f);
        std::fclose(f);
    }
    for (auto _ : state) {
        double seconds = 0;
        // OMP_NUM_THREADS=1 holds libraries that use OpenMP to one thread, so numpy's figure does
        // not depend on the number of cores.
        FILE* pipe = popen(("OMP_NUM_THREADS=1 /usr/bin/python3 " + script + " " + data).c_str(), "r");
        // The one printed number is the mean of 200 frames. They are numbered from 5, after 4
        // untimed ones, and so cover 50 whole detection cycles, comparable with the mean over a
        // cycle above.
        if (pipe == nullptr || std::fscanf(pipe, "%lf", &seconds) != 1) state.SkipWithError("python3 failed");
        if (pipe != nullptr) pclose(pipe);
        // The time python takes to start and load the data is not in this figure.
        state.SetIterationTime(seconds);
    }
    state.SetItemsProcessed(state.iterations());
}
}  // namespace

// Here an iteration is one frame of any kind, while in the next two it is one detection frame, so
// their times are not to be compared as equal units.
BENCHMARK(BM_MptFrameMeanOverCycle)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MptDetectionFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MptDetectionFrameWithEnergyReport)->Unit(benchmark::kMicrosecond);
// Manual time makes the library use the script's figure, and a single iteration starts python just
// once.
BENCHMARK(BM_NumpyMptPerFrame)->UseManualTime()->Iterations(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MptOnStart)->Unit(benchmark::kMicrosecond);
