/*
 * Turns an epoch time into the process's local calendar fields through localtime_r. The tm fields
 * count years from 1900 and months from 0, so 124 and 0 become 2024 and 1; nanoseconds are cut,
 * not rounded, to milliseconds.
 */
#include "common/platform/local_time.h"

#include <ctime>

void PlatformEpochToLocalTime(int64_t seconds, uint32_t nanoseconds, SYSTEMTIME* out) {
    time_t t = static_cast<time_t>(seconds);
    tm local{};
    localtime_r(&t, &local);
    out->wYear = static_cast<WORD>(local.tm_year + 1900);
    out->wMonth = static_cast<WORD>(local.tm_mon + 1);
    out->wDayOfWeek = static_cast<WORD>(local.tm_wday);
    out->wDay = static_cast<WORD>(local.tm_mday);
    out->wHour = static_cast<WORD>(local.tm_hour);
    out->wMinute = static_cast<WORD>(local.tm_min);
    out->wSecond = static_cast<WORD>(local.tm_sec);
    out->wMilliseconds = static_cast<WORD>(nanoseconds / 1000000u);
}
