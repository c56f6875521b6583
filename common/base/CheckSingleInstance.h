#pragma once
// Whether another holder of a named single-instance lock exists.
#include <cwchar>

#include "common/platform/zolt_common_export.h"

// 1 when nobody holds the name, else 0. Probes only: the caller does not keep the name. The last
// error tells why: ERROR_SUCCESS when free, ERROR_ALREADY_EXISTS when another holder has it,
// ERROR_ACCESS_DENIED when it may not be probed; ERROR_GEN_FAILURE (result 1) when the probe
// itself failed.
ZOLT_COMMON_API int CheckSingleInstanceA(const char* name);
ZOLT_COMMON_API int CheckSingleInstanceW(const wchar_t* name);
