#pragma once
// Smooths a polyline of integer points with cubic Bezier segments and rasterises it.
#include "common/base/CPtrCtrl.h"
#include "dataprocess/zolt_dataprocess_export.h"

// Points and pixels are list items packing x (signed 32 bits) in the low half and y in the high
// half of the pointer value. Appends the curve's samples inside width x height to pixels. With a
// mask (width x height bytes, pixel (x, y) at x + y * width, cleared by the caller) each pixel is
// emitted once, also across calls sharing the mask.
ZOLT_DATAPROCESS_API void GetBezierPoint(CPtrCtrl* points, CPtrCtrl* pixels, int width, int height, char* mask);
