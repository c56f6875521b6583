/*
 * Reads a file's times with statx, following links, and hands the requested ones to
 * PlatformEpochToLocalTime.
 */
#include "common/platform/file_times.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "common/platform/local_time.h"

namespace {
void Convert(const statx_timestamp& ts, SYSTEMTIME* out) {
    if (out != nullptr) PlatformEpochToLocalTime(ts.tv_sec, ts.tv_nsec, out);
}
}  // namespace

bool PlatformGetFileTimes(const char* path, SYSTEMTIME* creation, SYSTEMTIME* access, SYSTEMTIME* write) {
    struct statx sx;
    if (path == nullptr ||
        statx(AT_FDCWD, path, 0, STATX_BTIME | STATX_ATIME | STATX_MTIME, &sx) != 0)
        return false;
    // The kernel clears STATX_BTIME in the returned mask when it has no birth time to give.
    Convert((sx.stx_mask & STATX_BTIME) ? sx.stx_btime : sx.stx_mtime, creation);
    Convert(sx.stx_atime, access);
    Convert(sx.stx_mtime, write);
    return true;
}

bool PlatformGetProgramWriteTime(SYSTEMTIME* write) {
    // This link leads to the running executable; statx follows it, so the time is the program's
    // own.
    return PlatformGetFileTimes("/proc/self/exe", nullptr, nullptr, write);
}
