#pragma once
// Finding and ending processes by image name.
#include <cwchar>

#include "common/platform/zolt_common_export.h"

class CPtrCtrl;

// Appends to out (as pointer-sized integer values, ascending) the id of every process whose
// image file name (or full path, with fullPath) equals name, ASCII case ignored. Processes that
// cannot be read are skipped; a null or empty name adds nothing.
ZOLT_COMMON_API void GetPidListByNameA(const char* name, int fullPath, CPtrCtrl* out);
ZOLT_COMMON_API void GetPidListByNameW(const wchar_t* name, int fullPath, CPtrCtrl* out);
// Kills (SIGKILL) every process GetPidListByNameA/W finds, the caller too when its name matches.
ZOLT_COMMON_API void KillPidByNameA(const char* name, int fullPath);
ZOLT_COMMON_API void KillPidByNameW(const wchar_t* name, int fullPath);
