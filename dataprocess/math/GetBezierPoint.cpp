/*
 * Turns a list of packed integer points into the pixels of a smooth curve through them. Control
 * points are first derived from the midpoints of neighbouring segments; then each pair of
 * successive points is sampled as one cubic, and rounded samples inside the grid are appended to
 * the output list. The optional mask is the state shared between segments and calls: a pixel
 * already marked there is skipped.
 */
#include "dataprocess/math/GetBezierPoint.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

static_assert(sizeof(void*) == 8, "a list slot carries a 64-bit point");

namespace {
struct Point {
    double x, y;
};

// Coordinates are kept in 64 bits: sums and distances of host-given points may pass 32 bits.
struct GridPoint {
    int64_t x, y;
};

// The casts through int32_t restore the signs: a low half of 0xFFFFFFFF reads as x = -1.
GridPoint Unpack(const void* item) {
    const uint64_t v = reinterpret_cast<uintptr_t>(item);
    return GridPoint{static_cast<int32_t>(static_cast<uint32_t>(v)), static_cast<int32_t>(static_cast<uint32_t>(v >> 32))};
}

const void* Pack(int64_t x, int64_t y) {
    // x is narrowed to uint32_t first, since the sign extension of a negative x would overwrite
    // the bits of y.
    const uint64_t v = (static_cast<uint64_t>(static_cast<uint32_t>(y)) << 32) | static_cast<uint32_t>(x);
    return reinterpret_cast<const void*>(static_cast<uintptr_t>(v));
}

double Cubic(double p0, double c0, double c1, double p1, double t, double u) {
    return p0 * t * t * t + 3 * c0 * t * t * u + 3 * c1 * t * u * u + p1 * u * u * u;
}
} // namespace

void GetBezierPoint(CPtrCtrl* points, CPtrCtrl* pixels, int width, int height, char* mask) {
    if (points == nullptr || pixels == nullptr) return;
    const int m = points->GetCount();
    if (m < 2) return;
    std::vector<GridPoint> p(static_cast<size_t>(m));
    for (int i = 0; i < m; ++i) p[i] = Unpack(points->GetAt(i));

    std::vector<Point> mid(static_cast<size_t>(m));
    for (int i = 0; i < m - 1; ++i)
        mid[i] = Point{static_cast<double>(p[i].x + p[i + 1].x) * 0.5, static_cast<double>(p[i].y + p[i + 1].y) * 0.5};
    mid[m - 1] = Point{static_cast<double>(p[m - 1].x), static_cast<double>(p[m - 1].y)};

    // Control points around P(i): the segment between the neighbouring midpoints, moved so that
    // its middle lies on P(i), pulled towards P(i) by the smoothing factor.
    const double smooth = 0.6;
    std::vector<Point> a(static_cast<size_t>(m)), b(static_cast<size_t>(m));
    // For x values 0, 10, 30 the midpoints are 5 and 20, so at 10 dx is -2.5 and a and b land on
    // 5.5 and 14.5. At i = 0 both midpoints are mid[0], which puts a and b on the point itself.
    for (int i = 0; i < m; ++i) {
        const Point& mp = mid[i == 0 ? 0 : i - 1];
        const Point& mc = mid[i];
        const double px = static_cast<double>(p[i].x), py = static_cast<double>(p[i].y);
        const double dx = px - (mp.x + mc.x) / 2, dy = py - (mp.y + mc.y) / 2;
        a[i] = Point{px + smooth * (mp.x + dx - px), py + smooth * (mp.y + dy - py)};
        b[i] = Point{px + smooth * (mc.x + dx - px), py + smooth * (mc.y + dy - py)};
    }

    for (int i = 0; i + 1 < m; ++i) {
        const GridPoint& from = p[i];
        const GridPoint& to = p[i + 1];
        // Equal neighbours have distance 0, which would make the step below infinite.
        if (from.x == to.x && from.y == to.y) continue;
        // The step is one over the Manhattan distance: from (0, 0) to (3, 4) t falls by 1/7. The
        // curve starts at from, where t = 1.
        const double s = 1.0 / static_cast<double>(std::llabs(to.x - from.x) + std::llabs(to.y - from.y));
        const double x0 = static_cast<double>(from.x), y0 = static_cast<double>(from.y);
        const double x1 = static_cast<double>(to.x), y1 = static_cast<double>(to.y);
        for (double t = 1.0; t >= 0.0; t -= s) {
            const double u = 1.0 - t;
            const double x = std::round(Cubic(x0, b[i].x, a[i + 1].x, x1, t, u));
            const double y = std::round(Cubic(y0, b[i].y, a[i + 1].y, y1, t, u));
            // Compared as doubles first: a sample far outside the grid is never converted.
            if (!(x >= 0.0 && x < width && y >= 0.0 && y < height)) continue;
            const int64_t px = static_cast<int64_t>(x), py = static_cast<int64_t>(y);
            if (mask != nullptr) {
                char& seen = mask[px + py * width];
                if (seen != 0) continue;
                seen = 1;
            }
            pixels->AddData(Pack(px, py), -1);
        }
    }
}
