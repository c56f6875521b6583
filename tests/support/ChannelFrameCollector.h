#pragma once
// A channel-output listener that groups the rows it receives into frames in arrival order.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "dataprocess/acquisition/RadarListeners.h"

namespace zolt_test {

class FrameCollector : public IRadarChannelDataListener {
public:
    struct Frame {
        uint64_t index = 0;
        std::vector<int> channels;
        std::vector<int> subIndexes;
        std::vector<std::vector<int16_t>> planes;
    };
    void OnRadarChannelDataInfo(uint64_t frameIndex, int tx, int rx, const void* samples, int count,
                                uint64_t user) override;
    std::vector<Frame> Frames();
    size_t Rows();
    void Clear();

private:
    std::mutex mMutex;
    std::vector<Frame> mFrames;
    size_t mRows = 0;
};

}  // namespace zolt_test
