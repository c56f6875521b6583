#include "common/platform/clock_posix.h"

#include <cstdlib>
#include <ctime>

namespace {
uint32_t TickOffsetFromEnvironment() {
    const char* text = std::getenv("ZOLT_TICK_OFFSET_MS");
    if (text == nullptr || *text == '\0') return 0;
    // Accepts negative offsets too; the tick wraps in 32 bits anyway.
    return static_cast<uint32_t>(std::strtoll(text, nullptr, 0));
}
const uint32_t gTickOffset = TickOffsetFromEnvironment();
}  // namespace

uint32_t PlatformTickCountMS() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
    return static_cast<uint32_t>(ms) + gTickOffset;
}

uint64_t PlatformMonotonicUS() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000u + static_cast<uint64_t>(ts.tv_nsec) / 1000u;
}

void PlatformGetLocalTime(SYSTEMTIME* out) {
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    tm local;
    time_t seconds = ts.tv_sec;
    localtime_r(&seconds, &local);
    out->wYear = static_cast<WORD>(local.tm_year + 1900);
    out->wMonth = static_cast<WORD>(local.tm_mon + 1);
    out->wDayOfWeek = static_cast<WORD>(local.tm_wday);
    out->wDay = static_cast<WORD>(local.tm_mday);
    out->wHour = static_cast<WORD>(local.tm_hour);
    out->wMinute = static_cast<WORD>(local.tm_min);
    out->wSecond = static_cast<WORD>(local.tm_sec);
    out->wMilliseconds = static_cast<WORD>(ts.tv_nsec / 1000000);
}
