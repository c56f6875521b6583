/*
 * Blends ARGB pixels whose colours are not premultiplied by their alpha, writing the result over
 * the destination. The 1:1 draw mixes in doubles through BlendDouble; the stretching draw and the
 * pen stamp share MixInteger, so their rounding can differ from the 1:1 draw's. The two rectangle
 * functions do not clip to the buffers, so their rectangles must lie inside them, while
 * DrawPointByPen clips to width and height.
 */
#include "common/imaging/BufferBlend.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "common/imaging/nearest_step_internal.h"

namespace {

// The stride is in bytes, and the product is taken in 64 bits so that a large buffer does not
// overflow int.
inline unsigned* Row(unsigned* base, int stride, int y) {
    return reinterpret_cast<unsigned*>(reinterpret_cast<unsigned char*>(base) +
                                       static_cast<int64_t>(y) * stride);
}
inline const unsigned* Row(const unsigned* base, int stride, int y) {
    return reinterpret_cast<const unsigned*>(reinterpret_cast<const unsigned char*>(base) +
                                             static_cast<int64_t>(y) * stride);
}

inline unsigned Channel(unsigned p, int shift) { return (p >> shift) & 0xFF; }

inline unsigned Pack(int a, int r, int g, int b) {
    auto c = [](int v) { return static_cast<unsigned>(std::clamp(v, 0, 255)); };
    return c(a) << 24 | c(r) << 16 | c(g) << 8 | c(b);
}

// 0 for NaN and below, 255 above: the value never reaches the conversion out of range.
inline int ClampToByte(double v) { return v > 255.0 ? 255 : v > 0.0 ? static_cast<int>(v) : 0; }

// Both early returns also keep the combined alpha above 0, since it is a divisor below. The
// weights kd and ks add up to 1. Source 200 at alpha 128 over an opaque 100 gives 100 x 0.498 +
// 200 x 0.502 = 150.2, cut to 150.
unsigned BlendDouble(unsigned d, unsigned s) {
    if ((s >> 24) == 0) return d;
    if ((d >> 24) == 0) return s;
    const double as = (s >> 24) / 255.0, ad = (d >> 24) / 255.0;
    const double a = 1.0 - (1.0 - ad) * (1.0 - as);
    const double kd = (1.0 - as) * ad / a, ks = as / a;
    auto mix = [&](int shift) { return ClampToByte(Channel(d, shift) * kd + Channel(s, shift) * ks); };
    return Pack(ClampToByte(a * 255.0), mix(16), mix(8), mix(0));
}

// Cd + As (Cs - Cd) / A with A = Ad + As - Ad As / 255, truncating toward zero.
unsigned BlendInteger(unsigned d, int as) {
    const int ad = static_cast<int>(d >> 24);
    // Two alphas of 128 give 128 + 128 - 64 = 192.
    return static_cast<unsigned>(ad + as - ad * as / 255);
}

// The destination's alpha must not be 0 when as may be 0, or the division by a fails; both callers
// handle a transparent destination first. Source 200 at alpha 128 over an opaque 100 gives 100 +
// 128 x 100 / 255 = 150.
unsigned MixInteger(unsigned d, unsigned s, int as) {
    const int a = static_cast<int>(BlendInteger(d, as));
    auto mix = [&](int shift) {
        const int cd = static_cast<int>(Channel(d, shift)), cs = static_cast<int>(Channel(s, shift));
        return cd + as * (cs - cd) / a;
    };
    return Pack(a, mix(16), mix(8), mix(0));
}

unsigned BlendStretch(unsigned d, unsigned s) {
    if ((s >> 24) == 0) return d;
    if ((d >> 24) == 0) return s;
    return MixInteger(d, s, static_cast<int>(s >> 24));
}

bool Usable(const void* dest, const RECT* destRect, const void* source, const RECT* sourceRect) {
    return dest != nullptr && destRect != nullptr && source != nullptr && sourceRect != nullptr;
}

}  // namespace

void AlphaDrawBufferOnBuffer_ARGB(unsigned* dest, const RECT* destRect, int destStride,
                                  const unsigned* source, const RECT* sourceRect, int sourceStride) {
    if (!Usable(dest, destRect, source, sourceRect)) return;
    const int w = std::min(RectWidth(*sourceRect), RectWidth(*destRect));
    const int h = std::min(RectHeight(*sourceRect), RectHeight(*destRect));
    if (w <= 0 || h <= 0) return;
    for (int k = 0; k < h; ++k) {
        unsigned* out = Row(dest, destStride, destRect->top + k) + destRect->left;
        const unsigned* in = Row(source, sourceStride, sourceRect->top + k) + sourceRect->left;
        for (int x = 0; x < w; ++x) out[x] = BlendDouble(out[x], in[x]);
    }
}

void AlphaStretchBufferOnBuffer_ARGB(unsigned* dest, const RECT* destRect, int destStride,
                                     const unsigned* source, const RECT* sourceRect, int sourceStride) {
    if (!Usable(dest, destRect, source, sourceRect)) return;
    const int wd = RectWidth(*destRect), hd = RectHeight(*destRect);
    const int ws = RectWidth(*sourceRect), hs = RectHeight(*sourceRect);
    if (wd <= 0 || hd <= 0 || ws <= 0 || hs <= 0) return;
    NearestStep rows(hs, hd);
    for (int k = 0; k < hd; ++k, rows.Next()) {
        unsigned* out = Row(dest, destStride, destRect->top + k) + destRect->left;
        const unsigned* in = Row(source, sourceStride, sourceRect->top + rows.Position()) + sourceRect->left;
        // The column stepper is made anew for each row, so every row starts at the source's left
        // edge, while the row stepper runs on through the whole picture.
        NearestStep columns(ws, wd);
        for (int x = 0; x < wd; ++x, columns.Next()) out[x] = BlendStretch(out[x], in[columns.Position()]);
    }
}

void DrawPointByPen(unsigned* buffer, int width, int height, int x, int y, const unsigned* pen,
                    unsigned alpha, int penSize, int size, int extendLeft, int extendRight, int extendTop,
                    int extendBottom) {
    // A size above penSize would reach outside the pen image.
    if (buffer == nullptr || pen == nullptr || penSize < 1 || size > penSize) return;
    const int c = penSize, d = size;
    // The stamp covers size pixels around the point, and each extend flag pushes its side out to
    // the pen's edge. With penSize 8, size 4 and x 10, columns 8 to 11 are drawn; extendLeft
    // starts at 6 and extendRight ends at 13.
    const int64_t rowBegin = extendTop ? int64_t{y} - c / 2 : int64_t{y} - d / 2;
    const int64_t rowEnd = int64_t{y} + (extendBottom ? c - c / 2 : (d + 1) / 2);
    const int64_t colBegin = extendLeft ? int64_t{x} - c / 2 : int64_t{x} - d / 2;
    const int64_t colEnd = int64_t{x} + (extendRight ? c - c / 2 : (d + 1) / 2);
    const int globalAlpha = static_cast<int>(alpha & 0xFF);
    for (int64_t row = std::max<int64_t>(rowBegin, 0); row < std::min<int64_t>(rowEnd, height); ++row) {
        // Pen row c / 2 always lies on y, so the extend flags change how much of the pen shows,
        // not where it sits.
        const int64_t penRow = row - (int64_t{y} - c / 2);
        if (penRow < 0 || penRow >= c) continue;
        // Rows here are width pixels long without padding, unlike the byte strides above.
        unsigned* out = buffer + row * width;
        for (int64_t col = std::max<int64_t>(colBegin, 0); col < std::min<int64_t>(colEnd, width); ++col) {
            const int64_t penCol = col - (int64_t{x} - c / 2);
            if (penCol < 0 || penCol >= c) continue;
            const unsigned s = pen[penRow * c + penCol];
            const unsigned dst = out[col];
            // A transparent destination takes the pen pixel as it is, without the global alpha.
            // This also keeps MixInteger's divisor above 0.
            if ((dst >> 24) == 0) {
                out[col] = s;
                continue;
            }
            // Pen alpha 255 with global alpha 128 gives 32640 >> 8 = 127.
            out[col] = MixInteger(dst, s, static_cast<int>(((s >> 24) * globalAlpha) >> 8));
        }
    }
}
