#pragma once
// Rows of a picture cut into runs of pixels that pass a test, each run one rectangle
// (run start, y, run end, y + 1): the region from alpha and the key-colour region share it.
#include "common/platform/win_types.h"

namespace Gdiplus {

// inside(x, y) decides a pixel; each run goes to emit(const RECT&) in row order, left to right.
template <class Inside, class Emit>
void ForEachRowRun(int width, int height, Inside inside, Emit emit) {
    for (int y = 0; y < height; ++y) {
        int x = 0;
        while (x < width) {
            while (x < width && !inside(x, y)) ++x;
            if (x == width) break;
            const int start = x;
            while (x < width && inside(x, y)) ++x;
            emit(RECT{start, y, x, y + 1});
        }
    }
}

}  // namespace Gdiplus
