#pragma once
// Path text: joining, trailing separators, parent folder, file name and extension.
// "/" and "\\" both count as separators; added separators are "/". A path buffer holds
// MAX_PATH characters: nothing here writes more than 259 and a terminator.
#include <cwchar>

#include "common/platform/zolt_common_export.h"

// folder + "/" (unless empty or already ending in a separator) + name, cut at 259 characters;
// out may be the folder buffer. 0 only for a null out.
ZOLT_COMMON_API int CombinePathNameA(char* out, const char* folder, const char* name);
ZOLT_COMMON_API int CombinePathNameW(wchar_t* out, const wchar_t* folder, const wchar_t* name);
// Appends "/" in place to a non-empty path without a trailing separator (when it still fits);
// returns the length before.
ZOLT_COMMON_API int FixToPathNameA(char* path);
ZOLT_COMMON_API int FixToPathNameW(wchar_t* path);
// Removes one trailing separator in place.
ZOLT_COMMON_API void FixToFileNameA(char* path);
ZOLT_COMMON_API void FixToFileNameW(wchar_t* path);
// The path without its last element: the narrow form drops the separator ('/a/b.txt' gives
// '/a'), the wide form keeps it ('/a/'); just below the root both give '/'. out may be path.
ZOLT_COMMON_API int GetFileParentDirA(char* out, const char* path);
ZOLT_COMMON_API int GetFileParentDirW(wchar_t* out, const wchar_t* path);
// The text after the last separator (the whole path without one).
ZOLT_COMMON_API int GetFileShortNameA(char* out, const char* path);
ZOLT_COMMON_API int GetFileShortNameW(wchar_t* out, const wchar_t* path);
// The text after the last "." of the file name (a dot in a folder name does not count), cut
// to outLength - 1 characters; empty without one.
ZOLT_COMMON_API void GetFileExtNameA(const char* path, char* out, int outLength);
ZOLT_COMMON_API void GetFileExtNameW(const wchar_t* path, wchar_t* out, int outLength);
// Replaces the file name's extension from its last "." by ext (with its dot); an empty ext
// drops it; a name without "." gets ext appended. A result over 259 characters changes nothing.
ZOLT_COMMON_API void SetFileExtNameA(char* path, const char* ext);
ZOLT_COMMON_API void SetFileExtNameW(wchar_t* path, const wchar_t* ext);
