/*
 * Checks the colour conversions (HSV, HLS, YUV), the hot-image mapping and the common colour
 * table. Fixed values pin edge cases, while Python scripts recompute whole grids as an outside
 * reference: the C++ side writes its results into a temporary folder, the script compares them and
 * prints a mismatch count, and the test expects that text exactly. The remaining tests cover
 * concurrent use of the YUV conversion and the clamping of values to table indices.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <thread>

#include "common/imaging/ColorModel.h"
#include "common/imaging/CommonColorTable.h"
#include "common/imaging/HotImage.h"
#include "common/imaging/YUVTable.h"
#include "tests/imaging/imaging_test_util.h"

namespace {

// Channels are ints so that streams and failure messages show numbers; an unsigned char would
// print as a character.
struct Rgb {
    int r, g, b;
};

Rgb FromHSV(double h, double s, double v) {
    unsigned char r, g, b;
    HSVToRGB(h, s, v, &r, &g, &b);
    return {r, g, b};
}

// HLSToRGB takes its outputs first and its inputs in the order h, l, s, unlike HSVToRGB, so
// arguments can't be carried over from one to the other.
Rgb FromHLS(double h, double l, double s) {
    unsigned char r, g, b;
    HLSToRGB(&r, &g, &b, h, l, s);
    return {r, g, b};
}

// Evaluates the conversion once, then checks each channel separately so a failure names the one
// that differs. The do/while makes the macro a single statement.
#define EXPECT_RGB(actual, er, eg, eb) \
    do {                               \
        const Rgb got = (actual);      \
        EXPECT_EQ(got.r, er);          \
        EXPECT_EQ(got.g, eg);          \
        EXPECT_EQ(got.b, eb);          \
    } while (0)

}  // namespace

TEST(ColorModelTest, ValuesOfTheModels) {
    double h, s, v;
    RGBToHSV(255, 0, 0, &h, &s, &v);
    EXPECT_EQ(h, 0.0);
    EXPECT_EQ(s, 1.0);
    EXPECT_EQ(v, 1.0);
    RGBToHSV(0, 0, 255, &h, &s, &v);
    EXPECT_EQ(h, 240.0);
    RGBToHSV(128, 128, 128, &h, &s, &v);
    EXPECT_EQ(h, 0.0);
    EXPECT_EQ(s, 0.0);
    EXPECT_EQ(v, 128 / 255.0);
    EXPECT_RGB(FromHSV(120, 1, 1), 0, 255, 0);
    // Conversion back to bytes truncates: 0.5 * 255 = 127.5 gives 127, not 128.
    EXPECT_RGB(FromHSV(0, 0, 0.5), 127, 127, 127);

    double l;
    RGBToHLS(&h, &l, &s, 255, 255, 255);
    EXPECT_EQ(l, 1.0);
    EXPECT_EQ(s, 0.0);
    EXPECT_EQ(h, 0.0);
    EXPECT_RGB(FromHLS(0, 0.5, 1), 255, 0, 0);
}

TEST(ColorModelTest, NonFiniteAndHugeInputsClampInsteadOfOverflowing) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A NaN or huge hue takes the last sector (value, p, q); NaN channels become 0.
    EXPECT_RGB(FromHSV(1e300, 0.5, 1.0), 255, 127, 255);
    // At full saturation p is 1 * (1 - 1) = 0, and q inherits the NaN from the hue and so becomes
    // 0; only the value channel survives.
    EXPECT_RGB(FromHSV(nan, 1.0, 1.0), 255, 0, 0);
    EXPECT_RGB(FromHSV(100, 1.0, nan), 0, 0, 0);
    // With saturation 0 all channels equal the value, so these two lines show the clamp at both
    // ends.
    EXPECT_RGB(FromHSV(0, 0, 1e300), 255, 255, 255);
    EXPECT_RGB(FromHSV(0, 0, -3), 0, 0, 0);
    EXPECT_RGB(FromHLS(nan, 0.5, 1.0), 0, 0, 0);
}

// colorsys is the outside reference for both models over a dense grid of colours.
TEST(ColorModelTest, ModelsMatchPythonColorsys) {
    std::ostringstream ours;
    // 17 significant digits carry a double through text unchanged, so the 1e-9 tolerance in the
    // script measures the conversion, not the printing.
    ours.precision(17);
    // The steps 15, 17 and 5 all divide 255, so both 0 and 255 occur in each channel: 18 * 16 * 52
    // = 14976 colours.
    for (int r = 0; r < 256; r += 15)
        for (int g = 0; g < 256; g += 17)
            for (int b = 0; b < 256; b += 5) {
                double h, s, v, hh, ll, ss;
                RGBToHSV(r, g, b, &h, &s, &v);
                RGBToHLS(&hh, &ll, &ss, r, g, b);
                const Rgb back = FromHSV(h, s, v), back2 = FromHLS(hh, ll, ss);
                // The field order is a contract with the script, which slices it as 3 inputs, 6
                // model values and 6 channels converted back.
                ours << r << ' ' << g << ' ' << b << ' ' << h << ' ' << s << ' ' << v << ' ' << hh << ' '
                     << ll << ' ' << ss << ' ' << back.r << ' ' << back.g << ' ' << back.b << ' ' << back2.r
                     << ' ' << back2.g << ' ' << back2.b << '\n';
            }
    TempFolder folder;
    WriteText(folder / "ours.txt", ours.str());
    // colorsys gives hue as a fraction of a turn, hence the factor 360. Hues are compared around
    // the circle, so 359.9999999999 and 0 count as close.
    const std::string script = R"(
import colorsys
bad = 0
for line in open(')" + folder.path() +
                               R"(/ours.txt'):
    f = line.split()
    r, g, b = (int(x) for x in f[:3])
    h, s, v, hh, ll, ss = (float(x) for x in f[3:9])
    back = [int(x) for x in f[9:15]]
    eh, es, ev = colorsys.rgb_to_hsv(r / 255, g / 255, b / 255)
    lh, ll2, ls = colorsys.rgb_to_hls(r / 255, g / 255, b / 255)
    def hue_close(a, e):
        d = abs(a - e * 360.0)
        return min(d, 360.0 - d) < 1e-9
    ok = hue_close(h, eh) and abs(s - es) < 1e-9 and abs(v - ev) < 1e-9
    ok = ok and hue_close(hh, lh) and abs(ll - ll2) < 1e-9 and abs(ss - ls) < 1e-9
    # Back to RGB truncates: the exact value or one below it at a truncation edge.
    for got, want in zip(back, [r, g, b, r, g, b]):
        ok = ok and (got == want or got == want - 1)
    if not ok:
        bad += 1
        if bad < 5: print('mismatch', line.strip())
print('bad', bad)
)";
    EXPECT_EQ(zolt_test::RunPythonPeer(script, "imaging_colorsys"), "bad 0\n");
}

TEST(ColorModelTest, YUVValuesAndRoundingOfEachProduct) {
    unsigned char y, u, v, r, g, b;
    RGBToYUV(0, 0, 0, &y, &u, &v);
    EXPECT_EQ(y, 16);
    EXPECT_EQ(u, 128);
    EXPECT_EQ(v, 128);
    RGBToYUV(255, 255, 255, &y, &u, &v);
    // 65.535, 128.52 and 24.99 round to 66, 129 and 25, and adding 16 gives 236. Rounding only the
    // sum, 219.045, would give 235.
    EXPECT_EQ(y, 236);  // 66 + 129 + 25 rounded one by one
    EXPECT_EQ(u, 128);
    EXPECT_EQ(v, 128);
    YUVToRGB(16, 128, 128, &r, &g, &b);
    EXPECT_EQ(r + g + b, 0);
    YUVToRGB(235, 128, 128, &r, &g, &b);
    // The AND is 255 only if all three channels are 255.
    EXPECT_EQ(r & g & b, 255);
}

// numpy from the table formula (each product rounded half away from zero) over every colour and
// every triple.
TEST(ColorModelTest, YUVMatchesNumpyForAllColoursAndTriples) {
    // Each buffer holds 3 bytes for each of the 2^24 triples, about 50 MB. The same k is read once
    // as RGB and once as YUV.
    std::vector<unsigned char> yuv(size_t{3} << 24), rgb(size_t{3} << 24);
    for (uint32_t k = 0; k < (1u << 24); ++k) {
        RGBToYUV(k >> 16, (k >> 8) & 0xFF, k & 0xFF, &yuv[3 * k], &yuv[3 * k + 1], &yuv[3 * k + 2]);
        YUVToRGB(k >> 16, (k >> 8) & 0xFF, k & 0xFF, &rgb[3 * k], &rgb[3 * k + 1], &rgb[3 * k + 2]);
    }
    TempFolder folder;
    WriteBytes(folder / "yuv.bin", yuv.data(), yuv.size());
    WriteBytes(folder / "rgb.bin", rgb.data(), rgb.size());
    // The nearest helper is needed because numpy's own rounding takes halves to the even
    // neighbour. Products are rounded per table entry, then summed, and clipped only at the end.
    const std::string script = R"(
import numpy as np
def nearest(x):
    return (np.sign(x) * np.floor(np.abs(x) + 0.5)).astype(np.int64)
i = np.arange(256, dtype=np.float64)
k = np.arange(1 << 24, dtype=np.int64)
a, b, c = k >> 16, (k >> 8) & 255, k & 255
def t(coef, off=0):
    return nearest(coef * (i - off))
y = np.clip(t(0.257)[a] + t(0.504)[b] + t(0.098)[c] + 16, 0, 255)
u = np.clip(t(-0.148)[a] + t(-0.291)[b] + t(0.439)[c] + 128, 0, 255)
v = np.clip(t(0.439)[a] + t(-0.368)[b] + t(-0.071)[c] + 128, 0, 255)
want = np.stack([y, u, v], axis=1).astype(np.uint8).ravel()
got = np.fromfile(')" + folder.path() +
                               R"(/yuv.bin', dtype=np.uint8)
print('yuv', int(np.count_nonzero(want != got)))
yy = t(1.164, 16)[a]
r = np.clip(yy + t(1.596, 128)[c], 0, 255)
g = np.clip(yy + t(-0.392, 128)[b] + t(-0.813, 128)[c], 0, 255)
bb = np.clip(yy + t(2.017, 128)[b], 0, 255)
want = np.stack([r, g, bb], axis=1).astype(np.uint8).ravel()
got = np.fromfile(')" + folder.path() +
                               R"(/rgb.bin', dtype=np.uint8)
print('rgb', int(np.count_nonzero(want != got)))
)";
    EXPECT_EQ(zolt_test::RunPythonPeer(script, "imaging_yuv_all"), "yuv 0\nrgb 0\n");
}

// Eight threads converting on first use: the tables are filled once, under call_once.
TEST(ColorModelTest, FirstUseFromEightThreadsGivesTheSameValues) {
    std::vector<std::thread> threads;
    // Sized before the threads start, so each one writes its own element without a lock and
    // nothing reallocates.
    std::vector<int> sums(8, 0);
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([t, &sums] {
            unsigned char y, u, v;
            for (int k = 0; k < 4096; ++k) {
                RGBToYUV(k & 255, (k >> 4) & 255, 255 - (k & 255), &y, &u, &v);
                sums[t] += y + u + v;
            }
        });
    // The sums may be read only after every thread has been joined.
    for (auto& th : threads) th.join();
    for (int t = 1; t < 8; ++t) EXPECT_EQ(sums[t], sums[0]);
}

TEST(HotImageTest, TableEntries) {
    unsigned table[256];
    InitHotImageColorTable(table);
    // Entry 0 stands apart from the ramp, which runs from green through yellow to red; green
    // starts to fall between entries 127 and 128.
    EXPECT_EQ(table[0], 0xFF7565E8u);
    EXPECT_EQ(table[1], 0xFF01FF00u);
    EXPECT_EQ(table[127], 0xFFFEFF00u);
    EXPECT_EQ(table[128], 0xFFFFFE00u);
    EXPECT_EQ(table[255], 0xFFFF0000u);
}

TEST(HotImageTest, MappingClampsEmptyRangesAndNaN) {
    unsigned table[256];
    InitHotImageColorTable(table);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double value, min, max;
        int index;
    };
    // Over 0..256 one unit is one index, so 0.5 gives 0 and 300 clamps to 255. In the empty range
    // 5..5, a value above it gives 255 and one at or below it gives 0.
    const Case cases[] = {
        {0.5, 0, 256, 0},   {1, 0, 256, 1},     {300, 0, 256, 255}, {-5, 0, 256, 0},
        {128, 0, 256, 128}, {5, 5, 5, 0},       {6, 5, 5, 255},     {4, 5, 5, 0},
        {nan, 0, 256, 0},   {1e300, 0, 1, 255}, {1, nan, nan, 0},   {-1e300, 0, 1, 0},
    };
    for (const Case& c : cases) {
        // Neither 1 nor 77 is an expected result, so an output left unwritten fails the test.
        unsigned colour = 1;
        unsigned char index = 77;
        ImageDataToHotImage(&c.value, c.min, c.max, &colour, &index, 1, table, 0x12345678);
        EXPECT_EQ(index, c.index) << c.value << " in " << c.min << ".." << c.max;
        // Index 0 takes the caller's colour instead of table[0].
        EXPECT_EQ(colour, c.index == 0 ? 0x12345678u : table[c.index]);
    }
    // Either output may be left out.
    const double values[2] = {10, 200};
    unsigned char indices[2];
    // The table may be null here because no colours are requested.
    ImageDataToHotImage(values, 0, 256, nullptr, indices, 2, nullptr, 0);
    EXPECT_EQ(indices[0], 10);
    EXPECT_EQ(indices[1], 200);
}

TEST(CommonColorTableTest, CornersOfTheTable) {
    // The top byte is 0 in these entries, whereas the hot-image table stores 0xFF there.
    EXPECT_EQ(gCommonColorTable[0][0], 0x00F0FAFFu);
    EXPECT_EQ(gCommonColorTable[2][6], 0x00228B22u);
    EXPECT_EQ(gCommonColorTable[4][9], 0x00FF0000u);
    EXPECT_EQ(gCommonColorTable[3][9], 0x000000FFu);
}
