#pragma once
// Whole files in memory: read, write or append, release.
#include <cstdint>
#include <cwchar>

#include "common/platform/zolt_common_export.h"

// Bytes read into a new buffer stored in *out (release with ReleaseFileData); with a null out,
// the size alone. 0 and *out null for folders, missing, unreadable or empty files.
ZOLT_COMMON_API int64_t ReadFileDataA(const char* path, uint8_t** out);
ZOLT_COMMON_API int64_t ReadFileDataW(const wchar_t* path, uint8_t** out);
// Writes a new file (append 0) or appends (append non-zero); a file that cannot be opened is
// traced as a warning.
ZOLT_COMMON_API void WriteFileDataA(const char* path, const void* data, uint64_t length, int append);
ZOLT_COMMON_API void WriteFileDataW(const wchar_t* path, const void* data, uint64_t length, int append);
ZOLT_COMMON_API void ReleaseFileData(void* data);
