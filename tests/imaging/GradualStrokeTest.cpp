/*
 * Checks the soft-edged stroke, disc, polyline and point list drawing on an 8-bit mask, and the
 * step that turns such a mask into the alpha of a coloured buffer. GuardedMask surrounds the mask
 * with marker bytes to expose writes outside it, and PointList packs coordinates into the pointer
 * list that the multi-point functions take. Small cases are compared with values worked out by
 * hand or with the same figure assembled from single strokes and discs. A last test compares
 * random strokes, byte for byte, with a Python model of the rasteriser.
 */
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <vector>

#include "common/base/CPtrArrayCtrl.h"
#include "common/imaging/AlphaMaskColor.h"
#include "common/imaging/DrawLine.h"
#include "common/imaging/GradualStroke.h"
#include "common/imaging/gradual_circle_internal.h"
#include "tests/imaging/imaging_test_util.h"

namespace {

constexpr int kGuard = 64;

// A mask with guard bytes on both sides: nothing may be written outside width x height.
struct GuardedMask {
    // One allocation holds guard, mask, guard, so a write just before or after the mask lands in
    // owned memory and is found by GuardsIntact instead of corrupting the heap.
    GuardedMask(int w, int h) : width(w), height(h), bytes(static_cast<size_t>(w) * h + 2 * kGuard, 0) {
        std::fill(bytes.begin(), bytes.begin() + kGuard, 0xA5);
        std::fill(bytes.end() - kGuard, bytes.end(), 0xA5);
    }
    // Drawing code must be given this pointer, not bytes.data(), which is the start of the leading
    // guard.
    unsigned char* data() { return bytes.data() + kGuard; }
    int At(int x, int y) const { return bytes[kGuard + static_cast<size_t>(y) * width + x]; }
    // Sees only writes that leave the whole mask. A write past the end of a row lands in the next
    // row, so tests for that have to look at the pixels.
    bool GuardsIntact() const {
        for (int k = 0; k < kGuard; ++k)
            if (bytes[k] != 0xA5 || bytes[bytes.size() - 1 - k] != 0xA5) return false;
        return true;
    }
    int width, height;
    std::vector<unsigned char> bytes;
};

struct PointList {
    explicit PointList(std::initializer_list<std::pair<int, int>> points) {
        // The packed coordinates themselves become the pointer value. It is no address and must
        // not be dereferenced, and there is no point storage to keep alive.
        for (auto& p : points) list.AddData(reinterpret_cast<const void*>(PackPoint(p.first, p.second)));
    }
    CPtrArrayCtrl list;
};

}  // namespace

TEST(GradualLineTest, HorizontalStrokeProfile) {
    GuardedMask m(40, 20);
    // After the mask size come the two end points, the half widths at start and end, the
    // intensities at start and end, and the mask.
    DrawGradualLine(40, 20, 10, 10, 30, 10, 2, 2, 1, 1, m.data());
    // Coverage falls from full on the centre line to half at the edge. With half width 2, distance
    // 2 gives 0.5 x 255 = 127, distance 1 gives 0.75 x 255 = 191 and distance 0 gives 255,
    // fractions cut off. Row 12 is also 2 away but stays empty, because the outline includes its
    // upper bound and excludes its lower one.
    const int want[] = {127, 191, 255, 191};  // rows 8 ... 11
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x) {
            const int expect = y >= 8 && y <= 11 && x >= 10 && x <= 30 ? want[y - 8] : 0;
            EXPECT_EQ(m.At(x, y), expect) << x << "," << y;
        }
    // Drawing again, or a weaker stroke over it, changes nothing.
    const std::vector<unsigned char> before = m.bytes;
    DrawGradualLine(40, 20, 10, 10, 30, 10, 2, 2, 1, 1, m.data());
    // A stroke keeps the larger of the old and new value. This one peaks at 0.5 x 255 = 127 on row
    // 10, where 255 already stands.
    DrawGradualLine(40, 20, 10, 10, 30, 10, 1, 1, 0.5, 0.5, m.data());
    EXPECT_EQ(m.bytes, before);
}

TEST(GradualLineTest, StrokesPastTheBordersStayInsideTheMask) {
    // Reaching past the right border: drawn up to the last column.
    GuardedMask right(20, 20);
    DrawGradualLine(20, 20, 10, 10, 40, 10, 2, 2, 1, 1, right.data());
    EXPECT_EQ(right.At(19, 10), 255);
    EXPECT_TRUE(right.GuardsIntact());

    // Starting left of column 0: nothing wraps into the row above at the far end.
    GuardedMask left(20, 20);
    DrawGradualLine(20, 20, -6, 10, 10, 10, 3, 3, 1, 1, left.data());
    EXPECT_EQ(left.At(0, 10), 255);
    // The stroke ends at column 10, so anything from column 12 on could only come from a negative
    // column addressed as the tail of the previous row. Such a write stays within the mask and the
    // guards would miss it.
    for (int y = 0; y < 20; ++y)
        for (int x = 12; x < 20; ++x) EXPECT_EQ(left.At(x, y), 0) << x << "," << y;
    EXPECT_TRUE(left.GuardsIntact());

    std::mt19937 rng(9);
    // Ends range from 40 before the mask to well beyond its 20 x 15 pixels, so strokes that miss
    // it, cross it or cover it all occur. Only the guards are checked; the values are left to the
    // model test.
    std::uniform_real_distribution<double> coord(-40, 60), width(0, 12);
    for (int k = 0; k < 300; ++k) {
        GuardedMask m(20, 15);
        DrawGradualLine(20, 15, coord(rng), coord(rng), coord(rng), coord(rng), width(rng), width(rng), 1,
                        0.5, m.data());
        ASSERT_TRUE(m.GuardsIntact()) << k;
    }
}

TEST(GradualLineTest, DegenerateStrokes) {
    GuardedMask m(30, 30);
    DrawGradualLine(30, 30, 10, 10, 10, 10, 3, 3, 1, 1, m.data());  // zero length
    DrawGradualLine(30, 30, 5, 5, 20, 20, -1, 3, 1, 1, m.data());   // negative half width
    DrawGradualLine(30, 30, 5, 5, 20, 20, 0, 0, 1, 1, m.data());    // no width at all
    DrawGradualCircle(30, 30, 15, 15, 0, 1, m.data());              // no radius
    DrawGradualCircle(30, 30, 15, 15, -2, 1, m.data());
    // All five calls above must return without touching the mask, so it still equals a freshly
    // built one, guards included.
    EXPECT_EQ(m.bytes, GuardedMask(30, 30).bytes);

    // A pointed start: full width at the end, nothing left of the start.
    DrawGradualLine(30, 30, 5, 15, 25, 15, 0, 4, 1, 1, m.data());
    EXPECT_EQ(m.At(25, 15), 255);
    // Halfway along, the half width is 2 and the centre line is still covered.
    EXPECT_GT(m.At(15, 15), 0);
    EXPECT_EQ(m.At(3, 15), 0);
    // At column 6 the stroke is 1/20 of the way along and its half width is 4 / 20 = 0.2, so a
    // pixel four rows off the centre must stay empty.
    EXPECT_EQ(m.At(6, 19), 0);
    EXPECT_TRUE(m.GuardsIntact());
}

TEST(GradualMultiLineTest, StrokesAndDiscs) {
    GuardedMask one(40, 40);
    // A single point has no segment to draw, and its disc is left out too.
    PointList single({{10, 10}});
    DrawGradualMultiLine(40, 40, &single.list, 2, 2, 1, 1, one.data());
    EXPECT_EQ(one.bytes, GuardedMask(40, 40).bytes);

    // Three points: two strokes and three discs, widths by the length travelled (10 + 10).
    GuardedMask poly(40, 40), manual(40, 40);
    PointList three({{5, 5}, {15, 5}, {15, 15}});
    DrawGradualMultiLine(40, 40, &three.list, 1, 3, 1, 0.5, poly.data());
    // The corner lies 10 of 20 along the path, so the half width there is 1 + 0.5 x 2 = 2 and the
    // intensity 1 - 0.5 x 0.5 = 0.75. Both strokes and the disc at the corner must use these
    // values, or the joint would show a step.
    DrawGradualLine(40, 40, 5, 5, 15, 5, 1, 2, 1, 0.75, manual.data());
    DrawGradualCircle(40, 40, 5, 5, 1, 1, manual.data());
    DrawGradualCircle(40, 40, 15, 5, 2, 0.75, manual.data());
    DrawGradualLine(40, 40, 15, 5, 15, 15, 2, 3, 0.75, 0.5, manual.data());
    DrawGradualCircle(40, 40, 15, 15, 3, 0.5, manual.data());
    EXPECT_EQ(poly.bytes, manual.bytes);

    // Points read signed: x = -1 lies left of the mask, not at 4294967295.
    GuardedMask signedPoints(20, 20);
    PointList leftOfMask({{-1, 10}, {5, 10}});
    DrawGradualMultiLine(20, 20, &leftOfMask.list, 2, 2, 1, 1, signedPoints.data());
    EXPECT_EQ(signedPoints.At(0, 10), 255);
    EXPECT_EQ(signedPoints.At(5, 10), 255);
    EXPECT_TRUE(signedPoints.GuardsIntact());

    // All points on one spot: the first disc only.
    GuardedMask still(20, 20), disc(20, 20);
    // The travelled length is 0, so there is no fraction to interpolate with; the start radius 3
    // is used and the end radius 5 is not reached.
    PointList same({{8, 8}, {8, 8}, {8, 8}});
    DrawGradualMultiLine(20, 20, &same.list, 3, 5, 1, 1, still.data());
    DrawGradualCircle(20, 20, 8, 8, 3, 1, disc.data());
    EXPECT_EQ(still.bytes, disc.bytes);
}

TEST(GradualPointListTest, RadiusStepsByTheCount) {
    GuardedMask m(50, 20);
    PointList two({{10, 10}, {30, 10}});
    // The step is the difference divided by the number of points, (4 - 2) / 2 = 1, so the radii
    // are 2 and 3. The end value is not reached, unlike in the polyline, where the last disc has
    // the full end width.
    DrawGradualPointList(50, 20, &two.list, 2, 4, 1, 1, m.data());
    EXPECT_EQ(m.At(12, 10), 127);  // d = r = 2
    EXPECT_EQ(m.At(13, 10), 0);
    EXPECT_EQ(m.At(33, 10), 127);  // second radius 3, not 4
    EXPECT_EQ(m.At(34, 10), 0);
    EXPECT_EQ(m.At(30, 10), 255);
    // An empty list leaves no count to divide by; the call has to return with the guards intact.
    PointList none({});
    DrawGradualPointList(50, 20, &none.list, 2, 4, 1, 1, m.data());
    EXPECT_TRUE(m.GuardsIntact());
}

TEST(AlphaMaskColorTest, MaskBecomesAlpha) {
    const unsigned char mask[4] = {128, 0, 255, 64};
    unsigned dest[4] = {0xDEADBEEF, 0xDEADBEEF, 0xDEADBEEF, 0xDEADBEEF};
    const RECT r{0, 0, 4, 1}, small{0, 0, 3, 1};
    // Rows of dest are 16 bytes, four pixels of four bytes, while mask rows are 4 bytes. The
    // expected alphas fit mask x 255 >> 8: 128 gives 127 (0x7F) and 255 gives 254 (0xFE), so a
    // full mask does not reach 0xFF.
    SetAlphaBufferColor_ARGB(0xFF102030, dest, &r, 16, mask, &small, 4);
    EXPECT_EQ(dest[0], 0x7F102030u);
    EXPECT_EQ(dest[1], 0x00102030u);
    EXPECT_EQ(dest[2], 0xFE102030u);
    EXPECT_EQ(dest[3], 0xDEADBEEFu);  // outside the smaller rectangle
    // With a null mask the buffer keeps its earlier result; the colour is not applied as if the
    // mask were full.
    SetAlphaBufferColor_ARGB(0xFF102030, dest, &r, 16, nullptr, &small, 4);
    EXPECT_EQ(dest[0], 0x7F102030u);
}

// A python model of the stroke rasteriser, written from its description, against random strokes.
TEST(GradualLineTest, MatchesAPythonModel) {
    std::mt19937 rng(77);
    std::uniform_real_distribution<double> coord(-10, 50), width(0, 6), intensity(0.1, 1.0);
    std::ostringstream cases, ours;
    // Seventeen significant digits let Python read back exactly the same doubles, so a mismatch
    // can't come from the text form.
    cases.precision(17);
    for (int k = 0; k < 200; ++k) {
        const double x0 = coord(rng), y0 = coord(rng), x1 = coord(rng), y1 = coord(rng);
        // Every tenth stroke starts with half width 0. Its two start corners coincide, leaving no
        // start edge to measure from, and the model then projects onto the centre line instead.
        const double w0 = k % 10 == 0 ? 0.0 : width(rng), w1 = width(rng), i0 = intensity(rng),
                     i1 = intensity(rng);
        cases << x0 << ' ' << y0 << ' ' << x1 << ' ' << y1 << ' ' << w0 << ' ' << w1 << ' ' << i0 << ' ' << i1
              << '\n';
        std::vector<unsigned char> m(40 * 30, 0);
        DrawGradualLine(40, 30, x0, y0, x1, y1, w0, w1, i0, i1, m.data());
        for (unsigned char v : m) ours << static_cast<int>(v) << ' ';
        ours << '\n';
    }
    TempFolder folder;
    WriteText(folder / "strokes.txt", cases.str());
    // The stroke is a quadrilateral filled row by row, and the search for a row's span begins at
    // the span of the row before. For each pixel, t is the fraction of the length travelled; it
    // gives the local half width w and intensity i, and the coverage at distance d is (w - d) / w
    // * i / 2 + i / 2, limited to the larger intensity. At width 0 this is NaN, which fails both
    // comparisons and ends as 0.
    const std::string script = R"(
import math, sys
W, H = 40, 30
def rnd(x):
    a = abs(x); t = math.floor(a)
    if a - t >= 0.5: t += 1
    return math.copysign(t, x)
def clampi(v, lo, hi):
    r = rnd(v)
    return lo if not r > lo else (hi if r > hi else int(r))
def cov(k):
    v = k * 255.0
    return 255 if v > 255.0 else (int(v) if v > 0.0 else 0)
out = []
for line in open(')" + folder.path() +
                               R"(/strokes.txt'):
    x0, y0, x1, y1, w0, w1, i0, i1 = (float(v) for v in line.split())
    m = [0] * (W * H)
    L = math.sqrt((y0 - y1) ** 2 + (x0 - x1) ** 2)
    if L > 0 and w0 >= 0 and w1 >= 0 and not (w0 == 0 and w1 == 0):
        a = math.atan2(y1 - y0, x1 - x0) * 57.29577951308232
        up = (a + 90.0) * (3.141592653589793 / 180.0)
        dn = (a - 90.0) * (3.141592653589793 / 180.0)
        P = [(x0 + math.cos(up) * w0, y0 + math.sin(up) * w0), (x0 + math.cos(dn) * w0, y0 + math.sin(dn) * w0),
             (x1 + math.cos(dn) * w1, y1 + math.sin(dn) * w1), (x1 + math.cos(up) * w1, y1 + math.sin(up) * w1)]
        def inside(c, y):
            right = 0
            for ea, eb in ((0, 3), (1, 0), (2, 1), (3, 2)):
                (ax, ay), (bx, by) = P[ea], P[eb]
                if (y < ay) == (y < by): continue
                X = ax + (bx - ax) * (y - ay) / (by - ay)
                if abs(c - X) < 0.5: return True
                if c < X: right += 1
            return right % 2 == 1
        xs = [p[0] for p in P]; ys = [p[1] for p in P]
        left, rightb = clampi(min(xs), 0, W - 1), clampi(max(xs), 0, W - 1)
        top, bottom = clampi(min(ys), 0, H - 1), clampi(max(ys), 0, H - 1)
        visible = not (rnd(max(xs)) < 0 or rnd(min(xs)) > W - 1 or rnd(max(ys)) < 0 or rnd(min(ys)) > H - 1)
        A, B, C = y1 - y0, x0 - x1, y0 * x1 - x0 * y1
        N = math.sqrt(A * A + B * B)
        A2, B2 = P[1][1] - P[0][1], P[0][0] - P[1][0]
        C2 = P[1][0] * P[0][1] - P[1][1] * P[0][0]
        N2 = math.sqrt(A2 * A2 + B2 * B2)
        imax = max(i0, i1)
        pu, pv = left, rightb
        for y in (range(top, bottom + 1) if visible else []):
            u = pu
            if inside(u, y):
                while u - 1 >= 0 and inside(u - 1, y): u -= 1
            else:
                while u < W and not inside(u, y): u += 1
                if u >= W: continue
            v = min(max(u, pv), W - 1)
            if inside(v, y):
                while v + 1 < W and inside(v + 1, y): v += 1
            else:
                v = min(rightb - 1, W - 1)
                while v >= u and not inside(v, y): v -= 1
                if v < u: continue
            pu, pv = u, v
            for c in range(u, v + 1):
                d = abs(A * c + B * y + C) / N
                if N2 > 0:
                    t = (abs(A2 * c + B2 * y + C2) / N2) / L
                else:
                    t = ((c - x0) * (x1 - x0) + (y - y0) * (y1 - y0)) / (L * L)
                w = w0 + t * (w1 - w0)
                i = i0 + t * (i1 - i0)
                if d - w < 0.5:
                    k = (w - d) / w * i * 0.5 + i * 0.5 if w != 0 else float('nan')
                else:
                    k = 0.0
                k = imax if k > imax else (k if k > 0.0 else 0.0)
                m[y * W + c] = max(m[y * W + c], cov(k))
    out.append(' '.join(str(v) for v in m) + ' ')
sys.stdout.write('\n'.join(out) + '\n')
)";
    const std::string model = zolt_test::RunPythonPeer(script, "imaging_stroke_model");
    EXPECT_EQ(CountModelMismatches(cases.str(), ours.str(), model), 0);
}
