#pragma once
// The test tool's application object: settings, interface language, image helpers, then the
// main dialog run modally.
#include <string>

class CZOLT_ZyphK207_STToolDlg;

class CZOLT_ZyphK207_STToolApp {
public:
    CZOLT_ZyphK207_STToolApp() = default;
    virtual ~CZOLT_ZyphK207_STToolApp() = default;

    // Runs the whole program; false, so that it ends when the dialog has closed.
    virtual bool InitInstance();
    // For automation: "--port COM<n>" selects that port, "--start" presses Start once shown.
    void ParseCommandLine(int argc, char** argv);
    // What the process exits with: 0, or 2 when the port named on the command line is not
    // listed (the window is then never shown).
    int GetExitCode() const { return mExitCode; }
    // The display is gone and the process ends where it stands (the toolkit's rule): a test run
    // under way keeps both logs whole. Runs on the interface thread; the user value is the app.
    static void OnDisplayLost(void* app);

protected:
    // Constructs the main dialog and runs it modally.
    virtual void RunMainDialog();

    bool mPortNamed = false;
    std::string mAutoPort;
    bool mAutoStart = false;
    int mExitCode = 0;
    // The dialog while it runs, for the end of the process on a lost display.
    CZOLT_ZyphK207_STToolDlg* mDialog = nullptr;
};

// The language id that a Language setting selects: "ENG" (any case) 0x0409, anything else
// (also "CHS", "CHT" and "") the Chinese texts.
int LanguageIdFromSetting(const std::string& setting);
