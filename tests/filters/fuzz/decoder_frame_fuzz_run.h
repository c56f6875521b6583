// Shared body of the decoder harnesses. Input: byte 0 picks a configuration, byte 1 the number
// of split points (0..7), then two bytes per split point (offsets into the rest), then the
// stream. The decoder runs under a capturing child and a parse-result listener; the harness
// aborts when an item is not of plane size, when frame indices do not rise by 1 from 1, when a
// frame lacks items, or when a cache holds more than was given.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "dataprocess/filters/RadarPlaneItem.h"
#include "dataprocess/parameter/RadarParameter.h"
#include "tests/support/DecoderTestRun.h"
#include "tests/support/PipelineTestKit.h"

namespace zolt_fuzz {

struct DecoderFuzzShape {
    size_t itemsPerFrame;
    uint32_t planeValues;
};

inline void Check(bool ok) {
    if (!ok) std::abort();
}

// apply(selector) sets gRadarParameter and returns the shape of the frames it gives.
template <typename Decoder, typename Apply>
int RunDecoderFuzz(const uint8_t* data, size_t size, Apply apply) {
    if (size < 2) return 0;
    const uint8_t selector = data[0];
    const size_t splits = data[1] % 8;
    if (size < 2 + 2 * splits) return 0;
    const uint8_t* stream = data + 2 + 2 * splits;
    const size_t length = size - 2 - 2 * splits;
    std::vector<size_t> cuts;
    for (size_t k = 0; k < splits; ++k) {
        const size_t at = static_cast<size_t>(data[2 + 2 * k]) << 8 | data[3 + 2 * k];
        if (length > 0) cuts.push_back(at % length);
    }
    std::sort(cuts.begin(), cuts.end());
    const DecoderFuzzShape shape = apply(selector);

    Decoder decoder;
    zolt_test::ParseResultListenerFake listener;
    decoder.Add_RadarDataParseResultListener(&listener, 0);
    {
        zolt_test::DecoderTestRun run(decoder);
        size_t begin = 0;
        cuts.push_back(length);
        for (size_t end : cuts) {
            if (end <= begin) continue;
            run.Push(std::vector<uint8_t>(stream + begin, stream + end));
            for (int s = 0; s < 4; ++s) Check(decoder.GetCacheLength(s) <= end);
            begin = end;
        }
        const std::vector<uint64_t> asked = listener.AskedFrames();
        for (size_t k = 0; k < asked.size(); ++k) Check(asked[k] == k + 1);
        Check(decoder.GetFrameCounter() == asked.size());
        if (!asked.empty()) run.Sink().WaitForCount(asked.size() * shape.itemsPerFrame, 5000);
        run.Stop();
        const std::vector<zolt_test::DecodedFrame> frames = run.Frames();
        for (size_t k = 0; k < frames.size(); ++k) {
            Check(frames[k].frameIndex == k + 1);
            Check(frames[k].planes.size() == shape.itemsPerFrame);
            for (const std::vector<int16_t>& plane : frames[k].planes) Check(plane.size() == shape.planeValues);
        }
    }
    decoder.DelAll_RadarDataParseResultListener();
    ZOLT_Interface_RadarParameter_Init(&gRadarParameter);
    return 0;
}

}  // namespace zolt_fuzz
