// The test tool's program. Everything but this file is in the tool's library, which the
// program links whole so that its image helpers stay exported for other programs.
#include "sttool/app/CZOLT_ZyphK207_STToolApp.h"
#include "sttool/ui/Backend.h"
#include "sttool/uiwx/DisplayLoss.h"
#include "sttool/uiwx/WxBackend.h"

int main(int argc, char** argv) {
    // On screen when there is a display; without one the window layer stays headless, so the
    // program still prepares its settings and ends.
    ui::WxBackend screen;
    const bool onScreen = ui::WxBackend::OpenToolkit();
    if (onScreen) ui::SetBackend(&screen);
    int exitCode = 0;
    {
        CZOLT_ZyphK207_STToolApp app;
        app.ParseCommandLine(argc, argv);
        // A lost display ends the process where it stands: a test run's logs are closed first.
        if (onScreen) ui::SetDisplayLostCallback(&CZOLT_ZyphK207_STToolApp::OnDisplayLost, &app);
        app.InitInstance();
        exitCode = app.GetExitCode();
        if (onScreen) ui::SetDisplayLostCallback(nullptr, nullptr);
    }
    ui::SetBackend(nullptr);
    if (onScreen) ui::WxBackend::CloseToolkit();
    return exitCode;
}
