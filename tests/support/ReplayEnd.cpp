/*
 * Latches the end of a replay under a mutex, so a wait begun after the end still returns at once.
 */
#include "tests/support/ReplayEnd.h"

namespace zolt_test {

void ReplayEnd::OnFileRadarReadEnd(uint64_t) {
    std::lock_guard<std::mutex> lock(mMutex);
    mEnded = true;
    mChanged.notify_all();
}

bool ReplayEnd::WaitEnd(std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(mMutex);
    return mChanged.wait_for(lock, limit, [&] { return mEnded; });
}

}  // namespace zolt_test
