#pragma once
// A row of a picture cut into runs of pixels that pass a test, each run one rectangle
// (run start, y, run end, y + 1): the region from alpha and the key-colour region share it.
#include <algorithm>
#include <cstdint>

#include "common/platform/win_types.h"

namespace Gdiplus {

// inside(x) decides a pixel of row y; each run goes to emit(const RECT&), left to right.
// The test is made for 64 pixels at a time into a bit mask and the runs are read from the
// mask's edges: in noisy pictures a branch per pixel costs more than the region itself.
template <class Inside, class Emit>
void ForEachRunInRow(int width, int y, Inside inside, Emit emit) {
    int start = -1;
    for (int base = 0; base < width; base += 64) {
        const int n = std::min(64, width - base);
        uint64_t bits = 0;
        for (int i = 0; i < n; ++i) bits |= static_cast<uint64_t>(inside(base + i) ? 1 : 0) << i;
        // Past the row's end the mask reads as outside, which ends a run at the row's end.
        int i = 0;
        while (i < n) {
            const uint64_t edges = (start < 0 ? bits : ~bits) >> i;
            if (edges == 0) break;
            i += __builtin_ctzll(edges);
            if (start < 0) {
                start = base + i;
            } else {
                emit(RECT{start, y, std::min(base + i, width), y + 1});
                start = -1;
            }
        }
    }
    if (start >= 0) emit(RECT{start, y, width, y + 1});
}

}  // namespace Gdiplus
