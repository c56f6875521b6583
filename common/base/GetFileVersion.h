#pragma once
// The FileVersion text stamped into a binary at build time.
#include <cstdint>
#include <cwchar>

#include "common/platform/zolt_common_export.h"

// 1 when the file carries version information with a translation entry, else 0 (out untouched).
// out (may be null) gets the FileVersion text cut to outLength - 1 characters, or an empty
// text when there is none; a zero outLength writes nothing.
ZOLT_COMMON_API int GetFileVersionA(const char* file, char* out, uint64_t outLength);
ZOLT_COMMON_API int GetFileVersionW(const wchar_t* file, wchar_t* out, int outLength);
