/*
 * Converts between 16- or 24-bit RGB and planar YUV in 4:2:0, 4:2:2 and 4:4:4. Two templates do
 * the work, one per direction, with pixel format and subsampling as template arguments; the macros
 * at the end wrap them in plain functions. Both directions take plane offsets from Layout and
 * conversion tables from YUVTables, use sizes by magnitude and handle whole blocks only.
 */
#include "common/imaging/YUVPlanar.h"

#include <cstdint>
#include <cstdlib>

#include "common/imaging/rgb_pixel_internal.h"
#include "common/imaging/yuv_table_internal.h"

namespace {

// Chroma subsampling: block of SX x SY pixels per chroma pair.
template <int SX, int SY>
struct Layout {
    int64_t w, h;
    // Bytes in one chroma plane: an 8 x 4 picture needs 8, 16 or 32 in 4:2:0, 4:2:2 and 4:4:4.
    int64_t chromaSize() const { return SX * SY == 4 ? w * h / 4 : SX * SY == 2 ? w * h / 2 : w * h; }
    int64_t chromaRow() const { return w / SX; }
};

int64_t Magnitude(int v) { return std::llabs(static_cast<long long>(v)); }

template <RgbFormat F, int SX, int SY>
void RgbToYuv(int width, int height, const unsigned char* rgb, unsigned char* yuv, int order, int stride,
              int blueFirst) {
    if (rgb == nullptr || yuv == nullptr) return;
    const tagYUVTABLES& t = YUVTables();
    const Layout<SX, SY> l{Magnitude(width), Magnitude(height)};
    unsigned char* first = yuv + l.w * l.h;
    unsigned char* second = first + l.chromaSize();
    unsigned char* uPlane = order == 0 ? first : second;
    unsigned char* vPlane = order == 0 ? second : first;
    const bool bf = blueFirst != 0;
    // Base-2 logarithm of the pixels per block, so the shift below averages the sums: U values
    // 100, 101, 102, 104 add up to 407 and give 101.
    constexpr int kShift = SX * SY == 4 ? 2 : SX * SY == 2 ? 1 : 0;
    // The division cuts off partial blocks: 5 x 5 pixels in 4:2:0 fill only 4 x 4, and luma beyond
    // that isn't written.
    for (int64_t bi = 0; bi < l.h / SY; ++bi) {
        for (int64_t bj = 0; bj < l.w / SX; ++bj) {
            int uSum = 0, vSum = 0;
            for (int dy = 0; dy < SY; ++dy) {
                const int64_t row = bi * SY + dy;
                const unsigned char* in = rgb + row * stride;
                for (int dx = 0; dx < SX; ++dx) {
                    const int64_t col = bj * SX + dx;
                    int r, g, b;
                    ReadPixel<F>(in + col * PixelBytes<F>(), bf, &r, &g, &b);
                    unsigned char y, u, v;
                    TableRGBToYUV(t, r, g, b, &y, &u, &v);
                    // Luma is stored for each pixel, while chroma is averaged over the block after
                    // conversion.
                    yuv[row * l.w + col] = y;
                    uSum += u, vSum += v;
                }
            }
            const int64_t c = bi * l.chromaRow() + bj;
            uPlane[c] = static_cast<unsigned char>(uSum >> kShift);
            vPlane[c] = static_cast<unsigned char>(vSum >> kShift);
        }
    }
}

template <RgbFormat F, int SX, int SY>
void YuvToRgb(int width, int height, const unsigned char* yuv, int order, unsigned char* rgb, int stride,
              int blueFirst) {
    if (rgb == nullptr || yuv == nullptr) return;
    const tagYUVTABLES& t = YUVTables();
    const Layout<SX, SY> l{Magnitude(width), Magnitude(height)};
    const unsigned char* first = yuv + l.w * l.h;
    const unsigned char* second = first + l.chromaSize();
    const unsigned char* uPlane = order == 0 ? first : second;
    const unsigned char* vPlane = order == 0 ? second : first;
    const bool bf = blueFirst != 0;
    // Rounded down to whole blocks, so no pixel looks up a chroma pair outside the planes;
    // leftover rgb pixels keep their old contents.
    for (int64_t row = 0; row < l.h / SY * SY; ++row) {
        unsigned char* out = rgb + row * stride;
        const unsigned char* yRow = yuv + row * l.w;
        // Dividing before multiplying is what repeats a chroma row: at width 8 in 4:2:0, rows 2
        // and 3 both start at 4. Pairs are reused as they are, without interpolation.
        const int64_t chromaRow = row / SY * l.chromaRow();
        for (int64_t col = 0; col < l.w / SX * SX; ++col) {
            const int64_t c = chromaRow + col / SX;
            unsigned char r, g, b;
            TableYUVToRGB(t, yRow[col], uPlane[c], vPlane[c], &r, &g, &b);
            WritePixel<F>(out + col * PixelBytes<F>(), bf, r, g, b);
        }
    }
}

}  // namespace

// sx and sy must agree with the subsampling in name, since nothing checks one against the other.
#define ZOLT_DEFINE_RGB_TO_YUV(name, format, sx, sy)                                                         \
    void name(int width, int height, const unsigned char* rgb, unsigned char* yuv, int order, int rgbStride, \
              int blueFirst) {                                                                               \
        RgbToYuv<RgbFormat::format, sx, sy>(width, height, rgb, yuv, order, rgbStride, blueFirst);           \
    }
#define ZOLT_DEFINE_YUV_TO_RGB(name, format, sx, sy)                                                         \
    void name(int width, int height, const unsigned char* yuv, int order, unsigned char* rgb, int rgbStride, \
              int blueFirst) {                                                                               \
        YuvToRgb<RgbFormat::format, sx, sy>(width, height, yuv, order, rgb, rgbStride, blueFirst);           \
    }

// The last two arguments are 2, 2 for 4:2:0, 2, 1 for 4:2:2 and 1, 1 for 4:4:4.
ZOLT_DEFINE_RGB_TO_YUV(RGB888ToYUV420, k888, 2, 2)
ZOLT_DEFINE_RGB_TO_YUV(RGB555ToYUV420, k555, 2, 2)
ZOLT_DEFINE_RGB_TO_YUV(RGB565ToYUV420, k565, 2, 2)
ZOLT_DEFINE_YUV_TO_RGB(YUV420ToRGB888, k888, 2, 2)
ZOLT_DEFINE_YUV_TO_RGB(YUV420ToRGB555, k555, 2, 2)
ZOLT_DEFINE_YUV_TO_RGB(YUV420ToRGB565, k565, 2, 2)
ZOLT_DEFINE_RGB_TO_YUV(RGB888ToYUV422, k888, 2, 1)
ZOLT_DEFINE_RGB_TO_YUV(RGB555ToYUV422, k555, 2, 1)
ZOLT_DEFINE_RGB_TO_YUV(RGB565ToYUV422, k565, 2, 1)
ZOLT_DEFINE_YUV_TO_RGB(YUV422ToRGB888, k888, 2, 1)
ZOLT_DEFINE_YUV_TO_RGB(YUV422ToRGB555, k555, 2, 1)
ZOLT_DEFINE_YUV_TO_RGB(YUV422ToRGB565, k565, 2, 1)
ZOLT_DEFINE_RGB_TO_YUV(RGB888ToYUV444, k888, 1, 1)
ZOLT_DEFINE_RGB_TO_YUV(RGB555ToYUV444, k555, 1, 1)
ZOLT_DEFINE_RGB_TO_YUV(RGB565ToYUV444, k565, 1, 1)
ZOLT_DEFINE_YUV_TO_RGB(YUV444ToRGB888, k888, 1, 1)
ZOLT_DEFINE_YUV_TO_RGB(YUV444ToRGB565, k565, 1, 1)
