// The test tool's program. Everything but this file is in the tool's library, which the
// program links whole so that its image helpers stay exported for other programs.
#include "sttool/app/CZOLT_ZyphK207_STToolApp.h"

int main() {
    CZOLT_ZyphK207_STToolApp app;
    app.InitInstance();
    return 0;
}
