#include "sttool/picture/BmpRle.h"

namespace Gdiplus {

bool ExpandBmpRle(const unsigned char* data, size_t size, int bitsPerIndex, int width, int height,
                  std::vector<uint8_t>& indices) {
    indices.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    const bool nibbles = bitsPerIndex == 4;
    int64_t x = 0, y = 0;
    auto put = [&](uint8_t index) {
        // Runs that go past the row's end are cut there, as a row of the picture cannot hold them.
        if (x < width && y < height) indices[static_cast<size_t>(y) * width + static_cast<size_t>(x)] = index;
        ++x;
    };
    size_t at = 0;
    while (at + 2 <= size) {
        const unsigned count = data[at], value = data[at + 1];
        at += 2;
        if (count > 0) {
            for (unsigned k = 0; k < count; ++k)
                put(static_cast<uint8_t>(nibbles ? (k % 2 == 0 ? value >> 4 : value & 0x0F) : value));
            continue;
        }
        if (value == 0) {  // end of the row
            x = 0, ++y;
        } else if (value == 1) {  // end of the picture
            return true;
        } else if (value == 2) {  // move right and up
            if (at + 2 > size) break;
            x += data[at], y += data[at + 1];
            at += 2;
        } else {  // literal pixels, padded to a whole 16-bit word
            const size_t bytes = nibbles ? (value + 1) / 2 : value;
            if (at + bytes > size) break;
            for (unsigned k = 0; k < value; ++k)
                put(static_cast<uint8_t>(nibbles ? (k % 2 == 0 ? data[at + k / 2] >> 4 : data[at + k / 2] & 0x0F)
                                                 : data[at + k]));
            at += bytes + (bytes & 1);
        }
        if (y >= height) return true;
    }
    return y >= height || (y == height - 1 && x >= width);
}

}  // namespace Gdiplus
