#include "sttool/app/CZOLT_ZyphK207_STToolApp.h"

#include <cstdio>
#include <cwchar>

#include "common/platform/process_wide/termination_signal.h"
#include "sttool/app/AppConfig.h"
#include "sttool/dialog/CZOLT_ZyphK207_STToolDlg.h"
#include "sttool/ui/Backend.h"
#include "sttool/gdiplus/GdiplusStartup.h"
#include "sttool/ui/UiLanguage.h"

int LanguageIdFromSetting(const std::string& setting) {
    if (XMLNameEquals(setting.c_str(), "ENG")) return ui::kLanguageEnglish;
    // "CHT" would select a traditional-Chinese set that the program does not carry: it shows
    // the Chinese texts as every other value does.
    if (XMLNameEquals(setting.c_str(), "CHT")) return ui::kLanguageChinese;
    return 0x1004;
}

bool CZOLT_ZyphK207_STToolApp::InitInstance() {
    char path[260] = {};
    LoadAppConfig(GetAppConfigPath(path) ? path : nullptr);

    // Common controls need no start-up here; the window layer makes them on demand.
    const int language = LanguageIdFromSetting(ReadAppConfigText("Language", "CHS"));
    wchar_t list[8] = {};
    std::swprintf(list, 6, L"%04x", static_cast<unsigned>(language));
    ui::SetProcessPreferredUILanguages(0, list, nullptr);

    Gdiplus::GdiplusStartupBlock* gdiplus = Gdiplus_Init();
    RunMainDialog();
    Gdiplus_DeInit(gdiplus);
    return false;
}

void CZOLT_ZyphK207_STToolApp::RunMainDialog() {
    CZOLT_ZyphK207_STToolDlg dialog;
    if (!dialog.Create()) return;
    // A port that is not there is an error, never a reason to test on another one.
    if (mPortNamed && !dialog.SelectPort(mAutoPort.c_str())) {
        std::fprintf(stderr, "ZOLT_ZyphK207_STTool: serial port \"%s\" not found\n", mAutoPort.c_str());
        mExitCode = 2;
        return;
    }
    mDialog = &dialog;
    if (mAutoStart) dialog.OnButtonStartStop();
    // SIGTERM and SIGINT close the dialog as its close box does: settings saved, logs whole.
    const bool watching = StartTerminationWatch(&CZOLT_ZyphK207_STToolDlg::CloseOnTermination, dialog.GetSafeHwnd());
    ui::GetBackend().RunModalLoop(&dialog);
    dialog.DestroyWindow();
    // The logs are closed: what is left of the dialog's end needs no help.
    mDialog = nullptr;
    if (watching) StopTerminationWatch();
}

void CZOLT_ZyphK207_STToolApp::OnDisplayLost(void* app) {
    auto* self = static_cast<CZOLT_ZyphK207_STToolApp*>(app);
    if (self != nullptr && self->mDialog != nullptr) self->mDialog->CloseLogsAtExit();
}

void CZOLT_ZyphK207_STToolApp::ParseCommandLine(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--port") {
            // "--port" last names no port: no port of the list matches it.
            mPortNamed = true;
            mAutoPort = i + 1 < argc ? argv[++i] : "";
        } else if (arg == "--start") {
            mAutoStart = true;
        }
    }
}
