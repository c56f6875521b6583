#pragma once
// The agreement and about library: a handle made for a parent window and an application key,
// a check at start, the about window shown on request, and the handle's end.
#include "common/platform/win_types.h"

#define ZOLT_DLGRESOURCE_API extern "C" __attribute__((visibility("default")))

ZOLT_DLGRESOURCE_API void* ZOLT_EULADlg_Create(HWND parent, const wchar_t* appKey, const wchar_t* reserved);
// Shows nothing (there is no agreement text to show) and returns 1.
ZOLT_DLGRESOURCE_API int ZOLT_EULADlg_CheckShowEULA(void* handle);
// Show command 5: opens the modeless about window, or raises it when it is open.
ZOLT_DLGRESOURCE_API void ZOLT_EULADlg_Show(void* handle, int showCommand);
// Closes the about window and frees the handle.
ZOLT_DLGRESOURCE_API void ZOLT_EULADlg_Destroy(void* handle);
