#include "sttool/picture/BmpCodec.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

#include "common/imaging/BitmapFile.h"
#include "sttool/picture/PixelRows.h"

namespace Gdiplus {

namespace {

uint32_t LE(const unsigned char* p, int bytes) {
    uint32_t v = 0;
    for (int k = bytes - 1; k >= 0; --k) v = v << 8 | p[k];
    return v;
}

// One channel taken out of a pixel by its mask, scaled to 8 bits.
struct MaskChannel {
    uint32_t mask = 0;
    int shift = 0;
    uint32_t max = 0;
    explicit MaskChannel(uint32_t m) : mask(m) {
        if (m == 0) return;
        while (((m >> shift) & 1) == 0) ++shift;
        max = m >> shift;
    }
    unsigned Get(uint32_t pixel, unsigned missing) const {
        if (mask == 0 || max == 0) return missing;
        return static_cast<unsigned>((uint64_t{(pixel & mask) >> shift} * 255 + max / 2) / max);
    }
};

}  // namespace

Bitmap* DecodeBmp(const unsigned char* data, size_t size, Status* status) {
    *status = UnknownImageFormat;
    if (size < 14 + 40 || data[0] != 'B' || data[1] != 'M') return nullptr;
    const uint32_t offBits = LE(data + 10, 4);
    const uint32_t infoSize = LE(data + 14, 4);
    if (infoSize < 40 || 14 + uint64_t{infoSize} > size) return nullptr;
    const unsigned char* info = data + 14;
    const int32_t width = static_cast<int32_t>(LE(info + 4, 4));
    const int32_t rawHeight = static_cast<int32_t>(LE(info + 8, 4));
    const int bits = static_cast<int>(LE(info + 14, 2));
    const uint32_t compression = LE(info + 16, 4);
    uint32_t colours = LE(info + 32, 4);
    if (width <= 0 || rawHeight == 0 || rawHeight == INT32_MIN) return nullptr;
    const bool topDown = rawHeight < 0;
    const int height = std::abs(rawHeight);
    if (int64_t{width} * height > kMaxPicturePixels) {
        *status = OutOfMemory;
        return nullptr;
    }
    uint32_t masks[4] = {0, 0, 0, 0};
    if (compression == BI_BITFIELDS) {
        if (bits != 16 && bits != 32) return nullptr;
        // The masks follow a 40-byte header, or sit inside a larger one.
        const uint64_t at = 14 + 40;
        if (at + 12 > size) return nullptr;
        for (int k = 0; k < 3; ++k) masks[k] = LE(data + at + 4 * k, 4);
        if (infoSize >= 56 && at + 16 <= size) masks[3] = LE(data + at + 12, 4);
    } else if (compression != BI_RGB || (bits != 8 && bits != 24 && bits != 32)) {
        return nullptr;
    }
    const uint64_t rowBytes = ((uint64_t{static_cast<uint32_t>(width)} * bits + 31) >> 5) * 4;
    if (offBits > size || rowBytes * height > size - offBits) return nullptr;

    const PixelFormat format = bits == 8 ? PixelFormat8bppIndexed
                               : bits == 24 || (bits == 16 && masks[3] == 0) ? PixelFormat24bppRGB
                                                                             : PixelFormat32bppARGB;
    std::unique_ptr<Bitmap> bitmap(Bitmap::Create(width, height, format));
    if (!bitmap) {
        *status = OutOfMemory;
        return nullptr;
    }
    if (bits == 8) {
        if (colours == 0 || colours > 256) colours = 256;
        const uint64_t table = 14 + uint64_t{infoSize};
        for (uint32_t k = 0; k < colours && table + 4 * k + 4 <= offBits; ++k)
            bitmap->Palette()[k] = 0xFF000000u | (LE(data + table + 4 * k, 4) & 0xFFFFFF);
    }
    // 32-bit pixels without an alpha mask: an all-zero alpha byte means an opaque picture.
    bool alphaSeen = false;
    if (bits == 32 && compression == BI_RGB)
        for (int y = 0; y < height && !alphaSeen; ++y)
            for (int x = 0; x < width && !alphaSeen; ++x) alphaSeen = data[offBits + y * rowBytes + x * 4 + 3] != 0;
    const MaskChannel red(masks[0]), green(masks[1]), blue(masks[2]), alpha(masks[3]);
    for (int y = 0; y < height; ++y) {
        const unsigned char* source = data + offBits + (topDown ? y : height - 1 - y) * rowBytes;
        unsigned char* dest = bitmap->Row(y);
        if (compression == BI_RGB) {
            std::memcpy(dest, source, static_cast<size_t>(width) * (bits / 8));
            if (bits == 32 && !alphaSeen)
                for (int x = 0; x < width; ++x) dest[x * 4 + 3] = 0xFF;
            continue;
        }
        const int step = bits / 8;
        const int outStep = GetPixelFormatSize(format) / 8;
        for (int x = 0; x < width; ++x) {
            const uint32_t p = LE(source + x * step, step);
            unsigned char* d = dest + x * outStep;
            d[0] = static_cast<unsigned char>(blue.Get(p, 0));
            d[1] = static_cast<unsigned char>(green.Get(p, 0));
            d[2] = static_cast<unsigned char>(red.Get(p, 0));
            if (outStep == 4) d[3] = static_cast<unsigned char>(alpha.Get(p, 255));
        }
    }
    *status = Ok;
    return bitmap.release();
}

Status SaveBmpFile(const Bitmap& bitmap, const char* path) {
    const int width = bitmap.GetWidth(), height = bitmap.GetHeight();
    const PixelFormat format = bitmap.GetPixelFormat();
    std::vector<unsigned char> pixels;
    int stride = 0;
    const Status read = bitmap.ReadAllRows(format, pixels, &stride);
    if (read != Ok) return read;
    std::vector<uint32_t> table;
    for (ARGB c : bitmap.Palette()) table.push_back(c & 0xFFFFFF);
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    // Both writers take the buffer's first row as the picture's top with a negative height.
    if (format == PixelFormat32bppARGB)
        SaveRgbBufferToBmpFileV5(pixels.data(), width, -height, 32, stride, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u,
                                 nullptr, 0, path);
    else
        SaveRgbBufferToBmpFile(pixels.data(), width, -height, GetPixelFormatSize(format), stride,
                               table.empty() ? nullptr : table.data(), static_cast<int>(table.size()), path);
    // The writers report nothing: a file of the full size is the proof.
    const uint64_t header = 14 + (format == PixelFormat32bppARGB ? 124 : 40) + 4 * table.size();
    const uintmax_t written = std::filesystem::file_size(path, ignored);
    if (ignored || written != header + pixels.size()) return Win32Error;
    return Ok;
}

}  // namespace Gdiplus
