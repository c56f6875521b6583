/*
 * Finds an entry by listing folders and comparing names, rather than by asking whether a path
 * exists, so letter case counts even on a file system that ignores it. The FindFileInFolder pair
 * checks one folder through FoundIn. The FindFileInSubFolder pair uses FindBelow, which tests a
 * folder before its subfolders and stops at the first hit that StoreFound can deliver. Comparison
 * is on narrow text; wide names are converted on the way in and the found path on the way out.
 */
#include "common/base/FileFind.h"

#include <string>
#include <vector>

#include "common/base/folder_walk_internal.h"
#include "common/base/system_path_internal.h"

namespace {
bool FoundIn(const std::string& folder, const std::string& name, bool includeHidden) {
    std::vector<PlatformFolderEntry> entries;
    if (!PlatformListFolder(folder.c_str(), entries)) return false;
    // A leading dot marks an entry as hidden: without includeHidden, a search for ".profile" fails
    // even when the entry is there.
    for (const PlatformFolderEntry& entry : entries)
        if ((includeHidden || entry.name[0] != '.') && entry.name == name) return true;
    return false;
}

template <typename Ch>
bool StoreFound(Ch* outPath, const std::string& path);

template <>
bool StoreFound(char* outPath, const std::string& path) {
    if (outPath == nullptr) return true;
    // The terminator comes on top of the limit, so outPath needs room for kMaxPathChars + 1
    // characters.
    if (path.size() > kMaxPathChars) return false;
    path.copy(outPath, path.size());
    outPath[path.size()] = '\0';
    return true;
}

template <>
bool StoreFound(wchar_t* outPath, const std::string& path) {
    if (outPath == nullptr) return true;
    std::wstring wide = ToWideText(path.c_str(), static_cast<int>(path.size()));
    // Checked after widening, because the two forms can differ in length: an accented letter may
    // take two narrow bytes but one wide character.
    if (wide.size() > kMaxPathChars) return false;
    wide.copy(outPath, wide.size());
    outPath[wide.size()] = L'\0';
    return true;
}

template <typename Ch>
bool FindBelow(const std::string& folder, const std::string& name, bool includeHidden, bool recurse, Ch* outPath) {
    // A hit that does not fit is treated like a miss, and the search goes on below this folder.
    if (FoundIn(folder, name, includeHidden) && StoreFound(outPath, JoinPath(folder, name))) return true;
    if (!recurse) return false;
    std::vector<PlatformFolderEntry> folders;
    if (!ListFolderEntries(folder, &folders, nullptr, nullptr, includeHidden)) return false;
    // Skipping links keeps a link to a parent folder from sending the recursion round in circles.
    for (const PlatformFolderEntry& sub : folders)
        if (!sub.isLink && FindBelow(JoinPath(folder, sub.name), name, includeHidden, recurse, outPath)) return true;
    return false;
}

template <typename Ch>
int FindFileInSubFolderT(const Ch* root, const Ch* relative, const Ch* name, int includeHidden, int recurse,
                         Ch* outPath) {
    if (name == nullptr) return 0;
    std::string folder = JoinPath(SystemPath(root), SystemPath(relative));
    return FindBelow(folder, SystemPath(name), includeHidden != 0, recurse != 0, outPath) ? 1 : 0;
}
}  // namespace

int FindFileInFolderA(const char* folder, const char* name, int includeHidden) {
    if (folder == nullptr || name == nullptr) return 0;
    // Only the folder goes through SystemPath; the name is compared as given.
    return FoundIn(SystemPath(folder), name, includeHidden != 0) ? 1 : 0;
}

int FindFileInFolderW(const wchar_t* folder, const wchar_t* name, int includeHidden) {
    if (folder == nullptr || name == nullptr) return 0;
    return FoundIn(SystemPath(folder), ToNarrowText(name, -1), includeHidden != 0) ? 1 : 0;
}

int FindFileInSubFolderA(const char* root, const char* relative, const char* name, int includeHidden, int recurse,
                         char* outPath) {
    return FindFileInSubFolderT(root, relative, name, includeHidden, recurse, outPath);
}

int FindFileInSubFolderW(const wchar_t* root, const wchar_t* relative, const wchar_t* name, int includeHidden,
                         int recurse, wchar_t* outPath) {
    return FindFileInSubFolderT(root, relative, name, includeHidden, recurse, outPath);
}
