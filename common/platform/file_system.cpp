/*
 * Wraps the system calls that inspect, create, remove and rename file system entries. The
 * functions share no state and report failure only through their return value. The path and
 * open-file identity functions work as a pair: equal device and inode numbers mean that both name
 * the same file. PlatformCanonicalPath is the one with steps of its own and builds its result part
 * by part.
 */
#include "common/platform/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

PlatformPathKind PlatformGetPathKind(const char* path) {
    struct stat st;
    if (path == nullptr || stat(path, &st) != 0) return PlatformPathKind::Missing;
    // Whatever is not a folder counts as File, devices and pipes included.
    return S_ISDIR(st.st_mode) ? PlatformPathKind::Folder : PlatformPathKind::File;
}

PlatformPathKind PlatformGetOpenFileKind(std::FILE* file) {
    struct stat st;
    if (file == nullptr || fstat(fileno(file), &st) != 0) return PlatformPathKind::Missing;
    return S_ISDIR(st.st_mode) ? PlatformPathKind::Folder : PlatformPathKind::File;
}

bool PlatformGetFileIdentity(const char* path, uint64_t* device, uint64_t* inode) {
    struct stat st;
    if (path == nullptr || stat(path, &st) != 0) return false;
    *device = static_cast<uint64_t>(st.st_dev);
    *inode = static_cast<uint64_t>(st.st_ino);
    return true;
}

bool PlatformGetOpenFileIdentity(std::FILE* file, uint64_t* device, uint64_t* inode) {
    struct stat st;
    if (file == nullptr || fstat(fileno(file), &st) != 0) return false;
    *device = static_cast<uint64_t>(st.st_dev);
    *inode = static_cast<uint64_t>(st.st_ino);
    return true;
}

// Creates one level only, and an existing entry gives false; the process umask narrows the 0777.
bool PlatformCreateFolder(const char* path) { return mkdir(path, 0777) == 0; }

bool PlatformRemoveFolder(const char* path) { return rmdir(path) == 0; }

bool PlatformDeleteFile(const char* path) { return unlink(path) == 0; }

bool PlatformRenameNoReplace(const char* from, const char* to) {
    if (from == nullptr || to == nullptr) return false;
    if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return true;
    // Only these two errors mean that the flag is unsupported. Others, such as EEXIST for a taken
    // destination, are final. Linux refuses hard links to folders, so the fallback can move files
    // but returns false for a folder.
    if (errno != EINVAL && errno != ENOSYS) return false;
    // File systems without the flag: a hard link fails on an existing name just the same.
    if (link(from, to) != 0) return false;
    unlink(from);
    return true;
}

bool PlatformIsSymbolicLink(const char* path) {
    struct stat st;
    return path != nullptr && lstat(path, &st) == 0 && S_ISLNK(st.st_mode);
}

bool PlatformCanonicalPath(const char* path, std::string* out) {
    if (path == nullptr || path[0] == '\0') return false;
    std::string resolved;
    if (path[0] != '/') {
        char* cwd = getcwd(nullptr, 0);
        if (cwd == nullptr) return false;
        resolved = cwd;
        free(cwd);
    }
    // While this is 0, resolved names an existing place with its links already followed.
    int missingParts = 0;  // trailing parts that do not exist: only text, no link to resolve
    const char* p = path;
    while (*p != '\0') {
        while (*p == '/') ++p;
        const char* end = p;
        while (*end != '\0' && *end != '/') ++end;
        const std::string part(p, static_cast<size_t>(end - p));
        p = end;
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            // Links before this point are already resolved, so cutting the text yields the real
            // parent. At the root resolved is empty and stays so.
            const size_t slash = resolved.find_last_of('/');
            resolved.erase(slash == std::string::npos ? 0 : slash);
            // Back at 0, the next part is looked up on disk again: in "/a/new/../b" with no "new"
            // in /a, "new" raises the count to 1, ".." drops it to 0, and "b" goes through
            // realpath.
            if (missingParts > 0) --missingParts;
            continue;
        }
        std::string next = resolved + "/" + part;
        char* real = missingParts == 0 ? realpath(next.c_str(), nullptr) : nullptr;
        if (real != nullptr) {
            next = real;
            free(real);
        } else if (missingParts == 0) {
            // An entry that exists but cannot be resolved (a dangling link, a loop) has no
            // canonical form: writing through it could land anywhere.
            struct stat st;
            if (lstat(next.c_str(), &st) == 0) return false;
            ++missingParts;
        } else {
            ++missingParts;
        }
        resolved = next;
    }
    *out = resolved.empty() ? std::string("/") : resolved;
    return true;
}
