/*
 * Both functions look along a line from the point towards larger x and flip a flag at each edge
 * crossed there, so an odd number of crossings means inside.
 */
#include "common/base/PointInPolygon.h"

#include <cmath>
#include <cstdint>

int IsPointInPolygonSides(int x, int y, const POINT* polygon, int count) {
    if (polygon == nullptr || count < 3) return -1;
    bool inside = false;
    for (int i = 0; i < count; ++i) {
        const POINT& q = polygon[i];
        const POINT& p = polygon[i == 0 ? count - 1 : i - 1];
        // Horizontal edges get a plain range test, since the crossing formula below would divide
        // by zero for them.
        if (p.y == q.y) {
            const int lo = p.x < q.x ? p.x : q.x, hi = p.x < q.x ? q.x : p.x;
            if (y == q.y && x >= lo && x <= hi) return 0;
        } else if ((y < q.y) != (y < p.y)) {
            // 64-bit products: coordinates far apart overflow 32 bits.
            const int64_t xi = q.x + (int64_t{y} - q.y) * (int64_t{p.x} - q.x) / (int64_t{p.y} - q.y);
            if (x == xi) return 0;
            if (x < xi) inside = !inside;
        }
    }
    return inside ? 1 : -1;
}

int IsPointInPolygonSides_Double(double x, double y, const double* xs, const double* ys, int count) {
    if (xs == nullptr || ys == nullptr || count < 3) return -1;
    bool inside = false;
    for (int i = 0; i < count; ++i) {
        const int prev = i == 0 ? count - 1 : i - 1;
        const double qx = xs[i], qy = ys[i], px = xs[prev], py = ys[prev];
        // A vertex at height y counts on one side only, so a line passing through it flips the
        // flag once; equal qy and py never reach the division.
        if ((y < qy) != (y < py)) {
            const double xi = qx + (y - qy) * (px - qx) / (py - qy);
            if (std::fabs(x - xi) < 0.5) return 0;
            if (x < xi) inside = !inside;
        }
    }
    return inside ? 1 : -1;
}
