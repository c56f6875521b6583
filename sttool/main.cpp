// The test tool's program. Everything but this file is in the tool's library, which the
// program links whole so that its image helpers stay exported for other programs.
#include "sttool/gdiplus/GdiplusStartup.h"

int main() {
    // Stands in for the application object until it is built.
    Gdiplus::GdiplusStartupBlock* block = Gdiplus_Init();
    Gdiplus_DeInit(block);
    return 0;
}
