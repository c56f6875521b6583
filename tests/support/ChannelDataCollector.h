#pragma once
// A channel-data listener that keeps every row it is given, grouped into frames in arrival
// order (a new frame starts when the frame index changes).
#include <cstdint>
#include <mutex>
#include <vector>

#include "dataprocess/acquisition/RadarListeners.h"

namespace zolt_test {

class ChannelDataCollector : public IRadarChannelDataListener {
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
