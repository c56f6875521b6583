#pragma once
// Runs a data filter the way the source's writer thread drives it, from the test thread:
//
//   DecoderTestRun run(decoder);           decoder gets a capturing child and is started
//   run.Push(bytes, blockSize);            blocks of that size (0 = one block), sub index -1
//   run.PushMCU(bytes, blockSize);         unwrapped first; each payload goes with its subtype
//   run.Frames(count)                      waits for that many frames at the child
//
// The record must be set before the run is made (the decoder reads it at start). The run stops
// the decoder and restores the record's defaults when it ends.
#include <cstdint>
#include <vector>

#include "dataprocess/filters/CRadarDataFilter.h"
#include "tests/support/PipelineTestKit.h"
#include "tests/support/RadarStreamGenerator.h"

namespace zolt_test {

struct DecodedFrame {
    uint64_t frameIndex = 0;
    std::vector<int> channels;    // per item, in arrival order
    std::vector<int> subIndexes;  // per item
    std::vector<std::vector<int16_t>> planes;
};

class DecoderTestRun {
public:
    explicit DecoderTestRun(CRadarDataFilter& decoder, bool start = true);
    ~DecoderTestRun();
    DecoderTestRun(const DecoderTestRun&) = delete;
    DecoderTestRun& operator=(const DecoderTestRun&) = delete;

    void Start();
    void Stop();
    void Push(const std::vector<uint8_t>& bytes, size_t blockSize = 0, int subIndex = -1);
    // Blocks cut at the given offsets (sorted, inside the bytes).
    void PushCut(const std::vector<uint8_t>& bytes, const std::vector<size_t>& cuts);
    void PushMCU(const std::vector<uint8_t>& bytes, size_t blockSize = 0);
    // PushMCU for an MCU-wrapped stream, Push for the others.
    void PushInLayout(const std::vector<uint8_t>& bytes, RadarStreamLayout layout, size_t blockSize = 0);
    // Frames the child received so far, grouped by frame index in arrival order. With
    // itemsPerFrame > 0, waits until frames x itemsPerFrame items arrived.
    std::vector<DecodedFrame> Frames(size_t frames = 0, size_t itemsPerFrame = 0);
    CapturingSink& Sink() { return mSink; }

private:
    CapturingSink mSink;
    CRadarDataFilter& mDecoder;
};

// Frames 1.. in order, each with itemsPerFrame planes that equal the expected ones, emitted
// channel by channel with planesPerChannel sub-indexes each.
void ExpectFramesInChannelOrder(const std::vector<DecodedFrame>& frames,
                                const std::vector<RadarExpectedFrame>& expected, size_t itemsPerFrame,
                                size_t planesPerChannel);

void ExpectFrameCount(const std::vector<DecodedFrame>& frames, size_t count);

// Pushes the generator's first frames whole in its layout (blocks of blockSize) and expects
// its planes in channel order with items per frame; returns the frames decoded.
template <typename Generator>
std::vector<DecodedFrame> ExpectGeneratorsFrames(DecoderTestRun& run, const Generator& gen, int frames,
                                                 size_t blockSize, size_t items, size_t planesPerChannel) {
    run.PushInLayout(gen.Bytes(frames), gen.Settings().layout, blockSize);
    const std::vector<DecodedFrame> got = run.Frames(static_cast<size_t>(frames), items);
    ExpectFrameCount(got, static_cast<size_t>(frames));
    ExpectFramesInChannelOrder(got, gen.ExpectedFrames(frames), items, planesPerChannel);
    return got;
}

}  // namespace zolt_test
