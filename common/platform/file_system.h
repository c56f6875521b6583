#pragma once
// What the file system says about one path, and the calls that create or remove entries.
// Paths are UTF-8 with "/" separators.
#include <cstdint>
#include <cstdio>
#include <string>

enum class PlatformPathKind { Missing, File, Folder };

// Follows symbolic links; a dangling link counts as missing.
PlatformPathKind PlatformGetPathKind(const char* path);
// What an open file is (a folder opens for reading on Linux); Missing when it cannot be told.
PlatformPathKind PlatformGetOpenFileKind(std::FILE* file);
// Device and inode of the entry the path names (links followed).
bool PlatformGetFileIdentity(const char* path, uint64_t* device, uint64_t* inode);
// The same for an open file.
bool PlatformGetOpenFileIdentity(std::FILE* file, uint64_t* device, uint64_t* inode);
bool PlatformCreateFolder(const char* path);
bool PlatformRemoveFolder(const char* path);
// Removes a file or a symbolic link itself (never what a link points to).
bool PlatformDeleteFile(const char* path);
// Renames without ever replacing an existing destination (false then).
bool PlatformRenameNoReplace(const char* from, const char* to);
// True for a symbolic link itself (not followed).
bool PlatformIsSymbolicLink(const char* path);
// The absolute form of path: the links of its existing leading part resolved, "." and ".."
// applied, the part that does not exist yet appended as written. False for null, "" or an
// entry that exists but cannot be resolved (a dangling link).
bool PlatformCanonicalPath(const char* path, std::string* out);
