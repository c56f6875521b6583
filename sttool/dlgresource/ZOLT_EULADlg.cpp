#include "sttool/dlgresource/ZOLT_EULADlg.h"

#include <new>
#include <string>

#include "sttool/ui/TextWindow.h"

namespace {

struct tagEULADLG {
    HWND parent;
    std::wstring appKey;
    HWND about;
};

constexpr int kLanguageEnglish = 0x0409;

struct tagABOUTTEXTS {
    const wchar_t* caption;
    const wchar_t* body;
};

// The about window's texts in the program's interface language (Chinese for every language but
// English, as the program's own texts).
tagABOUTTEXTS AboutTexts() {
    if (ZOLT_UI_GetInterfaceLanguage() == kLanguageEnglish)
        return {L"About ZyphK207 ST Tool",
                L"Pick the sensor's serial port and baud rate,\nthen press Start.\n"
                L"The light zones follow the four thresholds (cm);\nthe lid follows presence and gestures.\n"
                L"Logs are written to the Log folder beside the program.\n\n"
                L"Click this window to close it."};
    return {L"关于 ZyphK207 ST Tool",
            L"选择传感器的串口和波特率，\n然后按“开始”。\n"
            L"亮灯区间由四个阈值（厘米）决定；\n马桶盖随有人和手势变化。\n"
            L"日志写在程序旁的 Log 文件夹中。\n\n"
            L"单击此窗口将其关闭。"};
}

// What the about window says: the program and its version (the parent's title carries both)
// and how a test run goes.
std::wstring AboutText(HWND parent, const wchar_t* body) {
    wchar_t title[260] = {};
    ZOLT_UI_GetWindowText(parent, title, 260);
    return std::wstring(title[0] != 0 ? title : L"ZyphK207 ST Tool") + L"\n\n" + body;
}

}  // namespace

void* ZOLT_EULADlg_Create(HWND parent, const wchar_t* appKey, const wchar_t*) {
    return new (std::nothrow) tagEULADLG{parent, appKey != nullptr ? appKey : L"", nullptr};
}

int ZOLT_EULADlg_CheckShowEULA(void*) { return 1; }

void ZOLT_EULADlg_Show(void* handle, int showCommand) {
    auto* dlg = static_cast<tagEULADLG*>(handle);
    if (dlg == nullptr || showCommand == 0) return;
    if (dlg->about != nullptr && ZOLT_UI_IsTextWindow(dlg->about) != 0) {
        ZOLT_UI_RaiseTextWindow(dlg->about);
        return;
    }
    const tagABOUTTEXTS texts = AboutTexts();
    dlg->about = ZOLT_UI_CreateTextWindow(dlg->parent, texts.caption, AboutText(dlg->parent, texts.body).c_str());
}

void ZOLT_EULADlg_Destroy(void* handle) {
    auto* dlg = static_cast<tagEULADLG*>(handle);
    if (dlg == nullptr) return;
    if (dlg->about != nullptr) ZOLT_UI_DestroyTextWindow(dlg->about);
    delete dlg;
}
