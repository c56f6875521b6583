/*
 * Maps a colour index to a fixed RGB value, with no look at the desktop's theme.
 */
#include "sttool/ui/SysColors.h"

namespace ui {

COLORREF GetSysColor(int index) {
    switch (index) {
        case COLOR_WINDOW: return RGB(255, 255, 255);
        case COLOR_WINDOWTEXT: return RGB(0, 0, 0);
        case COLOR_ACTIVEBORDER: return RGB(180, 180, 180);
        case COLOR_INACTIVEBORDER: return RGB(244, 247, 252);
        case COLOR_HIGHLIGHT: return RGB(0, 120, 215);
        case COLOR_BTNFACE: return RGB(240, 240, 240);
        case COLOR_BTNTEXT: return RGB(0, 0, 0);
        // Any index without a case gives black, not an error.
        default: return RGB(0, 0, 0);
    }
}

}  // namespace ui
