/*
 * Reads a thread's state from the proc file system and polls a condition until it holds twice
 * running.
 */
#include "tests/support/ThreadState.h"

#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

namespace zolt_test {

pid_t CurrentThreadId() { return gettid(); }

bool ThreadSleeps(pid_t tid) {
    if (tid == 0) return false;
    std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string line;
    std::getline(stat, line);
    // The state follows the command name, which may itself hold spaces and parentheses.
    const size_t close = line.rfind(')');
    // In 12 (a) b) S 1 the last parenthesis is followed by a space and then the state. An
    // unreadable file leaves the line empty and gives false.
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'S';
}

bool WaitUntilSeenAsleep(const std::function<bool()>& asleep, uint32_t timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (int seen = 0; seen < 2;) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        // One look that finds it awake starts the count again.
        seen = asleep() ? seen + 1 : 0;
    }
    return true;
}

}  // namespace zolt_test
