/*
 * Renders a text line into a scratch bitmap, trims it to the box of its inked pixels, and slides
 * that box over the image until one position matches exactly. Colours and drawing flags must equal
 * those of the window under test, since no tolerance is applied.
 */
#include "tests/support/DrawnLine.h"

#include <algorithm>

#include "sttool/ui/Gdi.h"
#include "sttool/ui/SysColors.h"

namespace zolt_test {

bool ShowsDrawnLine(const std::vector<uint32_t>& pixels, int width, int height, const std::wstring& line) {
    if (width <= 0 || height <= 0 || pixels.size() < static_cast<size_t>(width) * height) return false;
    const int lw = width, lh = 32;
    std::vector<uint32_t> drawn(static_cast<size_t>(lw) * lh);
    {
        // The inner scope ends the device context before the pixels are read.
        ui::DC dc(drawn.data(), lw, lh, lw * 4);
        dc.FillSolidRect(RECT{0, 0, lw, lh}, ui::GetSysColor(ui::COLOR_BTNFACE));
        dc.SetTextColor(ui::GetSysColor(ui::COLOR_BTNTEXT));
        dc.DrawText(line, RECT{2, 0, lw, lh}, ui::DT_LEFT | ui::DT_SINGLELINE | ui::DT_VCENTER);
    }
    for (uint32_t& p : drawn) p &= 0xFFFFFF;
    // The corner pixel gives the background colour, as the text rectangle starts at x = 2.
    const uint32_t background = drawn[0];
    int left = lw, top = lh, right = -1, bottom = -1;
    for (int y = 0; y < lh; ++y)
        for (int x = 0; x < lw; ++x)
            if (drawn[static_cast<size_t>(y) * lw + x] != background) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    // A line without ink, such as an empty one, is not found rather than matching everywhere.
    if (right < 0) return false;
    const int bw = right - left + 1, bh = bottom - top + 1;
    // Ink wider or taller than the image leaves no position to try, so the result is false.
    for (int oy = 0; oy + bh <= height; ++oy)
        for (int ox = 0; ox + bw <= width; ++ox) {
            bool same = true;
            for (int y = 0; y < bh && same; ++y)
                for (int x = 0; x < bw && same; ++x)
                    same = (pixels[static_cast<size_t>(oy + y) * width + ox + x] & 0xFFFFFF) ==
                           drawn[static_cast<size_t>(top + y) * lw + left + x];
            if (same) return true;
        }
    return false;
}

}  // namespace zolt_test
