// The MOD filter's frame (range spectra to range-Doppler maps, background and clutter removal,
// energy and angle maps, top-view projection, accumulator, detection) against numpy doing the
// same steps through the accumulator update on the same data, timed by python3 in the same run;
// the raw path with 8 virtual channels; OnStart; and the resident size over 10^5 frames.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "dataprocess/processing/CRadarProcessFilter_MOD.h"
#include "dataprocess/parameter/RadarParameter.h"

namespace {
// Times a started MOD filter by calling ProcessFrame directly on synthetic planes, with a numpy
// run on the same kind of data beside it. A Profile goes through Configure into the global
// gRadarParameter, and the BenchModFilter constructor then calls OnStart, in that order. SceneLoop
// holds 64 precomputed frames that RunFrames cycles through, while CountingListener adds up the
// reported objects. The parameters are global, so each benchmark that runs a filter configures
// them for itself. The numpy benchmark passes planes and script through files in /tmp and takes
// the time that python prints.
struct Profile {
    int dataType;
    int chips;  // 2 receivers each; several chips transmit in turn
    int chirps;
    int bins;
    int type;
};
// One chip with two receivers gives 2 channels of 16 x 64 bins, the shape the numpy script has as
// literals in rows, bins and ch. The two default profiles differ only in type, which becomes
// objectDetectType.
const Profile kDefault0{1, 1, 16, 64, 0};
const Profile kDefault1{1, 1, 16, 64, 1};
const Profile kRaw8{0, 2, 32, 256, 1};  // 2 Tx x 4 Rx, 256-point range FFT, 32 chirps

// Starts from the Init call, so a field not set here keeps what that call leaves in it. The last
// profile written is the one in force for whatever reads the global afterwards.
void Configure(const Profile& p) {
    tagRADARPARAMETER& r = gRadarParameter;
    ZOLT_Interface_RadarParameter_Init(&r);
    tagRADAR_CHIPCONFIG_INFO& c = r.chipConfigInfo;
    c.chipType = 0;
    c.chipCount = p.chips;
    // Chips that transmit in turn multiply the channels: kRaw8 has 2 transmitters and 2 x 2
    // receivers, which makes 8 virtual channels.
    c.TxUseTDM = p.chips > 1 ? 1 : 0;
    for (int& bits : c.RxChannelBit) bits = 3;
    c.dataType = p.dataType;
    c.samplesPerChirp = p.bins;
    c.chirpsPerFrame = p.chirps;
    c._2DFFTCalcSize = p.chirps;
    c.rawSampleSize = p.bins;
    c._1DFFTCalcSize = p.bins;
    c._1DFFTOutputStartCol = 0;
    // The output stays at 64 columns whatever the FFT length, so kRaw8 keeps 64 of its 256 range
    // bins and the other profiles keep all of theirs.
    c._1DFFTOutputCols = 64;
    c._1DFFTWindowType = 1;
    c._2DFFTWindowType = 1;
    c.samplesPerSecond = 1000000;
    c.chirpUpTimeUS = 300;
    c.chirpDownTimeUS = 20;
    c.rawSampleRate = 1;
    c.idleFreq = 60e9;
    c.topFreq = 61e9;
    c.DSRate = 1;
    c.frameTimeUS = 32000;
    r.calibrationInfo.antennaSpace = 2.5;
    r.bgRemoveInfo.BGRemoveEnable = 1;
    r.bgRemoveInfo.BGStaticTimeMS = 0;
    r.bgRemoveInfo.BGUpdateEnable = 1;
    // The script repeats these coefficients as literals: 0.05 in the background mean, 0.9 and 0.8
    // in the clutter recurrence, 63/64 in the accumulator's background. A change here needs the
    // same change there.
    r.bgRemoveInfo.BGMixCoef = 0.05;
    r.bgRemoveInfo.BGClusterRemoveEnable = 1;
    r.bgRemoveInfo.BGClusterAlpha = 0.9;
    r.bgRemoveInfo.BGClusterBeta = 0.8;
    r.bgRemoveInfo.BGAccAvgCount = 64;
    r.objectDetectInfo.objectDetectType = p.type;
    r.objectDetectInfo.rangeGateMin = 2;
    // The gate of 2 to 63 is the span of np.arange(2, 64) in the script.
    r.objectDetectInfo.rangeGateMax = 63;
    r.objectDetectInfo.objectMinEnergy = 25;
    r.objectDetectInfo.multiObjectTrack = 1;
    r.objectDetectInfo.horzAngleRxIndex[0] = -1;
    r.objectDetectInfo.horzAngleRxIndex[1] = -1;
    r.objectDetectInfo.MOD_ObjectAreaRadius = 0.5;
    r.objectDetectInfo.MOD_TrackMaxDistance = 1.5;
    r.gestureInfo.moveWinLen = 8;
}

// The frame work without the pipeline: started (its thread waits for planes that never come),
// then frames handed to ProcessFrame directly.
class BenchModFilter : public CRadarProcessFilter_MOD {
public:
    // The base class constructor has already run when Configure is called, so this profile can
    // reach the filter only from OnStart onward.
    explicit BenchModFilter(const Profile& p) {
        Configure(p);
        OnStart();
    }
    using CRadarProcessFilter_MOD::ProcessFrame;
};

class CountingListener : public IRadarObjectDetectListener {
public:
    // Adding the count is all the work done per report, which keeps the listener's share of the
    // timing small.
    void OnRadarObjectDisplayInfoList(uint64_t, CPtrCtrl* objects, uint64_t) override { sum += objects->GetCount(); }
    uint64_t sum = 0;
};

// Two targets moving apart over the frames, as bins (1-D FFT) or chirps (raw).
std::vector<std::vector<int16_t>> ScenePlanes(const Profile& p, int frame, int channels) {
    // Each channel has two planes, real at 2v and imaginary at 2v + 1, stored chirp after chirp.
    // The script's reshape relies on this order.
    std::vector<std::vector<int16_t>> planes(static_cast<size_t>(2 * channels),
                                             std::vector<int16_t>(static_cast<size_t>(p.chirps * p.bins)));
    // The first target's bin rises from 10 and the second's falls from 40, so both are at bin 25
    // at frame 300 and pass each other there.
    const double bins[2] = {10.0 + 0.05 * (frame % 400), 40.0 - 0.05 * (frame % 400)};
    for (int v = 0; v < channels; ++v)
        for (int r = 0; r < p.chirps; ++r)
            for (int s = 0; s < p.bins; ++s) {
                // A fixed integer pattern serves as the noise floor, with re from -5 to 5 and im
                // from -6 to 6, so repeated runs work on equal data.
                double re = (s * 7 + r * 3 + v) % 11 - 5.0, im = (s * 5 + r + 2 * v) % 13 - 6.0;
                for (int t = 0; t < 2; ++t) {
                    // Doppler is a phase step from chirp to chirp (0.09 or -0.06 of a turn),
                    // direction a phase step from channel to channel (0.4 or -0.7 radians).
                    double amp = 0, ph = 2 * M_PI * (t ? -0.06 : 0.09) * r + (t ? -0.7 : 0.4) * v;
                    if (p.dataType == 0) {
                        amp = 2000;
                        // In raw data, range is a tone: bins[t] turns over p.bins samples put the
                        // peak of a p.bins-point FFT at that bin.
                        ph += 2 * M_PI * bins[t] * s / p.bins;
                    } else if (std::fabs(s - bins[t]) <= 2) {
                        // Range spectra get the peak directly: 5000 on the bin, about 1667 one bin
                        // away and 1000 two away. Both targets together reach about 10000 at most,
                        // well within int16_t.
                        amp = 5000 / (1 + 2 * std::fabs(s - bins[t]));
                    }
                    re += amp * std::cos(ph);
                    im += amp * std::sin(ph);
                }
                planes[2 * v][static_cast<size_t>(r * p.bins + s)] = static_cast<int16_t>(std::lround(re));
                planes[2 * v + 1][static_cast<size_t>(r * p.bins + s)] = static_cast<int16_t>(std::lround(im));
            }
    return planes;
}

// A loop of frames over 64 scene steps, so that targets move while the timing runs.
struct SceneLoop {
    SceneLoop(const Profile& p, int channels) {
        for (int f = 0; f < 64; ++f) {
            // Steps are 6 scene frames apart, so the last one is frame 378, after which the loop
            // jumps back to frame 0.
            frames.push_back(ScenePlanes(p, f * 6, channels));
            pointers.emplace_back();
            // These pointers lead to the planes' heap storage, which stays in place when frames
            // grows and moves its elements. A copied SceneLoop would still point into the
            // original.
            for (auto& plane : frames.back()) pointers.back().push_back(plane.data());
        }
    }
    int16_t* const* At(int64_t frame) { return pointers[static_cast<size_t>(frame % 64)].data(); }
    std::vector<std::vector<std::vector<int16_t>>> frames;
    std::vector<std::vector<int16_t*>> pointers;
};

void RunFrames(benchmark::State& state, const Profile& p) {
    BenchModFilter filter(p);
    CountingListener listener;
    filter.AddObjectDetectListener(&listener, 0);
    // The channel count is asked of the started filter, so the number of planes follows the
    // profile.
    SceneLoop scene(p, filter.GetTxCount() * filter.GetRxCount());
    int64_t frame = 0;
    for (auto _ : state) {
        ++frame;
        filter.ProcessFrame(frame, scene.At(frame));
    }
    benchmark::DoNotOptimize(listener.sum);
    state.SetItemsProcessed(state.iterations());
    // The frame counter starts at zero in each call and goes up once per iteration, so this is the
    // mean over the current run only.
    state.counters["objects_per_frame"] = static_cast<double>(listener.sum) / static_cast<double>(frame);
}

void BM_ModType0(benchmark::State& state) { RunFrames(state, kDefault0); }
void BM_ModType1TwoTargets(benchmark::State& state) { RunFrames(state, kDefault1); }
void BM_ModRaw8Channels256(benchmark::State& state) { RunFrames(state, kRaw8); }

void BM_ModOnStart(benchmark::State& state) {
    Configure(kDefault1);
    // The plain class is used here because the BenchModFilter constructor would already have
    // started the filter.
    CRadarProcessFilter_MOD filter;
    for (auto _ : state) {
        // Start and stop alternate, so the reported time covers the pair.
        filter.OnStart();
        filter.OnStop();
    }
}

// Resident pages after 10^5 frames less those after the first 1000 (the counter "rss_growth_kB").
void BM_ModMemoryOver1e5Frames(benchmark::State& state) {
    // The second field of statm is the number of resident pages; the factor 4 gives kB for pages
    // of 4 KiB.
    auto residentKB = [] {
        std::ifstream statm("/proc/self/statm");
        long pages = 0, resident = 0;
        statm >> pages >> resident;
        return resident * 4;
    };
    for (auto _ : state) {
        BenchModFilter filter(kDefault1);
        CountingListener listener;
        filter.AddObjectDetectListener(&listener, 0);
        SceneLoop scene(kDefault1, 2);
        int64_t frame = 0;
        while (frame < 1000) ++frame, filter.ProcessFrame(frame, scene.At(frame));
        // Allocations made while the first 1000 frames warm up are already in this figure, so the
        // difference shows growth over the 99000 frames that follow.
        const long before = residentKB();
        while (frame < 100000) ++frame, filter.ProcessFrame(frame, scene.At(frame));
        state.counters["rss_growth_kB"] = static_cast<double>(residentKB() - before);
        benchmark::DoNotOptimize(listener.sum);
    }
}

// The same steps in numpy, vectorised: bins into spectra, background mean and subtraction, the
// clutter recurrence (a loop over the chirps), windowed Doppler FFTs with the half swap, dB
// maps, angle map, top-view projection, then the accumulator (decay, two box smoothings,
// background); no tracker.
const char* kNumpyScript = R"(
import sys, time, math
import numpy as np
from scipy import ndimage
rows, bins, cols, ch = 16, 64, 64, 2
frames = np.fromfile(sys.argv[1], dtype=np.int16).astype(float).reshape(-1, ch, 2, rows, bins)
win = 0.54 - 0.46 * np.cos(2 * np.pi * np.arange(rows) / (rows - 1))
bg = np.zeros((ch, cols), complex); s1 = np.zeros((ch, cols), complex); s2 = np.zeros((ch, cols), complex)
decayed = np.zeros((cols, 2 * cols)); back = np.zeros((cols, 2 * cols))
factor = 5.0 / (2 * math.pi * 2.5)
gate = np.arange(2, 64)
def frame(planes):
    global bg, decayed, back
    a = planes[:, 0, :, :cols] + 1j * planes[:, 1, :, :cols]
    bg = bg * 0.95 + a.mean(axis=1) * 0.05
    k = a - bg[:, None, :]
    for i in range(rows):
        s1[:] = 0.1 * k[:, i] + 0.9 * s1
        y = k[:, i] - s1
        s2[:] = 0.2 * y + 0.8 * s2
        k[:, i] = y - s2
    d = np.fft.fftshift(np.fft.fft(a * win[None, :, None], axis=1), axes=1)
    x = np.fft.fftshift(np.fft.fft(k * win[None, :, None], axis=1), axes=1)
    p = x.real ** 2 + x.imag ** 2
    db = np.where(p > 1, 10 * np.log10(np.maximum(p, 1)), 0.0)
    mx = db.max(axis=0); mean = db.mean(axis=0)
    m = (db[0] + db[1]) / 2
    c = x[0] * np.conj(x[1])
    ang = np.where(m > 25, np.arctan2(c.imag, c.real), 0.0) * factor
    e = np.where(m > 25, m, 0.0)[:, gate]
    l = gate[None, :].repeat(rows, 0)
    yy = np.clip(np.round(l * np.cos(ang[:, gate])), 0, cols - 1).astype(int)
    xx = np.clip(cols + np.round(l * np.sin(ang[:, gate])), 0, 2 * cols - 1).astype(int)
    xy = np.zeros((cols, 2 * cols))
    sel = e >= 25
    np.maximum.at(xy, (yy[sel], xx[sel]), e[sel])
    decayed = np.where(xy > 1, 0.1 * decayed + 0.9 * xy, 0.9 * decayed)
    cur = ndimage.uniform_filter(ndimage.uniform_filter(decayed * 1.5, 3, mode="nearest"), 3, mode="nearest")
    back = (63 * back + cur) / 64
    diff = cur - back
    diff[diff < 1] = 0
    return d, mx, mean, diff.max()
for f in frames[:4]: frame(f)
n = 400
t = time.perf_counter()
for j in range(n): frame(frames[j % len(frames)])
print((time.perf_counter() - t) / n)
)";

void BM_NumpyModPerFrame(benchmark::State& state) {
    const std::string data = "/tmp/zolt_mod_bench.bin", script = "/tmp/zolt_mod_bench.py";
    if (FILE* f = std::fopen(data.c_str(), "wb")) {
        // 64 frames of 4 planes with 1024 values of 2 bytes make 524288 bytes. The script gets the
        // frame count from the file's length.
        for (int frame = 0; frame < 64; ++frame)
            for (const auto& plane : ScenePlanes(kDefault1, frame * 6, 2))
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
        // The script prints one number, its mean seconds per frame over 400 frames after 4 untimed
        // ones. A missing pipe or number marks the benchmark as failed.
        if (pipe == nullptr || std::fscanf(pipe, "%lf", &seconds) != 1) state.SkipWithError("python3 failed");
        if (pipe != nullptr) pclose(pipe);
        // Passing on the script's own figure leaves out python's start, the imports and the
        // reading of the file.
        state.SetIterationTime(seconds);
    }
    state.SetItemsProcessed(state.iterations());
}
}  // namespace

BENCHMARK(BM_ModType0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ModType1TwoTargets)->Unit(benchmark::kMicrosecond);
// One iteration is enough, because the script averages by itself and each further iteration would
// start python again.
BENCHMARK(BM_NumpyModPerFrame)->UseManualTime()->Iterations(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ModRaw8Channels256)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ModOnStart)->Unit(benchmark::kMicrosecond);
// The single iteration covers 100000 frames and the building of the scene, so the counter is the
// result to read, not the time.
BENCHMARK(BM_ModMemoryOver1e5Frames)->Iterations(1)->Unit(benchmark::kMillisecond);
