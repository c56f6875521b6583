/*
 * Checks the bitmap helpers by building small pictures in memory and comparing the sizes and
 * pixels of the results with values worked out by hand. The sources carry solid quadrants, stripes
 * or colours computed from x and y, so a wrong crop, offset or scale shows up as a wrong colour.
 * Raw pointers returned by the helpers go straight into a BitmapPtr, and refused arguments are
 * expected to give nullptr. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "sttool/gdiplus/GdiplusBitmaps.h"
#include "sttool/gdiplus/GdiplusPixels.h"
#include "tests/sttool/sttool_test_util.h"

using namespace Gdiplus;

namespace {

constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kWhite = 0xFFFFFFFF;

// 200 x 100: red, green on top; blue, white below.
BitmapPtr Quadrants() {
    return MakeArgb(200, 100, [](int x, int y) { return y < 50 ? (x < 100 ? kRed : kGreen) : (x < 100 ? kBlue : kWhite); });
}

// The colours at the centres of the four quadrants of the picture.
std::vector<uint32_t> QuadrantColours(Bitmap* b) {
    // A quarter in from the borders keeps the samples clear of the seams, where scaling may blend
    // two colours: in a 100 x 50 picture they lie at x 25 and 75, y 12 and 37.
    const int w = b->GetWidth(), h = b->GetHeight();
    return {PixelAt(b, w / 4, h / 4), PixelAt(b, 3 * w / 4, h / 4), PixelAt(b, w / 4, 3 * h / 4),
            PixelAt(b, 3 * w / 4, 3 * h / 4)};
}

TEST(GdiplusBitmapsTest, ResizeModesGiveTheirSizes) {
    BitmapPtr source(Gdiplus_CreateColorBmp(200, 100, kRed));
    // A 2:1 source meets a square box, so scale 0.5 gives 100 x 50 and scale 1 gives 200 x 100;
    // mode 0 alone returns the size of the box itself.
    struct Case {
        int mode, w, h;
    } cases[] = {{0, 100, 100}, {1, 100, 50}, {2, 200, 100}, {3, 100, 50}, {4, 200, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        BitmapPtr out(Gdiplus_ResizeBitmap(source.get(), 100, 100, c.mode, kBlue));
        ASSERT_TRUE(out);
        EXPECT_EQ(out->GetWidth(), c.w);
        EXPECT_EQ(out->GetHeight(), c.h);
        // The centre must come from the source, not from the blue passed as the last argument.
        EXPECT_EQ(PixelAt(out.get(), c.w / 2, c.h / 2), kRed);
    }
    EXPECT_EQ(Gdiplus_ResizeBitmap(source.get(), 100, 100, 5, kBlue), nullptr);
    EXPECT_EQ(Gdiplus_ResizeBitmap(source.get(), 100, 100, -1, kBlue), nullptr);
    EXPECT_EQ(Gdiplus_ResizeBitmap(source.get(), 0, 100, 0, kBlue), nullptr);
    EXPECT_EQ(Gdiplus_ResizeBitmap(nullptr, 10, 10, 0, kBlue), nullptr);
}

// Filling the box's longer side crops the picture's middle; a crop that reaches past the picture
// (39 x 25 into 17 x 9 starts a row down but keeps the full height) repeats the edge, never reads
// past the pixels.
TEST(GdiplusBitmapsTest, ResizeCropReachingPastThePictureRepeatsItsEdge) {
    // Only the last source row is green, which shows whether the bottom of the output still reads
    // that row. The width needs the larger scale, 17 / 39, so the height is 25 * 17 / 39 = 10.9,
    // cut down to 10.
    BitmapPtr source(MakeArgb(39, 25, [](int, int y) { return y < 24 ? kRed : kGreen; }));
    BitmapPtr out(Gdiplus_ResizeBitmap(source.get(), 17, 9, 2, kBlue));
    ASSERT_TRUE(out);
    EXPECT_EQ(out->GetWidth(), 17);
    EXPECT_EQ(out->GetHeight(), 10);
    for (int x = 0; x < 17; ++x) EXPECT_EQ(PixelAt(out.get(), x, 9), kGreen) << x;
    EXPECT_EQ(PixelAt(out.get(), 8, 3), kRed);
}

TEST(GdiplusBitmapsTest, DisposeModesBySizeAndQuadrants) {
    BitmapPtr source = Quadrants();
    struct Case {
        int mode, w, h;
        std::vector<uint32_t> quadrants;
    } cases[] = {
        {0, 100, 100, {kRed, kGreen, kBlue, kWhite}},  // the centred 100 x 100 square
        {1, 100, 50, {kRed, kGreen, kBlue, kWhite}},   // fitted, half the size
        {2, 100, 100, {kRed, kRed, kBlue, kBlue}},     // one tile, its top-left part
        {3, 100, 100, {kRed, kGreen, kBlue, kWhite}},  // unscaled centre
        {4, 100, 100, {kRed, kGreen, kBlue, kWhite}},  // stretched
    };
    // Mode 3 takes x 50 ... 150 of the source, so the seam at x = 100 lands in the middle of the
    // output: sample x 25 reads source x 75, red, and 75 reads 125, green.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        BitmapPtr out(Gdiplus_DisposeBitmapByMode(source.get(), 100, 100, c.mode, 0xFF808080));
        ASSERT_TRUE(out);
        EXPECT_EQ(out->GetWidth(), c.w);
        EXPECT_EQ(out->GetHeight(), c.h);
        EXPECT_EQ(QuadrantColours(out.get()), c.quadrants);
    }
    EXPECT_EQ(Gdiplus_DisposeBitmapByMode(source.get(), 100, 100, 5, 0), nullptr);
    EXPECT_EQ(Gdiplus_DisposeBitmapByMode(nullptr, 100, 100, 0, 0), nullptr);

    // Mode 0 of 200 x 100 to 50 x 50 takes the centred 100 x 100 square: x 50 ... 150.
    BitmapPtr stripes = MakeArgb(200, 100, [](int x, int) { return x < 50 || x >= 150 ? kRed : kGreen; });
    BitmapPtr crop(Gdiplus_DisposeBitmapByMode(stripes.get(), 50, 50, 0, 0));
    ASSERT_TRUE(crop);
    for (uint32_t c : ArgbPixels(crop.get())) ASSERT_EQ(c, kGreen);

    // Tiles cut by the edge: 30 x 20 source into 70 x 50, background never shows.
    BitmapPtr tile = MakeArgb(30, 20, [](int x, int y) { return 0xFF000000u | x << 8 | y; });
    BitmapPtr tiled(Gdiplus_DisposeBitmapByMode(tile.get(), 70, 50, 2, 0));
    ASSERT_TRUE(tiled);
    // Green holds a tile's x and blue its y, so a sample names the source pixel it came from. The
    // points lie on both sides of the first seams and in the last, cut tiles: x = 69 is column 9
    // of the third tile.
    for (int y : {0, 19, 20, 45, 49})
        for (int x : {0, 29, 30, 65, 69}) EXPECT_EQ(PixelAt(tiled.get(), x, y), 0xFF000000u | (x % 30) << 8 | (y % 20));
    // Centre, unscaled, in a larger output: the background around it.
    BitmapPtr centred(Gdiplus_DisposeBitmapByMode(tile.get(), 50, 40, 3, 0xFF123456));
    // The margins are (50 - 30) / 2 = 10 and (40 - 20) / 2 = 10, so output (10, 10) is tile (0, 0)
    // and (39, 29) is its last pixel (29, 19), or 0x1D and 0x13.
    EXPECT_EQ(PixelAt(centred.get(), 5, 5), 0xFF123456u);
    EXPECT_EQ(PixelAt(centred.get(), 10, 10), 0xFF000000u);
    EXPECT_EQ(PixelAt(centred.get(), 39, 29), 0xFF001D13u);
}

TEST(GdiplusBitmapsTest, CopiesAndFormats) {
    BitmapPtr source = MakeArgb(5, 4, [](int x, int y) { return static_cast<uint32_t>((x * 60) << 24 | (y * 50) << 16 | 0x2040); });
    BitmapPtr copy(Gdiplus_CopyBitmap(source.get()));
    ASSERT_TRUE(copy);
    EXPECT_EQ(ArgbPixels(copy.get()), ArgbPixels(source.get()));

    // Into 24 bits: drawn over the empty (black) picture.
    BitmapPtr rgb(Gdiplus_ModifyBitmapFormat(source.get(), PixelFormat24bppRGB));
    ASSERT_TRUE(rgb);
    EXPECT_EQ(rgb->GetPixelFormat(), PixelFormat24bppRGB);
    // At (2, 3) alpha is 120 and red 150, so red over black is 150 * 120 / 255 = 70; the tolerance
    // of 1 leaves room for rounding.
    const uint32_t s = PixelAt(source.get(), 2, 3), d = PixelAt(rgb.get(), 2, 3);
    const unsigned a = s >> 24;
    EXPECT_EQ(d >> 24, 0xFFu);
    EXPECT_NEAR(static_cast<int>((d >> 16) & 0xFF), static_cast<int>(((s >> 16) & 0xFF) * a / 255), 1);

    // Into 8 bits: few colours keep their exact values.
    BitmapPtr few = MakeArgb(8, 8, [](int x, int y) { return (x + y) % 3 == 0 ? kRed : kBlue; });
    BitmapPtr indexed(Gdiplus_ModifyBitmapFormat(few.get(), PixelFormat8bppIndexed));
    ASSERT_TRUE(indexed);
    EXPECT_EQ(ArgbPixels(indexed.get()), ArgbPixels(few.get()));
    BitmapPtr indexedCopy(Gdiplus_CopyBitmap(indexed.get()));
    EXPECT_EQ(ArgbPixels(indexedCopy.get()), ArgbPixels(few.get()));

    BitmapPtr colour(Gdiplus_CreateColorBmp(3, 2, 0x80123456));
    for (uint32_t c : ArgbPixels(colour.get())) EXPECT_EQ(c, 0x80123456u);
    EXPECT_EQ(Gdiplus_CopyBitmap(nullptr), nullptr);
    EXPECT_EQ(Gdiplus_StretchBitmap(source.get(), 0, 5), nullptr);
    BitmapPtr stretched(Gdiplus_StretchBitmap(few.get(), 16, 3));
    EXPECT_EQ(stretched->GetWidth(), 16);
}

TEST(GdiplusBitmapsTest, PartOfABitmap) {
    BitmapPtr source = Quadrants();
    const SIZE out{10, 20};
    // The four numbers are x, y, width and height, here the white quadrant, which is then scaled
    // to 10 x 20 without taking in colour from its neighbours.
    BitmapPtr part(Gdiplus_GetBitmapFromBitmap(source.get(), 100, 50, 100, 50, &out));
    ASSERT_TRUE(part);
    EXPECT_EQ(part->GetWidth(), 10);
    EXPECT_EQ(part->GetHeight(), 20);
    for (uint32_t c : ArgbPixels(part.get())) ASSERT_EQ(c, kWhite);
    const RECT topLeft{0, 0, 100, 50};
    BitmapPtr byRect(Gdiplus_GetBitmapFromBitmapByRect(source.get(), &topLeft, nullptr));
    ASSERT_TRUE(byRect);
    EXPECT_EQ(byRect->GetWidth(), 100);
    for (uint32_t c : ArgbPixels(byRect.get())) ASSERT_EQ(c, kRed);
    EXPECT_EQ(Gdiplus_GetBitmapFromBitmap(source.get(), 0, 0, 0, 0, nullptr), nullptr);
}

TEST(GdiplusBitmapsTest, GrayByFormat) {
    BitmapPtr argb = MakeArgb(2, 1, [](int x, int) { return x == 0 ? 0x80FF8040u : 0xFF102030u; });
    BitmapPtr grey(Gdiplus_Gray(argb.get()));
    // The weights add up to 256, so the shift by 8 divides by their sum and drops the fraction: g0
    // is 40691 >> 8 = 158 and g1 is 7424 >> 8 = 29. Multiplying by 0x10101 repeats the value in
    // red, green and blue, while alpha stays.
    const uint32_t g0 = (77 * 0xFF + 150 * 0x80 + 29 * 0x40) >> 8, g1 = (77 * 0x10 + 150 * 0x20 + 29 * 0x30) >> 8;
    EXPECT_EQ(ArgbPixels(grey.get()), (std::vector<uint32_t>{0x80000000u | g0 * 0x10101, 0xFF000000u | g1 * 0x10101}));

    BitmapPtr rgb(Bitmap::Create(1, 1, PixelFormat24bppRGB));
    // Bytes in a 24-bit row run blue, green, red, so the pixel is the colour 0x102030 again and g1
    // applies.
    rgb->Row(0)[0] = 0x30, rgb->Row(0)[1] = 0x20, rgb->Row(0)[2] = 0x10;
    BitmapPtr greyRgb(Gdiplus_Gray(rgb.get()));
    EXPECT_EQ(greyRgb->GetPixelFormat(), PixelFormat24bppRGB);
    EXPECT_EQ(PixelAt(greyRgb.get(), 0, 0), 0xFF000000u | g1 * 0x10101);

    // Indexed: the indices stay, the palette is greyed.
    BitmapPtr indexed(Bitmap::Create(3, 1, PixelFormat8bppIndexed));
    indexed->Palette()[7] = 0xFF102030;
    indexed->Row(0)[0] = 7, indexed->Row(0)[1] = 0, indexed->Row(0)[2] = 7;
    BitmapPtr greyIndexed(Gdiplus_Gray(indexed.get()));
    EXPECT_EQ(greyIndexed->GetPixelFormat(), PixelFormat8bppIndexed);
    EXPECT_EQ(greyIndexed->Row(0)[0], 7);
    EXPECT_EQ(greyIndexed->Palette()[7], 0xFF000000u | g1 * 0x10101);
    EXPECT_EQ(Gdiplus_Gray(nullptr), nullptr);
}

}  // namespace
