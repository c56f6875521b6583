#pragma once
// A process's parent, image name and image folder.
#include <cstdint>
#include <cwchar>

#include "common/platform/zolt_common_export.h"

// 0xFFFFFFFF when the process cannot be queried.
ZOLT_COMMON_API uint32_t GetParentProcessID(uint32_t pid);
// Non-zero on success. out (MAX_PATH, may be null) gets the full image path (fullPath non-zero)
// or its file name; a text that does not fit in 259 characters is a failure, never cut.
ZOLT_COMMON_API int GetProgramNameA(uint32_t pid, int fullPath, char* out);
ZOLT_COMMON_API int GetProgramNameW(uint32_t pid, int fullPath, wchar_t* out);
// The image's folder: the narrow form without its trailing separator, the wide form with it.
ZOLT_COMMON_API int GetProgramPathA(uint32_t pid, char* out);
ZOLT_COMMON_API int GetProgramPathW(uint32_t pid, wchar_t* out);
