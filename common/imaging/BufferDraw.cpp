/*
 * Fills, copies and scales pixel rectangles, and places a picture inside a destination by
 * alignment flags. DrawBuffer ties these together: it decides whether to scale, lets GetRectByMode
 * adjust both rectangles, then passes them to one of four draws, plain or blending, 1:1 or
 * stretched. The adjustment is made in the caller's own rectangles and must come first, because
 * the draws take position and size from them. Nothing is clipped to the buffers, so the rectangles
 * must lie inside them.
 */
#include "common/imaging/BufferDraw.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "common/imaging/BufferBlend.h"
#include "common/imaging/nearest_step_internal.h"

namespace {

// Strides are bytes and x counts pixels of bpp bytes; both products are 64-bit so that large
// pictures do not overflow int.
inline unsigned char* Pixel(unsigned char* base, int stride, int x, int y, int bpp) {
    return base + static_cast<int64_t>(y) * stride + static_cast<int64_t>(x) * bpp;
}
inline const unsigned char* Pixel(const unsigned char* base, int stride, int x, int y, int bpp) {
    return base + static_cast<int64_t>(y) * stride + static_cast<int64_t>(x) * bpp;
}

// A non-zero kBytes makes the copy size a compile-time constant, which lets the compiler replace
// the memcpy call with a plain load and store. With 0 the size comes from bpp at run time.
template <int kBytes>
void StretchRow(unsigned char* out, const unsigned char* in, int wd, int ws, int bpp) {
    NearestStep step(ws, wd);
    for (int k = 0; k < wd; ++k, step.Next()) {
        std::memcpy(out + static_cast<int64_t>(k) * (kBytes ? kBytes : bpp),
                    in + static_cast<int64_t>(step.Position()) * (kBytes ? kBytes : bpp),
                    kBytes ? kBytes : bpp);
    }
}

}  // namespace

void DrawColorOnBuffer(unsigned colour, unsigned* buffer, const RECT* rect, int stride) {
    if (buffer == nullptr || rect == nullptr || rect->right - rect->left <= 0) return;
    unsigned char* base = reinterpret_cast<unsigned char*>(buffer);
    // The check above matters here: a negative width would become a huge size_t. An empty height
    // needs no check, as the loop then does not run.
    const size_t width = static_cast<size_t>(rect->right - rect->left);
    for (int row = rect->top; row < rect->bottom; ++row)
        std::fill_n(reinterpret_cast<unsigned*>(Pixel(base, stride, rect->left, row, 4)), width, colour);
}

void DrawBufferOnBuffer(unsigned char* dest, const RECT* destRect, int destStride,
                        const unsigned char* source, const RECT* sourceRect, int sourceStride,
                        int bytesPerPixel) {
    if (dest == nullptr || destRect == nullptr || source == nullptr || sourceRect == nullptr ||
        bytesPerPixel <= 0)
        return;
    const int w = std::min(RectWidth(*sourceRect), RectWidth(*destRect));
    const int h = std::min(RectHeight(*sourceRect), RectHeight(*destRect));
    if (w <= 0 || h <= 0) return;
    // memmove allows overlap within a row. Rows are copied top first, which suits moving a picture
    // up inside one buffer, but not down.
    for (int row = 0; row < h; ++row)
        std::memmove(Pixel(dest, destStride, destRect->left, destRect->top + row, bytesPerPixel),
                     Pixel(source, sourceStride, sourceRect->left, sourceRect->top + row, bytesPerPixel),
                     static_cast<size_t>(w) * bytesPerPixel);
}

void StretchBufferOnBuffer(unsigned char* dest, const RECT* destRect, int destStride,
                           const unsigned char* source, const RECT* sourceRect, int sourceStride,
                           int bytesPerPixel) {
    if (dest == nullptr || destRect == nullptr || source == nullptr || sourceRect == nullptr ||
        bytesPerPixel <= 0)
        return;
    const int wd = RectWidth(*destRect), hd = RectHeight(*destRect);
    const int ws = RectWidth(*sourceRect), hs = RectHeight(*sourceRect);
    if (wd <= 0 || hd <= 0 || ws <= 0 || hs <= 0) return;
    NearestStep rows(hs, hd);
    for (int k = 0; k < hd; ++k, rows.Next()) {
        unsigned char* out = Pixel(dest, destStride, destRect->left, destRect->top + k, bytesPerPixel);
        const unsigned char* in =
            Pixel(source, sourceStride, sourceRect->left, sourceRect->top + rows.Position(), bytesPerPixel);
        // The switch picks a fixed-size copy for the usual depths once per row, not once per
        // pixel; other depths take the run-time size.
        switch (bytesPerPixel) {
            case 1:
                StretchRow<1>(out, in, wd, ws, 1);
                break;
            case 2:
                StretchRow<2>(out, in, wd, ws, 2);
                break;
            case 3:
                StretchRow<3>(out, in, wd, ws, 3);
                break;
            case 4:
                StretchRow<4>(out, in, wd, ws, 4);
                break;
            default:
                StretchRow<0>(out, in, wd, ws, bytesPerPixel);
                break;
        }
    }
}

// Without scaling only left and top move. The rectangles may still differ in size afterwards,
// which works because the 1:1 draws use the smaller width and height.
void GetRectByMode(RECT* dest, RECT* source, int stretch, int flags) {
    if (dest == nullptr || source == nullptr) return;
    const int ws = RectWidth(*source), hs = RectHeight(*source);
    const int wd = RectWidth(*dest), hd = RectHeight(*dest);
    if (stretch == 0 || (ws == wd && hs == hd)) {
        // The larger side gives way. A 60-wide source in a 100-wide destination moves dest left by
        // 20; a 100-wide source in a 60-wide one moves source left by 20, which shows its middle.
        // Centring wins when the right flag is set too, and with neither flag the left edges meet.
        if (flags & DRAWBUFFER_CENTER_H) {
            if (wd > ws)
                dest->left += (wd - ws) / 2;
            else
                source->left += (ws - wd) / 2;
        } else if (flags & DRAWBUFFER_RIGHT) {
            if (wd > ws)
                dest->left += wd - ws;
            else
                source->left += ws - wd;
        }
        if (flags & DRAWBUFFER_CENTER_V) {
            if (hd > hs)
                dest->top += (hd - hs) / 2;
            else
                source->top += (hs - hd) / 2;
        } else if (flags & DRAWBUFFER_BOTTOM) {
            if (hd > hs)
                dest->top += hd - hs;
            else
                source->top += hs - hd;
        }
        return;
    }
    // When scaling without a centre flag, the destination stays as it is and the picture fills it,
    // whatever its aspect. Either flag alone is enough to keep the aspect and centre on both axes.
    if (!(flags & (DRAWBUFFER_CENTER_H | DRAWBUFFER_CENTER_V))) return;
    // An empty rectangle has no aspect to keep.
    if (ws <= 0 || hs <= 0 || wd <= 0 || hd <= 0) return;
    // The larger ratio is the one that makes both sides fit. A 200 x 100 source in a 100 x 100
    // destination has ratios 2 and 1, so it becomes 100 x 50 and top moves down by 25. A very flat
    // source can be cut to height 0, which the stretching draws skip.
    const double scale = std::max(static_cast<double>(ws) / wd, static_cast<double>(hs) / hd);
    const int fw = static_cast<int>(ws / scale), fh = static_cast<int>(hs / scale);
    dest->left += (wd - fw) / 2;
    dest->top += (hd - fh) / 2;
    // Right and bottom are built from the left and top just moved, so these lines must follow
    // them.
    dest->right = dest->left + fw;
    dest->bottom = dest->top + fh;
}

void DrawBuffer(unsigned char* dest, RECT* destRect, int destStride, const unsigned char* source,
                RECT* sourceRect, int sourceStride, int bytesPerPixel, int stretch, int alphaBlend,
                int flags) {
    if (dest == nullptr || destRect == nullptr || source == nullptr || sourceRect == nullptr) return;
    // Compared before GetRectByMode runs, since that call may change both rectangles.
    const bool sameSize =
        RectWidth(*destRect) == RectWidth(*sourceRect) && RectHeight(*destRect) == RectHeight(*sourceRect);
    // Equal sizes take the 1:1 draws even when stretch is set.
    const bool scaling = stretch != 0 && !sameSize;
    GetRectByMode(destRect, sourceRect, scaling ? stretch : 0, flags);
    // Only four-byte pixels are blended; at other depths the request is ignored and the pixels are
    // copied.
    const bool blend = alphaBlend != 0 && bytesPerPixel == 4;
    unsigned* dest32 = reinterpret_cast<unsigned*>(dest);
    const unsigned* source32 = reinterpret_cast<const unsigned*>(source);
    if (scaling) {
        if (blend)
            AlphaStretchBufferOnBuffer_ARGB(dest32, destRect, destStride, source32, sourceRect, sourceStride);
        else
            StretchBufferOnBuffer(dest, destRect, destStride, source, sourceRect, sourceStride,
                                  bytesPerPixel);
    } else if (blend) {
        AlphaDrawBufferOnBuffer_ARGB(dest32, destRect, destStride, source32, sourceRect, sourceStride);
    } else {
        DrawBufferOnBuffer(dest, destRect, destStride, source, sourceRect, sourceStride, bytesPerPixel);
    }
}
