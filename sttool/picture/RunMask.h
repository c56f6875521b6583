#pragma once
// A picture's pixels as one bit each (set: inside the region), 64 to a word, each row whole words.
// Each run of set bits in a row is one rectangle (run start, y, run end, y + 1) of one region: the
// region from alpha and the key-colour region share it.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/platform/win_types.h"

namespace Gdiplus {

class RunMask {
public:
    // An all-clear mask; false when memory is short.
    bool Init(int width, int height);

    // inside(x) decides pixel x of row y. The test fills a word's bits before any run is looked
    // at: in noisy pictures a branch per pixel costs more than the region itself.
    template <class Inside>
    void SetRow(int y, Inside inside) {
        uint64_t* words = &mBits[static_cast<size_t>(y) * mWordsPerRow];
        for (int base = 0, w = 0; base < mWidth; base += 64, ++w) {
            const int n = mWidth - base < 64 ? mWidth - base : 64;
            uint64_t bits = 0;
            for (int i = 0; i < n; ++i) bits |= static_cast<uint64_t>(inside(base + i) ? 1 : 0) << i;
            words[w] = bits;
        }
    }

    // The runs as a registered region (empty when no bit is set), with the rectangles of the
    // rows top to bottom, each row's left to right. Null when memory is short.
    HRGN MakeRegion() const;

private:
    size_t CountRuns() const;

    int mWidth = 0, mHeight = 0, mWordsPerRow = 0;
    std::vector<uint64_t> mBits;
};

}  // namespace Gdiplus
