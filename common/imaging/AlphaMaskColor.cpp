/*
 * Paints one colour through an 8-bit coverage mask. Destination pixels are replaced, not blended
 * with, and the rectangles are not clipped to the buffers.
 */
#include "common/imaging/AlphaMaskColor.h"

#include <algorithm>
#include <cstdint>

void SetAlphaBufferColor_ARGB(unsigned colour, unsigned* dest, const RECT* destRect, int destStride,
                              const unsigned char* mask, const RECT* maskRect, int maskStride) {
    if (dest == nullptr || destRect == nullptr || mask == nullptr || maskRect == nullptr) return;
    const int w = std::min(maskRect->right - maskRect->left, destRect->right - destRect->left);
    const int h = std::min(maskRect->bottom - maskRect->top, destRect->bottom - destRect->top);
    if (w <= 0 || h <= 0) return;
    const unsigned alpha = colour >> 24, rgb = colour & 0x00FFFFFF;
    for (int k = 0; k < h; ++k) {
        // The stride counts bytes but left counts pixels, so the row is found bytewise before the
        // cast.
        unsigned* out = reinterpret_cast<unsigned*>(reinterpret_cast<unsigned char*>(dest) +
                                                    static_cast<int64_t>(destRect->top + k) * destStride) +
                        destRect->left;
        const unsigned char* in =
            mask + static_cast<int64_t>(maskRect->top + k) * maskStride + maskRect->left;
        // The shift divides by 256, so alpha 255 under mask 255 gives 65025 >> 8 = 254.
        for (int x = 0; x < w; ++x) out[x] = ((alpha * in[x]) >> 8) << 24 | rgb;
    }
}
