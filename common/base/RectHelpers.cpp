/*
 * Sets, moves, scales, compares, intersects and places integer rectangles. Sums and differences of
 * edges are formed in 64 bits and brought back to 32 by Wrap, while scaled edges go through
 * TruncToInt, which clamps instead. A null pointer makes a call do nothing or return 0.
 */
#include "common/base/RectHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {
// Sums of edges wrap like the 32-bit values they are, instead of overflowing.
int32_t Wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

// Converting NaN or an out-of-range double to an integer is undefined in C++, so NaN becomes 0 and
// values past either end are clamped.
int32_t TruncToInt(double v) {
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(v);
}
}  // namespace

void SetPointXY(POINT* point, int x, int y) {
    if (point == nullptr) return;
    point->x = x;
    point->y = y;
}

int SetRectXY(RECT* rect, int x, int y, int width, int height) {
    if (rect == nullptr) return 0;
    *rect = RECT{x, y, Wrap(int64_t{x} + width), Wrap(int64_t{y} + height)};
    return rect->right;
}

void GetRelativeRect(const RECT* in, RECT* out) {
    if (in == nullptr || out == nullptr) return;
    *out = RECT{0, 0, Wrap(int64_t{in->right} - in->left), Wrap(int64_t{in->bottom} - in->top)};
}

// Each edge is truncated on its own, so the width may not scale exactly: 1 to 2 times 1.5 becomes
// 1 to 3.
void ScaleRect(RECT* rect, double sx, double sy) {
    if (rect == nullptr) return;
    rect->left = TruncToInt(rect->left * sx);
    rect->right = TruncToInt(rect->right * sx);
    rect->top = TruncToInt(rect->top * sy);
    rect->bottom = TruncToInt(rect->bottom * sy);
}

void InflatRect(RECT* rect, int dx, int dy) {
    if (rect == nullptr) return;
    rect->left = Wrap(int64_t{rect->left} + dx);
    rect->right = Wrap(int64_t{rect->right} + dx);
    rect->top = Wrap(int64_t{rect->top} + dy);
    rect->bottom = Wrap(int64_t{rect->bottom} + dy);
}

int IsRectEqual(const RECT* a, const RECT* b) {
    if (a == nullptr || b == nullptr) return 0;
    return a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom ? 1 : 0;
}

void BoundRect(RECT* out, const RECT* a, const RECT* b) {
    if (out == nullptr || a == nullptr || b == nullptr) return;
    // Built in a local so that out may be a or b.
    RECT r;
    r.left = std::max(a->left, b->left);
    r.top = std::max(a->top, b->top);
    r.right = std::min(a->right, b->right);
    r.bottom = std::min(a->bottom, b->bottom);
    // Ranges that lie apart leave left past right: 0..10 and 20..30 give 20 and 10, and pulling
    // left back to 10 makes the result empty.
    r.left = std::min(r.left, r.right);
    r.top = std::min(r.top, r.bottom);
    *out = r;
}

void GetTextRectByDirect(const RECT* box, int width, int height, int flags, RECT* out) {
    if (box == nullptr) return;
    const int64_t L = box->left, T = box->top, R = box->right, B = box->bottom;
    int64_t x, y;
    // When centred, text wider than the box hangs over on both sides: width 14 in 0..10 gives x =
    // -2, later clipped to 0..10.
    if (flags & TEXT_RECT_HCENTER)
        x = L + (R - L - width) / 2;
    else if (flags & TEXT_RECT_RIGHT)
        x = R - width;
    else
        x = L;
    if (flags & TEXT_RECT_VCENTER)
        y = T + (B - T - height) / 2;
    else if (flags & TEXT_RECT_BOTTOM)
        y = B - height;
    else
        y = T;
    const int64_t right = std::min(x + width, R);
    const int64_t bottom = std::min(y + height, B);
    // The outer min keeps left from passing right, for instance with a negative width.
    const int64_t left = std::min(std::max(x, L), right);
    const int64_t top = std::min(std::max(y, T), bottom);
    if (out != nullptr) *out = RECT{Wrap(left), Wrap(top), Wrap(right), Wrap(bottom)};
}
