/*
 * Writes debug text to standard error, but only while the sink is active. The environment switch
 * is read once and, when on, settles the matter; otherwise the tracer state is cached in two
 * atomics and refreshed from /proc when it is a second old. Callers on several threads may refresh
 * at the same time, which only repeats the check.
 */
#include "common/platform/process_wide/debug_output.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/platform/process_wide/tick_count.h"

namespace {
bool ForcedByEnvironment() {
    const char* value = std::getenv("ZOLT_DEBUG_OUTPUT");
    return value != nullptr && std::strcmp(value, "1") == 0;
}

bool TracerAttached() {
    FILE* f = std::fopen("/proc/self/status", "re");
    if (f == nullptr) return false;
    char line[256];
    bool attached = false;
    while (std::fgets(line, sizeof line, f) != nullptr) {
        if (std::strncmp(line, "TracerPid:", 10) == 0) {
            // The field holds the tracer's process id, or 0 when there is none.
            attached = std::atoi(line + 10) != 0;
            break;
        }
    }
    std::fclose(f);
    return attached;
}

// Reading /proc on every line would dominate the cost of tracing: look again once a second.
std::atomic<uint32_t> gLastCheck{0};
// -1 means not checked yet, which forces the first check whatever the tick is.
std::atomic<int> gTracerState{-1};
}  // namespace

bool DebugOutputIsActive() {
    static const bool forced = ForcedByEnvironment();
    if (forced) return true;
    uint32_t now = PlatformTickCountMS();
    int state = gTracerState.load(std::memory_order_relaxed);
    // Unsigned subtraction gives the right age across the tick's wrap: from 0xFFFFFF00 to 0x100 is
    // 512 ms.
    if (state < 0 || now - gLastCheck.load(std::memory_order_relaxed) >= 1000) {
        state = TracerAttached() ? 1 : 0;
        gTracerState.store(state, std::memory_order_relaxed);
        gLastCheck.store(now, std::memory_order_relaxed);
    }
    return state == 1;
}

void OutputDebugStringA(const char* text) {
    if (text == nullptr || !DebugOutputIsActive()) return;
    // One write per line keeps lines of different threads whole.
    size_t length = std::strlen(text);
    while (length > 0) {
        // A write may take only part of the text; the loop sends the rest and gives up on an
        // error.
        ssize_t written = ::write(STDERR_FILENO, text, length);
        if (written <= 0) break;
        text += written;
        length -= static_cast<size_t>(written);
    }
}
