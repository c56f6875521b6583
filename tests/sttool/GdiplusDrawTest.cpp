/*
 * Checks the drawing helpers by painting onto small in-memory canvases and reading the pixels
 * back, either at chosen points or as the bounding box that Ink returns. Canvas pairs a bitmap
 * with the graphics object that draws on it, and its background colour is what unpainted pixels
 * are recognised by. For shapes reaching far outside the bitmap the expected pictures come from
 * Pillow, run through a Python script, or from the same shape with its corners brought near. One
 * test instead looks into the memory behind an HBITMAP.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>
#include <memory>
#include <vector>

#include "common/platform/process_wide/gdi_objects.h"
#include "sttool/gdiplus/GdiplusBitmaps.h"
#include "sttool/gdiplus/GdiplusDraw.h"
#include "sttool/gdiplus/GdiplusLoad.h"
#include "sttool/gdiplus/GdiplusPixels.h"
#include "tests/sttool/sttool_test_util.h"
#include "tests/support/PeerRun.h"
#include "tests/support/TempFolder.h"

using namespace Gdiplus;

namespace {

constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kWhite = 0xFFFFFFFF;

BitmapPtr Quadrants() {
    return MakeArgb(200, 100, [](int x, int y) { return y < 50 ? (x < 100 ? kRed : kGreen) : (x < 100 ? kBlue : kWhite); });
}

// A canvas with its graphics object.
struct Canvas {
    // Declared before the graphics object, because members are built in this order and destroyed
    // in the reverse: the graphics object is made from the bitmap and must be gone before it.
    BitmapPtr bitmap;
    std::unique_ptr<Graphics> graphics;
    Canvas(int w, int h, uint32_t colour)
        : bitmap(Gdiplus_CreateColorBmp(w, h, colour)), graphics(Graphics::FromImage(bitmap.get())) {}
    uint32_t At(int x, int y) { return PixelAt(bitmap.get(), x, y); }
};

// Bounding box of the pixels that differ from the background; {w, h, -1, -1} when none do.
RECT Ink(Bitmap* b, uint32_t background) {
    // The box starts inside out, so the first differing pixel sets all four edges. Right and
    // bottom lie one past the last such pixel, as in a RECT: a lone pixel at (3, 4) gives {3, 4,
    // 4, 5}. Tests take right == -1 as nothing drawn.
    RECT r{b->GetWidth(), b->GetHeight(), -1, -1};
    const auto pixels = ArgbPixels(b);
    for (int y = 0; y < b->GetHeight(); ++y)
        for (int x = 0; x < b->GetWidth(); ++x)
            if (pixels[static_cast<size_t>(y) * b->GetWidth() + x] != background) {
                r.left = std::min(r.left, x), r.top = std::min(r.top, y);
                r.right = std::max(r.right, x + 1), r.bottom = std::max(r.bottom, y + 1);
            }
    return r;
}

TEST(GdiplusDrawTest, DrawModesPlaceTheSource) {
    BitmapPtr source = Quadrants();
    const RECT dest{0, 0, 100, 100};
    struct Case {
        int mode;
        // Points on the canvas and the colours expected there; 0 is the untouched, transparent
        // canvas. In mode 1 the 2:1 source shrinks to 100 x 50 and lies at y 25 ... 75, so y = 10
        // and 90 stay empty while 37 and 62 fall in the middle of its two halves.
        std::vector<std::pair<POINT, uint32_t>> samples;
    } cases[] = {
        {0, {{{25, 25}, kRed}, {{75, 25}, kGreen}, {{25, 75}, kBlue}, {{75, 75}, kWhite}}},
        {1, {{{50, 10}, 0u}, {{25, 37}, kRed}, {{75, 37}, kGreen}, {{25, 62}, kBlue}, {{75, 62}, kWhite}, {{50, 90}, 0u}}},
        {2, {{{25, 25}, kRed}, {{75, 25}, kRed}, {{25, 75}, kBlue}, {{75, 75}, kBlue}}},
        {3, {{{25, 25}, kRed}, {{75, 25}, kGreen}, {{25, 75}, kBlue}, {{75, 75}, kWhite}}},
        {4, {{{25, 25}, kRed}, {{75, 25}, kGreen}, {{25, 75}, kBlue}, {{75, 75}, kWhite}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        Canvas canvas(100, 100, 0);
        Gdiplus_DrawBitmap(canvas.graphics.get(), &dest, source.get(), nullptr, c.mode);
        for (const auto& s : c.samples) EXPECT_EQ(canvas.At(s.first.x, s.first.y), s.second) << s.first.x << "," << s.first.y;
    }
    // A source rectangle: its part alone, tiled into a wider destination offset from the corner.
    Canvas canvas(100, 100, 0);
    // The source part is 30 x 10 and the destination 80 x 20, so the tiling needs two rows of two
    // whole tiles and one cut to 20 pixels. The last pixel, (89, 29), belongs to the cut tile of
    // the second row.
    const RECT wide{10, 10, 90, 30}, white{150, 60, 180, 70};
    Gdiplus_DrawBitmap(canvas.graphics.get(), &wide, source.get(), &white, 2);
    EXPECT_EQ(Ink(canvas.bitmap.get(), 0).left, 10);
    EXPECT_EQ(Ink(canvas.bitmap.get(), 0).right, 90);
    EXPECT_EQ(Ink(canvas.bitmap.get(), 0).bottom, 30);
    EXPECT_EQ(canvas.At(89, 29), kWhite);
    Gdiplus_DrawBitmap(nullptr, &dest, source.get(), nullptr, 0);
    Gdiplus_DrawBitmap(canvas.graphics.get(), &dest, nullptr, nullptr, 0);
    const RECT empty{5, 5, 5, 9};
    Gdiplus_DrawBitmap(canvas.graphics.get(), &empty, source.get(), nullptr, 0);
    EXPECT_EQ(canvas.graphics->GetLastStatus(), InvalidParameter);
}

TEST(GdiplusDrawTest, ConstantOpacity) {
    BitmapPtr white(Gdiplus_CreateColorBmp(10, 10, kWhite));
    struct Case {
        // Only the low byte counts: 0x100 has 0 there and draws nothing, 0x180 has 0x80 and acts
        // like 128.
        unsigned alpha;
        int expected;
    } cases[] = {{128, 128}, {255, 254}, {0x100, 0}, {0x180, 128}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alpha);
        Canvas canvas(20, 20, 0xFF000000);
        const RECT dest{0, 0, 20, 20};
        Gdiplus_DrawAlphaBitmap(canvas.graphics.get(), &dest, white.get(), nullptr, 1, c.alpha);
        // White over opaque black makes the blue byte equal to the applied opacity, give or take
        // rounding.
        EXPECT_NEAR(static_cast<int>(canvas.At(10, 10) & 0xFF), c.expected, 1);
    }
    // Unscaled: the 10 x 10 source at the centre of the 20 x 20 destination.
    Canvas canvas(20, 20, 0xFF000000);
    const RECT dest{0, 0, 20, 20};
    Gdiplus_DrawAlphaBitmap(canvas.graphics.get(), &dest, white.get(), nullptr, 0, 255);
    EXPECT_EQ(Ink(canvas.bitmap.get(), 0xFF000000).left, 5);
    EXPECT_EQ(Ink(canvas.bitmap.get(), 0xFF000000).bottom, 15);
}

TEST(GdiplusDrawTest, ShapesAndStringFormat) {
    Canvas canvas(40, 40, 0xFF000000);
    Brush red(kRed);
    const RECT box{2, 3, 12, 8};
    Gdiplus_FillRect(canvas.graphics.get(), &box, &red);
    EXPECT_EQ(Ink(canvas.bitmap.get(), 0xFF000000).left, 2);
    EXPECT_EQ(Ink(canvas.bitmap.get(), 0xFF000000).right, 12);
    EXPECT_EQ(Ink(canvas.bitmap.get(), 0xFF000000).bottom, 8);

    // A self-crossing outline: alternate fill leaves the overlap of the two squares empty.
    Canvas star(40, 40, 0xFF000000);
    const Point points[] = {{0, 0}, {20, 0}, {20, 20}, {10, 20}, {10, 10}, {30, 10}, {30, 30}, {0, 30}};
    // Counting outline crossings from a point to the right: (15, 15) meets x = 20 and x = 30, an
    // even number, and stays empty; (5, 5) meets only x = 20 and (25, 25) only x = 30, so both are
    // filled.
    Gdiplus_FillPolygon(star.graphics.get(), points, 8, &red);
    EXPECT_EQ(star.At(5, 5), kRed);
    EXPECT_EQ(star.At(15, 15), 0xFF000000u);
    EXPECT_EQ(star.At(25, 25), kRed);

    Canvas frame(40, 40, 0xFF000000);
    const RECT outline{10, 10, 21, 21};
    Gdiplus_DrawRect(frame.graphics.get(), &outline, kGreen, 1.0f);
    const RECT ink = Ink(frame.bitmap.get(), 0xFF000000);
    EXPECT_EQ(ink.left, 10);
    EXPECT_EQ(ink.right, 21);
    EXPECT_EQ(frame.At(15, 15), 0xFF000000u);

    struct Case {
        int language, flag;
    } cases[] = {{1025, 1}, {1037, 1}, {0x10000 | 1025, 1}, {1033, 0}, {2052, 0}, {0, 0}};
    // The flag 1 is the value of StringFormatFlagsDirectionRightToLeft. Bits above the low 16 do
    // not alter the answer, as 0x10000 | 1025 shows.
    for (const Case& c : cases) EXPECT_EQ(Gdiplus_GetStringFormat(c.language), c.flag) << c.language;
    Gdiplus_FillRect(nullptr, &box, &red);
}

TEST(GdiplusDrawTest, TextInItsLayoutRectangle) {
    const Color black{0xFF000000};
    const Font font(L"WenQuanYi Micro Hei", 16);
    struct Case {
        const char* name;
        int flags;
        StringAlignment alignment;
        const wchar_t* text;
    } cases[] = {
        {"near", 0, StringAlignmentNear, L"Hi"},
        {"far", 0, StringAlignmentFar, L"Hi"},
        {"right-to-left", StringFormatFlagsDirectionRightToLeft, StringAlignmentNear, L"Hi"},
        {"centre", 0, StringAlignmentCenter, L"Hi"},
    };
    // A RectF holds x, y, width and height, unlike a RECT with its edges: the layout spans x 10
    // ... 190, with its centre at 100.
    const RectF layout{10, 10, 180, 40};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas canvas(200, 100, kWhite);
        StringFormat format(c.flags);
        format.SetAlignment(c.alignment);
        Gdiplus_DrawText(canvas.graphics.get(), c.text, &layout, &black, &format, &font);
        EXPECT_EQ(canvas.graphics->GetTextRenderingHint(), TextRenderingHintAntiAlias);
        const RECT ink = Ink(canvas.bitmap.get(), kWhite);
        // Has to come before the bounds: the empty box of Ink, left 200 and right -1, would
        // satisfy both of them.
        ASSERT_GE(ink.right, 0) << "nothing drawn";
        EXPECT_GE(ink.left, 10);
        EXPECT_LE(ink.right, 190);
        const int middle = (ink.left + ink.right) / 2;
        if (c.alignment == StringAlignmentCenter) {
            EXPECT_NEAR(middle, 100, 10);
        } else if (c.alignment == StringAlignmentFar || c.flags != 0) {
            // In right-to-left text the near side is the right one, so that case must end up where
            // far alignment does.
            EXPECT_GT(ink.left, 150);
        } else {
            EXPECT_LT(ink.right, 50);
        }
    }
    // Line limit: only the lines that fit whole; without it the cut line shows in part.
    for (int flags : {0, int(StringFormatFlagsLineLimit)}) {
        Canvas canvas(200, 100, kWhite);
        StringFormat format(flags);
        // The text wraps at 60 pixels, and the height of 30 cuts through the second line. Ink
        // below row 24 is therefore taken as a sign of that line, which the line limit must
        // suppress as a whole.
        const RectF narrow{0, 0, 60, 30};
        Gdiplus_DrawText(canvas.graphics.get(), L"Wide wide wide wide", &narrow, &black, &format, &font);
        const RECT ink = Ink(canvas.bitmap.get(), kWhite);
        ASSERT_GE(ink.right, 0);
        EXPECT_LE(ink.bottom, 30);
        if (flags != 0) {
            EXPECT_LT(ink.bottom, 24) << "second line shown";
        } else {
            EXPECT_GT(ink.bottom, 24);
        }
    }
    Canvas canvas(50, 50, kWhite);
    Gdiplus_DrawText(canvas.graphics.get(), L"", &layout, &black, nullptr, nullptr);
    Gdiplus_DrawText(canvas.graphics.get(), nullptr, &layout, &black, nullptr, nullptr);
    // Empty and null strings must leave the canvas blank; the check works only because "x" is
    // drawn on the same canvas after it.
    EXPECT_EQ(Ink(canvas.bitmap.get(), kWhite).right, -1);
    Gdiplus_DrawText(canvas.graphics.get(), L"x", &layout, &black, nullptr, nullptr);  // default font
    EXPECT_GE(Ink(canvas.bitmap.get(), kWhite).right, 0);
}

TEST(GdiplusDrawTest, HBitmapComposesOverTheBackground) {
    // Column 0 is transparent, and elsewhere the two rows differ in colour, so the first two
    // values in memory tell both the background and the row order.
    BitmapPtr source = MakeArgb(3, 2, [](int x, int y) { return x == 0 ? 0u : y == 0 ? kRed : kBlue; });
    for (int bottomUp : {0, 1}) {
        SCOPED_TRACE(bottomUp);
        HBITMAP handle = Gdiplus_GetHBitmap(source.get(), 0xFF00FF00, bottomUp);
        const tagDIBOBJECT* dib = GdiGetDIBObject(handle);
        ASSERT_NE(dib, nullptr);
        EXPECT_EQ(dib->topDown, bottomUp == 0);
        EXPECT_EQ(dib->header.biBitCount, 32);
        const auto* memory = reinterpret_cast<const uint32_t*>(dib->bits);
        // Bottom-up memory starts with the lowest picture row, the blue one. At 32 bits a pixel,
        // memory[0] and memory[1] are the first two pixels of whichever row is stored first.
        const uint32_t firstRowColour = bottomUp ? kBlue : kRed;
        EXPECT_EQ(memory[0] & 0xFFFFFF, 0x00FF00u);  // transparent pixel shows the background
        EXPECT_EQ(memory[1], firstRowColour);
        // The caller has to delete the handle; dib describes the object behind it and is not used
        // after this.
        EXPECT_EQ(DeleteObject(handle), TRUE);
    }
    EXPECT_EQ(Gdiplus_GetHBitmap(nullptr, 0, 0), nullptr);
}

}  // namespace

namespace {

// Shapes whose corners lie far outside a 64x48 bitmap, and the picture Pillow draws for what of
// them lies on it: cairo keeps coordinates in 24.8 fixed point, where such corners wrap round.
TEST(GdiplusDrawTest, FarShapesPaintWhatLiesOnTheBitmapOnly) {
    // Holds the Pillow pictures for the length of the test. Pillow's rectangle includes its last
    // row and column, so 'left', which ends before x = 32, is drawn to 31, and the band that ends
    // before y = 30 to 29.
    TempFolder pictures;
    const std::string& folder = pictures.path();
    zolt_test::RunPythonPeer("from PIL import Image, ImageDraw\n"
                             "blue, red = (0, 0, 255, 255), (255, 0, 0, 255)\n"
                             "def save(name, box):\n"
                             "    im = Image.new('RGBA', (64, 48), blue)\n"
                             "    if box: ImageDraw.Draw(im).rectangle(box, fill=red)\n"
                             "    im.save('" + folder + "/' + name + '.png')\n"
                             "save('none', None)\n"
                             "save('all', [0, 0, 63, 47])\n"
                             "save('left', [0, 0, 31, 47])\n"
                             "save('band', [0, 10, 63, 29])\n",
                             "far_shapes_" + std::to_string(getpid()));
    constexpr int kMin = INT32_MIN, kMax = INT32_MAX;
    // 24.8 fixed point has room for -2^23 up to just below 2^23. Scaled by 256, 16777216 becomes
    // 2^32, which wraps to 0 in 32 bits, so the first square would appear at x 0 ... 40 although
    // nothing of it lies on the bitmap.
    struct Case {
        const char* what;
        RECT shape;  // a rectangle, filled as such and as a four-point polygon
        const char* expected;
    } cases[] = {
        {"a square past 2^24 to the right", {16777216, 4, 16777216 + 40, 44}, "none"},
        {"a square past -2^23 to the left", {-8388648, 4, -8388648 + 40, 44}, "none"},
        {"a square far below", {10, 900000000, 50, 900000040}, "none"},
        {"the whole plane", {kMin, kMin, kMax, kMax}, "all"},
        {"everything left of x = 32", {kMin, kMin, 32, kMax}, "left"},
        {"a band from far left to far right", {kMin, 10, kMax, 30}, "band"},
    };
    Brush red(0xFFFF0000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BitmapPtr expected(Gdiplus_LoadBitmapFromFileA((folder + "/" + c.expected + ".png").c_str()));
        ASSERT_TRUE(expected);
        Canvas rect(64, 48, 0xFF0000FF);
        Gdiplus_FillRect(rect.graphics.get(), &c.shape, &red);
        EXPECT_EQ(rect.graphics->GetLastStatus(), Ok);
        EXPECT_EQ(ArgbPixels(rect.bitmap.get()), ArgbPixels(expected.get())) << "rectangle";
        Canvas polygon(64, 48, 0xFF0000FF);
        const Point corners[] = {{int(c.shape.left), int(c.shape.top)},
                                 {int(c.shape.right), int(c.shape.top)},
                                 {int(c.shape.right), int(c.shape.bottom)},
                                 {int(c.shape.left), int(c.shape.bottom)}};
        Gdiplus_FillPolygon(polygon.graphics.get(), corners, 4, &red);
        EXPECT_EQ(polygon.graphics->GetLastStatus(), Ok);
        EXPECT_EQ(ArgbPixels(polygon.bitmap.get()), ArgbPixels(expected.get())) << "polygon";
    }
    // A slanted edge that reaches far out is drawn where the same edge, ending near the bitmap,
    // is drawn; and a self-crossing outline keeps its alternate fill when cut.
    const Point far[] = {{-1000000000, -1000000000}, {1000000000, 1000000000}, {-1000000000, 1000000000}};
    // Both triangles have the line y = x as their slanted edge, and the corners brought near still
    // lie off the 64 x 48 bitmap, so the part on it is the same.
    const Point near[] = {{-10, -10}, {100, 100}, {-10, 100}};
    const Point farStar[] = {{-900000000, 0}, {20, 0}, {20, 20}, {10, 20}, {10, 10}, {900000000, 10}, {900000000, 30},
                             {-900000000, 30}};
    // Only the coordinates at 900000000 either way move, to -50 and 120; the corners on the bitmap
    // stay, and with them the hole at x and y 10 ... 20 that the crossing leaves.
    const Point nearStar[] = {{-50, 0}, {20, 0}, {20, 20}, {10, 20}, {10, 10}, {120, 10}, {120, 30}, {-50, 30}};
    const std::pair<const Point*, const Point*> pairs[] = {{far, near}, {farStar, nearStar}};
    const int counts[] = {3, 8};
    for (int k = 0; k < 2; ++k) {
        Canvas a(64, 48, 0xFF0000FF), b(64, 48, 0xFF0000FF);
        Gdiplus_FillPolygon(a.graphics.get(), pairs[k].first, counts[k], &red);
        Gdiplus_FillPolygon(b.graphics.get(), pairs[k].second, counts[k], &red);
        EXPECT_EQ(ArgbPixels(a.bitmap.get()), ArgbPixels(b.bitmap.get())) << k;
        // Two blank canvases would also be equal, so something must have been drawn.
        EXPECT_NE(Ink(a.bitmap.get(), 0xFF0000FF).right, -1) << k;
    }
}

}  // namespace

namespace {

// The bitmap as one character a pixel, row by row: 'x' red, '.' blue, '?' anything else.
std::string RedOnBlue(Bitmap* b) {
    std::string picture;
    // A blended edge pixel matches neither colour and becomes '?', so antialiasing shows up as a
    // mismatch.
    for (uint32_t pixel : ArgbPixels(b)) picture += pixel == 0xFFFF0000 ? 'x' : pixel == 0xFF0000FF ? '.' : '?';
    return picture;
}

std::string Rows(const std::string& picture, int width) {
    std::string rows;
    for (size_t at = 0; at < picture.size(); at += static_cast<size_t>(width)) rows += "\n" + picture.substr(at, width);
    return rows;
}

// Outlines whose corners lie far outside a 64x48 bitmap, where cairo's 24.8 fixed point would
// wrap them round: each draws what Pillow draws of it cut to the bitmap, as the same outline
// with its far coordinates brought near (still off the bitmap) does.
TEST(GdiplusDrawTest, FarOutlinesDrawWhatTheSameOutlineDrawsNear) {
    // From -k30 to k30 is 2^31, one more than a 32-bit int can hold, and from kMin to kMax is 2^32
    // - 1.
    constexpr int kW = 64, kH = 48, kMin = INT32_MIN, kMax = INT32_MAX, k30 = 1 << 30;
    struct Case {
        const char* what;
        RECT shape;
        int pen;  // odd: the pen's edges fall between pixel centres
    } cases[] = {
        {"top and left sides, the corner far right below 2^23", {10, 10, 8388000, 8388000}, 3},
        {"top and left sides, the corner far right past 2^23", {10, 10, 9000000, 9000000}, 3},
        {"top and bottom sides from far left to far right", {-k30, 5, k30, 20}, 1},
        {"left and right sides from far above to far below", {20, -k30, 40, k30}, 5},
        {"the right side only", {kMin, kMin, 30, kMax}, 3},
        {"a corner on the bitmap, the others far above and left", {-9000000, -9000000, 40, 30}, 3},
        {"a corner on the bitmap, the others far below and right", {25, 20, 900000000, 900000000}, 7},
        {"no width: a line from far above to far below", {12, -k30, 13, k30}, 1},
        {"no height: a thick line from far left to far right", {kMin, 24, kMax, 27}, 3},
        {"round the whole plane", {kMin, kMin, kMax, kMax}, 1},
        {"far right", {16777216, 4, 16777216 + 40, 44}, 1},
        {"far below", {10, 900000000, 50, 900000040}, 1},
        {"the bitmap's border", {0, 0, kW, kH}, 1},
        {"on the bitmap", {5, 6, 30, 20}, 3},
    };
    // GDI+'s pen is centred on the outline from (left, top), of width right - left - pen and
    // height bottom - top - pen, with pixel centres on whole coordinates: for an odd pen 2k + 1
    // that is the box (left - k, top - k) .. (right - k - 1, bottom - k - 1), pixels included,
    // with a border pen pixels wide inside it. Cut to the bitmap, a far side lies beyond it.
    std::string script = "from PIL import Image, ImageDraw\n"
                         "W, H = " + std::to_string(kW) + ", " + std::to_string(kH) + "\n"
                         "for l, t, r, b, p in [\n";
    // Writes one tuple per case, in the order l, t, r, b, p that the Python loop unpacks. The
    // script prints a line for each, and the loop further down reads them back by position, so
    // both have to walk the cases in the same order.
    for (const Case& c : cases)
        script += "    (" + std::to_string(c.shape.left) + ", " + std::to_string(c.shape.top) + ", " +
                  std::to_string(c.shape.right) + ", " + std::to_string(c.shape.bottom) + ", " +
                  std::to_string(c.pen) + "),\n";
    // For {5, 6, 30, 20} with pen 3, k is 1 and the box is (4, 5) .. (28, 18). The cut stops a far
    // side where a border p pixels wide no longer touches the picture: with pen 3 a left side at
    // -4 covers -4 ... -2 and a right side at 67 covers 65 ... 67.
    script += "]:\n"
              "    im = Image.new('RGB', (W, H), (0, 0, 255))\n"
              "    k = (p - 1) // 2\n"
              "    cut = lambda v, most: min(max(v, -p - 1), most + p)\n"
              "    box = [cut(l - k, W), cut(t - k, H), cut(r - k - 1, W), cut(b - k - 1, H)]\n"
              "    ImageDraw.Draw(im).rectangle(box, outline=(255, 0, 0), width=p)\n"
              "    print(''.join('x' if px == (255, 0, 0) else '.' if px == (0, 0, 255) else '?'\n"
              "                  for px in im.getdata()))\n";
    std::istringstream pillow(zolt_test::RunPythonPeer(script, "far_outlines_" + std::to_string(getpid())));
    // Brought near: 40 pixels beyond the bitmap is past every pen's reach here.
    auto near = [](int v, int most) { return std::clamp(v, -40, most + 40); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string expected;
        ASSERT_TRUE(std::getline(pillow, expected));
        ASSERT_EQ(expected.size(), size_t{kW} * kH);
        Canvas far(kW, kH, 0xFF0000FF), close(kW, kH, 0xFF0000FF);
        Gdiplus_DrawRect(far.graphics.get(), &c.shape, 0xFFFF0000, float(c.pen));
        EXPECT_EQ(far.graphics->GetLastStatus(), Ok);
        const RECT nearShape{near(c.shape.left, kW), near(c.shape.top, kH), near(c.shape.right, kW),
                             near(c.shape.bottom, kH)};
        Gdiplus_DrawRect(close.graphics.get(), &nearShape, 0xFFFF0000, float(c.pen));
        // Both canvases are held against Pillow rather than against each other, so an error common
        // to near and far drawing is caught as well.
        EXPECT_EQ(Rows(RedOnBlue(far.bitmap.get()), kW), Rows(expected, kW)) << "far";
        EXPECT_EQ(Rows(RedOnBlue(close.bitmap.get()), kW), Rows(expected, kW)) << "near";
    }
}

}  // namespace
