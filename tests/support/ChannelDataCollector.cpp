#include "tests/support/ChannelDataCollector.h"

namespace zolt_test {

void ChannelDataCollector::OnRadarChannelDataInfo(uint64_t frameIndex, int tx, int rx, const void* samples, int count,
                                                  uint64_t) {
    const int16_t* values = static_cast<const int16_t*>(samples);
    std::lock_guard<std::mutex> guard(mMutex);
    if (mFrames.empty() || mFrames.back().index != frameIndex) {
        mFrames.emplace_back();
        mFrames.back().index = frameIndex;
    }
    mFrames.back().channels.push_back(tx);
    mFrames.back().subIndexes.push_back(rx);
    mFrames.back().planes.emplace_back(values, values + (count > 0 ? count : 0));
    ++mRows;
}

std::vector<ChannelDataCollector::Frame> ChannelDataCollector::Frames() {
    std::lock_guard<std::mutex> guard(mMutex);
    return mFrames;
}

size_t ChannelDataCollector::Rows() {
    std::lock_guard<std::mutex> guard(mMutex);
    return mRows;
}

void ChannelDataCollector::Clear() {
    std::lock_guard<std::mutex> guard(mMutex);
    mFrames.clear();
    mRows = 0;
}

std::vector<int> GeneratedFrameNumbers(const RadarStreamGenerator& generator,
                                       const std::vector<ChannelDataCollector::Frame>& frames, int frameCount) {
    std::vector<int> numbers;
    int last = 0;
    for (const ChannelDataCollector::Frame& frame : frames) {
        int found = 0;
        for (int g = last + 1; g <= frameCount && found == 0; ++g)
            if (frame.planes == generator.ExpectedFrame(g).planes) found = g;
        numbers.push_back(found);
        if (found == 0) break;
        last = found;
    }
    return numbers;
}

}  // namespace zolt_test
