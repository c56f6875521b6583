/*
 * Rearranges YUV samples between packed 4:2:2, planar 4:2:2, planar 4:2:0 and semi-planar 4:2:0,
 * and turns packed 4:2:2 into RGB or ARGB. The rearranging functions copy luma unchanged and only
 * select, repeat or average chroma. The colour conversions share WalkPacked, which decodes pixel
 * pairs and hands each result to a lambda that writes it. Sizes are taken by magnitude, except in
 * the two semi-planar functions, which return on a negative one.
 */
#include "common/imaging/YUVPacked.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "common/imaging/rgb_pixel_internal.h"
#include "common/imaging/yuv_table_internal.h"

namespace {

// Widened before the absolute value is taken, so even the lowest int has a positive result.
int64_t Magnitude(int v) { return std::llabs(static_cast<long long>(v)); }

struct Planes {
    unsigned char* u;
    unsigned char* v;
};

// Y plane of w x h, chroma planes of chromaSize bytes each behind it.
Planes ChromaPlanes(unsigned char* base, int64_t w, int64_t h, int64_t chromaSize, int order) {
    // order 0 means U comes first. For 4 x 2 pixels in 4:2:2, luma takes bytes 0 to 7 and the
    // planes start at 8 and 12.
    unsigned char* first = base + w * h;
    unsigned char* second = first + chromaSize;
    return order == 0 ? Planes{first, second} : Planes{second, first};
}

// vFirst: bytes 1 and 3 of a group are V and U (YVY2).
template <typename Emit>
void WalkPacked(int width, int height, const unsigned char* source, bool vFirst, Emit emit) {
    const int64_t w = Magnitude(width), h = Magnitude(height);
    const tagYUVTABLES& t = YUVTables();
    for (int64_t row = 0; row < h; ++row) {
        const unsigned char* in = source + row * w * 2;
        for (int64_t col = 0; col + 1 < w; col += 2) {
            const unsigned char* g = in + col * 2;
            // Both pixels of a group share this pair; only luma, at bytes 0 and 2, differs between
            // them.
            const int u = vFirst ? g[3] : g[1], v = vFirst ? g[1] : g[3];
            for (int k = 0; k < 2; ++k) {
                unsigned char r, gg, b;
                TableYUVToRGB(t, g[2 * k], u, v, &r, &gg, &b);
                emit(row, col + k, r, gg, b);
            }
        }
    }
}

// Rows land stride bytes apart in the order they are read; a negative height doesn't flip the
// picture.
void PackedToRgb(int width, int height, const unsigned char* source, unsigned char* rgb, int stride,
                 int blueFirst, bool vFirst) {
    if (source == nullptr || rgb == nullptr) return;
    const bool bf = blueFirst != 0;
    WalkPacked(width, height, source, vFirst, [&](int64_t row, int64_t col, int r, int g, int b) {
        WritePixel<RgbFormat::k888>(rgb + row * stride + col * 3, bf, r, g, b);
    });
}

void PackedToArgb(int width, int height, const unsigned char* source, unsigned char* argb, int stride,
                  const unsigned char* alpha, int alphaStride, bool vFirst) {
    if (source == nullptr || argb == nullptr || alpha == nullptr) return;
    WalkPacked(width, height, source, vFirst, [&](int64_t row, int64_t col, int r, int g, int b) {
        const uint32_t a = alpha[row * alphaStride + col];
        const uint32_t pixel = a << 24 | static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 | b;
        // Copied as a native 32-bit word, so a little-endian machine stores B, G, R, A. memcpy
        // also means argb needs no alignment.
        std::memcpy(argb + row * stride + col * 4, &pixel, 4);
    });
}

}  // namespace

void YUVToYUYV_422(int width, int height, const unsigned char* planar, int order, unsigned char* packed) {
    if (planar == nullptr || packed == nullptr) return;
    const int64_t w = Magnitude(width), h = Magnitude(height);
    // ChromaPlanes takes a writable pointer because it serves both directions; the planes are only
    // read here.
    const Planes p = ChromaPlanes(const_cast<unsigned char*>(planar), w, h, w * h / 2, order);
    for (int64_t row = 0; row < h; ++row) {
        for (int64_t j = 0; j < w / 2; ++j) {
            // Group j takes luma 2j and 2j + 1 and chroma j of its row: with w = 4, row 1 and j =
            // 1 fill bytes 12 to 15 from luma 6 and 7 and chroma 3.
            unsigned char* g = packed + row * w * 2 + j * 4;
            g[0] = planar[row * w + 2 * j];
            g[1] = p.u[row * (w / 2) + j];
            g[2] = planar[row * w + 2 * j + 1];
            g[3] = p.v[row * (w / 2) + j];
        }
    }
}

// Exact inverse of YUVToYUYV_422 for the same order and an even width; with an odd width the last
// luma column of planar isn't written.
void YUYVToYUV_422(int width, int height, const unsigned char* packed, unsigned char* planar, int order) {
    if (planar == nullptr || packed == nullptr) return;
    const int64_t w = Magnitude(width), h = Magnitude(height);
    const Planes p = ChromaPlanes(planar, w, h, w * h / 2, order);
    for (int64_t row = 0; row < h; ++row) {
        for (int64_t j = 0; j < w / 2; ++j) {
            const unsigned char* g = packed + row * w * 2 + j * 4;
            planar[row * w + 2 * j] = g[0];
            p.u[row * (w / 2) + j] = g[1];
            planar[row * w + 2 * j + 1] = g[2];
            p.v[row * (w / 2) + j] = g[3];
        }
    }
}

void YUYV422ToYUV420(int width, int height, const unsigned char* packed, unsigned char* planar, int order) {
    if (planar == nullptr || packed == nullptr) return;
    const int64_t w = Magnitude(width), h = Magnitude(height);
    const Planes p = ChromaPlanes(planar, w, h, w * h / 4, order);
    // Rows go in pairs, so an odd last row is left out, its luma included.
    for (int64_t i = 0; i < h / 2; ++i) {
        for (int k = 0; k < 2; ++k) {
            const int64_t row = 2 * i + k;
            for (int64_t j = 0; j < w / 2; ++j) {
                const unsigned char* g = packed + row * w * 2 + j * 4;
                planar[row * w + 2 * j] = g[0];
                planar[row * w + 2 * j + 1] = g[2];
                if (k == 0) {
                    p.u[i * (w / 2) + j] = g[1];
                    p.v[i * (w / 2) + j] = g[3];
                }
            }
        }
    }
}

void YUV422ToYUV420(int width, int height, const unsigned char* source, int sourceOrder, unsigned char* dest,
                    int destOrder) {
    if (source == nullptr || dest == nullptr) return;
    const int64_t w = Magnitude(width), h = Magnitude(height), cw = w / 2;
    // All luma goes over in one copy, an odd last row or column included. memcpy requires that
    // source and dest don't overlap.
    std::memcpy(dest, source, static_cast<size_t>(w * h));
    const Planes in = ChromaPlanes(const_cast<unsigned char*>(source), w, h, w * h / 2, sourceOrder);
    const Planes out = ChromaPlanes(dest, w, h, w * h / 4, destOrder);
    for (int64_t j = 0; j < h / 2; ++j) {
        for (int64_t x = 0; x < cw; ++x) {
            // The sum is formed in int, so 255 + 255 doesn't wrap before the shift; 3 and 6 give
            // 4.
            out.u[j * cw + x] =
                static_cast<unsigned char>((in.u[2 * j * cw + x] + in.u[(2 * j + 1) * cw + x]) >> 1);
            out.v[j * cw + x] =
                static_cast<unsigned char>((in.v[2 * j * cw + x] + in.v[(2 * j + 1) * cw + x]) >> 1);
        }
    }
}

void YUV420ToYUV422(int width, int height, const unsigned char* source, int sourceOrder, unsigned char* dest,
                    int destOrder) {
    if (source == nullptr || dest == nullptr) return;
    const int64_t w = Magnitude(width), h = Magnitude(height), cw = w / 2;
    std::memcpy(dest, source, static_cast<size_t>(w * h));
    const Planes in = ChromaPlanes(const_cast<unsigned char*>(source), w, h, w * h / 4, sourceOrder);
    const Planes out = ChromaPlanes(dest, w, h, w * h / 2, destOrder);
    for (int64_t j = 0; j < h / 2; ++j) {
        // Chroma row j lands in rows 2j and 2j + 1; when h is odd, the last 4:2:2 chroma row isn't
        // written.
        for (int k = 0; k < 2; ++k) {
            std::memcpy(out.u + (2 * j + k) * cw, in.u + j * cw, static_cast<size_t>(cw));
            std::memcpy(out.v + (2 * j + k) * cw, in.v + j * cw, static_cast<size_t>(cw));
        }
    }
}

void YUV420SPToYUV420(int width, int height, const unsigned char* source, unsigned char* dest, int flag) {
    if (source == nullptr || dest == nullptr || width < 0 || height < 0) return;
    // One chroma pair per 4 pixels: 4 x 2 gives size 8 and 2 pairs, so source bytes 8 and 10 go to
    // one plane, 9 and 11 to the other.
    const int64_t size = int64_t{width} * height, pairs = size / 4;
    std::memcpy(dest, source, static_cast<size_t>(size));
    unsigned char* first = dest + size;
    unsigned char* second = first + pairs;
    unsigned char* even = flag == 0 ? first : second;
    unsigned char* odd = flag == 0 ? second : first;
    for (int64_t k = 0; k < pairs; ++k) {
        even[k] = source[size + 2 * k];
        odd[k] = source[size + 2 * k + 1];
    }
}

// Undoes YUV420SPToYUV420 when called with the same flag: the plane that received the even
// positions there supplies them here.
void YUV420ToYUV420SP(int width, int height, const unsigned char* source, int flag, unsigned char* dest) {
    if (source == nullptr || dest == nullptr || width < 0 || height < 0) return;
    const int64_t size = int64_t{width} * height, pairs = size / 4;
    std::memcpy(dest, source, static_cast<size_t>(size));
    const unsigned char* first = source + size;
    const unsigned char* second = first + pairs;
    const unsigned char* even = flag == 0 ? first : second;
    const unsigned char* odd = flag == 0 ? second : first;
    for (int64_t k = 0; k < pairs; ++k) {
        dest[size + 2 * k] = even[k];
        dest[size + 2 * k + 1] = odd[k];
    }
}

void YUY2ToRGB888(int width, int height, const unsigned char* source, unsigned char* rgb, int rgbStride,
                  int blueFirst) {
    PackedToRgb(width, height, source, rgb, rgbStride, blueFirst, false);
}

void YVY2ToRGB888(int width, int height, const unsigned char* source, unsigned char* rgb, int rgbStride,
                  int blueFirst) {
    // true takes V from byte 1 and U from byte 3; nothing else differs from the YUY2 path.
    PackedToRgb(width, height, source, rgb, rgbStride, blueFirst, true);
}

void YUY2ToARGB32(int width, int height, const unsigned char* source, unsigned char* argb, int argbStride,
                  int flag, const unsigned char* alpha, int alphaStride) {
    (void)flag;
    // Pixel rows and alpha rows have separate strides, with one alpha byte per pixel; a null alpha
    // plane means nothing is written.
    PackedToArgb(width, height, source, argb, argbStride, alpha, alphaStride, false);
}

void YVY2ToARGB32(int width, int height, const unsigned char* source, unsigned char* argb, int argbStride,
                  int flag, const unsigned char* alpha, int alphaStride) {
    (void)flag;
    PackedToArgb(width, height, source, argb, argbStride, alpha, alphaStride, true);
}
