#pragma once
// GDI regions as pixman regions, registered in the process's GDI handle registry so that
// DeleteObject frees them.
#include <cstddef>

#include "common/platform/win_types.h"

struct pixman_region32;

namespace Gdiplus {

// One registered region of the rectangles (an empty region when there are none), which need not
// be sorted or disjoint. All of them are handed over at once: combining a batch at a time into the
// growing result (as the design's region-data blocks of 2000 rectangles do) copies the whole
// result per batch, which is quadratic in the rectangles. Null when memory was short.
HRGN MakeRegionFromRects(const RECT* rects, size_t count);

// The pixman region behind a region handle, else null.
pixman_region32* LookupRegion(HRGN region);

}  // namespace Gdiplus
