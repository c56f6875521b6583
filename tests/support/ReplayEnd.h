#pragma once
// Tells when the file device has read a recording to its end.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "dataprocess/acquisition/RadarListeners.h"

namespace zolt_test {

class ReplayEnd : public IFileRadarDataSource {
public:
    void OnFileRadarReadEnd(uint64_t) override;
    // False when the recording was not read to its end within the limit.
    bool WaitEnd(std::chrono::milliseconds limit);

private:
    std::mutex mMutex;
    std::condition_variable mChanged;
    bool mEnded = false;
};

}  // namespace zolt_test
