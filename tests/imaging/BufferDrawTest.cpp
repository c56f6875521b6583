/*
 * Runs the software drawing routines on small pixel buffers in memory: nearest-pixel stretching,
 * filling, copying, ARGB blending, pen stamps and the placing of one rectangle in another. The
 * tests fill source and destination with known values, make the calls and compare the pixels with
 * a formula or fixed numbers, so a write outside the target shows up too. Rectangles exclude their
 * right and bottom edges. Strides are in bytes, so a row of 8 four-byte pixels has stride 32.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "common/imaging/BufferBlend.h"
#include "common/imaging/BufferDraw.h"
#include "tests/imaging/imaging_test_util.h"

namespace {

// Each source pixel holds its own column number, so the returned row lists which source column
// every destination pixel took. The 0xEE fill makes an unwritten pixel read 238, so ws has to stay
// below that to keep the two apart.
std::vector<int> StretchRow(int ws, int wd) {
    std::vector<unsigned char> source(static_cast<size_t>(ws)), dest(static_cast<size_t>(wd), 0xEE);
    for (int k = 0; k < ws; ++k) source[k] = static_cast<unsigned char>(k);
    const RECT s{0, 0, ws, 1}, d{0, 0, wd, 1};
    StretchBufferOnBuffer(dest.data(), &d, wd, source.data(), &s, ws, 1);
    return std::vector<int>(dest.begin(), dest.end());
}

bool operator==(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

}  // namespace

TEST(StretchBufferTest, NearestPixelSteps) {
    // Shrinking does not reach the last columns: 4 to 2 takes columns 0 and 1, and 8 to 2 takes 0
    // and 2. Growing repeats pixels, and 3 to 7 gives runs of 2, 3 and 2.
    EXPECT_EQ(StretchRow(4, 2), (std::vector<int>{0, 1}));
    EXPECT_EQ(StretchRow(2, 4), (std::vector<int>{0, 0, 1, 1}));
    EXPECT_EQ(StretchRow(8, 2), (std::vector<int>{0, 2}));
    EXPECT_EQ(StretchRow(3, 7), (std::vector<int>{0, 0, 1, 1, 1, 2, 2}));
    EXPECT_EQ(StretchRow(5, 5), (std::vector<int>{0, 1, 2, 3, 4}));
}

// Every size pair up to 400: each destination pixel takes a source pixel inside the source
// rectangle (the source vector is exact, so ASan sees any read past it), in order.
TEST(StretchBufferTest, NeverReadsOutsideTheSource) {
    const int sizes[] = {1, 2, 3, 4, 5, 7, 8, 13, 64, 99, 100, 101, 250, 399, 400};
    // The lambda must return void because the ASSERT macros leave it with a bare return.
    auto check = [](int ws, int hs, int wd, int hd, int bpp) {
        std::vector<unsigned char> source(static_cast<size_t>(ws) * hs * bpp);
        for (int y = 0; y < hs; ++y)
            for (int x = 0; x < ws; ++x) {
                unsigned char* p = &source[(static_cast<size_t>(y) * ws + x) * bpp];
                // The column goes in the first byte and the row in the last; with one byte per
                // pixel the row overwrites the column. Wider pixels keep the column's high bits in
                // byte 1, as 399 does not fit in one byte: it is stored as 143 and 1.
                p[0] = static_cast<unsigned char>(x), p[bpp - 1] = static_cast<unsigned char>(y);
                if (bpp > 2) p[1] = static_cast<unsigned char>(x >> 8);
            }
        std::vector<unsigned char> dest(static_cast<size_t>(wd) * hd * bpp);
        const RECT s{0, 0, ws, hs}, d{0, 0, wd, hd};
        StretchBufferOnBuffer(dest.data(), &d, wd * bpp, source.data(), &s, ws * bpp, bpp);
        int lastX = -1;
        for (int x = 0; x < wd; ++x) {
            const unsigned char* p = &dest[static_cast<size_t>(x) * bpp];
            const int sx = bpp > 2 ? p[0] | p[1] << 8 : p[0];
            ASSERT_LT(sx, ws);
            // Source columns may repeat but never step back; lastX starts at -1 so that column 0
            // passes.
            ASSERT_GE(sx, lastX);
            lastX = sx;
        }
    };
    // The 15 sizes give 225 pairs, each tried once as widths with 3 bytes per pixel and once as
    // heights with 1.
    for (int a : sizes)
        for (int b : sizes) {
            check(a, 1, b, 1, 3);
            check(1, a, 1, b, 1);
        }
}

TEST(StretchBufferTest, EmptyOrNegativeRectanglesDoNothing) {
    std::vector<unsigned char> source(16, 1), dest(16, 0);
    // The empty rectangle has equal left and right edges; the negative one has its right and
    // bottom before its left and top.
    const RECT good{0, 0, 4, 4}, empty{2, 2, 2, 4}, negative{3, 3, 1, 1};
    for (const RECT* s : {&good, &empty, &negative})
        for (const RECT* d : {&empty, &negative}) {
            StretchBufferOnBuffer(dest.data(), d, 4, source.data(), s, 4, 1);
            // Swapping the two also tries a bad source with a good destination.
            StretchBufferOnBuffer(dest.data(), s, 4, source.data(), d, 4, 1);
            DrawBufferOnBuffer(dest.data(), d, 4, source.data(), s, 4, 1);
            AlphaStretchBufferOnBuffer_ARGB(reinterpret_cast<unsigned*>(dest.data()), d, 16,
                                            reinterpret_cast<const unsigned*>(source.data()), s, 16);
        }
    StretchBufferOnBuffer(dest.data(), &good, 4, nullptr, &good, 4, 1);
    StretchBufferOnBuffer(dest.data(), nullptr, 4, source.data(), &good, 4, 1);
    DrawColorOnBuffer(7, nullptr, &good, 16);
    DrawColorOnBuffer(7, reinterpret_cast<unsigned*>(dest.data()), nullptr, 16);
    // The source is all ones and the destination all zeros, so a single written pixel would show.
    EXPECT_EQ(dest, std::vector<unsigned char>(16, 0));
}

TEST(BufferDrawTest, FillAndCopyStayInsideTheirRectangles) {
    std::vector<unsigned> buffer(8 * 6, 0);
    const RECT r{2, 1, 5, 4};
    DrawColorOnBuffer(0xAABBCCDD, buffer.data(), &r, 8 * 4);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(buffer[y * 8 + x], x >= 2 && x < 5 && y >= 1 && y < 4 ? 0xAABBCCDDu : 0u);

    std::vector<unsigned> copy(8 * 6, 0);
    // Source and destination differ in size on both axes, and the copy must take the smaller
    // extent on each.
    const RECT d{0, 0, 2, 8};  // wider source, taller destination: the overlap is 2 x 3
    DrawBufferOnBuffer(reinterpret_cast<unsigned char*>(copy.data()), &d, 32,
                       reinterpret_cast<const unsigned char*>(buffer.data()), &r, 32, 4);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) EXPECT_EQ(copy[y * 8 + x], x < 2 && y < 3 ? 0xAABBCCDDu : 0u);
}

TEST(BlendTest, HalfRedOverBlueInBothBlends) {
    for (int stretch = 0; stretch < 2; ++stretch) {
        unsigned dest = 0xFF0000FF, source = 0x80FF0000;
        const RECT r{0, 0, 1, 1};
        if (stretch)
            AlphaStretchBufferOnBuffer_ARGB(&dest, &r, 4, &source, &r, 4);
        else
            AlphaDrawBufferOnBuffer_ARGB(&dest, &r, 4, &source, &r, 4);
        // Source alpha is 128 of 255, so red becomes 128 (0x80) and blue keeps 127 (0x7F), while
        // the opaque destination stays opaque.
        EXPECT_EQ(dest, 0xFF80007Fu) << stretch;
    }
}

TEST(BlendTest, TransparentEndsAndIntegerBounds) {
    const RECT r{0, 0, 1, 1};
    for (int stretch = 0; stretch < 2; ++stretch) {
        auto blend = [&](unsigned d, unsigned s) {
            if (stretch)
                AlphaStretchBufferOnBuffer_ARGB(&d, &r, 4, &s, &r, 4);
            else
                AlphaDrawBufferOnBuffer_ARGB(&d, &r, 4, &s, &r, 4);
            return d;
        };
        EXPECT_EQ(blend(0x12345678, 0x00FFFFFF), 0x12345678u);  // source alpha 0 keeps
        EXPECT_EQ(blend(0x00FFFFFF, 0x01020304), 0x01020304u);  // destination alpha 0 copies
    }
    // The fixed seed gives the same 20000 pixel pairs on every run.
    std::mt19937 rng(5);
    for (int k = 0; k < 20000; ++k) {
        unsigned d = rng(), s = rng();
        const unsigned before = d;
        AlphaStretchBufferOnBuffer_ARGB(&d, &r, 4, &s, &r, 4);
        // Zero alpha on either side means keep or copy, which the checks above cover; the bounds
        // below hold only for a real mix.
        if ((s >> 24) == 0 || (before >> 24) == 0) continue;
        ASSERT_LE(d >> 24, 255u);
        // Integer rounding may cost one step of alpha, hence the - 1; it cannot wrap, because both
        // alphas are at least 1 here.
        ASSERT_GE(d >> 24, std::max(before >> 24, s >> 24) - 1);
        for (int shift : {0, 8, 16}) {
            const unsigned cd = (before >> shift) & 0xFF, cs = (s >> shift) & 0xFF, c = (d >> shift) & 0xFF;
            // A mixed channel has to lie between its two inputs, so rounding must not push it past
            // either.
            ASSERT_GE(c, std::min(cd, cs));
            ASSERT_LE(c, std::max(cd, cs));
        }
    }
}

TEST(PenTest, StampReadsTheCentreOfThePen) {
    unsigned pen[16];
    // The low bits number the pen's pixels, so the buffer shows which pen pixel landed where.
    for (int k = 0; k < 16; ++k) pen[k] = 0xFF000000u | static_cast<unsigned>(k);
    std::vector<unsigned> buffer(20 * 20, 0);
    // The 4 x 4 pen is centred on (10, 10), so its corner is at 8. Only its middle 2 x 2 is drawn:
    // buffer pixel (9, 9) takes pen[1 x 4 + 1] = pen[5].
    DrawPointByPen(buffer.data(), 20, 20, 10, 10, pen, 0xFF, 4, 2, 0, 0, 0, 0);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            const bool touched = (y == 9 || y == 10) && (x == 9 || x == 10);
            EXPECT_EQ(buffer[y * 20 + x], touched ? pen[(y - 8) * 4 + (x - 8)] : 0u) << x << "," << y;
        }
    // Extended on every side: the whole pen, clipped at the buffer's corner.
    std::vector<unsigned> corner(4 * 4, 0);
    // Centred on (0, 0), the pen starts at -2, so the buffer's corner takes pen pixel (2, 2) and
    // (1, 1) takes the pen's last one. Pixel (2, 2) is already beyond the pen.
    DrawPointByPen(corner.data(), 4, 4, 0, 0, pen, 0xFF, 4, 2, 1, 1, 1, 1);
    EXPECT_EQ(corner[0], pen[2 * 4 + 2]);
    EXPECT_EQ(corner[1 * 4 + 1], pen[3 * 4 + 3]);
    EXPECT_EQ(corner[2 * 4 + 2], 0u);
}

TEST(PenTest, GlobalAlphaBlendsOverOpaquePixels) {
    const unsigned pen = 0xFFFF0000;
    unsigned pixel = 0xFF0000FF;
    DrawPointByPen(&pixel, 1, 1, 0, 0, &pen, 0x80, 1, 1, 0, 0, 0, 0);
    // As = 255 x 128 >> 8 = 127: A = 255, R = 127, B = 255 - 127.
    EXPECT_EQ(pixel, 0xFF7F0080u);
}

TEST(PenTest, BadPensDoNothing) {
    unsigned pen[4] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    std::vector<unsigned> buffer(16, 0);
    // In turn: no pen, a pen of size 0, a centre of 3 in a pen of 2, and no buffer.
    DrawPointByPen(buffer.data(), 4, 4, 1, 1, nullptr, 0xFF, 2, 2, 0, 0, 0, 0);
    DrawPointByPen(buffer.data(), 4, 4, 1, 1, pen, 0xFF, 0, 0, 0, 0, 0, 0);
    DrawPointByPen(buffer.data(), 4, 4, 1, 1, pen, 0xFF, 2, 3, 0, 0, 0, 0);
    DrawPointByPen(nullptr, 4, 4, 1, 1, pen, 0xFF, 2, 2, 0, 0, 0, 0);
    EXPECT_EQ(buffer, std::vector<unsigned>(16, 0));
}

TEST(GetRectByModeTest, AlignmentAndAspectFit) {
    struct Case {
        const char* name;
        RECT dest, source;
        int stretch, flags;
        RECT wantDest, wantSource;
    };
    // Aligning moves only the near edge. CentreWider has 100 - 40 = 60 columns to spare, so left
    // goes from 10 to 40 while right stays at 110; with a narrower destination the source's left
    // edge moves instead. Flags 0x50 ask for both centre and bottom, and centre wins.
    // FitKeepsAspect puts a square source into 100 x 50 as 50 x 50, with 25 columns free on each
    // side. An empty source has no aspect ratio and leaves both rectangles unchanged.
    const Case cases[] = {
        {"CentreWider", {10, 0, 110, 50}, {0, 0, 40, 50}, 0, 0x1, {40, 0, 110, 50}, {0, 0, 40, 50}},
        {"RightWider", {10, 0, 110, 50}, {0, 0, 40, 50}, 0, 0x4, {70, 0, 110, 50}, {0, 0, 40, 50}},
        {"CentreNarrower", {0, 0, 40, 50}, {0, 0, 100, 50}, 0, 0x1, {0, 0, 40, 50}, {30, 0, 100, 50}},
        {"BottomTaller", {0, 0, 10, 90}, {0, 0, 10, 30}, 0, 0x40, {0, 60, 10, 90}, {0, 0, 10, 30}},
        {"CentreBeatsBottom", {0, 0, 10, 90}, {0, 0, 10, 30}, 0, 0x50, {0, 30, 10, 90}, {0, 0, 10, 30}},
        {"FitKeepsAspect", {10, 20, 110, 70}, {0, 0, 200, 200}, 1, 0x1, {35, 20, 85, 70}, {0, 0, 200, 200}},
        {"PlainStretch", {10, 20, 110, 70}, {0, 0, 200, 200}, 1, 0x4, {10, 20, 110, 70}, {0, 0, 200, 200}},
        {"FitEmptySource", {10, 20, 110, 70}, {0, 0, 0, 200}, 1, 0x1, {10, 20, 110, 70}, {0, 0, 0, 200}},
    };
    for (const Case& c : cases) {
        // GetRectByMode changes both rectangles in place, so it works on copies of the constant
        // case.
        RECT d = c.dest, s = c.source;
        GetRectByMode(&d, &s, c.stretch, c.flags);
        EXPECT_TRUE(d == c.wantDest) << c.name << ": " << d.left << "," << d.top << "," << d.right << ","
                                     << d.bottom;
        EXPECT_TRUE(s == c.wantSource) << c.name;
    }
}

TEST(DrawBufferTest, DispatchCentresAndBlends) {
    std::vector<unsigned> dest(6 * 6, 0xFF0000FF), source(2 * 2, 0x80FF0000);
    RECT d{0, 0, 6, 6}, s{0, 0, 2, 2};
    // Stretch is 0, blending is on, and flags 0x11 centre both ways, so d is moved in place to (6
    // - 2) / 2 = 2 on each axis. The four pixels there then get the half-red blend.
    DrawBuffer(reinterpret_cast<unsigned char*>(dest.data()), &d, 24,
               reinterpret_cast<const unsigned char*>(source.data()), &s, 8, 4, 0, 1, 0x11);
    EXPECT_EQ(d.left, 2);
    EXPECT_EQ(d.top, 2);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(dest[y * 6 + x], x >= 2 && x < 4 && y >= 2 && y < 4 ? 0xFF80007Fu : 0xFF0000FFu);
}
