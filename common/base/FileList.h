#pragma once
// Folder listings into pointer containers: one new string per entry (released with
// FreeFileListA/W), entries sorted by name, links listed as what they point to.
#include <cwchar>

#include "common/platform/zolt_common_export.h"

class CPtrCtrl;

// Empties both lists (without freeing), then lists folder's direct entries: subfolders into
// outFolders, files that pass the ";"-separated extension filter (null or empty: all; each
// item whole, case ignored) into outFiles; either list may be null. Hidden entries (leading
// ".") only with includeHidden; names, or with fullPath folder + "/" + name.
ZOLT_COMMON_API void GetLocalFolderFileListA(const char* folder, CPtrCtrl* outFolders, CPtrCtrl* outFiles,
                                             const char* filter, int includeHidden, int fullPath);
ZOLT_COMMON_API void GetLocalFolderFileListW(const wchar_t* folder, CPtrCtrl* outFolders, CPtrCtrl* outFiles,
                                             const wchar_t* filter, int includeHidden, int fullPath);
// Appends the full paths of the files of root + "/" + relative and, with recurse, of every
// folder below it (links not entered): each subfolder's files, depth first, before the
// folder's own. outFiles is not emptied first.
ZOLT_COMMON_API void GetSubFolderFileListA(const char* root, const char* relative, CPtrCtrl* outFiles,
                                           const char* filter, int includeHidden, int recurse);
ZOLT_COMMON_API void GetSubFolderFileListW(const wchar_t* root, const wchar_t* relative, CPtrCtrl* outFiles,
                                           const wchar_t* filter, int includeHidden, int recurse);
// Frees every string of the list and empties it; null is ignored.
ZOLT_COMMON_API void FreeFileListA(CPtrCtrl* list);
ZOLT_COMMON_API void FreeFileListW(CPtrCtrl* list);
