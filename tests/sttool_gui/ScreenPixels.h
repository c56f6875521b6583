#pragma once
// What the X server shows, read back (Xlib stays in its own file: its macros clash with names).
#include <cstdint>
#include <vector>

// The screen's pixels in a rectangle as 0xRRGGBB, row by row; empty when unreadable.
std::vector<uint32_t> ScreenPixels(int x, int y, int width, int height);

// Whether the X server maps the toolkit widget's window where it can be seen (asked on a
// connection of its own, so it answers what the server holds, not what the toolkit believes).
bool IsViewableOnScreen(void* gtkWidget);
