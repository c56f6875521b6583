/*
 * Builds a window region from a picture by marking the pixels of each row that are not
 * key-coloured in a bit mask, then turning the whole mask into one region.
 */
#include "sttool/picture/KeyColorRegion.h"

#include "sttool/picture/Region.h"
#include "sttool/picture/RunMask.h"

HRGN CreateKeyColorRegion(const uint32_t* pixels, int width, int height, int strideBytes) {
    // No picture asks for an empty region, since null stands for failure.
    if (pixels == nullptr || width <= 0 || height <= 0) return Gdiplus::MakeRegionFromRects(nullptr, 0);
    Gdiplus::RunMask mask;
    if (!mask.Init(width, height)) return nullptr;
    for (int y = 0; y < height; ++y) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(reinterpret_cast<const unsigned char*>(pixels) +
                                                                static_cast<ptrdiff_t>(y) * strideBytes);
        mask.SetRow(y, [row](int x) {
            const uint32_t p = row[x];
            // 0xFF1010 still counts as key-coloured, 0xFF1110 does not; the top byte is ignored.
            const bool key = ((p >> 16) & 0xFF) == 255 && ((p >> 8) & 0xFF) <= 16 && (p & 0xFF) <= 16;
            return !key;
        });
    }
    return mask.MakeRegion();
}
