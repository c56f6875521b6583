#pragma once
// Finding an entry by its exact (case-sensitive) name in a folder or a folder tree.
#include <cwchar>

#include "common/platform/zolt_common_export.h"

// 1 when folder directly holds a file or folder of exactly that name.
ZOLT_COMMON_API int FindFileInFolderA(const char* folder, const char* name, int includeHidden);
ZOLT_COMMON_API int FindFileInFolderW(const wchar_t* folder, const wchar_t* name, int includeHidden);
// Searches root + "/" + relative and, with recurse, every folder below it (depth first, links
// not entered). outPath (MAX_PATH, may be null) gets the containing folder + "/" + name; a hit
// whose path would not fit there is passed over.
ZOLT_COMMON_API int FindFileInSubFolderA(const char* root, const char* relative, const char* name,
                                         int includeHidden, int recurse, char* outPath);
ZOLT_COMMON_API int FindFileInSubFolderW(const wchar_t* root, const wchar_t* relative, const wchar_t* name,
                                         int includeHidden, int recurse, wchar_t* outPath);
