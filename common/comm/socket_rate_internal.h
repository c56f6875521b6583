#pragma once
// Bytes-per-second rates of the socket classes, recomputed once more than a second has passed.
#include <atomic>
#include <cstdint>

#include "common/base/MSTime.h"

inline void UpdateSocketRate(std::atomic<uint64_t>& counter, std::atomic<uint32_t>& rate,
                             std::atomic<uint32_t>& rateTime, uint64_t added) {
    const uint64_t total = counter.fetch_add(added) + added;
    const uint32_t now = MS_GetTime();
    const uint32_t elapsed = now - rateTime.load();  // unsigned: the tick wraps
    if (elapsed > 1000) {
        rate = static_cast<uint32_t>(static_cast<double>(total) / elapsed * 1000.0);
        counter = 0;
        rateTime = now;
    }
}
