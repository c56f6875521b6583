#pragma once
// A layer font on a native control. The control takes the font as described; where its caption
// (a label's text, a button's, a box's value, the list's choice) would not fit its box whole in
// it, the size goes down a pixel at a time until it does, and a label that does not fit even at
// the smallest size ends in an ellipsis rather than being cut.
#include "sttool/ui/Gdi.h"

class wxWindow;

namespace ui {

// The smallest pixel size a caption is shrunk to.
constexpr int kSmallestCaptionPixels = 4;

// Gives the native control the font (null leaves it as it is) for a box of width x height.
void ApplyLayerFont(wxWindow* native, HFONT font, int width, int height);

}  // namespace ui
