// Pixel-buffer imaging next to its baselines: fill and copy against memset and memcpy, the
// 1080p YUV converters against numpy computing the same table formula (run through python3, timed
// in the same run), hard lines against cairo's aliased stroke and soft strokes against cairo's
// anti-aliased stroke into an A8 mask.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "common/imaging/BufferDraw.h"
#include "common/imaging/DrawLine.h"
#include "common/imaging/GradualStroke.h"
#include "common/imaging/YUVPlanar.h"

namespace {

// The frame benchmarks work on 1920 x 1080 buffers and the line benchmarks on a 1024 x 1024
// target, with buffers allocated before the timed loops and inputs drawn from fixed seeds. The
// numpy side runs in a separate process: NumpyFrame writes the script to a file, starts python3
// and takes the seconds per frame it prints as the iteration time. Those benchmarks must therefore
// be registered with manual time. The line benchmarks all walk the same list of segments, so their
// items per second can be compared directly.
constexpr int kW = 1920, kH = 1080;

// Each byte is the low eight bits of one generator output, and the fixed seed repeats the same
// data in every run.
std::vector<unsigned char> Random(size_t size) {
    std::vector<unsigned char> out(size);
    std::mt19937 rng(1);
    for (auto& b : out) b = static_cast<unsigned char>(rng());
    return out;
}

void BM_Memset(benchmark::State& state) {
    std::vector<unsigned> buffer(size_t{kW} * kH);
    for (auto _ : state) {
        // The byte 0x5A repeated four times is the colour 0x5A5A5A5A that BM_DrawColorOnBuffer
        // writes, so both fill the buffer with the same contents.
        std::memset(buffer.data(), 0x5A, buffer.size() * 4);
        // Nothing reads the buffer afterwards; the clobber makes the compiler treat the writes as
        // observed and keep them.
        benchmark::ClobberMemory();
    }
    // One iteration counts 1920 x 1080 x 4 = 8294400 bytes. The 64-bit factor keeps the product
    // from overflowing an int.
    state.SetBytesProcessed(state.iterations() * int64_t{kW} * kH * 4);
}

void BM_DrawColorOnBuffer(benchmark::State& state) {
    std::vector<unsigned> buffer(size_t{kW} * kH);
    const RECT r{0, 0, kW, kH};
    for (auto _ : state) {
        DrawColorOnBuffer(0x5A5A5A5A, buffer.data(), &r, kW * 4);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t{kW} * kH * 4);
}

void BM_Memcpy(benchmark::State& state) {
    // Both vectors are filled on construction, so their pages are already touched when timing
    // starts.
    std::vector<unsigned> a(size_t{kW} * kH, 1), b(size_t{kW} * kH);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), a.size() * 4);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t{kW} * kH * 4);
}

void BM_DrawBufferOnBuffer(benchmark::State& state) {
    std::vector<unsigned char> a(size_t{kW} * kH * 4, 1), b(size_t{kW} * kH * 4);
    const RECT r{0, 0, kW, kH};
    for (auto _ : state) {
        DrawBufferOnBuffer(b.data(), &r, kW * 4, a.data(), &r, kW * 4, 4);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t{kW} * kH * 4);
}

void BM_RGB888ToYUV420(benchmark::State& state) {
    const std::vector<unsigned char> rgb = Random(size_t{kW} * kH * 3);
    // A 4:2:0 frame has one Y byte per pixel and a quarter as many U and V bytes each: 2073600 + 2
    // x 518400 = 3110400 bytes.
    std::vector<unsigned char> yuv(size_t{kW} * kH * 3 / 2);
    for (auto _ : state) {
        RGB888ToYUV420(kW, kH, rgb.data(), yuv.data(), 0, kW * 3, 0);
        benchmark::ClobberMemory();
    }
    // One iteration is one frame, and kIsRate divides the count by the measured time.
    state.counters["frames/s"] = benchmark::Counter(state.iterations(), benchmark::Counter::kIsRate);
}

void BM_YUV420ToRGB888(benchmark::State& state) {
    const std::vector<unsigned char> yuv = Random(size_t{kW} * kH * 3 / 2);
    std::vector<unsigned char> rgb(size_t{kW} * kH * 3);
    for (auto _ : state) {
        YUV420ToRGB888(kW, kH, yuv.data(), 0, rgb.data(), kW * 3, 0);
        benchmark::ClobberMemory();
    }
    state.counters["frames/s"] = benchmark::Counter(state.iterations(), benchmark::Counter::kIsRate);
}

// numpy, single-threaded BLAS-free element-wise code, with the same tables and rounding.
const char* kNumpyScript = R"(
import numpy as np, time, sys
W, H = 1920, 1080
def nearest(x):
    a = np.abs(x); t = np.floor(a); t = t + (a - t >= 0.5)
    return (np.sign(x) * t).astype(np.int32)
i = np.arange(256, dtype=np.float64)
T = lambda c, o=0: nearest(c * (i - o))
rng = np.random.default_rng(1)
rgb = rng.integers(0, 256, (H, W, 3), dtype=np.uint8)
yuv = rng.integers(0, 256, W * H * 3 // 2, dtype=np.uint8)
def to_yuv():
    r, g, b = rgb[..., 0], rgb[..., 1], rgb[..., 2]
    y = np.clip(T(.257)[r] + T(.504)[g] + T(.098)[b] + 16, 0, 255).astype(np.uint8)
    u = np.clip(T(-.148)[r] + T(-.291)[g] + T(.439)[b] + 128, 0, 255)
    v = np.clip(T(.439)[r] + T(-.368)[g] + T(-.071)[b] + 128, 0, 255)
    u = (u.reshape(H // 2, 2, W // 2, 2).sum(axis=(1, 3)) >> 2).astype(np.uint8)
    v = (v.reshape(H // 2, 2, W // 2, 2).sum(axis=(1, 3)) >> 2).astype(np.uint8)
    return np.concatenate([y.ravel(), u.ravel(), v.ravel()])
def to_rgb():
    y = yuv[:W * H].reshape(H, W)
    u = yuv[W * H:W * H * 5 // 4].reshape(H // 2, W // 2).repeat(2, 0).repeat(2, 1)
    v = yuv[W * H * 5 // 4:].reshape(H // 2, W // 2).repeat(2, 0).repeat(2, 1)
    yy = T(1.164, 16)[y]
    r = np.clip(yy + T(1.596, 128)[v], 0, 255)
    g = np.clip(yy + T(-.392, 128)[u] + T(-.813, 128)[v], 0, 255)
    b = np.clip(yy + T(2.017, 128)[u], 0, 255)
    return np.stack([r, g, b], axis=2).astype(np.uint8)
f = to_yuv if sys.argv[1] == 'yuv' else to_rgb
f()
t = time.perf_counter()
for _ in range(5): f()
print((time.perf_counter() - t) / 5)
)";

// The argument which is passed to the script, where "yuv" selects to_yuv and any other word
// to_rgb.
void NumpyFrame(benchmark::State& state, const char* which) {
    const std::string path = "/tmp/zolt_imaging_bench_numpy.py";
    FILE* f = std::fopen(path.c_str(), "w");
    if (f == nullptr) return state.SkipWithError("no script");
    std::fputs(kNumpyScript, f);
    // Closing flushes the script to disk; python3 must not start before that.
    std::fclose(f);
    for (auto _ : state) {
        double seconds = 0;
        // The environment variable holds OpenMP code in the child to one thread, to match the
        // single-threaded comparison.
        FILE* pipe = popen(("OMP_NUM_THREADS=1 /usr/bin/python3 " + path + " " + which).c_str(), "r");
        // The script prints a single number. If python3 or numpy is missing nothing can be parsed,
        // and the benchmark is reported as failed.
        if (pipe == nullptr || std::fscanf(pipe, "%lf", &seconds) != 1) state.SkipWithError("python3 failed");
        if (pipe != nullptr) pclose(pipe);
        // The script calls its function once untimed, then averages five timed calls. Interpreter
        // start, imports and input generation are thus left out of this value.
        state.SetIterationTime(seconds);
    }
    // With manual time the rate uses the reported seconds: 0.05 s for the one iteration gives 20
    // frames/s.
    state.counters["frames/s"] = benchmark::Counter(state.iterations(), benchmark::Counter::kIsRate);
}

void BM_NumpyRGB888ToYUV420(benchmark::State& state) { NumpyFrame(state, "yuv"); }
void BM_NumpyYUV420ToRGB888(benchmark::State& state) { NumpyFrame(state, "rgb"); }

struct Segment {
    int x0, y0, x1, y1;
};

// Coordinates run from 0 to 1000 inclusive, so every endpoint lies inside the 1024 x 1024 targets.
// Braced initialisers are evaluated left to right, which fixes the order in which the generator
// supplies x0, y0, x1 and y1.
const std::vector<Segment>& Lines() {
    static const std::vector<Segment> lines = [] {
        std::vector<Segment> out;
        std::mt19937 rng(3);
        std::uniform_int_distribution<int> c(0, 1000);
        for (int k = 0; k < 1000; ++k) out.push_back({c(rng), c(rng), c(rng), c(rng)});
        return out;
    }();
    return lines;
}

void BM_DrawLineOnBuffer(benchmark::State& state) {
    // The registered Arg, 1 or 4, is the thickness here and the line width in
    // BM_CairoAliasedStroke.
    const int t = static_cast<int>(state.range(0));
    std::vector<unsigned> buffer(1024 * 1024);
    std::vector<unsigned> pattern(static_cast<size_t>(t), 0xFF336699);
    for (auto _ : state) {
        for (const Segment& s : Lines())
            DrawLineOnBuffer(reinterpret_cast<unsigned char*>(buffer.data()), PackPoint(s.x0, s.y0),
                             PackPoint(s.x1, s.y1), 1024, 1024, 1024 * 4, 4, t, pattern.data(), nullptr);
        benchmark::ClobberMemory();
    }
    // One iteration draws 1000 segments, so the reported rate is lines per second.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(Lines().size()));
}

void CairoLines(benchmark::State& state, cairo_format_t format, cairo_antialias_t antialias, double width) {
    cairo_surface_t* surface = cairo_image_surface_create(format, 1024, 1024);
    cairo_t* cr = cairo_create(surface);
    cairo_set_antialias(cr, antialias);
    cairo_set_line_width(cr, width);
    // The same colour as 0xFF336699 in BM_DrawLineOnBuffer: 0.2, 0.4 and 0.6 of 255 are 0x33, 0x66
    // and 0x99.
    cairo_set_source_rgba(cr, 0.2, 0.4, 0.6, 1.0);
    for (auto _ : state) {
        for (const Segment& s : Lines()) {
            // Whole numbers are pixel corners in cairo; adding 0.5 moves the endpoint to the
            // centre of the pixel.
            cairo_move_to(cr, s.x0 + 0.5, s.y0 + 0.5);
            cairo_line_to(cr, s.x1 + 0.5, s.y1 + 0.5);
            // Stroking also clears the path, so each segment is rasterised by itself, just as the
            // other side makes one call per line.
            cairo_stroke(cr);
        }
        // Flushing inside the loop charges any drawing cairo still has pending to this iteration.
        cairo_surface_flush(surface);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(Lines().size()));
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

void BM_CairoAliasedStroke(benchmark::State& state) {
    CairoLines(state, CAIRO_FORMAT_ARGB32, CAIRO_ANTIALIAS_NONE, static_cast<double>(state.range(0)));
}

void BM_DrawGradualLine(benchmark::State& state) {
    // One byte per pixel, like the A8 surface it is compared with. The mask is not cleared between
    // iterations, so later ones draw over earlier results.
    std::vector<unsigned char> mask(1024 * 1024);
    for (auto _ : state) {
        for (const Segment& s : Lines())
            DrawGradualLine(1024, 1024, s.x0, s.y0, s.x1, s.y1, 2, 2, 1, 1, mask.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(Lines().size()));
}

void BM_CairoAntialiasedStroke(benchmark::State& state) {
    CairoLines(state, CAIRO_FORMAT_A8, CAIRO_ANTIALIAS_DEFAULT, 4.0);
}

}  // namespace

BENCHMARK(BM_Memset);
BENCHMARK(BM_DrawColorOnBuffer);
BENCHMARK(BM_Memcpy);
BENCHMARK(BM_DrawBufferOnBuffer);
BENCHMARK(BM_RGB888ToYUV420)->Unit(benchmark::kMillisecond);
// One iteration is enough, since each already averages five frames in the script and costs a whole
// process start.
BENCHMARK(BM_NumpyRGB888ToYUV420)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_YUV420ToRGB888)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NumpyYUV420ToRGB888)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
// Each Arg registers a separate run, and the cairo benchmark below uses the same two values so
// that the results pair up.
BENCHMARK(BM_DrawLineOnBuffer)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CairoAliasedStroke)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawGradualLine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CairoAntialiasedStroke)->Unit(benchmark::kMillisecond);
