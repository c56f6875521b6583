/*
 * Derives a 32-bit millisecond tick from the monotonic clock plus an atomic offset. The sum is
 * modulo 2^32, so an offset of -1000 is stored as 4294966296 and turns 1500 ms into 500.
 */
#include "common/platform/process_wide/tick_count.h"

#include <atomic>
#include <cstdlib>

#include "common/platform/clock_posix.h"

namespace {
uint32_t TickOffsetFromEnvironment() {
    const char* text = std::getenv("ZOLT_TICK_OFFSET_MS");
    if (text == nullptr || *text == '\0') return 0;
    // Accepts negative offsets too; the tick wraps in 32 bits anyway.
    return static_cast<uint32_t>(std::strtoll(text, nullptr, 0));
}
std::atomic<uint32_t> gTickOffset{TickOffsetFromEnvironment()};
}  // namespace

uint32_t PlatformTickCountMS() {
    return static_cast<uint32_t>(PlatformMonotonicUS() / 1000u) + gTickOffset.load(std::memory_order_relaxed);
}

void PlatformSetTickOffsetMS(uint32_t offset) { gTickOffset.store(offset, std::memory_order_relaxed); }
