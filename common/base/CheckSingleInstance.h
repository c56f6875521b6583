#pragma once
// Whether another holder of a named single-instance lock exists.
#include <cwchar>

#include "common/platform/zolt_common_export.h"

// 1 when nobody holds the name, else 0. Probes only: the caller does not keep the name.
ZOLT_COMMON_API int CheckSingleInstanceA(const char* name);
ZOLT_COMMON_API int CheckSingleInstanceW(const wchar_t* name);
