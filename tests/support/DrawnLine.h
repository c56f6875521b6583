#pragma once
// Finds a line of text in pixels as the tool's window layer draws it (its device context, its
// default font, button text on the button face): the line's inked block is drawn apart and
// looked for pixel for pixel, wherever it lies. Both the fake backend's paints and the screen
// read back from the X server hold such pixels.
#include <cstdint>
#include <string>
#include <vector>

namespace zolt_test {

// pixels: 0xRRGGBB (higher bits ignored), row by row, width x height.
bool ShowsDrawnLine(const std::vector<uint32_t>& pixels, int width, int height, const std::wstring& line);

}  // namespace zolt_test
