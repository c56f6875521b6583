/*
 * Checks the converters between RGB layouts and planar, semi-planar and packed YUV. Short tests
 * pin down single facts with hand-made bytes: rounding, byte order, plane order, odd, negative and
 * null arguments. The large test first collects runs as closures with their parameters, then
 * executes each on random input, writes input, alpha and output to files and lists them in a
 * manifest. A numpy script reads the manifest, computes the complete output buffer for each run
 * and reports how many differ. The parameters stored with a run and the arguments its closure
 * passes must therefore agree.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <sstream>
#include <vector>

#include "common/imaging/RGBPacked.h"
#include "common/imaging/YUVPacked.h"
#include "common/imaging/YUVPlanar.h"
#include "common/imaging/YUVTable.h"
#include "tests/imaging/imaging_test_util.h"

namespace {

using Bytes = std::vector<unsigned char>;

}  // namespace

TEST(YUVConvertTest, TwoByTwoPictures) {
    // A 2 x 2 picture in 4:2:0 takes 6 bytes: four luma values, then one value for each chroma
    // plane.
    Bytes white(12, 255), out(6, 0);
    RGB888ToYUV420(2, 2, white.data(), out.data(), 0, 6, 0);
    // White gives 236 and not 235 because each product is rounded before the sum: 66 + 129 + 25 +
    // 16. Adding first would give 219.045 + 16, hence 235. The chroma products cancel out and
    // leave 128.
    EXPECT_EQ(out, (Bytes{236, 236, 236, 236, 128, 128}));

    Bytes red(12, 0);
    red[0] = 255;  // red in byte 0 with blue first 0
    RGB888ToYUV420(2, 2, red.data(), out.data(), 0, 6, 0);
    // The other three pixels are black with U = 128. The average is 118.5 and the shift cuts it to
    // 118.
    EXPECT_EQ(out[4], 118);  // (90 + 3 x 128) >> 2
    RGB888ToYUV420(2, 2, red.data(), out.data(), 0, 6, 1);
    unsigned char y, u, v;
    // The single-pixel function serves as reference here, so this part checks the order of the
    // bytes and the averaging, not the coefficients.
    RGBToYUV(0, 0, 255, &y, &u, &v);  // byte 0 read as blue
    EXPECT_EQ(out[0], y);
    EXPECT_EQ(out[4], (u + 3 * 128) >> 2);

    // Luma 235 gives 1.164 x (235 - 16) = 254.9, rounded to 255, and chroma 128 adds nothing to
    // any channel.
    Bytes yuv = {235, 235, 235, 235, 128, 128}, rgb(12, 0);
    YUV420ToRGB888(2, 2, yuv.data(), 0, rgb.data(), 6, 0);
    EXPECT_EQ(rgb, Bytes(12, 255));
}

TEST(YUVConvertTest, OddAndNegativeSizes) {
    // Width 3 converts columns 0 and 1 only; height -2 behaves as 2.
    Bytes rgb = RandomBytes(9 * 2, 3), a(6 + 2, 0xCD), b(6 + 2, 0xCD);
    RGB888ToYUV420(3, -2, rgb.data(), a.data(), 0, 9, 0);
    RGB888ToYUV420(3, 2, rgb.data(), b.data(), 0, 9, 0);
    EXPECT_EQ(a, b);
    // Offsets 2 and 5 are column 2 of the two rows. The row pitch of the luma plane stays 3
    // although only two columns are converted.
    EXPECT_EQ(a[2], 0xCD);
    EXPECT_EQ(a[5], 0xCD);

    // Semi-planar and RGB-to-RGB converters take signed sizes: a negative one does nothing.
    Bytes src = RandomBytes(64, 4), dst(64, 0xCD);
    YUV420SPToYUV420(-4, 4, src.data(), dst.data(), 0);
    YUV420ToYUV420SP(4, -4, src.data(), 0, dst.data());
    RGB565ToRGB888(-2, 2, src.data(), dst.data(), 4, 6, 0);
    RGB888ToRGB565(2, -2, src.data(), dst.data(), 6, 4, 0);
    EXPECT_EQ(dst, Bytes(64, 0xCD));
    // A null source or destination must make the call return early. For the second call dst is not
    // involved, so the proof is that it returns at all.
    YUV420ToRGB888(2, 2, nullptr, 0, dst.data(), 6, 0);
    RGB555ToRGB565(2, 2, src.data(), nullptr, 4, 4, 0);
    EXPECT_EQ(dst, Bytes(64, 0xCD));
}

TEST(YUVConvertTest, PackedRGBFields) {
    const Bytes red565 = {0x00, 0xF8};
    Bytes out(3);
    RGB565ToRGB888(1, 1, red565.data(), out.data(), 2, 3, 0);
    // The word is 0xF800, red at its maximum of 31. Widening shifts left by 3, so 31 becomes 248
    // and the low bits stay 0 instead of being filled up to 255. Flag 0 puts blue into byte 0,
    // flag 1 red.
    EXPECT_EQ(out, (Bytes{0, 0, 248}));
    RGB565ToRGB888(1, 1, red565.data(), out.data(), 2, 3, 1);
    EXPECT_EQ(out, (Bytes{248, 0, 0}));
    Bytes p = {0xFF, 0xFF}, q(2);
    RGB565ToRGB555(1, 1, p.data(), q.data(), 2, 2, 0);
    // Green drops its lowest bit: 0xFFFF becomes 0x7FFF, stored with the low byte first.
    EXPECT_EQ(q, (Bytes{0xFF, 0x7F}));
    p = {0xFF, 0x7F};
    RGB555ToRGB565(1, 1, p.data(), q.data(), 2, 2, 0);
    // Green gains a bit that stays 0, so 0x7FFF becomes 0xFFDF and white does not survive the trip
    // through 555 unchanged.
    EXPECT_EQ(q, (Bytes{0xDF, 0xFF}));
}

TEST(YUVConvertTest, SemiPlanarAndAlphaPlane) {
    Bytes sp = {1, 2, 3, 4, 5, 6, 7, 8, 10, 20, 11, 21, 12, 22, 13, 23}, planar(16, 0);
    // 4 x 2: Y 8 bytes, then the interleaved plane U0 V0 U1 V1 (two pairs used).
    YUV420SPToYUV420(4, 2, sp.data(), planar.data(), 0);
    // 4 x 2 / 4 = 2 chroma pairs are split, even bytes into the first plane and odd bytes into the
    // second. The remaining four source bytes lie beyond the picture.
    EXPECT_EQ(Bytes(planar.begin() + 8, planar.begin() + 12), (Bytes{10, 11, 20, 21}));

    // One group carries two pixels: luma 200 and 100 with U = 90 and V = 240 shared between them.
    const Bytes packed = {200, 90, 100, 240};
    const Bytes alpha = {0x12, 0x34};
    // The flag has no influence on this conversion; both values must give the same pixels.
    for (int flag : {0, 1}) {
        unsigned argb[2] = {0, 0};
        YUY2ToARGB32(2, 1, packed.data(), reinterpret_cast<unsigned char*>(argb), 8, flag, alpha.data(), 2);
        unsigned char r, g, b;
        YUVToRGB(200, 90, 240, &r, &g, &b);
        // In memory the bytes run blue, green, red, alpha, which reads as 0xAARRGGBB on a
        // little-endian machine. Alpha comes from its own plane, one byte for each pixel, and is
        // copied as it is.
        EXPECT_EQ(argb[0], 0x12000000u | r << 16 | g << 8 | b);
        EXPECT_EQ(argb[1] >> 24, 0x34u);
    }
}

namespace {

// One converter run for the numpy model: kind and parameters as the model reads them.
struct ConverterRun {
    std::string kind;
    int w, h, a, b;  // a, b: plane orders, flags or blue-first as the kind uses them
    int inStride, outStride;
    std::function<void(const unsigned char*, unsigned char*, const unsigned char*)> call;
};

}  // namespace

// numpy computes each family from its description on random pictures of odd and negative sizes
// with both flags; every byte of the output buffer (written or left alone) must agree.
TEST(YUVConvertTest, EveryMemberMatchesNumpy) {
    std::vector<ConverterRun> runs;
    // The sizes mix even, odd and negative values. 1 x 1 leaves nothing to convert where chroma is
    // shared between columns, and 33 x 17 is large enough for an offset error to spread over many
    // rows. Seven sizes, four flag pairs and 34 kinds make 952 runs.
    const std::pair<int, int> sizes[] = {{6, 4}, {7, 5}, {-6, 4}, {8, -3}, {1, 1}, {2, 2}, {33, 17}};
    for (auto [w, h] : sizes)
        for (int a = 0; a < 2; ++a)
            for (int b = 0; b < 2; ++b) {
                // Strides are built from the absolute width, so they stay positive when the
                // converter is given a negative one.
                const int W = std::abs(w);
                // Records a run without executing it. The closures are called after these loops
                // have ended, which is why they capture by value; references to w, h, a, b or W
                // would dangle by then.
                auto add = [&](const std::string& kind, int inStride, int outStride, auto fn) {
                    runs.push_back({kind, w, h, a, b, inStride, outStride, fn});
                };
// Pads each RGB row by 3 bytes, so a converter that takes the row length for the stride reads
// wrong pixels from the second row on. Here a is the plane order, 0 meaning U before V, and b says
// whether blue comes first.
#define RGB_TO_YUV(fn, fmt, bpp, sub)                                            \
    add(std::string("r2y ") + fmt + " " + sub, W * bpp + 3, 0,                   \
        [=](const unsigned char* in, unsigned char* out, const unsigned char*) { \
            fn(w, h, in, out, a, W* bpp + 3, b);                                 \
        })
// The opposite direction pads the output rows by 2 bytes, which must still hold 0xCD afterwards.
#define YUV_TO_RGB(fn, fmt, bpp, sub)                                            \
    add(std::string("y2r ") + fmt + " " + sub, 0, W * bpp + 2,                   \
        [=](const unsigned char* in, unsigned char* out, const unsigned char*) { \
            fn(w, h, in, a, out, W* bpp + 2, b);                                 \
        })
                // Plane offsets come from the full size and not from the converted part. For 7 x 5
                // in 4:2:0 the luma takes 35 bytes, each chroma plane is given 35 / 4 = 8 and the
                // second one starts at 43. Only 2 rows of 3 values are written into each, so two
                // bytes in each plane stay 0xCD.
                RGB_TO_YUV(RGB888ToYUV420, "888", 3, "420");
                RGB_TO_YUV(RGB555ToYUV420, "555", 2, "420");
                RGB_TO_YUV(RGB565ToYUV420, "565", 2, "420");
                RGB_TO_YUV(RGB888ToYUV422, "888", 3, "422");
                RGB_TO_YUV(RGB555ToYUV422, "555", 2, "422");
                RGB_TO_YUV(RGB565ToYUV422, "565", 2, "422");
                RGB_TO_YUV(RGB888ToYUV444, "888", 3, "444");
                RGB_TO_YUV(RGB555ToYUV444, "555", 2, "444");
                RGB_TO_YUV(RGB565ToYUV444, "565", 2, "444");
                // Each chroma value is repeated over its block without interpolation. In 4:2:0 an
                // odd last row or column is not written; in 4:4:4 every pixel is.
                YUV_TO_RGB(YUV420ToRGB888, "888", 3, "420");
                YUV_TO_RGB(YUV420ToRGB555, "555", 2, "420");
                YUV_TO_RGB(YUV420ToRGB565, "565", 2, "420");
                YUV_TO_RGB(YUV422ToRGB888, "888", 3, "422");
                YUV_TO_RGB(YUV422ToRGB555, "555", 2, "422");
                YUV_TO_RGB(YUV422ToRGB565, "565", 2, "422");
                YUV_TO_RGB(YUV444ToRGB888, "888", 3, "444");
                YUV_TO_RGB(YUV444ToRGB565, "565", 2, "444");
#undef RGB_TO_YUV
#undef YUV_TO_RGB
                // Only the plane order matters to this family, so runs that differ in b alone
                // repeat the conversion on other random input.
                add("planar2yuyv", 0, 0,
                    [=](const unsigned char* in, unsigned char* out, const unsigned char*) {
                        YUVToYUYV_422(w, h, in, a, out);
                    });
                add("yuyv2planar", 0, 0,
                    [=](const unsigned char* in, unsigned char* out, const unsigned char*) {
                        YUYVToYUV_422(w, h, in, out, a);
                    });
                // Luma is copied for all rows of an even height, while chroma comes from the even
                // rows alone; the odd rows' chroma is dropped and not averaged.
                add("yuyv2420", 0, 0, [=](const unsigned char* in, unsigned char* out, const unsigned char*) {
                    YUYV422ToYUV420(w, h, in, out, a);
                });
                // The orders of source and destination are independent here, a for the input and b
                // for the output. Two chroma rows are averaged into one and the half is cut off:
                // 10 and 13 give 11.
                add("422to420", 0, 0, [=](const unsigned char* in, unsigned char* out, const unsigned char*) {
                    YUV422ToYUV420(w, h, in, a, out, b);
                });
                // Going back, each chroma row is written twice, so a trip through 4:2:0 loses the
                // difference between the two rows.
                add("420to422", 0, 0, [=](const unsigned char* in, unsigned char* out, const unsigned char*) {
                    YUV420ToYUV422(w, h, in, a, out, b);
                });
                // For the two semi-planar kinds the model writes nothing when a size is negative,
                // whereas the families above work with the absolute value.
                add("sp2planar", 0, 0,
                    [=](const unsigned char* in, unsigned char* out, const unsigned char*) {
                        YUV420SPToYUV420(w, h, in, out, a);
                    });
                add("planar2sp", 0, 0,
                    [=](const unsigned char* in, unsigned char* out, const unsigned char*) {
                        YUV420ToYUV420SP(w, h, in, a, out);
                    });
                // Source rows are 2 x W bytes without padding. An odd width still counts in full
                // for the row length, but its last column isn't converted.
                add("packed2rgb yuyv", 0, W * 3 + 1,
                    [=](const unsigned char* in, unsigned char* out, const unsigned char*) {
                        YUY2ToRGB888(w, h, in, out, W * 3 + 1, b);
                    });
                add("packed2rgb yvyu", 0, W * 3 + 1,
                    [=](const unsigned char* in, unsigned char* out, const unsigned char*) {
                        YVY2ToRGB888(w, h, in, out, W * 3 + 1, b);
                    });
                // W + 1 is the alpha pitch. Alpha is written along with the colours, so the odd
                // last column receives none either.
                add("packed2argb yuyv", W + 1, W * 4 + 4,
                    [=](const unsigned char* in, unsigned char* out, const unsigned char* alpha) {
                        YUY2ToARGB32(w, h, in, out, W * 4 + 4, a, alpha, W + 1);
                    });
                add("packed2argb yvyu", W + 1, W * 4 + 4,
                    [=](const unsigned char* in, unsigned char* out, const unsigned char* alpha) {
                        YVY2ToARGB32(w, h, in, out, W * 4 + 4, a, alpha, W + 1);
                    });
// Both sides are padded by different amounts, 1 and 3 bytes, so mixing up the two strides can't go
// unnoticed. The flag a swaps the red and blue fields, and a negative size writes nothing.
#define RGB_TO_RGB(fn, from, to, inBpp, outBpp)                                   \
    add(std::string("rgb2rgb ") + from + " " + to, W * inBpp + 1, W * outBpp + 3, \
        [=](const unsigned char* in, unsigned char* out, const unsigned char*) {  \
            fn(w, h, in, out, W* inBpp + 1, W * outBpp + 3, a);                   \
        })
                RGB_TO_RGB(RGB565ToRGB555, "565", "555", 2, 2);
                RGB_TO_RGB(RGB555ToRGB565, "555", "565", 2, 2);
                RGB_TO_RGB(RGB888ToRGB565, "888", "565", 3, 2);
                RGB_TO_RGB(RGB888ToRGB555, "888", "555", 3, 2);
                RGB_TO_RGB(RGB565ToRGB888, "565", "888", 2, 3);
                RGB_TO_RGB(RGB555ToRGB888, "555", "888", 2, 3);
#undef RGB_TO_RGB
            }
    // Buffers are generous (the model says which bytes are written); unwritten bytes stay 0xCD.
    TempFolder folder;
    // A line holds the file base, six numbers and the kind. The kind comes last because it
    // contains spaces; the script splits on white space, so the path must contain none.
    std::ostringstream manifest;
    for (size_t k = 0; k < runs.size(); ++k) {
        const ConverterRun& r = runs[k];
        const size_t area = static_cast<size_t>(std::abs(r.w)) * std::abs(r.h);
        // The widest output is ARGB with 4 bytes a pixel and 4 of padding a row. For 33 x 17 that
        // is 136 x 17 = 2312 bytes, and this formula gives 561 x 5 + 136 + 64 = 3005. The surplus
        // lets the comparison notice bytes written past the end of the picture.
        const size_t big = area * 5 + static_cast<size_t>(std::abs(r.h)) * 8 + 64;
        const Bytes in = RandomBytes(big, static_cast<uint32_t>(k));
        // The offset keeps the seeds for alpha apart from those for the pictures, as the run index
        // stays far below 100000. A failing run can be repeated with the same bytes.
        const Bytes alpha = RandomBytes(big, static_cast<uint32_t>(k) + 100000);
        Bytes out(big, 0xCD);
        // The closure gets all three buffers; the kinds without an alpha plane ignore the last
        // one.
        r.call(in.data(), out.data(), alpha.data());
        const std::string base = folder / ("run" + std::to_string(k));
        WriteBytes(base + ".in", in.data(), in.size());
        WriteBytes(base + ".alpha", alpha.data(), alpha.size());
        WriteBytes(base + ".out", out.data(), out.size());
        manifest << base << ' ' << r.w << ' ' << r.h << ' ' << r.a << ' ' << r.b << ' ' << r.inStride << ' '
                 << r.outStride << ' ' << r.kind << '\n';
    }
    WriteText(folder / "manifest.txt", manifest.str());
    // The script starts from a buffer full of 0xCD and writes what the converter should write, so
    // bytes wrongly touched and bytes wrongly skipped both count as differences. Each coefficient
    // is multiplied by its 256 possible inputs and rounded, halves away from zero, before the
    // terms are added and clamped to 0 ... 255. Rounding the finished sum instead would shift some
    // results by one, as with white above.
    const std::string script = R"PY(
import numpy as np
def nearest(x):
    a = np.abs(x); t = np.floor(a); t = t + (a - t >= 0.5)
    return (np.sign(x) * t).astype(np.int64)
i = np.arange(256, dtype=np.float64)
T = {k: nearest(c * (i - o)) for k, c, o in [
    ('yR', .257, 0), ('yG', .504, 0), ('yB', .098, 0), ('uR', -.148, 0), ('uG', -.291, 0), ('uB', .439, 0),
    ('vR', .439, 0), ('vG', -.368, 0), ('vB', -.071, 0), ('Y', 1.164, 16), ('uG2', -.392, 128),
    ('uB2', 2.017, 128), ('vR2', 1.596, 128), ('vG2', -.813, 128)]}
def to_yuv(r, g, b):
    c = lambda v: np.clip(v, 0, 255)
    return (c(T['yR'][r] + T['yG'][g] + T['yB'][b] + 16), c(T['uR'][r] + T['uG'][g] + T['uB'][b] + 128),
            c(T['vR'][r] + T['vG'][g] + T['vB'][b] + 128))
def to_rgb(y, u, v):
    c = lambda x: np.clip(x, 0, 255)
    return c(T['Y'][y] + T['vR2'][v]), c(T['Y'][y] + T['uG2'][u] + T['vG2'][v]), c(T['Y'][y] + T['uB2'][u])
def read_rgb(buf, fmt, rows, cols, stride, bf):
    R = np.arange(rows)[:, None]; C = np.arange(cols)[None, :]
    if fmt == '888':
        at = R * stride + C * 3
        low, mid, top = buf[at].astype(np.int64), buf[at + 1].astype(np.int64), buf[at + 2].astype(np.int64)
    else:
        at = R * stride + C * 2
        p = buf[at].astype(np.int64) | buf[at + 1].astype(np.int64) << 8
        low = (p & 31) << 3
        if fmt == '555': mid, top = ((p >> 5) & 31) << 3, ((p >> 10) & 31) << 3
        else: mid, top = ((p >> 5) & 63) << 2, ((p >> 11) & 31) << 3
    return (top, mid, low) if bf else (low, mid, top)
def write_rgb(out, fmt, rows, cols, stride, bf, r, g, b):
    R = np.arange(rows)[:, None]; C = np.arange(cols)[None, :]
    low, top = (b, r) if bf else (r, b)
    if fmt == '888':
        at = R * stride + C * 3
        out[at], out[at + 1], out[at + 2] = low, g, top
    else:
        if fmt == '555': p = (top >> 3) << 10 | (g >> 3) << 5 | low >> 3
        else: p = (top >> 3) << 11 | (g >> 2) << 5 | low >> 3
        at = R * stride + C * 2
        out[at], out[at + 1] = p & 255, p >> 8
SUB = {'420': (2, 2), '422': (2, 1), '444': (1, 1)}
def csize(W, H, sub): return {'420': W * H // 4, '422': W * H // 2, '444': W * H}[sub]
def planes(W, H, cs, order):
    first, second = W * H, W * H + cs
    return (first, second) if order == 0 else (second, first)
def model(kind, w, h, a, b, si, so, src, alpha, out):
    W, H = abs(w), abs(h)
    k = kind.split()
    if k[0] == 'r2y':
        sx, sy = SUB[k[2]]; cs = csize(W, H, k[2])
        rows, cols = H // sy * sy, W // sx * sx
        r, g, bb = read_rgb(src, k[1], rows, cols, si, b)
        y, u, v = to_yuv(r, g, bb)
        R = np.arange(rows)[:, None]; C = np.arange(cols)[None, :]
        out[R * W + C] = y
        sh = {4: 2, 2: 1, 1: 0}[sx * sy]
        us = u.reshape(rows // sy, sy, cols // sx, sx).sum(axis=(1, 3)) >> sh
        vs = v.reshape(rows // sy, sy, cols // sx, sx).sum(axis=(1, 3)) >> sh
        up, vp = planes(W, H, cs, a)
        BI = np.arange(rows // sy)[:, None]; BJ = np.arange(cols // sx)[None, :]
        out[up + BI * (W // sx) + BJ] = us
        out[vp + BI * (W // sx) + BJ] = vs
    elif k[0] == 'y2r':
        sx, sy = SUB[k[2]]; cs = csize(W, H, k[2])
        rows, cols = H // sy * sy, W // sx * sx
        R = np.arange(rows)[:, None]; C = np.arange(cols)[None, :]
        up, vp = planes(W, H, cs, a)
        c = (R // sy) * (W // sx) + C // sx
        r, g, bb = to_rgb(src[R * W + C], src[up + c], src[vp + c])
        write_rgb(out, k[1], rows, cols, so, b, r, g, bb)
    elif kind in ('planar2yuyv', 'yuyv2planar', 'yuyv2420'):
        cw = W // 2
        R = np.arange(H)[:, None]; J = np.arange(cw)[None, :]
        if kind == 'yuyv2420':
            R = np.arange(H // 2 * 2)[:, None]
        cs = W * H // 4 if kind == 'yuyv2420' else W * H // 2
        up, vp = planes(W, H, cs, a)
        g = R * W * 2 + J * 4
        ci = (R // 2 if kind == 'yuyv2420' else R) * cw + J
        if kind == 'planar2yuyv':
            out[g], out[g + 1], out[g + 2], out[g + 3] = src[R * W + 2 * J], src[up + ci], src[R * W + 2 * J + 1], src[vp + ci]
        else:
            out[R * W + 2 * J], out[R * W + 2 * J + 1] = src[g], src[g + 2]
            if kind == 'yuyv2420':
                E = R[::2]; ge = E * W * 2 + J * 4; ce = (E // 2) * cw + J
                out[up + ce], out[vp + ce] = src[ge + 1], src[ge + 3]
            else:
                out[up + ci], out[vp + ci] = src[g + 1], src[g + 3]
    elif kind in ('422to420', '420to422'):
        cw = W // 2
        out[:W * H] = src[:W * H]
        c422, c420 = W * H // 2, W * H // 4
        J = np.arange(H // 2)[:, None]; X = np.arange(cw)[None, :]
        if kind == '422to420':
            for (s, d) in zip(planes(W, H, c422, a), planes(W, H, c420, b)):
                out[d + J * cw + X] = (src[s + 2 * J * cw + X].astype(np.int64) + src[s + (2 * J + 1) * cw + X]) >> 1
        else:
            for (s, d) in zip(planes(W, H, c420, a), planes(W, H, c422, b)):
                out[d + 2 * J * cw + X] = src[s + J * cw + X]
                out[d + (2 * J + 1) * cw + X] = src[s + J * cw + X]
    elif kind in ('sp2planar', 'planar2sp'):
        if w < 0 or h < 0: return
        n = W * H; p = n // 4; K = np.arange(p)
        out[:n] = src[:n]
        first, second = n, n + p
        even, odd = (first, second) if a == 0 else (second, first)
        if kind == 'sp2planar':
            out[even + K], out[odd + K] = src[n + 2 * K], src[n + 2 * K + 1]
        else:
            out[n + 2 * K], out[n + 2 * K + 1] = src[even + K], src[odd + K]
    elif k[0] in ('packed2rgb', 'packed2argb'):
        cols = W // 2 * 2
        R = np.arange(H)[:, None]; C = np.arange(cols)[None, :]
        g = R * W * 2 + (C // 2) * 4
        y = src[R * W * 2 + C * 2]
        u, v = (src[g + 1], src[g + 3]) if k[1] == 'yuyv' else (src[g + 3], src[g + 1])
        r, gg, bb = to_rgb(y, u, v)
        if k[0] == 'packed2rgb':
            write_rgb(out, '888', H, cols, so, b, r, gg, bb)
        else:
            at = R * so + C * 4
            out[at], out[at + 1], out[at + 2], out[at + 3] = bb, gg, r, alpha[R * si + C]
    elif k[0] == 'rgb2rgb':
        if w < 0 or h < 0: return
        R = np.arange(H)[:, None]; C = np.arange(W)[None, :]
        fr, to = k[1], k[2]
        if fr == '888':
            at = R * si + C * 3
            b0, b1, b2 = src[at].astype(np.int64), src[at + 1].astype(np.int64), src[at + 2].astype(np.int64)
            top, low = (b0, b2) if a else (b2, b0)
            p = (top >> 3) << 11 | (b1 >> 2) << 5 | low >> 3 if to == '565' else (top >> 3) << 10 | (b1 >> 3) << 5 | low >> 3
        else:
            at = R * si + C * 2
            p = src[at].astype(np.int64) | src[at + 1].astype(np.int64) << 8
            if to == '888':
                low = (p & 31) << 3
                if fr == '565': g, top = ((p >> 5) & 63) << 2, ((p >> 11) & 31) << 3
                else: g, top = ((p >> 5) & 31) << 3, ((p >> 10) & 31) << 3
                o = R * so + C * 3
                out[o], out[o + 1], out[o + 2] = (top, g, low) if a else (low, g, top)
                return
            if fr == '565':
                if a: p = (p & 0x07E0) | (p >> 11) | (p & 31) << 11
                p = ((p >> 1) & 0x7FE0) | (p & 31)
            else:
                if a: p = ((p >> 10) & 31) | (p & 0x3E0) | (p & 31) << 10
                p = ((p >> 5) << 6 | (p & 31)) & 0xFFFF
        o = R * so + C * 2
        out[o], out[o + 1] = p & 255, p >> 8
bad = n = 0
for line in open(')PY" + folder.path() +
                               R"PY(/manifest.txt'):
    f = line.split()
    base, w, h, a, b, si, so = f[0], *(int(x) for x in f[1:7])
    kind = ' '.join(f[7:])
    src = np.fromfile(base + '.in', dtype=np.uint8)
    alpha = np.fromfile(base + '.alpha', dtype=np.uint8)
    ours = np.fromfile(base + '.out', dtype=np.uint8)
    want = np.full(ours.shape, 0xCD, dtype=np.int64)
    model(kind, w, h, a, b, si, so, src, alpha, want)
    n += 1
    if not np.array_equal(want.astype(np.uint8), ours):
        bad += 1
        if bad < 6:
            d = np.nonzero(want.astype(np.uint8) != ours)[0]
            print(kind, w, h, a, b, 'first difference at', d[0], 'want', want[d[0]], 'ours', ours[d[0]])
print('bad', bad, 'of', n)
)PY";
    // The whole printed text is compared. For the first five differing runs the script also prints
    // kind, size, flags and the first wrong offset, so these details appear in the failure
    // message. The count of runs in the expected line also catches a manifest that was read only
    // in part.
    EXPECT_EQ(zolt_test::RunPythonPeer(script, "imaging_yuv_members"), "bad 0 of " + std::to_string(runs.size()) + "\n");
}
