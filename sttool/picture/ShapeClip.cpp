#include "sttool/picture/ShapeClip.h"

#include <algorithm>
#include <cmath>

namespace Gdiplus {

namespace {

// Wide enough that anti-aliased edges at the border keep their look.
constexpr double kMargin = 2.0;

struct Edge {
    int axis;      // 0: x, 1: y
    double limit;  // the kept side is value >= limit (sign +1) or value <= limit (sign -1)
    double sign;
    double Of(const ClipPoint& p) const { return axis == 0 ? p.x : p.y; }
    bool Inside(const ClipPoint& p) const { return (Of(p) - limit) * sign >= 0; }
    ClipPoint Cross(const ClipPoint& a, const ClipPoint& b) const {
        const double t = (limit - Of(a)) / (Of(b) - Of(a));
        return axis == 0 ? ClipPoint{limit, a.y + t * (b.y - a.y)} : ClipPoint{a.x + t * (b.x - a.x), limit};
    }
};

}  // namespace

bool ClipRectangleToSurface(double& x, double& y, double& width, double& height, int surfaceWidth,
                            int surfaceHeight) {
    const double left = std::max(x, -kMargin), top = std::max(y, -kMargin);
    const double right = std::min(x + width, surfaceWidth + kMargin);
    const double bottom = std::min(y + height, surfaceHeight + kMargin);
    if (!(right > left && bottom > top)) return false;
    x = left, y = top, width = right - left, height = bottom - top;
    return true;
}

std::vector<ClipPoint> ClipPolygonToSurface(std::vector<ClipPoint> polygon, int surfaceWidth, int surfaceHeight) {
    const Edge edges[] = {{0, -kMargin, 1}, {0, surfaceWidth + kMargin, -1}, {1, -kMargin, 1},
                          {1, surfaceHeight + kMargin, -1}};
    std::vector<ClipPoint> out;
    for (const Edge& edge : edges) {
        out.clear();
        for (size_t k = 0; k < polygon.size(); ++k) {
            const ClipPoint& a = polygon[k];
            const ClipPoint& b = polygon[(k + 1) % polygon.size()];
            const bool aIn = edge.Inside(a), bIn = edge.Inside(b);
            if (aIn) out.push_back(a);
            if (aIn != bIn) out.push_back(edge.Cross(a, b));
        }
        polygon.swap(out);
        if (polygon.empty()) break;
    }
    return polygon;
}

}  // namespace Gdiplus
