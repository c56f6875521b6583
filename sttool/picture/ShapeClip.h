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

}  // namespace Gdiplus
