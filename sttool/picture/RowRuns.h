#pragma once
// A row of a picture cut into runs of pixels that pass a test, each run one rectangle
// (run start, y, run end, y + 1): the region from alpha and the key-colour region share it.
#include "common/platform/win_types.h"

namespace Gdiplus {

// inside(x) decides a pixel of row y; each run goes to emit(const RECT&), left to right.
template <class Inside, class Emit>
void ForEachRunInRow(int width, int y, Inside inside, Emit emit) {
    int x = 0;
    while (x < width) {
        while (x < width && !inside(x)) ++x;
        if (x == width) break;
        const int start = x;
        while (x < width && inside(x)) ++x;
        emit(RECT{start, y, x, y + 1});
    }
}

}  // namespace Gdiplus
