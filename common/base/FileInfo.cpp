/*
 * Answers questions about a path through the platform layer. Each A and W pair shares one
 * template, which turns null away with 0 and converts the path with SystemPath. Nothing is kept
 * between calls, so an answer holds only for the moment of asking.
 */
#include "common/base/FileInfo.h"

#include "common/base/system_path_internal.h"
#include "common/platform/file_system.h"
#include "common/platform/file_times.h"

namespace {
template <typename Ch>
int IsDirT(const Ch* path) {
    if (path == nullptr) return 0;
    return PlatformGetPathKind(SystemPath(path).c_str()) == PlatformPathKind::Folder ? 1 : 0;
}

template <typename Ch>
int IsFileExistT(const Ch* path) {
    if (path == nullptr) return 0;
    // Tests against Missing rather than File, so whatever other kind the platform reports counts
    // as existing.
    return PlatformGetPathKind(SystemPath(path).c_str()) != PlatformPathKind::Missing ? 1 : 0;
}

template <typename Ch>
int GetFileSystemTimeT(const Ch* path, SYSTEMTIME* creation, SYSTEMTIME* access, SYSTEMTIME* write) {
    if (path == nullptr) return 0;
    // The times go to locals first, so a failed read changes none of the caller's records and each
    // output pointer may be null on its own.
    SYSTEMTIME c, a, w;
    if (!PlatformGetFileTimes(SystemPath(path).c_str(), &c, &a, &w)) return 0;
    if (creation != nullptr) *creation = c;
    if (access != nullptr) *access = a;
    if (write != nullptr) *write = w;
    return 1;
}
}  // namespace

int IsDirA(const char* path) { return IsDirT(path); }
int IsDirW(const wchar_t* path) { return IsDirT(path); }
int IsFileExistA(const char* path) { return IsFileExistT(path); }
int IsFileExistW(const wchar_t* path) { return IsFileExistT(path); }

int GetFileSystemTimeA(const char* path, SYSTEMTIME* creation, SYSTEMTIME* access, SYSTEMTIME* write) {
    return GetFileSystemTimeT(path, creation, access, write);
}

int GetFileSystemTimeW(const wchar_t* path, SYSTEMTIME* creation, SYSTEMTIME* access, SYSTEMTIME* write) {
    return GetFileSystemTimeT(path, creation, access, write);
}
