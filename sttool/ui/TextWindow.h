#pragma once
// Small modeless windows of a caption and a few lines of text, made on behalf of libraries that
// the program loads (the about window): they reach the program's window layer through these C
// functions, which the program exports. Each is a framed window of its owner's that the window
// manager keeps with the owner, opened over it and wholly on screen.
#include "common/platform/win_types.h"
#include "sttool/gdiplus/sttool_export.h"

// A shown window over the owner; null when it cannot be made.
ZOLT_STTOOL_API HWND ZOLT_UI_CreateTextWindow(HWND owner, const wchar_t* caption, const wchar_t* text);
// 1 while the window exists (a click or its close box hides it; raising shows it again, over
// the owner where that is now).
ZOLT_STTOOL_API int ZOLT_UI_IsTextWindow(HWND window);
ZOLT_STTOOL_API void ZOLT_UI_RaiseTextWindow(HWND window);
ZOLT_STTOOL_API void ZOLT_UI_DestroyTextWindow(HWND window);
// The interface language the program's texts are in (0x0409 English, 0x0804 Chinese): a loaded
// library shows its own texts in it.
ZOLT_STTOOL_API int ZOLT_UI_GetInterfaceLanguage(void);
// The title of any window of the layer, cut to length - 1 characters; 0 for an unknown window.
ZOLT_STTOOL_API int ZOLT_UI_GetWindowText(HWND window, wchar_t* out, int length);
