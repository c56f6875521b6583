/*
 * Converts between 16-bit and 24-bit pixel buffers by moving, cutting or widening the three colour
 * fields. Each public function passes EachPixel a lambda that turns one source pixel into one
 * destination pixel, with the byte sizes of both as template arguments. EachPixel makes the checks
 * and walks the rows; pixels are independent, so the lambdas hold nothing but flag.
 */
#include "common/imaging/RGBPacked.h"

#include <cstdint>

#include "common/imaging/rgb_pixel_internal.h"

namespace {

template <int InBytes, int OutBytes, typename Convert>
void EachPixel(int width, int height, const unsigned char* source, unsigned char* dest, int sourceStride,
               int destStride, Convert convert) {
    if (source == nullptr || dest == nullptr || width < 0 || height < 0) return;
    for (int64_t row = 0; row < height; ++row) {
        // Offsets are computed in 64 bits, so row times stride can't overflow an int.
        const unsigned char* in = source + row * sourceStride;
        unsigned char* out = dest + row * destStride;
        for (int64_t col = 0; col < width; ++col) convert(in + col * InBytes, out + col * OutBytes);
    }
}

}  // namespace

void RGB565ToRGB555(int width, int height, const unsigned char* source, unsigned char* dest, int sourceStride,
                    int destStride, int flag) {
    EachPixel<2, 2>(width, height, source, dest, sourceStride, destStride,
                    [flag](const unsigned char* in, unsigned char* out) {
                        unsigned p = Load16(in);
                        if (flag) p = (p & 0x07E0) | (p >> 11) | (p & 0x1F) << 11;
                        // One shift moves the top and green fields down together; the mask then
                        // clears bit 4, where green's lowest bit would spill into the low field.
                        // 0x0020 becomes 0, 0xF800 becomes 0x7C00.
                        Store16(out, static_cast<uint16_t>(((p >> 1) & 0x7FE0) | (p & 0x1F)));
                    });
}

void RGB555ToRGB565(int width, int height, const unsigned char* source, unsigned char* dest, int sourceStride,
                    int destStride, int flag) {
    EachPixel<2, 2>(width, height, source, dest, sourceStride, destStride,
                    [flag](const unsigned char* in, unsigned char* out) {
                        unsigned p = Load16(in);
                        if (flag) p = ((p >> 10) & 0x1F) | (p & 0x03E0) | (p & 0x1F) << 10;
                        // Everything above the low field moves up one bit, leaving bit 5 at 0:
                        // 0x7FFF becomes 0xFFDF. With flag 0 a set bit 15 moves out of the 16 bits
                        // and the cast cuts it off.
                        Store16(out, static_cast<uint16_t>((p >> 5) << 6 | (p & 0x1F)));
                    });
}

void RGB888ToRGB565(int width, int height, const unsigned char* source, unsigned char* dest, int sourceStride,
                    int destStride, int flag) {
    EachPixel<3, 2>(width, height, source, dest, sourceStride, destStride,
                    [flag](const unsigned char* in, unsigned char* out) {
                        const unsigned top = flag ? in[0] : in[2], low = flag ? in[2] : in[0];
                        // Keeps the top 5, 6 and 5 bits: bytes 0x10, 0x80, 0xFF with flag 0 give
                        // 0xFC02.
                        Store16(out, static_cast<uint16_t>((top >> 3) << 11 | (in[1] >> 2) << 5 | low >> 3));
                    });
}

void RGB888ToRGB555(int width, int height, const unsigned char* source, unsigned char* dest, int sourceStride,
                    int destStride, int flag) {
    EachPixel<3, 2>(width, height, source, dest, sourceStride, destStride,
                    [flag](const unsigned char* in, unsigned char* out) {
                        const unsigned top = flag ? in[0] : in[2], low = flag ? in[2] : in[0];
                        // All three fields keep 5 bits and bit 15 stays 0: bytes 0x10, 0x80, 0xFF
                        // with flag 0 give 0x7E02.
                        Store16(out, static_cast<uint16_t>((top >> 3) << 10 | (in[1] >> 3) << 5 | low >> 3));
                    });
}

void RGB565ToRGB888(int width, int height, const unsigned char* source, unsigned char* dest, int sourceStride,
                    int destStride, int flag) {
    EachPixel<2, 3>(width, height, source, dest, sourceStride, destStride,
                    [flag](const unsigned char* in, unsigned char* out) {
                        const unsigned p = Load16(in);
                        // The freed lower bits are 0, not scaled: a full 31 becomes 248 and a full
                        // green 63 becomes 252, so white doesn't come out as 255.
                        const auto low = static_cast<unsigned char>((p & 0x1F) << 3);
                        const auto top = static_cast<unsigned char>(((p >> 11) & 0x1F) << 3);
                        out[0] = flag ? top : low;
                        out[1] = static_cast<unsigned char>(((p >> 5) & 0x3F) << 2);
                        out[2] = flag ? low : top;
                    });
}

void RGB555ToRGB888(int width, int height, const unsigned char* source, unsigned char* dest, int sourceStride,
                    int destStride, int flag) {
    EachPixel<2, 3>(width, height, source, dest, sourceStride, destStride,
                    [flag](const unsigned char* in, unsigned char* out) {
                        // Bit 15 is ignored, and green has 5 bits like the others, so it also ends
                        // at 248.
                        const unsigned p = Load16(in);
                        const auto low = static_cast<unsigned char>((p & 0x1F) << 3);
                        const auto top = static_cast<unsigned char>(((p >> 10) & 0x1F) << 3);
                        out[0] = flag ? top : low;
                        out[1] = static_cast<unsigned char>(((p >> 5) & 0x1F) << 3);
                        out[2] = flag ? low : top;
                    });
}
