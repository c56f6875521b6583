#pragma once
// A channel-data listener that keeps every row it is given, grouped into frames in arrival
// order (a new frame starts when the frame index changes).
#include <cstdint>
#include <mutex>
#include <vector>

#include "dataprocess/acquisition/RadarListeners.h"
#include "RadarStreamGenerator.h"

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

// For each frame the number (1..frameCount) of the generated frame with the same planes, each later
// than the one before; stops with 0 at a frame that is none of them (mixed or out of order).
std::vector<int> GeneratedFrameNumbers(const RadarStreamGenerator& generator,
                                       const std::vector<ChannelDataCollector::Frame>& frames, int frameCount);

// A Stop may cut the frame being delivered: the listener got its first planes, not the rest.
// Returns frames without such a last frame, after checking (as a test failure) that it is one:
// fewer than planesPerFrame planes, each the one of that place in some generated frame.
std::vector<ChannelDataCollector::Frame> WithoutFrameCutByStop(const RadarStreamGenerator& generator,
                                                               std::vector<ChannelDataCollector::Frame> frames,
                                                               int frameCount);

}  // namespace zolt_test
