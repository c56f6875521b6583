// The waveform chart's channel buffer against python models written from its description:
// samples moving through the pending buffer into the display array, and the curve points and
// read-out sample under a plot column.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "common/base/CPtrArrayCtrl.h"
#include "common/imaging/DrawLine.h"
#include "sttool/chart/CWaveBuffer.h"
#include "tests/support/PeerRun.h"
#include "tests/support/TempFolder.h"

namespace {

// Compares the chart's sample buffer with two Python models, one for samples moving through the
// pending buffer into the display array, one for curve points and read-outs. Random cases are
// written to a text file, the same cases run through CWaveBuffer, and the two outputs are compared
// line by line. That works only because both sides print doubles with 17 significant digits, which
// identify a double exactly, and use the same field order. Smaller tests with fixed numbers cover
// whole-screen mode, resizing, degenerate views and ignored input.
std::string Number(double v) {
    // A sign, 17 digits, the point and a three-digit exponent take 24 characters, so 40 leaves
    // room.
    char text[40];
    std::snprintf(text, sizeof(text), "%.17g", v);
    return text;
}

// Samples of the buffer's type from values.
std::vector<unsigned char> Encode(int type, const std::vector<double>& values) {
    // Packs 4, 8 or 2 bytes per sample in the machine's own byte order. Any type other than the
    // two named is treated as 16-bit, as in RandomValues, so the casts here lose nothing from its
    // values.
    std::vector<unsigned char> out;
    for (double v : values) {
        if (type == WAVE_SAMPLE_INT32) {
            const int32_t s = static_cast<int32_t>(v);
            out.insert(out.end(), reinterpret_cast<const unsigned char*>(&s), reinterpret_cast<const unsigned char*>(&s) + 4);
        } else if (type == WAVE_SAMPLE_DOUBLE) {
            out.insert(out.end(), reinterpret_cast<const unsigned char*>(&v), reinterpret_cast<const unsigned char*>(&v) + 8);
        } else {
            const int16_t s = static_cast<int16_t>(v);
            out.insert(out.end(), reinterpret_cast<const unsigned char*>(&s), reinterpret_cast<const unsigned char*>(&s) + 2);
        }
    }
    return out;
}

// Integer types cover their full range, which a double holds exactly. Double samples are multiples
// of 1/8 from -1250 to 1250, also exact in binary, so printing them and reading them back in
// Python changes nothing.
std::vector<double> RandomValues(std::mt19937& rng, int type, int n) {
    std::vector<double> values(static_cast<size_t>(n));
    for (double& v : values) {
        if (type == WAVE_SAMPLE_INT32)
            v = static_cast<int32_t>(rng());
        else if (type == WAVE_SAMPLE_DOUBLE)
            v = static_cast<int>(rng() % 20001) / 8.0 - 1250.0;
        else
            v = static_cast<int16_t>(rng());
    }
    return values;
}

// Example with N = 4, two held screens, whole-screen mode and 9 samples: screens becomes 2 and
// into 1, then P = 9, R = 1, M = 8 and D = 8. The eight oldest samples fill the display and the
// ninth stays pending. Screens are counted when samples arrive, not when they move. PATH is not
// defined here; the test puts that line in front.
const char kAddSamplesModel[] = R"(
import sys
out = []
for line in open(PATH):
    f = line.split()
    if f[0] == 'case':
        N, held, whole = int(f[1]), int(f[2]), int(f[3])
        disp, pend, screens, into = [0.0] * (held * N), [], 0, 0
        continue
    xs = [float(v) for v in f[1:]]
    n = len(xs)
    # 1. whole screens and the remainder
    screens += (n + into) // N
    into = (n + into) % N
    # 2. to the pending samples
    pend = pend + xs
    P = len(pend)
    # 3. how many stay back
    R = P % N if whole else 0
    M = P - R
    D = held * N
    moved = pend[:M]
    # 4. shift and append, or the newest D
    if M < D:
        disp = disp[M:] + moved
    else:
        disp = moved[M - D:]
    # 5. the R newest stay
    pend = pend[M:]
    out.append(' '.join([str(screens), str(len(pend))] + ['%.17g' % v for v in disp]))
print('\n'.join(out))
)";

TEST(CWaveBufferTest, AddSamplesFollowsItsStepsOverRandomBatches) {
    std::mt19937 rng(20261213);
    TempFolder folder;
    std::string cases, ours;
    for (int c = 0; c < 60; ++c) {
        // Screens as short as one sample are included, where each sample completes a screen.
        const int type = c % 3, N = 1 + static_cast<int>(rng() % 40), held = 1 + static_cast<int>(rng() % 4);
        const int whole = static_cast<int>(rng() % 2);
        CWaveBuffer buffer;
        buffer.SetSampleType(type);
        buffer.SetWholeScreens(whole);
        buffer.SetSamplesPerScreen(N);
        // The buffer holds one screen more than the point count, hence the minus one.
        buffer.SetPointCount(held - 1);
        cases += "case " + std::to_string(N) + " " + std::to_string(held) + " " + std::to_string(whole) + "\n";
        for (int batch = 0; batch < 12; ++batch) {
            // From one sample to 3 * N + 2, so batches fall short of a screen, span several, and
            // at times exceed the whole display array.
            const int n = 1 + static_cast<int>(rng() % (3 * N + 2));
            const std::vector<double> values = RandomValues(rng, type, n);
            const std::vector<unsigned char> bytes = Encode(type, values);
            buffer.AddSamples(bytes.data(), n);
            cases += "add";
            for (double v : values) cases += " " + Number(v);
            cases += "\n";
            // Screens, pending count, then the display values: the order in which the model prints
            // them.
            ours += std::to_string(buffer.GetScreensReceived()) + " " + std::to_string(buffer.GetPendingCount());
            for (double v : buffer.GetDisplayValues()) ours += " " + Number(v);
            ours += "\n";
        }
    }
    const std::string path = folder / "batches.txt";
    WriteText(path, cases);
    // The raw string keeps backslashes in the path from being read as escapes by Python.
    const std::string model =
        zolt_test::RunPythonPeer(std::string("PATH = r'''") + path + "'''\n" + kAddSamplesModel, "wave_add_samples_model");
    ASSERT_FALSE(model.empty());
    std::istringstream a(ours), b(model);
    std::string la, lb;
    int line = 0, mismatches = 0;
    while (std::getline(b, lb)) {
        std::getline(a, la);
        ++line;
        // Counts every mismatch but prints only the first three. The counter moves only when the
        // lines differ, because && stops early otherwise.
        if (la != lb && ++mismatches < 4) ADD_FAILURE() << "batch " << line << "\nours:  " << la << "\nmodel: " << lb;
    }
    // One line per batch; fewer would mean that the model stopped early and the loop compared too
    // little.
    EXPECT_EQ(line, 60 * 12);
    EXPECT_EQ(mismatches, 0);
}

TEST(CWaveBufferTest, WholeScreensMoveOnlyWholeScreens) {
    const int N = 8;
    CWaveBuffer buffer;
    buffer.SetWholeScreens(1);
    buffer.SetSamplesPerScreen(N);
    buffer.SetPointCount(1);
    // 16-bit samples with no SetSampleType call, so this also relies on that being the default
    // type.
    std::vector<int16_t> screen(N + 3);
    for (int i = 0; i < N + 3; ++i) screen[i] = static_cast<int16_t>(100 + i);
    // Exactly N: the newest screen is replaced, nothing waits.
    buffer.AddSamples(screen.data(), N);
    // Two screens are held, so the newest one starts at index N.
    std::vector<double> shown = buffer.GetDisplayValues();
    ASSERT_EQ(shown.size(), 2u * N);
    for (int i = 0; i < N; ++i) EXPECT_EQ(shown[N + i], 100 + i);
    EXPECT_EQ(buffer.GetPendingCount(), 0);
    // N + 3: one screen moves, three wait for more.
    buffer.AddSamples(screen.data(), N + 3);
    EXPECT_EQ(buffer.GetPendingCount(), 3);
    shown = buffer.GetDisplayValues();
    for (int i = 0; i < N; ++i) EXPECT_EQ(shown[N + i], 100 + i);
    // The three waiting samples, 108 to 110, and these five make up a screen of 8. The older ones
    // must come first, so index N + 3 is where 100 starts again.
    buffer.AddSamples(screen.data(), N - 3);
    EXPECT_EQ(buffer.GetPendingCount(), 0);
    shown = buffer.GetDisplayValues();
    EXPECT_EQ(shown[N], 100 + N);
    EXPECT_EQ(shown[N + 2], 100 + N + 2);
    EXPECT_EQ(shown[N + 3], 100);
    // 8 + 11 + 5 = 24 samples, which is three screens of 8.
    EXPECT_EQ(buffer.GetScreensReceived(), 3);
}

TEST(CWaveBufferTest, PointCountKeepsLeadingSamplesAndDropsPending) {
    CWaveBuffer buffer;
    buffer.SetWholeScreens(1);
    buffer.SetSamplesPerScreen(4);
    buffer.SetPointCount(1);
    const int16_t samples[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    buffer.AddSamples(samples, 9);
    // Two screens of 4 take eight of the nine samples; the ninth waits.
    ASSERT_EQ(buffer.GetPendingCount(), 1);
    buffer.SetPointCount(1);  // same held screens: nothing changes
    EXPECT_EQ(buffer.GetPendingCount(), 1);
    buffer.SetPointCount(2);
    EXPECT_EQ(buffer.GetPendingCount(), 0);
    // Growing keeps the old samples at the front and adds zeros behind them. The pending 9 is
    // dropped, not moved in.
    EXPECT_EQ(buffer.GetDisplayValues(), (std::vector<double>{1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0, 0}));
    // Shrinking also keeps the front, so the oldest screen survives rather than the newest.
    buffer.SetPointCount(0);
    EXPECT_EQ(buffer.GetDisplayValues(), (std::vector<double>{1, 2, 3, 4}));
}

// The curve and the read-out from the formulas: W = trunc(N / z), step and samples per pixel,
// rows from the view range.
const char kViewModel[] = R"(
import math, sys
import numpy as np
def rnd(x):
    return int(math.copysign(math.floor(abs(x) + 0.5), x))
def clamp(v, lo, hi):
    return max(lo, min(hi, v))
out = []
for line in open(PATH):
    f = line.split()
    N, s, z, left, top, w, H, a, b = int(f[0]), int(f[1]), float(f[2]), int(f[3]), int(f[4]), int(f[5]), int(f[6]), float(f[7]), float(f[8])
    disp = np.array([float(v) for v in f[9:]])
    W = math.trunc(N / z)
    step = max(1.0, (w - 1.0) / (W - 1))
    q = (W - 1) / (w - 1)
    pts, vmin, vmax = [], sys.float_info.max, -sys.float_info.max
    u = 0.0
    while u < w:
        x = clamp(rnd(u), 0, w - 1)
        v = disp[N - s + clamp(rnd(u * q), 0, W - 1)]
        vmin, vmax = min(vmin, v), max(vmax, v)
        y = clamp(rnd(H * (b - v) / (b - a)), 0, H - 1)
        pts.append('%d,%d' % (left + x, top + y))
        u += step
    reads = []
    for x in range(w):
        sc = clamp(s, 0, N)
        i = rnd((W - 1) / (w - 1) * x + N - sc)
        v = disp[i]
        reads.append('%d:%.17g:%d' % ((sc + i) % N, v, clamp(rnd(H * (b - v) / (b - a)), 0, H - 1)))
    out.append(' '.join(pts) + ' | %.17g %.17g | ' % (vmin, vmax) + ' '.join(reads))
print('\n'.join(out))
)";

// The view shows W = trunc(N / z) samples starting at index N - s. With N = 300, z = 2 and a plot
// 299 wide, W is 150, points lie 298 / 149 = 2 pixels apart and each pixel spans half a sample.
// The read-out number is taken modulo N, so column 0 is sample 0 whatever the scroll.
TEST(CWaveBufferTest, PointsAndReadoutFollowTheViewFormulas) {
    std::mt19937 rng(47);
    TempFolder folder;
    const double zooms[] = {0.125, 0.25, 0.5, 0.8, 1.0, 1.25, 2.0, 3.7};
    std::string cases, ours;
    int count = 0;
    while (count < 80) {
        const int type = count % 3;
        const int N = 2 + static_cast<int>(rng() % 300);
        const double z = zooms[rng() % 8];
        // The model divides by W - 1, so views of fewer than two samples are drawn again: N = 7 at
        // zoom 3.7 would show only one. Count does not advance here, so 80 usable cases still run.
        if (z > N * 0.5 || std::trunc(N / z) < 2) continue;
        // The width is at least 2 because the formulas also divide by w - 1.
        const int s = static_cast<int>(rng() % N), w = 2 + static_cast<int>(rng() % 700);
        const int H = 1 + static_cast<int>(rng() % 300), left = static_cast<int>(rng() % 50), top = static_cast<int>(rng() % 50);
        // The upper bound is at least 1 above the lower one, so the row formula has a range to
        // divide by. Many samples fall outside it, which exercises the clamping to the plot.
        const double a = -40000.0 + rng() % 20000, b = a + 1 + rng() % 80000;
        CWaveBuffer buffer;
        buffer.SetSampleType(type);
        buffer.SetSamplesPerScreen(N);
        // Enough screens for the widest reach: at zoom 0.125 the view is 8 * N samples long and
        // can start at index N, so it needs 9 screens.
        const int held = static_cast<int>(std::ceil(1.0 / z)) + 1;
        buffer.SetPointCount(held - 1);
        const std::vector<double> values = RandomValues(rng, type, held * N);
        const std::vector<unsigned char> bytes = Encode(type, values);
        // Fills the display array exactly, so the model can take the written values as its
        // display.
        buffer.AddSamples(bytes.data(), held * N);
        const RECT plot{left, top, left + w, top + H};
        cases += std::to_string(N) + " " + std::to_string(s) + " " + Number(z) + " " + std::to_string(left) + " " +
                 std::to_string(top) + " " + std::to_string(w) + " " + std::to_string(H) + " " + Number(a) + " " +
                 Number(b);
        for (double v : values) cases += " " + Number(v);
        cases += "\n";
        CPtrArrayCtrl points;
        // Starts the minimum at the largest double and the maximum at the lowest, as the model
        // does, so the first sample sets both.
        double lo = 1.7976931348623157e308, hi = -1.7976931348623157e308;
        buffer.BuildPoints(plot, a, b, s, z, &points, &lo, &hi);
        std::string line;
        for (int i = 0; i < points.GetCount(); ++i) {
            // The array entries are not addresses: each pointer-sized value carries a packed x and
            // y.
            const uint64_t p = reinterpret_cast<uintptr_t>(points.GetAt(i));
            line += (i ? " " : "") + std::to_string(PackedX(p)) + "," + std::to_string(PackedY(p));
        }
        // Points are at least one pixel apart, so there can be no more of them than columns.
        EXPECT_LE(points.GetCount(), w);
        line += " | " + Number(lo) + " " + Number(hi) + " |";
        for (int x = 0; x < w; ++x) {
            tagWAVESAMPLEINFO info{};
            ASSERT_TRUE(buffer.GetSampleAt(plot, a, b, s, z, x, &info));
            line += " " + std::to_string(info.sampleNumber) + ":" + Number(info.value) + ":" + std::to_string(info.y);
        }
        ours += line + "\n";
        ++count;
    }
    const std::string path = folder / "views.txt";
    WriteText(path, cases);
    const std::string model = zolt_test::RunPythonPeer(std::string("PATH = r'''") + path + "'''\n" + kViewModel, "wave_view_model");
    ASSERT_FALSE(model.empty());
    std::istringstream a(ours), b(model);
    std::string la, lb;
    int line = 0, mismatches = 0;
    while (std::getline(b, lb)) {
        std::getline(a, la);
        ++line;
        if (la != lb && ++mismatches < 4) ADD_FAILURE() << "case " << line << "\nours:  " << la << "\nmodel: " << lb;
    }
    EXPECT_EQ(line, 80);
    EXPECT_EQ(mismatches, 0);
}

// Where the formulas divide by zero: one sample per screen, a plot one pixel wide or without
// height, an empty view range, a scroll outside the screen. Every point and read-out stays in
// the plot and reads inside the display array (the sanitizers watch the conversions).
TEST(CWaveBufferTest, DegenerateViewsStayInsideThePlot) {
    // Each row removes one divisor or limit: a width of 1 makes w - 1 zero, zoom 64 over 64
    // samples leaves one visible sample and makes W - 1 zero, and the range 5 to 5 makes b - a
    // zero.
    struct Case {
        const char* name;
        int N, s;
        double z, a, b;
        int w, H;
    } cases[] = {
        {"one sample per screen", 1, 0, 1.0, -10, 10, 300, 100},
        {"one pixel wide", 64, 0, 1.0, -10, 10, 1, 100},
        {"no height", 64, 3, 1.0, -10, 10, 200, 0},
        {"empty range", 64, 0, 1.0, 5, 5, 200, 100},
        {"zoomed to one sample", 64, 0, 64.0, -10, 10, 200, 100},
        {"scroll beyond", 64, 500, 1.0, -10, 10, 200, 100},
        {"negative scroll", 64, -9, 1.0, -10, 10, 200, 100},
        {"huge value span", 64, 0, 1.0, -1e-300, 1e-300, 200, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CWaveBuffer buffer;
        buffer.SetSampleType(WAVE_SAMPLE_DOUBLE);
        buffer.SetSamplesPerScreen(c.N);
        buffer.SetPointCount(1);
        std::vector<double> values(static_cast<size_t>(2 * c.N));
        // With a height of 100, 100 * (10 - 1e308) overflows to minus infinity. A row has to be
        // limited before it becomes an int, since converting a double that does not fit is
        // undefined.
        for (size_t i = 0; i < values.size(); ++i) values[i] = (i % 3 == 0) ? 1e308 : -7.5;
        buffer.AddSamples(values.data(), 2 * c.N);
        const RECT plot{10, 20, 10 + c.w, 20 + c.H};
        CPtrArrayCtrl points;
        double lo = 1e308, hi = -1e308;
        buffer.BuildPoints(plot, c.a, c.b, c.s, c.z, &points, &lo, &hi);
        EXPECT_GE(points.GetCount(), 1);
        EXPECT_LE(points.GetCount(), std::max(c.w, 1));
        for (int i = 0; i < points.GetCount(); ++i) {
            const uint64_t p = reinterpret_cast<uintptr_t>(points.GetAt(i));
            EXPECT_GE(PackedX(p), plot.left);
            EXPECT_LT(PackedX(p), plot.left + std::max(c.w, 1));
            EXPECT_GE(PackedY(p), plot.top);
            // A plot without height still gets points, all on its top row.
            EXPECT_LE(PackedY(p), plot.top + std::max(c.H - 1, 0));
        }
        // Runs one column past each side, where the read-out must report that there is no sample.
        for (int x = -1; x <= c.w; ++x) {
            tagWAVESAMPLEINFO info{};
            const bool found = buffer.GetSampleAt(plot, c.a, c.b, c.s, c.z, x, &info);
            EXPECT_EQ(found, x >= 0 && x < c.w) << x;
            if (!found) continue;
            EXPECT_GE(info.sampleNumber, 0);
            EXPECT_LT(info.sampleNumber, c.N);
            EXPECT_GE(info.y, 0);
            EXPECT_LE(info.y, std::max(c.H - 1, 0));
        }
    }
}

TEST(CWaveBufferTest, NothingIsAddedWithoutSamplesOrArray) {
    CWaveBuffer buffer;
    const int16_t samples[] = {1, 2, 3};
    buffer.AddSamples(samples, 3);  // no display array yet
    EXPECT_EQ(buffer.GetScreensReceived(), 0);
    EXPECT_TRUE(buffer.GetDisplayValues().empty());
    buffer.SetSamplesPerScreen(2);
    buffer.AddSamples(samples, 0);
    // A null pointer is ignored even with a positive count, just as a count of zero is.
    buffer.AddSamples(nullptr, 3);
    EXPECT_EQ(buffer.GetScreensReceived(), 0);
    buffer.AddSamples(samples, 3);
    EXPECT_EQ(buffer.GetScreensReceived(), 1);
    // No point count was set, yet two screens of 2 are held. Outside whole-screen mode all three
    // samples move at once, shifting the initial zeros out and leaving one in front.
    EXPECT_EQ(buffer.GetDisplayValues(), (std::vector<double>{0, 1, 2, 3}));
}

}  // namespace
