/*
 * Converts a row of pixels between the supported formats, going through one 32-bit ARGB value per
 * pixel; a row already in the wanted format is copied whole.
 */
#include "sttool/picture/PixelRows.h"

#include <cstring>

namespace Gdiplus {

bool CanConvertPixels(PixelFormat from, PixelFormat to) {
    if (!IsSupportedPixelFormat(from) || !IsSupportedPixelFormat(to)) return false;
    // Indexed to indexed is a plain copy: the indices stay as they are and the palette is not
    // consulted.
    return to != PixelFormat8bppIndexed || from == PixelFormat8bppIndexed;
}

namespace {

ARGB ReadPixel(const unsigned char* row, PixelFormat format, const ARGB* palette, int x) {
    switch (format) {
    case PixelFormat32bppARGB: {
        const unsigned char* p = row + x * 4;
        return static_cast<ARGB>(p[3]) << 24 | p[2] << 16 | p[1] << 8 | p[0];
    }
    case PixelFormat24bppRGB: {
        const unsigned char* p = row + x * 3;
        return 0xFF000000u | p[2] << 16 | p[1] << 8 | p[0];
    }
    default:
        // Without a palette an indexed pixel reads as opaque black.
        return palette != nullptr ? palette[row[x]] : 0xFF000000u;
    }
}

}  // namespace

void ConvertPixelRow(const unsigned char* source, PixelFormat from, const ARGB* palette, unsigned char* dest,
                     PixelFormat to, int width) {
    if (width <= 0 || !CanConvertPixels(from, to)) return;
    if (from == to) {
        // memmove lets source and destination overlap.
        std::memmove(dest, source, static_cast<size_t>(width) * (GetPixelFormatSize(to) / 8));
        return;
    }
    for (int x = 0; x < width; ++x) {
        const ARGB c = ReadPixel(source, from, palette, x);
        unsigned char* p = dest + x * (GetPixelFormatSize(to) / 8);
        // Blue goes first: 0xFF102030 is stored as 30 20 10, followed by FF in a 32-bit row.
        p[0] = static_cast<unsigned char>(c);
        p[1] = static_cast<unsigned char>(c >> 8);
        p[2] = static_cast<unsigned char>(c >> 16);
        if (to == PixelFormat32bppARGB) p[3] = static_cast<unsigned char>(c >> 24);
    }
}

}  // namespace Gdiplus
