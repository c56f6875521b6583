#pragma once
// Point-in-polygon tests by even-odd crossing; the last vertex joins the first.
#include "common/platform/win_types.h"
#include "common/platform/zolt_common_export.h"

// 1 inside, 0 on an edge, -1 outside or fewer than 3 vertices (integer arithmetic).
ZOLT_COMMON_API int IsPointInPolygonSides(int x, int y, const POINT* polygon, int count);
// The same in double precision; a crossing within 0.5 of the point counts as on the edge.
ZOLT_COMMON_API int IsPointInPolygonSides_Double(double x, double y, const double* xs, const double* ys, int count);
