// The test tool's program. Everything but this file is in the tool's library, which the
// program links whole so that its image helpers stay exported for other programs.
#include "sttool/app/CZOLT_ZyphK207_STToolApp.h"

int main(int argc, char** argv) {
    CZOLT_ZyphK207_STToolApp app;
    app.ParseCommandLine(argc, argv);
    app.InitInstance();
    return 0;
}
