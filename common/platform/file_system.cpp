#include "common/platform/file_system.h"

#include <sys/stat.h>
#include <unistd.h>

PlatformPathKind PlatformGetPathKind(const char* path) {
    struct stat st;
    if (path == nullptr || stat(path, &st) != 0) return PlatformPathKind::Missing;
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

bool PlatformCreateFolder(const char* path) { return mkdir(path, 0777) == 0; }

bool PlatformRemoveFolder(const char* path) { return rmdir(path) == 0; }

bool PlatformDeleteFile(const char* path) { return unlink(path) == 0; }
