#pragma once
// Shapes cut to a surface before cairo sees them: cairo keeps coordinates in 24.8 fixed point,
// so a point beyond about 8 million pixels wraps round and paints on the wrong side. Cutting in
// double precision to a frame a little larger than the surface keeps every visible pixel the same.
#include <vector>

namespace Gdiplus {

struct ClipPoint {
    double x, y;
};

// The part of the rectangle over a width x height surface (false when nothing of it is there).
bool ClipRectangleToSurface(double& x, double& y, double& width, double& height, int surfaceWidth,
                            int surfaceHeight);

// The polygon cut to the frame (Sutherland-Hodgman); edges the cut adds lie on the frame,
// outside the surface, so the even-odd fill inside is the uncut polygon's.
std::vector<ClipPoint> ClipPolygonToSurface(std::vector<ClipPoint> polygon, int surfaceWidth, int surfaceHeight);

// An outline to be stroked, cut segment by segment to a frame that lies reach (how far the pen,
// its joins and caps go from the outline) beyond the frame of the fills: a polygon cut would add
// edges along the cut, which a stroke would draw. Segments that meet at a point inside the frame
// stay one run, so their join is drawn as on the uncut outline; runs end on the frame.
struct OutlineRuns {
    std::vector<std::vector<ClipPoint>> runs;
    bool closed = false;  // one run: the whole closed outline, its last point joined to its first
};
OutlineRuns CutOutlineToSurface(const std::vector<ClipPoint>& outline, bool closed, double reach, int surfaceWidth,
                                int surfaceHeight);

}  // namespace Gdiplus
