#include "sttool/picture/ShapeClip.h"

#include <algorithm>
#include <cmath>
#include <utility>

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

struct Frame {
    double left, top, right, bottom;
    Frame(int surfaceWidth, int surfaceHeight, double grow)
        : left(-grow), top(-grow), right(surfaceWidth + grow), bottom(surfaceHeight + grow) {}
    bool Inside(const ClipPoint& p) const { return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom; }
    ClipPoint Clamp(const ClipPoint& p) const {
        return ClipPoint{std::clamp(p.x, left, right), std::clamp(p.y, top, bottom)};
    }

    // Liang-Barsky: the range [t0, t1] of a + t (b - a) inside the frame; false when empty.
    bool Cut(const ClipPoint& a, const ClipPoint& b, double& t0, double& t1) const {
        t0 = 0, t1 = 1;
        const double from[2] = {a.x, a.y}, step[2] = {b.x - a.x, b.y - a.y};
        const double low[2] = {left, top}, high[2] = {right, bottom};
        for (int axis = 0; axis < 2; ++axis) {
            if (step[axis] == 0) {
                if (from[axis] < low[axis] || from[axis] > high[axis]) return false;
                continue;
            }
            double enter = (low[axis] - from[axis]) / step[axis], leave = (high[axis] - from[axis]) / step[axis];
            if (enter > leave) std::swap(enter, leave);
            t0 = std::max(t0, enter), t1 = std::min(t1, leave);
            if (t0 > t1) return false;
        }
        return true;
    }
    // The point at t, the ends exact and a cut point kept on the frame despite rounding.
    ClipPoint At(const ClipPoint& a, const ClipPoint& b, double t) const {
        if (t <= 0) return a;
        if (t >= 1) return b;
        return Clamp(ClipPoint{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)});
    }
};

}  // namespace

bool ClipRectangleToSurface(double& x, double& y, double& width, double& height, int surfaceWidth,
                            int surfaceHeight) {
    const Frame frame(surfaceWidth, surfaceHeight, kMargin);
    const double left = std::max(x, frame.left), top = std::max(y, frame.top);
    const double right = std::min(x + width, frame.right);
    const double bottom = std::min(y + height, frame.bottom);
    if (!(right > left && bottom > top)) return false;
    x = left, y = top, width = right - left, height = bottom - top;
    return true;
}

std::vector<ClipPoint> ClipPolygonToSurface(std::vector<ClipPoint> polygon, int surfaceWidth, int surfaceHeight) {
    const Frame frame(surfaceWidth, surfaceHeight, kMargin);
    const Edge edges[] = {{0, frame.left, 1}, {0, frame.right, -1}, {1, frame.top, 1}, {1, frame.bottom, -1}};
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

OutlineRuns CutOutlineToSurface(const std::vector<ClipPoint>& outline, bool closed, double reach, int surfaceWidth,
                                int surfaceHeight) {
    OutlineRuns result;
    const Frame frame(surfaceWidth, surfaceHeight, kMargin + reach);
    const size_t n = outline.size();
    if (n == 0) return result;
    const auto outside = std::find_if(outline.begin(), outline.end(),
                                      [&frame](const ClipPoint& p) { return !frame.Inside(p); });
    // The frame is convex: with every point in it, so is every segment.
    if (outside == outline.end()) {
        result.runs.push_back(outline);
        result.closed = closed;
        return result;
    }
    // A closed outline is walked from a point outside, so no run is split where the walk begins.
    const size_t start = closed ? static_cast<size_t>(outside - outline.begin()) : 0;
    const size_t segments = closed ? n : n - 1;
    bool joined = false;  // the last run ended at the point where the next segment begins
    for (size_t j = 0; j < segments; ++j) {
        const ClipPoint& a = outline[(start + j) % n];
        const ClipPoint& b = outline[(start + j + 1) % n];
        double t0, t1;
        if (!frame.Cut(a, b, t0, t1)) {
            joined = false;
            continue;
        }
        // Ends in the frame stay exact whatever the division rounded, so joins meet.
        const bool bInside = frame.Inside(b);
        if (frame.Inside(a)) t0 = 0;
        if (bInside) t1 = 1;
        if (joined)
            result.runs.back().push_back(frame.At(a, b, t1));
        else
            result.runs.push_back({frame.At(a, b, t0), frame.At(a, b, t1)});
        joined = bInside;
    }
    return result;
}

}  // namespace Gdiplus
