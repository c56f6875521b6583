#pragma once
// What the X server shows, read back (Xlib stays in its own file: its macros clash with names).
#include <cstdint>
#include <vector>

// The screen's pixels in a rectangle as 0xRRGGBB, row by row; empty when unreadable.
std::vector<uint32_t> ScreenPixels(int x, int y, int width, int height);
