/*
 * Rasterises tapering lines, poly-lines and series of discs into an 8-bit mask, at full intensity
 * in the centre and about half of it at the edge. A line becomes a four-cornered outline whose
 * inside columns are found row by row, and each pixel's value comes from its distance to the
 * centre line. A poly-line strings such lines together and lays discs over the joints. Values pass
 * through Coverage and then Combine, which keeps the larger byte, so overlapping pieces merge
 * without adding up and their order doesn't matter.
 */
#include "common/imaging/GradualStroke.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "common/imaging/gradual_circle_internal.h"

namespace {

constexpr double kDegrees = 57.29577951308232;
constexpr double kRadians = 3.141592653589793 / 180.0;

struct Pt {
    double x, y;
};

// Halves away from zero, clamped into [lo, hi] in double first.
int NearestIn(double v, int lo, int hi) {
    const double r = std::round(v);
    if (!(r > lo)) return lo;
    if (r > hi) return hi;
    return static_cast<int>(r);
}

// Truncates, so 0.75 (191.25) is stored as 191. NaN fails both comparisons and gives 0, as
// negative values do.
int Coverage(double k) {
    const double v = k * 255.0;
    return v > 255.0 ? 255 : v > 0.0 ? static_cast<int>(v) : 0;
}

void Combine(unsigned char* mask, int width, int c, int y, int value) {
    unsigned char& cell = mask[static_cast<int64_t>(y) * width + c];
    if (value > cell) cell = static_cast<unsigned char>(value);
}

class Quad {
public:
    explicit Quad(const Pt (&p)[4]) : mP{p[0], p[1], p[2], p[3]} {}

    // Counts the edges crossed to the right of c on row y; an odd number means inside. A column
    // less than half a pixel from a crossing is inside at once, which keeps very thin outlines
    // visible.
    bool Inside(int c, int y) const {
        static const int kEdges[4][2] = {{0, 3}, {1, 0}, {2, 1}, {3, 2}};
        int right = 0;
        for (const auto& e : kEdges) {
            const Pt& a = mP[e[0]];
            const Pt& b = mP[e[1]];
            // A corner exactly on the row counts only for an edge leading to larger y. Horizontal
            // edges drop out too, so the division below never has a zero divisor.
            if ((y < a.y) == (y < b.y)) continue;
            const double x = a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y);
            if (std::fabs(c - x) < 0.5) return true;
            if (c < x) ++right;
        }
        return (right & 1) != 0;
    }

private:
    Pt mP[4];
};

// The items are the coordinates themselves and are never dereferenced: 0x00000002FFFFFFFF becomes
// (-1, 2).
std::vector<Pt> ReadPoints(CPtrCtrl* points) {
    std::vector<Pt> out;
    const int n = points->GetCount();
    for (int k = 0; k < n; ++k) {
        const uint64_t v = reinterpret_cast<uint64_t>(points->GetAt(k));
        // Signed: x = -1 is a point left of the mask, not 4294967295.
        out.push_back({static_cast<double>(static_cast<int32_t>(static_cast<uint32_t>(v))),
                       static_cast<double>(static_cast<int32_t>(static_cast<uint32_t>(v >> 32)))});
    }
    return out;
}

}  // namespace

void DrawGradualLine(int width, int height, double x0, double y0, double x1, double y1, double w0, double w1,
                     double i0, double i1, unsigned char* mask) {
    if (mask == nullptr || width <= 0 || height <= 0) return;
    const double length = std::sqrt((y0 - y1) * (y0 - y1) + (x0 - x1) * (x0 - x1));
    // Zero length or width has no stroke; a negative width no convex outline. NaN fails too.
    if (!(length > 0.0) || !(w0 >= 0.0) || !(w1 >= 0.0) || (w0 == 0.0 && w1 == 0.0)) return;
    if (!std::isfinite(length) || !std::isfinite(w0) || !std::isfinite(w1)) return;
    const double a = std::atan2(y1 - y0, x1 - x0) * kDegrees;
    const double up = (a + 90.0) * kRadians, down = (a - 90.0) * kRadians;
    // The corners go round the outline, as Quad's edge list expects: (0, 0) to (10, 0) with w0 = 2
    // and w1 = 1 gives (0, 2), (0, -2), (10, -1), (10, 1).
    const Pt p[4] = {{x0 + std::cos(up) * w0, y0 + std::sin(up) * w0},
                     {x0 + std::cos(down) * w0, y0 + std::sin(down) * w0},
                     {x1 + std::cos(down) * w1, y1 + std::sin(down) * w1},
                     {x1 + std::cos(up) * w1, y1 + std::sin(up) * w1}};
    const Quad quad(p);
    double minX = p[0].x, maxX = p[0].x, minY = p[0].y, maxY = p[0].y;
    for (const Pt& q : p) {
        minX = std::min(minX, q.x), maxX = std::max(maxX, q.x);
        minY = std::min(minY, q.y), maxY = std::max(maxY, q.y);
    }
    // Both sides clamped: runs never start left of column 0 or end right of the last one.
    const int left = NearestIn(minX, 0, width - 1), right = NearestIn(maxX, 0, width - 1);
    const int top = NearestIn(minY, 0, height - 1), bottom = NearestIn(maxY, 0, height - 1);
    // Tested on the unclamped extents: a box from -9 to -3 has both sides clamped to 0 and would
    // otherwise pass for column 0.
    if (std::round(maxX) < 0 || std::round(minX) > width - 1) return;
    if (std::round(maxY) < 0 || std::round(minY) > height - 1) return;

    // ca, cb, cc describe the centre line and sa, sb, sc the start cap through p[0] and p[1], both
    // for point distances. sn is the cap's length, twice w0.
    const double ca = y1 - y0, cb = x0 - x1, cc = y0 * x1 - x0 * y1;
    const double cn = std::sqrt(ca * ca + cb * cb);
    const double sa = p[1].y - p[0].y, sb = p[0].x - p[1].x, sc = p[1].x * p[0].y - p[1].y * p[0].x;
    const double sn = std::sqrt(sa * sa + sb * sb);
    const double iMax = std::max(i0, i1);

    // Each row's search resumes at the ends of the last run found, moving outwards from an inside
    // column and inwards from an outside one. Rows without a run leave both bounds alone.
    int prevU = left, prevV = right;
    for (int y = top; y <= bottom; ++y) {
        int u = prevU;
        if (quad.Inside(u, y)) {
            while (u - 1 >= 0 && quad.Inside(u - 1, y)) --u;
        } else {
            while (u < width && !quad.Inside(u, y)) ++u;
            if (u >= width) continue;
        }
        int v = std::min(std::max(u, prevV), width - 1);
        if (quad.Inside(v, y)) {
            while (v + 1 < width && quad.Inside(v + 1, y)) ++v;
        } else {
            // The inside columns of a row are one run and s lies right of it: walking left from s
            // finds the same end as walking from the bound, without crossing the whole box.
            v = std::min({right - 1, width - 1, v - 1});
            while (v >= u && !quad.Inside(v, y)) --v;
            if (v < u) continue;
        }
        prevU = u;
        prevV = v;
        for (int c = u; c <= v; ++c) {
            const double d = std::fabs(ca * c + cb * y + cc) / cn;
            // A zero-width start has no start cap: take the position from the centre line.
            const double t = sn > 0.0 ? (std::fabs(sa * c + sb * y + sc) / sn) / length
                                      : ((c - x0) * (x1 - x0) + (y - y0) * (y1 - y0)) / (length * length);
            const double w = w0 + t * (w1 - w0);
            const double i = i0 + t * (i1 - i0);
            // Full i on the centre line, half of it at distance w: w = 4, d = 2, i = 1 gives 0.75.
            // Where w and d are both 0 the result is NaN, which the next line turns into 0.
            double k = d - w < 0.5 ? (w - d) / w * i * 0.5 + i * 0.5 : 0.0;
            k = k > iMax ? iMax : k > 0.0 ? k : 0.0;
            Combine(mask, width, c, y, Coverage(k));
        }
    }
}

// Same fall-off as the line, measured from the centre, with up to half a pixel beyond the rim. For
// a tiny radius that margin can give negative values, which Coverage makes 0.
void DrawGradualCircle(int width, int height, double cx, double cy, double radius, double intensity,
                       unsigned char* mask) {
    if (mask == nullptr || width <= 0 || height <= 0 || !(radius > 0.0) || !std::isfinite(radius)) return;
    if (std::round(cy + radius) < 0 || std::round(cy - radius) > height - 1) return;
    if (std::round(cx + radius) < 0 || std::round(cx - radius) > width - 1) return;
    const int top = NearestIn(cy - radius, 0, height - 1), bottom = NearestIn(cy + radius, 0, height - 1);
    const int left = NearestIn(cx - radius, 0, width - 1), right = NearestIn(cx + radius, 0, width - 1);
    for (int y = top; y <= bottom; ++y) {
        for (int c = left; c <= right; ++c) {
            const double d = std::sqrt((cx - c) * (cx - c) + (cy - y) * (cy - y));
            if (d - radius <= 0.5)
                Combine(mask, width, c, y,
                        Coverage((radius - d) / radius * intensity * 0.5 + intensity * 0.5));
        }
    }
}

void DrawGradualMultiLine(int width, int height, CPtrCtrl* points, double w0, double w1, double i0, double i1,
                          unsigned char* mask) {
    if (points == nullptr || mask == nullptr || points->GetCount() < 2) return;
    const std::vector<Pt> p = ReadPoints(points);
    std::vector<double> lengths(p.size(), 0.0);
    double total = 0.0;
    for (size_t k = 1; k < p.size(); ++k) {
        lengths[k] = std::sqrt((p[k].x - p[k - 1].x) * (p[k].x - p[k - 1].x) +
                               (p[k].y - p[k - 1].y) * (p[k].y - p[k - 1].y));
        total += lengths[k];
    }
    if (!(total > 0.0)) {
        // Every point on the first: nothing to spread the widths over.
        DrawGradualCircle(width, height, p[0].x, p[0].y, w0, i0, mask);
        return;
    }
    // Change per unit of length: with segments of 5 and 15, w0 = 2 and w1 = 6, dw is 0.2 and the
    // middle point gets width 3.
    const double dw = (w1 - w0) / total, di = (i1 - i0) / total;
    double w = w0, i = i0;
    for (size_t k = 1; k < p.size(); ++k) {
        const double wn = w + lengths[k] * dw, in = i + lengths[k] * di;
        DrawGradualLine(width, height, p[k - 1].x, p[k - 1].y, p[k].x, p[k].y, w, wn, i, in, mask);
        if (k == 1) DrawGradualCircle(width, height, p[0].x, p[0].y, w, i, mask);
        // Fills the wedge that two straight-ended segments leave open at a bend. A repeated point
        // adds no segment, only the same disc again.
        DrawGradualCircle(width, height, p[k].x, p[k].y, wn, in, mask);
        w = wn, i = in;
    }
}

void DrawGradualPointList(int width, int height, CPtrCtrl* points, double r0, double r1, double i0, double i1,
                          unsigned char* mask) {
    if (points == nullptr || mask == nullptr || width <= 0 || height <= 0) return;
    const int n = points->GetCount();
    if (n <= 0) return;
    const std::vector<Pt> p = ReadPoints(points);
    // Dividing by n leaves the last disc one step short of r1: 2 to 10 over four points gives
    // radii 2, 4, 6, 8.
    const double dr = (r1 - r0) / n, di = (i1 - i0) / n;
    double r = r0, i = i0;
    for (const Pt& q : p) {
        if (r > 0.0 && std::isfinite(r) && std::round(q.y + r) >= 0 && std::round(q.y - r) <= height - 1 &&
            std::round(q.x + r) >= 0 && std::round(q.x - r) <= width - 1) {
            const int top = NearestIn(q.y - r, 0, height - 1), bottom = NearestIn(q.y + r, 0, height - 1);
            const int left = NearestIn(q.x - r, 0, width - 1), right = NearestIn(q.x + r, 0, width - 1);
            for (int y = top; y <= bottom; ++y) {
                for (int c = left; c <= right; ++c) {
                    const double d = std::sqrt((q.x - c) * (q.x - c) + (q.y - y) * (q.y - y));
                    if (d <= r) Combine(mask, width, c, y, Coverage((r - d) / r * i * 0.5 + i * 0.5));
                }
            }
        }
        // Stepped for skipped points too, so a disc off the mask doesn't change the later ones.
        r += dr, i += di;
    }
}
