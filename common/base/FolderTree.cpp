/*
 * Deletes, creates and copies folder trees by recursion over the listings from ListFolderEntries.
 * The exported functions turn away null paths, convert the rest with SystemPath and hand over to
 * RemoveTree, CreateTree or CopyTreeFromRoot; copying also uses CreateTree to make each
 * destination folder before filling it. Results of the single delete, create and copy calls are
 * not looked at, so one failed entry does not stop the others and the caller is not told.
 */
#include "common/base/FolderTree.h"

#include <cstdint>
#include <string>
#include <vector>

#include "common/base/FileCopyWithCallback.h"
#include "common/base/folder_walk_internal.h"
#include "common/base/system_path_internal.h"
#include "common/platform/file_system.h"

namespace {
// Works depth first, because a subfolder has to be emptied before it can be removed. The removal
// is tried even if the filter kept some files, so it relies on PlatformRemoveFolder refusing a
// folder with content.
void RemoveTree(const std::string& folder, const char* filter, bool removeFolders, bool recurse) {
    std::vector<PlatformFolderEntry> folders;
    std::vector<PlatformFolderEntry> files;
    // Without recurse no subfolders are collected, so the loop below has nothing to do and
    // removeFolders has no effect.
    if (!ListFolderEntries(folder, recurse ? &folders : nullptr, &files, filter, true)) return;
    for (const PlatformFolderEntry& sub : folders) {
        std::string path = JoinPath(folder, sub.name);
        if (sub.isLink) {
            // What the link points to lies outside this tree: only the link itself may go.
            if (removeFolders) PlatformDeleteFile(path.c_str());
            continue;
        }
        RemoveTree(path, filter, removeFolders, recurse);
        if (removeFolders) PlatformRemoveFolder(path.c_str());
    }
    for (const PlatformFolderEntry& file : files) PlatformDeleteFile(JoinPath(folder, file.name).c_str());
}

// Makes parents before children: for "/a/b/c" it calls itself with "/a/b", then "/a", stops at the
// first folder that exists and creates the missing ones on the way back. A relative "a" has no
// separator, so no parent is sought.
void CreateTree(std::string path) {
    while (path.size() > 1 && IsPathSeparator(path.back())) path.pop_back();
    if (path.empty() || (path.size() == 1 && IsPathSeparator(path[0]))) return;
    if (PlatformGetPathKind(path.c_str()) == PlatformPathKind::Folder) return;
    size_t sep = path.find_last_of('/');
    // For "/a" the separator is at 0; keeping one character passes "/" as the parent instead of an
    // empty path.
    if (sep != std::string::npos) CreateTree(path.substr(0, sep == 0 ? 1 : sep));
    PlatformCreateFolder(path.c_str());
}

// Device and inode identify a folder whatever path leads to it, so the comparison holds where the
// path texts differ. With known false the check is off.
struct FileIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
    bool known = false;
};

// Creates the destination before listing the source, so an empty source folder still gets its
// counterpart. skip is handed down unchanged, since the folder to avoid may lie at any depth.
void CopyTree(const std::string& source, const std::string& destination, const FileIdentity& skip) {
    CreateTree(destination);
    std::vector<PlatformFolderEntry> folders;
    std::vector<PlatformFolderEntry> files;
    if (!ListFolderEntries(source, &folders, &files, nullptr, true)) return;
    for (const PlatformFolderEntry& sub : folders) {
        // Entering a linked folder could leave the tree or lead back to a parent and never end.
        // The file loop below has no such test.
        if (sub.isLink) continue;
        std::string from = JoinPath(source, sub.name);
        uint64_t device = 0, inode = 0;
        // The destination itself, met while walking the source, would be copied without end.
        if (skip.known && PlatformGetFileIdentity(from.c_str(), &device, &inode) && device == skip.device &&
            inode == skip.inode)
            continue;
        CopyTree(from, JoinPath(destination, sub.name), skip);
    }
    for (const PlatformFolderEntry& file : files)
        CopyFileWithCallback(JoinPath(source, file.name).c_str(), JoinPath(destination, file.name).c_str(), nullptr,
                             0);
}

void CopyTreeFromRoot(const std::string& source, const std::string& destination) {
    CreateTree(destination);
    // The identity can be read only once the destination exists, hence the CreateTree above.
    // Without it, copying "/a" to "/a/b" would meet "b" in the listing and go on to "/a/b/b",
    // "/a/b/b/b" and so on.
    FileIdentity skip;
    skip.known = PlatformGetFileIdentity(destination.c_str(), &skip.device, &skip.inode);
    CopyTree(source, destination, skip);
}
}  // namespace

void RemoveFileA(const char* folder, const char* filter, int removeFolders, int recurse) {
    if (folder == nullptr || *folder == '\0') return;
    RemoveTree(SystemPath(folder), filter, removeFolders != 0, recurse != 0);
}

void RemoveFileW(const wchar_t* folder, const wchar_t* filter, int removeFolders, int recurse) {
    if (folder == nullptr || *folder == L'\0') return;
    // Kept in a local so that the pointer from c_str() stays valid through the whole recursion.
    std::string narrowFilter = ToNarrowText(filter, -1);
    RemoveTree(SystemPath(folder), filter == nullptr ? nullptr : narrowFilter.c_str(), removeFolders != 0,
               recurse != 0);
}

void RecursiveCreateDirectoryA(const char* path) {
    if (path != nullptr) CreateTree(SystemPath(path));
}

void RecursiveCreateDirectoryW(const wchar_t* path) {
    if (path != nullptr) CreateTree(SystemPath(path));
}

void RecursiveCopyDirectoryA(const char* source, const char* destination) {
    if (source == nullptr || destination == nullptr) return;
    CopyTreeFromRoot(SystemPath(source), SystemPath(destination));
}

void RecursiveCopyDirectoryW(const wchar_t* source, const wchar_t* destination) {
    if (source == nullptr || destination == nullptr) return;
    CopyTreeFromRoot(SystemPath(source), SystemPath(destination));
}
