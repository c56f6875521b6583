#pragma once
// System colours of the classic light theme, as COLORREF (red in the low byte).
#include "common/platform/win_types.h"

namespace ui {

enum eSYS_COLOR {
    COLOR_WINDOW = 5,
    COLOR_WINDOWTEXT = 8,
    COLOR_ACTIVEBORDER = 10,
    COLOR_INACTIVEBORDER = 11,
    COLOR_HIGHLIGHT = 13,
    COLOR_BTNFACE = 15,
    COLOR_BTNTEXT = 18,
};

COLORREF GetSysColor(int index);

}  // namespace ui
