#pragma once
// Soft strokes into an 8-bit coverage mask (width x height bytes, row length width). Every
// drawing keeps the larger of the old and the new value per byte. Intensity 1.0 is coverage 255.
#include "common/base/CPtrCtrl.h"
#include "common/platform/zolt_common_export.h"

// A straight stroke whose half width and intensity change linearly from start to end.
ZOLT_COMMON_API void DrawGradualLine(int width, int height, double x0, double y0, double x1, double y1,
                                     double w0, double w1, double i0, double i1, unsigned char* mask);
// points: packed points (x low, y high, both signed 32 bits) as the list's item values.
// A poly-line with soft discs at every point; width and intensity follow the length travelled.
ZOLT_COMMON_API void DrawGradualMultiLine(int width, int height, CPtrCtrl* points, double w0, double w1,
                                          double i0, double i1, unsigned char* mask);
// One soft disc per point, radius and intensity stepping by (end - start) / count.
ZOLT_COMMON_API void DrawGradualPointList(int width, int height, CPtrCtrl* points, double r0, double r1,
                                          double i0, double i1, unsigned char* mask);
