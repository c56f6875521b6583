#include "sttool/picture/KeyColorRegion.h"

#include "sttool/picture/Region.h"
#include "sttool/picture/RowRuns.h"

HRGN CreateKeyColorRegion(const uint32_t* pixels, int width, int height, int strideBytes) {
    if (pixels == nullptr || width <= 0 || height <= 0) return Gdiplus::RegionBuilder().Finish();
    Gdiplus::RegionBuilder builder;
    for (int y = 0; y < height; ++y) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(reinterpret_cast<const unsigned char*>(pixels) +
                                                                static_cast<ptrdiff_t>(y) * strideBytes);
        auto inside = [row](int x) {
            const uint32_t p = row[x];
            const bool key = ((p >> 16) & 0xFF) == 255 && ((p >> 8) & 0xFF) <= 16 && (p & 0xFF) <= 16;
            return !key;
        };
        Gdiplus::ForEachRunInRow(width, y, inside, [&](const RECT& r) { builder.Add(r); });
    }
    return builder.Finish();
}
