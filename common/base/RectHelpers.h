#pragma once
// Integer rectangles and points; right and bottom are exclusive edges (width = right - left).
#include "common/platform/win_types.h"
#include "common/platform/zolt_common_export.h"

// Placement flags of GetTextRectByDirect.
enum {
    TEXT_RECT_HCENTER = 0x1,
    TEXT_RECT_RIGHT = 0x2,
    TEXT_RECT_VCENTER = 0x4,
    TEXT_RECT_BOTTOM = 0x8,
};

ZOLT_COMMON_API void SetPointXY(POINT* point, int x, int y);
// {x, y, x + width, y + height}; returns the right edge.
ZOLT_COMMON_API int SetRectXY(RECT* rect, int x, int y, int width, int height);
// {0, 0, width, height} of in.
ZOLT_COMMON_API void GetRelativeRect(const RECT* in, RECT* out);
// Left and right times sx, top and bottom times sy, truncated toward zero.
ZOLT_COMMON_API void ScaleRect(RECT* rect, double sx, double sy);
// Moves the rectangle by (dx, dy); its size stays.
ZOLT_COMMON_API void InflatRect(RECT* rect, int dx, int dy);
ZOLT_COMMON_API int IsRectEqual(const RECT* a, const RECT* b);
// Intersection of a and b; rectangles that do not overlap give an empty one.
ZOLT_COMMON_API void BoundRect(RECT* out, const RECT* a, const RECT* b);
// Places a width x height rectangle in the box by the flags (centre wins over right or bottom)
// and clips it to the box.
ZOLT_COMMON_API void GetTextRectByDirect(const RECT* box, int width, int height, int flags, RECT* out);
