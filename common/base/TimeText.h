#pragma once
// Time stamps and calendar times read from text.
#include <cwchar>

#include "common/platform/win_types.h"
#include "common/platform/zolt_common_export.h"

// Milliseconds of "h:m:s" with an optional fraction of 1 to 3 digits after "," or "."
// ("01:02:03,456"); 0 when a ":" is missing or the fraction has another length. Only the length
// characters are read (negative: up to the terminator).
ZOLT_COMMON_API int TimeStringToInt_HMS(const char* text, int length);
// The same for "m:s" ("02:03.456"); "." is looked for before ",".
ZOLT_COMMON_API int TimeStringToInt_MS(const char* text, int length);

// Scans "%04hd/%02hd/%02hd %02hd:%02hd:%02hd" into year, month, day, hour, minute and second;
// returns the number of fields read (day of week and milliseconds stay as they are).
ZOLT_COMMON_API int StringToSystemTimeA(const char* text, SYSTEMTIME* out);
ZOLT_COMMON_API int StringToSystemTimeW(const wchar_t* text, SYSTEMTIME* out);
