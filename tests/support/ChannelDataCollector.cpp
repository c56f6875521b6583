/*
 * Collects channel rows from a listener callback and matches the collected frames against the
 * output of a stream generator. The callback appends under a mutex, and Frames and Rows hand out
 * copies under the same mutex, so a test may read while another thread delivers. The two free
 * functions work on such a copy and take no lock.
 */
#include "tests/support/ChannelDataCollector.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace zolt_test {

void ChannelDataCollector::OnRadarChannelDataInfo(uint64_t frameIndex, int tx, int rx, const void* samples, int count,
                                                  uint64_t) {
    const int16_t* values = static_cast<const int16_t*>(samples);
    std::lock_guard<std::mutex> guard(mMutex);
    // Compares with the newest frame only, so indexes 5, 6, 5 give three frames, not two.
    if (mFrames.empty() || mFrames.back().index != frameIndex) {
        mFrames.emplace_back();
        mFrames.back().index = frameIndex;
    }
    mFrames.back().channels.push_back(tx);
    mFrames.back().subIndexes.push_back(rx);
    // Copies the samples, so the caller's buffer may be reused after the call. A count of zero or
    // below stores an empty plane, which keeps the three lists equally long.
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
        // The search starts behind the last match: frames equal to generated 1, 3, 2 give 1, 3, 0,
        // and a repeated frame gives 0 as well unless a later generated frame has the same planes.
        for (int g = last + 1; g <= frameCount && found == 0; ++g)
            if (frame.planes == generator.ExpectedFrame(g).planes) found = g;
        numbers.push_back(found);
        if (found == 0) break;
        last = found;
    }
    return numbers;
}

std::vector<ChannelDataCollector::Frame> WithoutFrameCutByStop(const RadarStreamGenerator& generator,
                                                               std::vector<ChannelDataCollector::Frame> frames,
                                                               int frameCount) {
    if (frames.empty() || frameCount < 1) return frames;
    const size_t planesPerFrame = generator.ExpectedFrame(1).planes.size();
    const ChannelDataCollector::Frame& last = frames.back();
    // A full last frame was not cut. This also bounds the std::equal below, which reads as many
    // planes from the generated frame as the last frame has.
    if (last.planes.size() >= planesPerFrame) return frames;
    bool prefix = false;
    for (int g = 1; g <= frameCount && !prefix; ++g) {
        const std::vector<std::vector<int16_t>> planes = generator.ExpectedFrame(g).planes;
        prefix = std::equal(last.planes.begin(), last.planes.end(), planes.begin());
    }
    EXPECT_TRUE(prefix) << "frame " << last.index << " (" << last.planes.size() << " of " << planesPerFrame
                        << " planes) is no generated frame's beginning";
    // The reference last dies here, so the message above has to be built first. The frame is
    // dropped even when the check failed.
    frames.pop_back();
    return frames;
}

}  // namespace zolt_test
