#pragma once
// A palette of at most 256 colours for a true-colour picture: the colours themselves when
// there are few enough, else median cut. Pixels whose alpha is below 128 take one transparent entry.
#include <cstdint>
#include <vector>

#include "sttool/picture/GdiplusTypes.h"

namespace Gdiplus {

struct IndexedPicture {
    std::vector<ARGB> palette;  // opaque colours, then the transparent entry when one is needed
    int transparentIndex = -1;
    std::vector<uint8_t> indices;  // width x height
};

// pixels: 0xAARRGGBB, width x height, row by row.
IndexedPicture QuantizeColors(const std::vector<ARGB>& pixels);

}  // namespace Gdiplus
