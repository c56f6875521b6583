#pragma once
// The system's single trace channel: one line per call, to one sink and to every callback.
#include <cwchar>

#include "common/platform/zolt_common_export.h"

// Levels the system uses; nothing filters on them.
enum {
    DBG_LEVEL_INFO = 2,
    DBG_LEVEL_WARNING = 3,
    DBG_LEVEL_ERROR = 4,
};

// The finished line (terminated) and its length in bytes; valid only during the call.
typedef void (*DbgOutputCallback)(void* userData, int level, const char* line, int lineLength);

ZOLT_COMMON_CAPI void DbgOutputA(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
ZOLT_COMMON_CAPI void DbgOutputW(int level, const wchar_t* format, ...);
ZOLT_COMMON_CAPI void DbgOutputSetTag(int enable, const char* tag);
ZOLT_COMMON_CAPI void DbgOutputSetDisplayType(int type);
ZOLT_COMMON_CAPI void DbgOutputSetTimeType(int type);
ZOLT_COMMON_CAPI void DbgOutputSetIncludePIDTID(int include);
ZOLT_COMMON_CAPI void DbgOutputAddCallback(DbgOutputCallback function, void* userData);
ZOLT_COMMON_CAPI void DbgOutputDelCallback(DbgOutputCallback function);
ZOLT_COMMON_CAPI void DbgOutputDelAllCallback();
