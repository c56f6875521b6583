// The MPT detection core at the MPT filter's benchmark sizes (32 Doppler rows x 64 range bins,
// 20 peaks, range-angle maps of 64 x 113): the per-frame steps and the per-detection-period
// steps, each beside a numpy/scipy version of the same steps on the same data, run by this
// program (Debian's python3). Goal: each at most 160 us (0.5% of the 32 ms frame period) and at
// least 10x the numpy version. ClusterCells per cell from 64 x 113 to 256 x 445, full and
// half-full masks: items_per_second within 2x.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "common/base/CPtrListCtrl.h"
#include "dataprocess/algorithms/BuildRangeAngleMap.h"
#include "dataprocess/algorithms/ClusterCells.h"
#include "dataprocess/algorithms/DetectRangeDopplerPeaks.h"
#include "dataprocess/algorithms/NormalizeAndDetect.h"
#include "dataprocess/algorithms/SmoothMap3x3.h"

namespace {
// Runs the detection steps on one synthetic scene and sets numpy's times for the same steps beside
// them. TheScene builds the data once from a fixed seed, and all but the ClusterCells benchmark
// use it. PerFrame goes from magnitude map to peak list to range-angle map to smoothed map; the
// per-detection benchmark starts from the scene's own map z, not from what PerFrame produced.
// NumpyTimes writes the scene to disk, runs python once and keeps both times, which RunNumpy
// reports as manual time.
constexpr int kDopplerRows = 32, kRangeBins = 64, kPeaks = 20;
constexpr int kRate = 1;
constexpr double kPfa = 0.02, kVelocityResolution = 0.125;

// One frame's data: the mean magnitude map with 20 planted peaks, eight channels carrying it
// with phase ramps, and an accumulated range-angle map with blobs.
struct Scene {
    CComplexMat magnitude{kDopplerRows, kRangeBins, 1};
    std::vector<CComplexMat> x;
    // For 64 bins this is 56, which gives z its 2 * 56 + 1 = 113 columns with column h in the
    // middle.
    int h = RangeAngleMapHalfWidth(kRangeBins);
    CComplexMat z{kRangeBins, 2 * RangeAngleMapHalfWidth(kRangeBins) + 1, 1};

    Scene() {
        // One generator feeds all the draws below, so adding or moving a draw changes the data
        // that come after it.
        std::mt19937_64 random(39);
        std::exponential_distribution<double> background(1.0);
        // Rows 4 to 27 and bins 4 to 59 keep planted peaks at least 4 cells from each edge, where
        // a full 9 x 9 window fits around them.
        std::uniform_int_distribution<int> row(4, kDopplerRows - 5), bin(4, kRangeBins - 5), step(-20, 20);
        for (int k = 0; k < magnitude.Size(); ++k) magnitude.buffer.GetArray()[k].re = background(random);
        // Values of 30 to 49 stand far above a background with mean 1. Two draws can hit the same
        // cell, where the later value replaces the earlier, so there are at most 20 distinct
        // planted peaks.
        for (int k = 0; k < kPeaks; ++k) magnitude.SetOneValue(row(random), bin(random), 30.0 + k, 0.0);
        for (int j = 0; j < 8; ++j) x.emplace_back(kDopplerRows, kRangeBins, 1);
        for (int r = 0; r < kDopplerRows; ++r)
            for (int c = 0; c < kRangeBins; ++c) {
                const int s = step(random);
                for (int j = 0; j < 8; ++j) {
                    // The channels share the cell's magnitude and differ by a ramp of s/64 turn
                    // per channel, so a 64-point FFT across them peaks s bins from the centre. For
                    // s = 20 the script finds index 52 and the angle asin(-40 / 64 / 1.1), about
                    // -35 degrees.
                    const double phase = 2 * M_PI * s * j / 64, m = magnitude.GetOneValue(r, c).re;
                    x[j].SetOneValue(r, c, m * std::cos(phase), m * std::sin(phase));
                }
            }
        for (int k = 0; k < z.Size(); ++k) z.buffer.GetArray()[k] = tagComplex{40 * background(random), 0.1};
        for (int blob = 0; blob < 6; ++blob) {
            // Centres run from (6, 10) to (51, 95), so the 7 x 7 patches stay inside the map and
            // do not touch. A blob adds 2000 at its centre and about 22 at the patch corners.
            const int r0 = 6 + 9 * blob, c0 = 10 + 17 * blob;
            for (int r = r0 - 3; r <= r0 + 3; ++r)
                for (int c = c0 - 3; c <= c0 + 3; ++c)
                    z.buffer.GetArray()[r * z.nCols + c].re += 2000 * std::exp(-((r - r0) * (r - r0) + (c - c0) * (c - c0)) / 4.0);
        }
    }
};

const Scene& TheScene() {
    // Built on the first call and shared afterwards. Callers fetch it ahead of their timed loop,
    // so its construction is not measured.
    static const Scene scene;
    return scene;
}

// The peak list links the first two steps and p the last two. The caller owns them and passes the
// same objects on each pass, which keeps their construction out of the timing.
void PerFrame(const Scene& s, CCalc8ChannelPhase& calc, CPtrListCtrl& peaks, CComplexMat& p, CComplexMat& q) {
    DetectRangeDopplerPeaks(s.magnitude, 0, kRangeBins, kRate, kPfa, &peaks);
    BuildRangeAngleMap(calc, &peaks, kRate, kVelocityResolution, s.x.data(), -s.h, s.h + 1, kRangeBins, nullptr, p);
    SmoothMap3x3(p, q);
}

void BM_MptPerFrame(benchmark::State& state) {
    const Scene& s = TheScene();
    CCalc8ChannelPhase calc;
    calc.Init();
    CPtrListCtrl peaks;
    CComplexMat p(kRangeBins, 2 * s.h + 1), q;
    for (auto _ : state) {
        PerFrame(s, calc, peaks, p, q);
        // Makes the compiler treat memory as read here, so it cannot drop the stores of a pass as
        // unused.
        benchmark::ClobberMemory();
    }
    state.counters["peaks"] = peaks.GetCount();
}

void BM_MptPerDetection(benchmark::State& state) {
    const Scene& s = TheScene();
    CComplexMat d;
    CPtrListCtrl clusters;
    for (auto _ : state) {
        // The input z is const and so the same on each pass; d carries the detection mask on to
        // ClusterCells.
        NormalizeAndDetect(s.z, kPfa, d);
        ClusterCells(d, &clusters);
        benchmark::ClobberMemory();
    }
    state.counters["clusters"] = clusters.GetCount();
}

// The same steps in numpy/scipy, timed by python itself over the scene written to a file.
const char* const kNumpySteps = R"PY(
import sys, math, time
import numpy as np
from scipy import ndimage, signal
path, rows, cols, h, reps = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5])
data = np.fromfile(path, dtype=np.complex128)
magnitude = data[:rows * cols].reshape(rows, cols).real
x = data[rows * cols:9 * rows * cols].reshape(8, rows, cols)
z = data[9 * rows * cols:].reshape(cols, 2 * h + 1)
ring = np.ones((9, 9)); ring[2:7, 2:7] = 0
alpha = 56 * (0.02 ** (-1 / 56) - 1)

def cfar(values):
    sums = signal.convolve2d(values, ring, mode="valid")
    hits = np.zeros(values.shape, dtype=bool)
    hits[4:-4, 4:-4] = values[4:-4, 4:-4] > alpha * sums / 56
    return hits

def frame():
    hits = cfar(magnitude)
    rr, cc = np.nonzero(hits)
    values = magnitude[rr, cc]
    mean = values.mean() if len(values) else 0.0
    peaks = []
    for c in np.unique(cc):
        sel = np.nonzero(cc == c)[0]
        order = sel[np.argsort(-values[sel], kind="stable")][:5]
        peaks += [(rr[k], c) for k in order if values[k] > mean]
    p = np.zeros((cols, 2 * h + 1), dtype=complex)
    for g, k in peaks:
        s = x[:, g, k]
        spectrum = np.fft.fftshift(np.fft.fft(s, 64))
        a = math.asin(2 * (32 - int(np.argmax(np.abs(spectrum)))) / 64 / 1.1)
        f, l = int(math.cos(a) * k), int(math.sin(a) * k)
        if f < cols and -h < l < h:
            v = np.abs(s).sum()
            if v > p[f, l + h].real:
                p[f, l + h] = complex(v, (g - rows // 2) * 0.125)
    return signal.convolve2d(p, np.ones((3, 3)), mode="same") / 9

def detection():
    y = (z.real + 1) / (z.real.max() + 1) + 1
    power = y * y + z.imag * z.imag
    e = np.where(power >= 1, 10 * np.log10(np.maximum(power, 1)), 0.0)
    d = cfar(e) & (e > 2)
    labels, n = ndimage.label(d)
    idx = np.arange(1, n + 1)
    counts = ndimage.sum_labels(np.ones_like(labels), labels, idx)
    r, c = np.indices(d.shape)
    rs = ndimage.sum_labels(r, labels, idx)
    cs = ndimage.sum_labels(c, labels, idx)
    return [(int(a) // int(n_), int(b) // int(n_)) for a, b, n_ in zip(rs, cs, counts) if n_ > 3]

for step in (frame, detection):
    step()
    start = time.perf_counter()
    for _ in range(reps):
        step()
    print((time.perf_counter() - start) / reps)
)PY";

// Seconds per run of the numpy frame steps and detection steps; negative when python failed.
std::vector<double> NumpyTimes() {
    // Both numpy benchmarks share one python run. A failure is stored too, as two negative values,
    // so it is not tried again.
    static std::vector<double> times;
    if (!times.empty()) return times;
    const Scene& s = TheScene();
    // The process id keeps the files of benchmark programs running at the same time apart.
    const std::string base = "/tmp/mpt_numpy_bench_" + std::to_string(getpid());
    {
        // The enclosing block closes this stream before python starts; without it the end of the
        // data could still be in the stream's buffer.
        std::ofstream data(base + ".bin", std::ios::binary);
        auto put = [&](const CComplexMat& m) {
            // The bytes are read back as np.complex128, so tagComplex has to be two doubles, re
            // before im, without padding.
            data.write(reinterpret_cast<const char*>(m.buffer.GetArray()), sizeof(tagComplex) * m.Size());
        };
        // The script cuts the file by position: 2048 magnitudes, 8 x 2048 channel values, then 64
        // x 113 values of z. The order of these writes has to match it.
        put(s.magnitude);
        for (const CComplexMat& m : s.x) put(m);
        put(s.z);
        std::ofstream(base + ".py") << kNumpySteps;
    }
    const std::string command = "/usr/bin/python3 " + base + ".py " + base + ".bin " + std::to_string(kDopplerRows) +
                                " " + std::to_string(kRangeBins) + " " + std::to_string(s.h) + " 200";
    if (FILE* pipe = popen(command.c_str(), "r")) {
        // The script prints the frame time first and the detection time second, which are the
        // indices 0 and 1 passed to RunNumpy.
        double t;
        while (std::fscanf(pipe, "%lf", &t) == 1) times.push_back(t);
        pclose(pipe);
    }
    std::remove((base + ".bin").c_str());
    std::remove((base + ".py").c_str());
    // A single number means python stopped between the two steps; then both count as failed.
    if (times.size() != 2) times.assign(2, -1.0);
    return times;
}

void RunNumpy(benchmark::State& state, int which) {
    const double seconds = NumpyTimes()[which];
    if (seconds < 0) {
        state.SkipWithError("numpy/scipy run failed");
        return;
    }
    // Each iteration reports the same stored mean, so the iterations show no spread.
    for (auto _ : state) state.SetIterationTime(seconds);
}

void BM_MptPerFrameNumpy(benchmark::State& state) { RunNumpy(state, 0); }
void BM_MptPerDetectionNumpy(benchmark::State& state) { RunNumpy(state, 1); }

// args: rows, cols, 1 for a full mask or 0 for a random half-full one.
void BM_ClusterCells(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0)), cols = static_cast<int>(state.range(1));
    // A full mask is one connected region of all cells, while the random one breaks up into many
    // regions.
    CComplexMat d(rows, cols, 1, state.range(2) ? 1.0 : 0.0, 0.0);
    if (!state.range(2)) {
        std::mt19937_64 random(7);
        // The fixed seed gives the same mask for a given size on every call.
        for (int k = 0; k < d.Size(); ++k) d.buffer.GetArray()[k].re = (random() & 1) ? 1.0 : 0.0;
    }
    CPtrListCtrl clusters;
    for (auto _ : state) {
        ClusterCells(d, &clusters);
        benchmark::ClobberMemory();
    }
    // Counting cells as items makes the rates of different sizes comparable: 256 x 445 has 113920
    // cells, 64 x 113 has 7232.
    state.SetItemsProcessed(state.iterations() * d.Size());
}
} // namespace

BENCHMARK(BM_MptPerFrame)->Unit(benchmark::kMicrosecond);
// The fixed count stops the library from choosing one by run time, which would gain nothing with a
// stored figure.
BENCHMARK(BM_MptPerFrameNumpy)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(10);
BENCHMARK(BM_MptPerDetection)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MptPerDetectionNumpy)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(10);
BENCHMARK(BM_ClusterCells)
    ->Args({64, 113, 1})
    ->Args({256, 445, 1})
    ->Args({64, 113, 0})
    ->Args({256, 445, 0})
    ->Unit(benchmark::kMicrosecond);
