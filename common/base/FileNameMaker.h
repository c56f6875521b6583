#pragma once
// File names made from a number, the local date and time or random characters, written into
// a MAX_PATH buffer (at most 259 characters; nothing when out is null).
#include <cstdint>
#include <cwchar>

#include "common/platform/zolt_common_export.h"

// The extension is appended after a "." unless it holds one itself; null adds nothing.
ZOLT_COMMON_API void GetFileNameByNumberA(char* out, const char* ext, const char* prefix, uint32_t number);
ZOLT_COMMON_API void GetFileNameByNumberW(wchar_t* out, const wchar_t* ext, const wchar_t* prefix, uint32_t number);
// prefix + [YYYY_MM_DD_] + hh_mm_ss + [_mmm] + suffix + extension (an empty one adds nothing).
ZOLT_COMMON_API void GetFileNameByDateA(char* out, const char* ext, const char* prefix, const char* suffix,
                                        int reserved, int withDate, int withMilliseconds);
ZOLT_COMMON_API void GetFileNameByDateW(wchar_t* out, const wchar_t* ext, const wchar_t* prefix,
                                        const wchar_t* suffix, int reserved, int withDate, int withMilliseconds);
// prefix + count characters from the runtime's pseudo-random generator + extension.
ZOLT_COMMON_API void GetFileNameByRandomA(char* out, const char* ext, const char* prefix, int count);
ZOLT_COMMON_API void GetFileNameByRandomW(wchar_t* out, const wchar_t* ext, const wchar_t* prefix, int count);
