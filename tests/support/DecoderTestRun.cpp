/*
 * Drives a decoder from the test thread and compares what comes out with the expected frames. The
 * constructor hooks a capturing sink behind the decoder, the Push methods cut a byte stream into
 * blocks and feed them in, and Frames groups the captured items by frame index for the Expect
 * functions. The decoder is held by reference, so it has to outlive the run.
 */
#include "tests/support/DecoderTestRun.h"

#include <algorithm>
#include <atomic>
#include <string>

#include <gtest/gtest.h>

#include "dataprocess/acquisition/MCUDataWrapper.h"
#include "dataprocess/filters/RadarPlaneItem.h"
#include "dataprocess/parameter/RadarParameter.h"

namespace zolt_test {

DecoderTestRun::DecoderTestRun(CRadarDataFilter& decoder, bool start) : mSink("DecodedSink"), mDecoder(decoder) {
    // The sink is attached before the start, so it is in place for the first decoded item.
    mDecoder.AddOutput(&mSink);
    if (start) Start();
}

DecoderTestRun::~DecoderTestRun() {
    // The order matters: the decoder stops first, then lets go of mSink, which is destroyed right
    // after this body. The global record is reset last, when the decoder no longer runs.
    Stop();
    mDecoder.DelAllOutput();
    ZOLT_Interface_RadarParameter_Init(&gRadarParameter);
}

void DecoderTestRun::Start() { mDecoder.Start(); }

// Both passes even when a callback already ran PrepareStop: FinishStop joins the threads.
void DecoderTestRun::Stop() { StopTree(mDecoder); }

void DecoderTestRun::Push(const std::vector<uint8_t>& bytes, size_t blockSize, int subIndex) {
    if (blockSize == 0) blockSize = std::max<size_t>(bytes.size(), 1);
    for (size_t pos = 0; pos < bytes.size(); pos += blockSize) {
        // The last block takes what is left: 10 bytes in blocks of 4 go in as 4, 4 and 2.
        const size_t n = std::min(blockSize, bytes.size() - pos);
        tagDATAFOLLOWBUFFER item =
            MakeItem(std::vector<uint8_t>(bytes.begin() + pos, bytes.begin() + pos + n), 0, 0, subIndex);
        mDecoder.PushData(&item, 0);
    }
}

void DecoderTestRun::PushCut(const std::vector<uint8_t>& bytes, const std::vector<size_t>& cuts) {
    size_t begin = 0;
    std::vector<size_t> ends(cuts);
    // The end of the bytes acts as a final cut, so the tail behind the last given offset is pushed
    // too.
    ends.push_back(bytes.size());
    for (size_t end : ends) {
        end = std::min(end, bytes.size());
        // Skips empty blocks from repeated or out-of-range cuts: {4, 4, 20} on 10 bytes pushes
        // 0..4 and 4..10.
        if (end <= begin) continue;
        tagDATAFOLLOWBUFFER item = MakeItem(std::vector<uint8_t>(bytes.begin() + begin, bytes.begin() + end), 0);
        mDecoder.PushData(&item, 0);
        begin = end;
    }
}

void DecoderTestRun::PushMCU(const std::vector<uint8_t>& bytes, size_t blockSize) {
    if (blockSize == 0) blockSize = std::max<size_t>(bytes.size(), 1);
    // Lives outside the loop because a wrapped packet may be split between two blocks; the carry
    // takes its state from one call to the next.
    tagMCU_DATA_CARRY carry;
    std::atomic<uint64_t> counter(0);
    for (size_t pos = 0; pos < bytes.size(); pos += blockSize) {
        const size_t n = std::min(blockSize, bytes.size() - pos);
        CDataFollowBufferList items;
        UnpackMCUDataWrapper(&carry, bytes.data() + pos, static_cast<int>(n), &counter, &items);
        while (tagDATAFOLLOWBUFFER* item = items.TakeHead()) {
            // TakeHead passes ownership to this loop. Items of other channels are not pushed, but
            // they are deleted just the same.
            if (item->channel == 0) mDecoder.PushData(item, 0);
            delete item;
        }
    }
}

void DecoderTestRun::PushInLayout(const std::vector<uint8_t>& bytes, RadarStreamLayout layout, size_t blockSize) {
    if (layout == RadarStreamLayout::MCUWrapped)
        PushMCU(bytes, blockSize);
    else
        Push(bytes, blockSize);
}

std::vector<DecodedFrame> DecoderTestRun::Frames(size_t frames, size_t itemsPerFrame) {
    // Two frames of 12 items wait for 24. With either argument at 0 there is no wait, and the
    // result holds what has arrived so far.
    if (frames > 0 && itemsPerFrame > 0) mSink.WaitForCount(frames * itemsPerFrame);
    std::vector<DecodedFrame> out;
    for (const tagDATAFOLLOWBUFFER& item : mSink.Items()) {
        if (out.empty() || out.back().frameIndex != item.frameIndex) {
            out.emplace_back();
            out.back().frameIndex = item.frameIndex;
        }
        DecodedFrame& f = out.back();
        f.channels.push_back(item.channel);
        f.subIndexes.push_back(item.subIndex);
        const int16_t* v = RadarPlaneItem_GetValues(&item);
        f.planes.emplace_back(v, v + RadarPlaneItem_GetValueCount(&item));
    }
    return out;
}

void ExpectFrameCount(const std::vector<DecodedFrame>& frames, size_t count) { EXPECT_EQ(frames.size(), count); }

void ExpectFramesInChannelOrder(const std::vector<DecodedFrame>& frames,
                                const std::vector<RadarExpectedFrame>& expected, size_t itemsPerFrame,
                                size_t planesPerChannel) {
    // Guards the index into expected. Fewer frames than expected pass here, which is why the count
    // has its own check in ExpectFrameCount.
    ASSERT_LE(frames.size(), expected.size());
    for (size_t f = 0; f < frames.size(); ++f) {
        SCOPED_TRACE("frame " + std::to_string(f + 1));
        EXPECT_EQ(frames[f].frameIndex, static_cast<uint64_t>(f + 1));
        // Fatal, because the loop below indexes the lists up to itemsPerFrame. Frames fills
        // channels, sub-indexes and planes together, so one size covers all three.
        ASSERT_EQ(frames[f].planes.size(), itemsPerFrame);
        for (size_t k = 0; k < itemsPerFrame; ++k) {
            // With two planes per channel, item 5 must be channel 2, sub-index 1. planesPerChannel
            // must not be zero.
            EXPECT_EQ(frames[f].channels[k], static_cast<int>(k / planesPerChannel));
            EXPECT_EQ(frames[f].subIndexes[k], static_cast<int>(k % planesPerChannel));
            EXPECT_TRUE(frames[f].planes[k] == expected[f].planes[k]) << "plane " << k;
        }
    }
}

}  // namespace zolt_test
