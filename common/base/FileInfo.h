#pragma once
// What a path names: a folder, anything at all, and its times.
#include <cwchar>

#include "common/platform/win_types.h"
#include "common/platform/zolt_common_export.h"

ZOLT_COMMON_API int IsDirA(const char* path);
ZOLT_COMMON_API int IsDirW(const wchar_t* path);
// 1 for a file or a folder of that name.
ZOLT_COMMON_API int IsFileExistA(const char* path);
ZOLT_COMMON_API int IsFileExistW(const wchar_t* path);
// 1 when the times were read; each non-null record gets its time in local time (creation is
// the birth time, or the last write where the file system keeps none). 0 leaves them untouched.
ZOLT_COMMON_API int GetFileSystemTimeA(const char* path, SYSTEMTIME* creation, SYSTEMTIME* access, SYSTEMTIME* write);
ZOLT_COMMON_API int GetFileSystemTimeW(const wchar_t* path, SYSTEMTIME* creation, SYSTEMTIME* access,
                                       SYSTEMTIME* write);
