#pragma once
// Whole folder trees: delete their content, create a folder with its parents, copy a tree.
// Symbolic links are never entered: a link itself may be deleted, never what it points to.
#include <cwchar>

#include "common/platform/zolt_common_export.h"

// Deletes the files of folder that pass the ";"-separated extension filter (null: all),
// hidden ones included; with recurse, first does the same in every subfolder and, with
// removeFolders, removes each subfolder that became empty. The folder itself stays.
ZOLT_COMMON_API void RemoveFileA(const char* folder, const char* filter, int removeFolders, int recurse);
ZOLT_COMMON_API void RemoveFileW(const wchar_t* folder, const wchar_t* filter, int removeFolders, int recurse);
// Creates the folder and every missing parent; "" and "/" do nothing, failures are ignored.
ZOLT_COMMON_API void RecursiveCreateDirectoryA(const char* path);
ZOLT_COMMON_API void RecursiveCreateDirectoryW(const wchar_t* path);
// Copies the whole tree (hidden entries included), overwriting files; a destination inside
// the source is not copied into itself.
ZOLT_COMMON_API void RecursiveCopyDirectoryA(const char* source, const char* destination);
ZOLT_COMMON_API void RecursiveCopyDirectoryW(const wchar_t* source, const wchar_t* destination);
