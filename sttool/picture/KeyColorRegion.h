#pragma once
// The window region of a picture drawn on a key colour: every pixel that is not key-coloured.
#include <cstdint>

#include "common/platform/win_types.h"

// Pixels are 32-bit (blue low), rows one stride apart from the top. Key-coloured: red 255,
// green and blue at most 16. Null when memory is short.
HRGN CreateKeyColorRegion(const uint32_t* pixels, int width, int height, int strideBytes);
