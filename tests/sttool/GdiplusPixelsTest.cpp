/*
 * Checks the calls that read, wrap and change bitmap pixels and those that turn pixels into window
 * regions. Bitmaps mostly come from MakeArgb with a lambda giving each pixel, and are read back
 * with ArgbPixels or PixelAt. Region tests pass the returned handle to Boxes, which copies out its
 * pixman rectangles, and the random test compares them with ReferenceBoxes, a plain scan of the
 * same pixels. Failures show up as a 0 or null result and as an error kept on the bitmap; reading
 * that error clears it, so the order of the expectations matters.
 */
#include <gtest/gtest.h>
#include <pixman.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "common/platform/process_wide/gdi_objects.h"
#include "sttool/gdiplus/GdiplusBitmaps.h"
#include "sttool/gdiplus/GdiplusLoad.h"
#include "sttool/gdiplus/GdiplusPixels.h"
#include "sttool/picture/KeyColorRegion.h"
#include "sttool/picture/Region.h"
#include "tests/sttool/sttool_test_util.h"

using namespace Gdiplus;

namespace {

TEST(GdiplusPixelsTest, BufferCopyNeverWritesPastTheCallersRows) {
    // 24 bpp, width 5: padded rows of 16 bytes, the caller's rows only 15 bytes apart.
    BitmapPtr b(Gdiplus_CreateBitmap(5, 3, PixelFormat24bppRGB));
    // Fills the 15 pixel bytes and leaves the 16th, the padding, alone, so no expectation below
    // may depend on its value.
    for (int y = 0; y < 3; ++y) std::memset(b->Row(y), 0x40 + y, 15);
    struct Case {
        int outStride;
        // The smaller of the padded row (16) and the caller's stride: 15 gives 15, 20 gives 16. A
        // stride of zero or below copies nothing, yet the call still returns 1.
        size_t copiedPerRow;
    } cases[] = {{15, 15}, {16, 16}, {20, 16}, {0, 0}, {-15, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.outStride);
        // Strides 0 and -15 can't size a buffer, so 15 stands in and the guard check still has
        // three rows to look at.
        const size_t rowSpan = static_cast<size_t>(c.outStride > 0 ? c.outStride : 15);
        // The last row needs only its copied bytes, not a whole stride. For stride 20 that is 40 +
        // 16 + 8 = 64 bytes, the last 8 being the guard.
        std::vector<unsigned char> out(rowSpan * 2 + c.copiedPerRow + 8, 0xEE);  // 3 rows and a guard
        ASSERT_EQ(Gdiplus_GetBitmapBuffer(b.get(), nullptr, PixelFormat24bppRGB, out.data(), c.outStride), 1);
        // Byte 14 is the last byte of the fifth pixel, so a row cut short or started at the wrong
        // offset shows here.
        for (int y = 0; y < 3 && c.copiedPerRow > 0; ++y)
            EXPECT_EQ(out[y * rowSpan + 14], 0x40 + y);
        // First byte that must still hold 0xEE. When nothing is copied this is 0, and the whole
        // buffer is checked.
        const size_t end = c.copiedPerRow == 0 ? 0 : rowSpan * 2 + c.copiedPerRow;
        for (size_t k = end; k < out.size(); ++k) EXPECT_EQ(out[k], 0xEE) << k;
    }
}

TEST(GdiplusPixelsTest, BufferCopyClipsConvertsAndRefuses) {
    // The low byte of each pixel is its index y * 4 + x, so a copied value tells which pixel it
    // came from.
    BitmapPtr b = MakeArgb(4, 4, [](int x, int y) { return 0x80000000u | (y * 4 + x); });
    std::vector<uint32_t> out(4, 0);
    const RECT reaching{2, 3, 9, 9};  // clipped to 2 x 1
    ASSERT_EQ(Gdiplus_GetBitmapBuffer(b.get(), &reaching, PixelFormat32bppARGB,
                                      reinterpret_cast<unsigned char*>(out.data()), 16),
              1);
    // Pixel (2, 3) has index 3 * 4 + 2 = 14 = 0x0E. The clipped area lands at the start of the
    // buffer, not at its place in the bitmap.
    EXPECT_EQ(out[0], 0x8000000Eu);
    EXPECT_EQ(out[1], 0x8000000Fu);
    // The rectangle asked for 7 columns, but only the 2 inside the bitmap are written.
    EXPECT_EQ(out[2], 0u);

    unsigned char rgb[3 * 4 * 4];
    ASSERT_EQ(Gdiplus_GetBitmapBuffer(b.get(), nullptr, PixelFormat24bppRGB, rgb, 12), 1);
    // Rows are 12 bytes apart, so pixel (1, 1) starts at 12 + 3 = 15, which is also 3 * 5. Its
    // index is 5.
    EXPECT_EQ(rgb[3 * 5], 5);  // blue byte of pixel (1, 1)

    const RECT outside{10, 10, 20, 20};
    EXPECT_EQ(Gdiplus_GetBitmapBuffer(b.get(), &outside, PixelFormat32bppARGB, rgb, 16), 0);
    // The first read returns the error and resets it, so the second gives Ok. Swapping or dropping
    // a read changes what the next one sees.
    EXPECT_EQ(Gdiplus_BitmapLastError(b.get()), InvalidParameter);
    EXPECT_EQ(Gdiplus_BitmapLastError(b.get()), Ok);
    EXPECT_EQ(Gdiplus_GetBitmapBuffer(b.get(), nullptr, PixelFormat8bppIndexed, rgb, 4), 0);
    // BitmapOK consumes the error in the same way: 0 once after the refused format, then 1.
    EXPECT_EQ(Gdiplus_BitmapOK(b.get()), 0);
    EXPECT_EQ(Gdiplus_BitmapOK(b.get()), 1);
    EXPECT_EQ(Gdiplus_GetBitmapBuffer(nullptr, nullptr, PixelFormat32bppARGB, rgb, 16), 0);
    EXPECT_EQ(Gdiplus_BitmapOK(nullptr), 0);
    EXPECT_EQ(Gdiplus_BitmapLastError(nullptr), 1);
}

TEST(GdiplusPixelsTest, ImageBitsAreBorrowedAndNegativeStrideRunsBottomUp) {
    // The bitmap reads this memory in place, so the vector has to outlive it; being declared
    // first, it is destroyed last.
    std::vector<uint32_t> memory = {0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004};
    auto* base = reinterpret_cast<unsigned char*>(memory.data());
    // Row 0 is the last memory row.
    BitmapPtr up(Gdiplus_LoadBitmapFromImageBits(base + 8, 2, 2, -8, PixelFormat32bppARGB));
    ASSERT_TRUE(up);
    // The start pointer is at byte 8, the second memory row, and the stride of -8 steps back to
    // the first.
    EXPECT_EQ(ArgbPixels(up.get()), (std::vector<uint32_t>{0xFF000003, 0xFF000004, 0xFF000001, 0xFF000002}));
}

TEST(GdiplusPixelsTest, SetBitmapAlphaKeepsColourAndClips) {
    BitmapPtr b = MakeArgb(3, 2, [](int x, int) { return (x == 1 ? 0x10u : 0xF0u) << 24 | 0x123456; });
    const RECT reaching{-5, 1, 50, 50};  // only row 1
    // The last three arguments are the new alpha and the lowest and highest old alpha to replace.
    // Only the middle pixel of row 1, with 0x10, lies within 0 to 0x20; 0x1FF ends up as 0xFF.
    Gdiplus_SetBitmapAlpha(b.get(), &reaching, 0x1FF, 0, 0x20);
    EXPECT_EQ(ArgbPixels(b.get()),
              (std::vector<uint32_t>{0xF0123456, 0x10123456, 0xF0123456, 0xF0123456, 0xFF123456, 0xF0123456}));
    Gdiplus_SetBitmapAlpha(b.get(), nullptr, 0, 0xF0, 0xF0);
    // Both ends of the range count, so 0xF0 to 0xF0 still matches. The colour bits survive an
    // alpha of 0.
    EXPECT_EQ(PixelAt(b.get(), 2, 1), 0x00123456u);
    EXPECT_EQ(Gdiplus_BitmapOK(b.get()), 1);
    Gdiplus_SetBitmapAlpha(nullptr, nullptr, 0, 0, 255);
}

// Copies the rectangles, so the result stays usable after the region is deleted. An unknown handle
// and an empty region both give an empty vector; callers that must tell them apart check the
// handle first.
std::vector<pixman_box32_t> Boxes(HRGN region) {
    pixman_region32* r = LookupRegion(region);
    int n = 0;
    const pixman_box32_t* boxes = r != nullptr ? pixman_region32_rectangles(r, &n) : nullptr;
    return std::vector<pixman_box32_t>(boxes, boxes + n);
}

TEST(GdiplusPixelsTest, RegionFromAlphaCollectsEveryRun) {
    // One row of 4002 pixels alternating opaque and transparent: 2001 one-pixel rectangles.
    BitmapPtr b = MakeArgb(4002, 1, [](int x, int) { return x % 2 == 0 ? 0xFF000000u : 0u; });
    HRGN region = Gdiplus_CreateRgnFromBitmap(b.get(), 1);
    ASSERT_NE(region, nullptr);
    const auto boxes = Boxes(region);
    // The even columns 0, 2, ... 4000 are opaque, which makes 2001 runs with a gap after each, so
    // none can merge.
    ASSERT_EQ(boxes.size(), 2001u);
    EXPECT_EQ(boxes[2000].x1, 4000);
    EXPECT_EQ(boxes[2000].x2, 4001);
    EXPECT_EQ(DeleteObject(region), TRUE);
    // The handle is gone after the first call, so deleting it again has to fail.
    EXPECT_EQ(DeleteObject(region), FALSE);

    std::vector<RECT> rects;
    // Each rectangle sits on a row of its own and two columns further right, so pixman has nothing
    // to join and the count stays 2001.
    for (int k = 0; k < 2001; ++k) rects.push_back(RECT{2 * k, k, 2 * k + 1, k + 1});
    HRGN again = MakeRegionFromRects(rects.data(), rects.size());
    EXPECT_EQ(Boxes(again).size(), 2001u);
    DeleteObject(again);
}

// The region a pixel at a time: every run of a row one box, all given to pixman at once.
std::vector<pixman_box32_t> ReferenceBoxes(int width, int height,
                                           const std::function<bool(int, int)>& inside) {
    std::vector<pixman_box32_t> runs;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            if (!inside(x, y)) continue;
            const int start = x;
            while (x < width && inside(x, y)) ++x;
            // x now stands on the first pixel after the run, or at the width. The loop's own ++x
            // may skip it because it is known to lie outside: for in, in, out, in the boxes are 0
            // to 2 and 3 to 4.
            runs.push_back({start, y, x, y + 1});
        }
    pixman_region32_t region;
    // pixman sorts the boxes and joins equal neighbouring rows, so the result has the same normal
    // form as the regions under test.
    pixman_region32_init_rects(&region, runs.data(), static_cast<int>(runs.size()));
    int n = 0;
    const pixman_box32_t* boxes = pixman_region32_rectangles(&region, &n);
    // The rectangles belong to the region, so they are copied before it is released.
    std::vector<pixman_box32_t> out(boxes, boxes + n);
    pixman_region32_fini(&region);
    return out;
}

bool SameBoxes(const std::vector<pixman_box32_t>& a, const std::vector<pixman_box32_t>& b) {
    // The size test must come first: std::equal walks b for as many boxes as a has. Order counts
    // too, which works because pixman keeps its boxes sorted.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](const auto& p, const auto& q) {
               return p.x1 == q.x1 && p.y1 == q.y1 && p.x2 == q.x2 && p.y2 == q.y2;
           });
}

TEST(GdiplusPixelsTest, RegionsFromRandomPicturesMatchAPixelByPixelScan) {
    // Widths about the mask's 64-pixel words; noise, sparse dots, and bands of equal rows that
    // pixman merges vertically.
    struct Case {
        int width, height;
        unsigned opaquePercent;
        // Rows come in groups of this many equal ones; 1 makes every row independent.
        int rowsAlike;
    } cases[] = {{1, 5, 50, 1},   {63, 9, 50, 1},   {64, 9, 50, 1},   {65, 9, 90, 1},
                 {128, 7, 10, 1}, {130, 40, 50, 4}, {200, 3, 100, 1}, {77, 30, 97, 3}};
    // A fixed seed, so a failing case fails again with the same picture.
    std::mt19937 rng(5);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height << ", " << c.opaquePercent << "%");
        std::vector<uint32_t> pixels(static_cast<size_t>(c.width) * c.height);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                uint32_t& p = pixels[static_cast<size_t>(y) * c.width + x];
                // Copies the row above. Row 0 never gets here, since 0 % rowsAlike is 0, so y - 1
                // is valid.
                if (y % c.rowsAlike != 0) {
                    p = pixels[static_cast<size_t>(y - 1) * c.width + x];
                    continue;
                }
                // Alpha either side of the threshold; the key colour at its blue limit, or just off
                // it in green.
                const bool above = rng() % 100 < c.opaquePercent;
                // Alpha 0x80 is exactly the threshold of 128 used below and 0x7F is one short of
                // it, so an off-by-one in the comparison changes the region.
                p = (above ? 0x80000000u : 0x7F000000u) | (rng() % 2 != 0 ? 0xFF0010u : 0xFF1100u);
            }
        auto at = [&](int x, int y) { return pixels[static_cast<size_t>(y) * c.width + x]; };
        BitmapPtr b = MakeArgb(c.width, c.height, at);
        auto opaque = [&](int x, int y) { return (at(x, y) >> 24) >= 128; };
        HRGN fromAlpha = Gdiplus_CreateRgnFromBitmap(b.get(), 128);
        EXPECT_TRUE(SameBoxes(Boxes(fromAlpha), ReferenceBoxes(c.width, c.height, opaque)));
        DeleteObject(fromAlpha);
        // Blue 0x10 is still the key colour, green 0x11 is not.
        auto notKeyColour = [&](int x, int y) { return (at(x, y) & 0xFFFF00u) == 0xFF1100u; };
        // Takes the raw pixels with a stride in bytes, and alpha plays no part: the expected
        // lambda masks it away.
        HRGN notKey = CreateKeyColorRegion(pixels.data(), c.width, c.height, c.width * 4);
        EXPECT_TRUE(SameBoxes(Boxes(notKey), ReferenceBoxes(c.width, c.height, notKeyColour)));
        DeleteObject(notKey);
    }
}

TEST(GdiplusPixelsTest, RegionThresholdAndShapes) {
    // Alpha rises with x: threshold t keeps x >= t / 16 on every row but the transparent last one.
    BitmapPtr b = MakeArgb(16, 3, [](int x, int y) { return y == 2 ? 0u : static_cast<uint32_t>(x * 16) << 24; });
    // The comparison is alpha >= threshold. 16 keeps column 1 (alpha 16), while 17 loses it and
    // starts at column 2 (alpha 32).
    struct Case {
        unsigned char threshold;
        int firstX;
    } cases[] = {{0, 0}, {1, 1}, {16, 1}, {17, 2}, {240, 15}};
    for (const Case& c : cases) {
        HRGN region = Gdiplus_CreateRgnFromBitmap(b.get(), c.threshold);
        const auto boxes = Boxes(region);
        SCOPED_TRACE(static_cast<int>(c.threshold));
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].x1, c.firstX);
        EXPECT_EQ(boxes[0].x2, 16);
        // With threshold 0 even alpha 0 qualifies, so the transparent last row joins the box and
        // its bottom is 3.
        EXPECT_EQ(boxes[0].y2, c.threshold == 0 ? 3 : 2);
        DeleteObject(region);
    }
    BitmapPtr clear = MakeArgb(4, 4, [](int, int) { return 0u; });
    HRGN empty = Gdiplus_CreateRgnFromBitmap(clear.get(), 1);
    // A picture without a matching pixel gives a real, empty region; only a null bitmap gives a
    // null handle.
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(Boxes(empty).empty());
    DeleteObject(empty);
    EXPECT_EQ(Gdiplus_CreateRgnFromBitmap(nullptr, 1), nullptr);
}

TEST(GdiplusPixelsTest, RefusedBitmaps) {
    unsigned char pixels[64];
    // Each entry has one thing wrong. The stride of 7 is one byte short of two 4-byte pixels.
    struct Case {
        unsigned char* bits;
        int w, h, stride;
        PixelFormat format;
    } cases[] = {
        {nullptr, 2, 2, 8, PixelFormat32bppARGB}, {pixels, 0, 2, 8, PixelFormat32bppARGB},
        {pixels, 2, 0, 8, PixelFormat32bppARGB},  {pixels, 2, 2, 0, PixelFormat32bppARGB},
        {pixels, 2, 2, 7, PixelFormat32bppARGB},  {pixels, 2, 2, 8, 0x22009 /* 16bppRGB565 */},
        {pixels, -2, 2, 8, PixelFormat32bppARGB},
    };
    for (const Case& c : cases) EXPECT_EQ(Gdiplus_LoadBitmapFromImageBits(c.bits, c.w, c.h, c.stride, c.format), nullptr);
    EXPECT_EQ(Gdiplus_CreateBitmap(1 << 13, 1 << 14, PixelFormat32bppARGB), nullptr);  // 2^27 pixels
    EXPECT_EQ(Gdiplus_CreateBitmap(4, 4, 0x21005 /* 16bppRGB555 */), nullptr);
    BitmapPtr indexed(Gdiplus_CreateBitmap(3, 3, PixelFormat8bppIndexed));
    ASSERT_TRUE(indexed);
    // Three one-byte pixels round up to a 4-byte row.
    EXPECT_EQ(indexed->GetStride(), 4);
    Gdiplus_SetBitmapAlpha(indexed.get(), nullptr, 0, 0, 255);  // cannot be written back as ARGB
    // SetBitmapAlpha's result isn't looked at here; the refusal is read from the error kept on the
    // bitmap.
    EXPECT_EQ(Gdiplus_BitmapLastError(indexed.get()), InvalidParameter);
}

}  // namespace
