// The line tracker on the default profile's 64 x 128 top-view map (32 ms frames): two moving
// targets against the python peer of its tests (numpy, scipy.ndimage.label for the regions) on
// the same seeded maps, timed by python3 in the same run; and noise-only maps over twice the
// line lifetime, where time per frame, line count and held points must stay flat.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "tests/support/TestPaths.h"
#include "dataprocess/algorithms/CLineManager_internal.h"

namespace {
// Seeded maps are generated before timing and fed to the tracker one frame at a time, with
// UpdateSeconds measuring nothing but the update call. The python peer gets the same maps and
// settings through a binary file and prints its own mean seconds per frame. Both results are also
// given as a share of the frame period. Configure and the values written for the peer must stay in
// step, as must the file layout and the offsets in the script. The noise benchmark runs a new
// tracker through all its frames in each iteration and compares the two halves.
const int kRows = 64, kCols = 128;
const double kFramePeriodUs = 32000.0;
const int kHistoryFrames = 16;  // max(8, round(500000 / 32000))
const int64_t kLifetimeFrames = 312;  // round(10000000 / 32000)
const double kCellSize = 0.0384521484375;  // the default profile's range resolution
const double kMinEnergy = 25.0;

struct Frame {
    CComplexMat map;
    double maximum, minimum;
};

// Only the real parts are scanned, and the map must be filled first. The huge starting values give
// way to the first element, so a map with a single cell gets equal bounds.
void Bounds(Frame& f) {
    f.maximum = -1e300;
    f.minimum = 1e300;
    for (int i = 0; i < f.map.Size(); ++i) {
        f.maximum = std::max(f.maximum, f.map.buffer.GetArray()[i].re);
        f.minimum = std::min(f.minimum, f.map.buffer.GetArray()[i].re);
    }
}

// Two targets crossing each other's path, over low noise.
std::vector<Frame> TwoTargetFrames(int count) {
    std::mt19937 rng(4242);
    std::uniform_real_distribution<double> noise(0.0, 6.0);
    std::vector<Frame> frames;
    for (int k = 0; k < count; ++k) {
        Frame f{CComplexMat(kRows, kCols, 1), 0, 0};
        // Over 300 frames t runs from 0 to 5.98, so the first target nearly completes one turn of
        // its ellipse around column 64, row 20.
        const double t = k * 0.02;
        // The second target moves right a quarter column per frame, from 30 to 99.75 at k = 279,
        // and starts again at column 30 at k = 280.
        const double blobs[2][2] = {{64 + 40 * std::sin(t), 20 + 10 * std::cos(t)},
                                    {30 + 0.25 * (k % 280), 45 - 12 * std::sin(1.3 * t)}};
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kCols; ++c) {
                double v = noise(rng);
                for (const auto& b : blobs) {
                    const double d2 = (c - b[0]) * (c - b[0]) + (r - b[1]) * (r - b[1]);
                    // A blob adds 45 at its centre and 45 / e, about 16.6, where the squared
                    // distance is 4.5. Contributions add up where the targets meet.
                    v += 45.0 * std::exp(-d2 / 4.5);
                }
                // Cells are stored row by row, the order the peer relies on when it reshapes the
                // data to rows x cols.
                f.map.buffer.GetArray()[r * kCols + c].re = v;
            }
        Bounds(f);
        frames.push_back(f);
    }
    return frames;
}

std::vector<Frame> NoiseFrames(int count) {
    std::mt19937 rng(77);
    std::uniform_real_distribution<double> noise(0.0, 10.0);
    std::vector<Frame> frames;
    for (int k = 0; k < count; ++k) {
        Frame f{CComplexMat(kRows, kCols, 1), 0, 0};
        for (int i = 0; i < f.map.Size(); ++i) f.map.buffer.GetArray()[i].re = noise(rng);
        Bounds(f);
        frames.push_back(f);
    }
    return frames;
}

// These seven values are also written to the peer's data file, in this order. Changing one here
// without the other makes the two sides run different settings.
void Configure(CLineManager& m) {
    m.mHistoryFrames = kHistoryFrames;
    m.mCellSize = kCellSize;
    m.mFrameTimeMs = kFramePeriodUs / 1000;
    m.mMultiOutput = 1;
    m.mMaxDistance = 0.5;
    m.mLifetimeFrames = kLifetimeFrames;
    m.mAverageCount = 4;
}

double UpdateSeconds(CLineManager& m, uint64_t frame, const Frame& f) {
    // The lists are new for each call, and their contents are released only after the end time is
    // taken, so the cleanup is not measured.
    CPtrListCtrl clusters, targets;
    const auto start = std::chrono::steady_clock::now();
    m.Update(frame, f.map, f.maximum, f.minimum, kMinEnergy, &clusters, &targets);
    const auto end = std::chrono::steady_clock::now();
    CLineManager::FreeClusterList(&clusters);
    CLineManager::FreeTargetList(&targets);
    return std::chrono::duration<double>(end - start).count();
}

// Both sides build their maps from this count, so they track the same sequence.
const int kTwoTargetFrames = 300;

void BM_LineManagerUpdate(benchmark::State& state) {
    const std::vector<Frame> frames = TwoTargetFrames(kTwoTargetFrames);
    auto manager = std::make_unique<CLineManager>();
    Configure(*manager);
    uint64_t frame = 0;
    double total = 0;
    for (auto _ : state) {
        // The benchmark library chooses the number of iterations, which may exceed the 300 frames.
        // The check comes before the indexing, and rebuilding the manager is not part of the
        // reported time.
        if (frame == frames.size()) {  // a fresh run of the sequence
            manager = std::make_unique<CLineManager>();
            Configure(*manager);
            frame = 0;
        }
        // Frame numbers passed to the tracker start at 1 while the vector index starts at 0; the
        // data file uses k + 1 likewise.
        const double seconds = UpdateSeconds(*manager, frame + 1, frames[frame]);
        ++frame;
        total += seconds;
        state.SetIterationTime(seconds);
    }
    // As an example, a mean of 320 microseconds against the 32 ms period gives 1 %.
    state.counters["frame_period_%"] = 100 * total / state.iterations() / (kFramePeriodUs * 1e-6);
}

// The offsets follow the writer below: three 4-byte integers end at 12, seven doubles end at 68,
// and each frame is four doubles (32 bytes) followed by 64 x 128 doubles (65536 bytes). Maps are
// parsed and the tracker is built before the clock starts.
const char* kPeerScript = R"(
import sys, time
sys.path.insert(0, sys.argv[1])
import numpy as np
import line_tracker_peer as peer
data = open(sys.argv[2], "rb").read()
rows, cols, frames = np.frombuffer(data, dtype="<i4", count=3)
at = 12
cfg = [float(v) for v in np.frombuffer(data, dtype="<f8", count=7, offset=at)]
at += 56
maps = []
for _ in range(frames):
    head = np.frombuffer(data, dtype="<f8", count=4, offset=at)
    at += 32
    maps.append((int(head[0]), np.frombuffer(data, dtype="<f8", count=rows * cols, offset=at).reshape(rows, cols),
                 float(head[1]), float(head[2]), float(head[3])))
    at += rows * cols * 8
tracker = peer.Tracker(cfg)
t = time.perf_counter()
for m in maps:
    tracker.update(*m)
print((time.perf_counter() - t) / len(maps))
)";

// Writes the value's raw bytes in host order. Callers name T explicitly because it fixes the field
// width, and the script reads the fields as little-endian.
template <class T>
void Put(FILE* f, T value) {
    std::fwrite(&value, sizeof value, 1, f);
}

void BM_PythonLineTracker(benchmark::State& state) {
    const std::vector<Frame> frames = TwoTargetFrames(kTwoTargetFrames);
    const std::string data = "/tmp/zolt_line_tracker_bench.bin", script = "/tmp/zolt_line_tracker_bench.py";
    if (FILE* f = std::fopen(data.c_str(), "wb")) {
        Put<int32_t>(f, kRows);
        Put<int32_t>(f, kCols);
        Put<int32_t>(f, static_cast<int32_t>(frames.size()));
        for (double v : {double(kHistoryFrames), kCellSize, kFramePeriodUs / 1000, 1.0, 0.5, double(kLifetimeFrames),
                         4.0})
            Put<double>(f, v);
        for (size_t k = 0; k < frames.size(); ++k) {
            // The order is frame number, maximum, minimum, energy; the script puts the map second
            // when it builds the argument tuple.
            for (double v : {double(k + 1), frames[k].maximum, frames[k].minimum, kMinEnergy}) Put<double>(f, v);
            for (int i = 0; i < frames[k].map.Size(); ++i) Put<double>(f, frames[k].map.buffer.GetArray()[i].re);
        }
        // The file must be closed, and so flushed, before python3 opens it.
        std::fclose(f);
    }
    if (FILE* f = std::fopen(script.c_str(), "w")) {
        std::fputs(kPeerScript, f);
        std::fclose(f);
    }
    // The script puts this directory at the front of its module path to import line_tracker_peer.
    const std::string peerDir = std::string(zolt_test::ProjectSourceDir()) + "/tests/algorithms";
    for (auto _ : state) {
        double seconds = 0;
        FILE* pipe = popen(("OMP_NUM_THREADS=1 /usr/bin/python3 " + script + " " + peerDir + " " + data).c_str(), "r");
        if (pipe == nullptr || std::fscanf(pipe, "%lf", &seconds) != 1) state.SkipWithError("python3 failed");
        if (pipe != nullptr) pclose(pipe);
        // The printed value is already a mean per frame, so it compares directly with one
        // iteration of BM_LineManagerUpdate.
        state.SetIterationTime(seconds);
        state.counters["frame_period_%"] = 100 * seconds / (kFramePeriodUs * 1e-6);
    }
}

// Noise only, twice the lifetime: mean and worst frame, and the line count and held points in
// the first and the second half (flat when lines are retired as fast as they are opened).
// The CPU time includes the bench's own counting of lines and points after every frame.
void BM_LineManagerNoiseOnly(benchmark::State& state) {
    // Twice 312 is 624 frames, so each half covers one full line lifetime.
    const int count = static_cast<int>(2 * kLifetimeFrames);
    const std::vector<Frame> frames = NoiseFrames(count);
    for (auto _ : state) {
        // A new manager in each iteration makes every pass start without lines left from the one
        // before.
        CLineManager manager;
        Configure(manager);
        double total = 0, worst = 0;
        // Process CPU time beside the wall time: on a busy machine the wall time also counts
        // the waits for a core.
        const std::clock_t cpuStart = std::clock();
        int linesFirst = 0, linesSecond = 0, pointsFirst = 0, pointsSecond = 0;
        for (int k = 0; k < count; ++k) {
            const double seconds = UpdateSeconds(manager, k + 1, frames[k]);
            total += seconds;
            worst = std::max(worst, seconds);
            int points = 0;
            for (int i = 0; i < manager.GetLineCount(); ++i) points += manager.GetLine(i)->GetPointCount();
            // The references pick the half that frame k belongs to: k = 311 still updates the
            // first pair, k = 312 the second. Each keeps the largest value seen in its half.
            int& lines = k < count / 2 ? linesFirst : linesSecond;
            int& held = k < count / 2 ? pointsFirst : pointsSecond;
            lines = std::max(lines, manager.GetLineCount());
            held = std::max(held, points);
        }
        const double cpuSeconds = static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
        // The pass is reported as its mean time per frame, not as the time for all 624 updates.
        state.SetIterationTime(total / count);
        // Counters are assigned, not accumulated, so the values shown come from the last
        // iteration.
        state.counters["mean_us"] = total / count * 1e6;
        state.counters["mean_cpu_us"] = cpuSeconds / count * 1e6;
        state.counters["worst_us"] = worst * 1e6;
        state.counters["frame_period_%"] = 100 * total / count / (kFramePeriodUs * 1e-6);
        state.counters["lines_max_1st_half"] = linesFirst;
        state.counters["lines_max_2nd_half"] = linesSecond;
        state.counters["points_max_1st_half"] = pointsFirst;
        state.counters["points_max_2nd_half"] = pointsSecond;
    }
}
}  // namespace

// Manual time is needed because the loop body also rebuilds managers and frees result lists, which
// the wall clock would include.
BENCHMARK(BM_LineManagerUpdate)->UseManualTime()->Unit(benchmark::kMicrosecond);
// A single iteration suffices: the script itself averages over all 300 frames.
BENCHMARK(BM_PythonLineTracker)->UseManualTime()->Iterations(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LineManagerNoiseOnly)->UseManualTime()->Iterations(3)->Unit(benchmark::kMicrosecond);
