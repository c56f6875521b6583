#include "sttool/picture/RunMask.h"

#include <memory>
#include <new>

#include "sttool/picture/Region.h"

namespace Gdiplus {

bool RunMask::Init(int width, int height) {
    mWidth = width > 0 ? width : 0;
    mHeight = height > 0 ? height : 0;
    mWordsPerRow = (mWidth + 63) / 64;
    try {
        mBits.assign(static_cast<size_t>(mWordsPerRow) * mHeight, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// A run starts at every set bit whose left neighbour (the previous word's top bit at a word's
// start, clear at the row's start) is clear.
size_t RunMask::CountRuns() const {
    size_t runs = 0;
    for (int y = 0; y < mHeight; ++y) {
        const uint64_t* words = &mBits[static_cast<size_t>(y) * mWordsPerRow];
        uint64_t carry = 0;
        for (int w = 0; w < mWordsPerRow; ++w) {
            runs += static_cast<size_t>(__builtin_popcountll(words[w] & ~(words[w] << 1 | carry)));
            carry = words[w] >> 63;
        }
    }
    return runs;
}

HRGN RunMask::MakeRegion() const {
    // Counted first, the list is made once at its exact size: growing it touches twice the memory
    // and copies it along the way, which costs more than the scan of the mask.
    const size_t count = CountRuns();
    std::unique_ptr<RECT[]> rects(new (std::nothrow) RECT[count > 0 ? count : 1]);
    if (!rects) return nullptr;
    RECT* out = rects.get();
    RECT* const end = out + count;  // never passed, should the count and the cut ever disagree
    for (int y = 0; y < mHeight; ++y) {
        const uint64_t* words = &mBits[static_cast<size_t>(y) * mWordsPerRow];
        int start = -1;
        for (int w = 0; w < mWordsPerRow; ++w) {
            const int base = w * 64;
            // Bits past the row's end are clear, so a run reaching it ends there.
            int i = 0;
            while (i < 64) {
                const uint64_t edges = (start < 0 ? words[w] : ~words[w]) >> i;
                if (edges == 0) break;
                i += __builtin_ctzll(edges);
                if (start < 0) {
                    start = base + i;
                } else {
                    if (out != end) *out++ = RECT{start, y, base + i, y + 1};
                    start = -1;
                }
            }
        }
        if (start >= 0 && out != end) *out++ = RECT{start, y, mWidth, y + 1};
    }
    return MakeRegionFromRects(rects.get(), static_cast<size_t>(out - rects.get()));
}

}  // namespace Gdiplus
