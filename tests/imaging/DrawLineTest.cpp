/*
 * Exercises the thick line sweep of DrawLineOnBuffer through its two outputs, the painted bytes
 * and the points reported to a callback. Canvas owns the pixels and supplies the pattern, Recorder
 * keeps the reported points in order, and the tests compare one or both with values worked out by
 * hand. The last test sends random lines through the same two helpers and checks them against a
 * Python rendering of the algorithm, so a change in step order or error handling shows up there.
 */
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <utility>
#include <vector>

#include "common/imaging/DrawLine.h"
#include "tests/imaging/imaging_test_util.h"

namespace {

// Fails the test when a line triggers a callback other than OnLinePoint or passes a tag other than
// -1. Points are kept in call order, so a repeated or reordered report is visible to the
// comparison.
class Recorder : public ILinePointCallback {
public:
    void OnLineBegin(uint64_t, uint64_t) override { ADD_FAILURE() << "reserved slot called"; }
    void OnLineEnd() override { ADD_FAILURE() << "reserved slot called"; }
    void OnLinePoint(uint64_t point, int tag) override {
        EXPECT_EQ(tag, -1);
        points.emplace_back(PackedX(point), PackedY(point));
    }
    std::vector<std::pair<int, int>> points;
};

// One byte per pixel, the pattern 1, 2, ... T, so copies of it are recognisable.
struct Canvas {
    Canvas(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * h, 0) {}
    // The pattern gets at least one byte because thickness 0 paints like 1. With withBuffer false
    // the canvas stays untouched and only the reports remain.
    void Draw(int x0, int y0, int x1, int y1, int thickness, ILinePointCallback* cb, bool withBuffer = true) {
        std::vector<unsigned char> pattern(static_cast<size_t>(std::max(thickness, 1)));
        for (size_t k = 0; k < pattern.size(); ++k) pattern[k] = static_cast<unsigned char>(k + 1);
        // Row pitch equals the width and a pixel is one byte, which is what lets At index with y *
        // width + x.
        DrawLineOnBuffer(withBuffer ? pixels.data() : nullptr, PackPoint(x0, y0), PackPoint(x1, y1), width,
                         height, width, 1, thickness, pattern.data(), cb);
    }
    int At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    int width, height;
    std::vector<unsigned char> pixels;
};

}  // namespace

TEST(DrawLineTest, ClampedEndPointsOfAThickHorizontalLine) {
    Canvas c(100, 50);
    Recorder r;
    // Ends are clamped to size minus thickness: 500 becomes 100 - 2 = 98, and the block standing
    // there covers columns 98 and 99.
    c.Draw(-5, 3, 500, 3, 2, &r);
    ASSERT_FALSE(r.points.empty());
    EXPECT_EQ(r.points.front(), std::make_pair(0, 3));
    EXPECT_EQ(r.points.back(), std::make_pair(98, 4));  // the leading column reports both rows
    // Compares with non-zero only, since swept columns don't follow the pattern: the start block
    // writes 1, 2 and each later leading column is filled with 1.
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 100; ++x) EXPECT_EQ(c.At(x, y) != 0, y == 3 || y == 4) << x << "," << y;
}

TEST(DrawLineTest, ThicknessZeroIsOneAndTooThickDrawsNothing) {
    Canvas a(20, 20), b(20, 20);
    a.Draw(1, 2, 17, 9, 0, nullptr);
    b.Draw(1, 2, 17, 9, 1, nullptr);
    EXPECT_EQ(a.pixels, b.pixels);

    Canvas c(20, 20);
    Recorder r;
    // A block of 21 fits nowhere in 20 x 20, so neither the pixels nor the callback may see
    // anything.
    c.Draw(1, 2, 17, 9, 21, &r);
    EXPECT_TRUE(r.points.empty());
    EXPECT_EQ(c.pixels, std::vector<unsigned char>(400, 0));
}

TEST(DrawLineTest, VerticalThickLineAddsRowsNeverColumns) {
    Canvas c(10, 30);
    // The top left corner of a 3 x 3 block travels from row 2 to row 20, so the last painted row
    // is 20 + 2 = 22.
    c.Draw(4, 2, 4, 20, 3, nullptr);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 10; ++x) {
            const bool inside = x >= 4 && x <= 6 && y >= 2 && y <= 22;
            EXPECT_EQ(c.At(x, y), inside ? x - 4 + 1 : 0) << x << "," << y;
        }
}

TEST(DrawLineTest, NullBufferEnumeratesTheDiagonal) {
    Recorder r;
    // Without a buffer the pattern may be null too. Both axes advance on each step here, and a
    // position must still be reported once.
    DrawLineOnBuffer(nullptr, PackPoint(0, 0), PackPoint(3, 3), 10, 10, 10, 1, 1, nullptr, &r);
    const std::vector<std::pair<int, int>> want = {{0, 0}, {1, 1}, {2, 2}, {3, 3}};
    EXPECT_EQ(r.points, want);
}

TEST(DrawLineTest, BufferWithoutPatternDoesNothing) {
    Canvas c(10, 10);
    Recorder r;
    DrawLineOnBuffer(c.pixels.data(), PackPoint(0, 0), PackPoint(9, 9), 10, 10, 10, 1, 1, nullptr, &r);
    EXPECT_TRUE(r.points.empty());
    EXPECT_EQ(c.pixels, std::vector<unsigned char>(100, 0));
}

// A python model of the sweep, written from the description of its steps, against report
// sequences of random lines and painted pixels of small buffers.
TEST(DrawLineTest, MatchesAPythonModelOfTheSweep) {
    std::mt19937 rng(2024);
    std::ostringstream cases, ours;
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int k = 0; k < 10500; ++k) {
        // The first 10000 cases compare reports alone on canvases up to 300 wide; the last 500
        // also paint, at 16 x 16 or less.
        const bool paint = k >= 10000;
        const int w = paint ? pick(1, 16) : pick(1, 300), h = paint ? pick(1, 16) : pick(1, 300);
        const int x0 = pick(-20, w + 20), y0 = pick(-20, h + 20), x1 = pick(-20, w + 20),
                  y1 = pick(-20, h + 20);
        // Canvases can be narrower than the thickness, so the case that draws nothing is covered
        // as well.
        const int t = pick(0, paint ? 5 : 12);
        cases << x0 << ' ' << y0 << ' ' << x1 << ' ' << y1 << ' ' << w << ' ' << h << ' ' << t << ' ' << paint
              << '\n';
        Canvas c(w, h);
        Recorder r;
        c.Draw(x0, y0, x1, y1, t, &r, paint);
        for (auto& p : r.points) ours << p.first << ',' << p.second << ' ';
        // Digits need no separator: the thickness is at most 5 here, so a pixel is one character.
        if (paint)
            for (unsigned char v : c.pixels) ours << static_cast<int>(v);
        ours << '\n';
    }
    TempFolder folder;
    WriteText(folder / "cases.txt", cases.str());
    // The error starts at minus the longer extent and grows by twice the shorter; at 0 or above
    // the minor axis steps. From 0,0 to 4,2 with T = 1 it goes from -4 to 0 (step, back to -8),
    // -4, 0 (step), -4, which gives 1,1 2,1 3,2 4,2.
    const std::string script = R"(
import sys
out = []
for line in open(')" + folder.path() +
                               R"(/cases.txt'):
    x0, y0, x1, y1, w, h, t, paint = (int(v) for v in line.split())
    T = max(t, 1)
    reps = []
    buf = [0] * (w * h)
    if w >= T and h >= T:
        cl = lambda v, hi: 0 if v < 0 else (hi if v > hi else v)
        x, y = cl(x0, w - T), cl(y0, h - T)
        ex, ey = cl(x1, w - T), cl(y1, h - T)
        last = [None]
        def rep(px, py):
            if last[0] != (px, py):
                reps.append((px, py))
                last[0] = (px, py)
        for r in range(T):
            for k in range(T):
                buf[(y + r) * w + x + k] = k + 1
        rep(x, y)
        dx, dy = abs(ex - x), abs(ey - y)
        sx = -1 if ex < x else 1
        sy = -1 if ey < y else 1
        def lead_row():
            row = y + T - 1 if sy == 1 else y
            for k in range(T):
                buf[row * w + x + k] = k + 1
        def lead_col():
            col = x + T - 1 if sx == 1 else x
            for row in range(y, y + T):
                if row >= h: break
                buf[row * w + col] = 1
                rep(x, row)
        if dy > dx:
            e = -dy
            for _ in range(dy):
                side = False
                e += 2 * dx
                if e >= 0:
                    e -= 2 * dy
                    x += sx
                    side = True
                y += sy
                if side: lead_col()
                lead_row()
                rep(x, y)
        elif dx > 0:
            e = -dx
            for _ in range(dx):
                vert = False
                e += 2 * dy
                if e >= 0:
                    e -= 2 * dx
                    y += sy
                    vert = True
                x += sx
                if vert:
                    lead_row()
                    rep(x, y)
                lead_col()
    s = ''.join('%d,%d ' % p for p in reps)
    if paint: s += ''.join(str(v) for v in buf)
    out.append(s)
sys.stdout.write('\n'.join(out) + '\n')
)";
    const std::string model = zolt_test::RunPythonPeer(script, "imaging_line_model");
    EXPECT_EQ(CountModelMismatches(cases.str(), ours.str(), model), 0);
}
