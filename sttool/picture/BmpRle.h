#pragma once
// Run-length coded BMP pixels (RLE8 and RLE4) expanded into one palette index a pixel.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Gdiplus {

// Rows in file order (the first is the picture's bottom in a bottom-up file); pixels the runs
// skip keep index 0. False when the runs end before the end-of-picture mark with pixels left.
bool ExpandBmpRle(const unsigned char* data, size_t size, int bitsPerIndex, int width, int height,
                  std::vector<uint8_t>& indices);

}  // namespace Gdiplus
