#include "common/base/GetModuleLastWriteTime.h"

#include <cstdio>

#include "common/platform/file_times.h"

const char* GetModuleLastWriteTimeA() {
    // Per thread, so that concurrent callers do not see each other's text.
    thread_local char text[64];
    text[0] = '\0';
    SYSTEMTIME written;
    if (PlatformGetProgramWriteTime(&written))
        std::snprintf(text, sizeof text, "%04d/%02d/%02d_%02d:%02d:%02d", written.wYear, written.wMonth, written.wDay,
                      written.wHour, written.wMinute, written.wSecond);
    return text;
}
