// Decoders whose byte caches cannot grow while blocks go through: the bytes that cannot be held
// are dropped with a line, nothing is read or written past a cache, and once the memory is there
// again the decoder comes back to the generator's frames.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/base/DbgOutput.h"
#include "dataprocess/filters/CRadarDataFilter_Raw.h"
#include "dataprocess/filters/CRadarDataFilter_Sarvo.h"
#include "dataprocess/parameter/RadarParameter.h"
#include "tests/support/DecoderTestRun.h"
#include "tests/support/FailingMalloc.h"
#include "tests/support/PipelineTestKit.h"
#include "tests/support/RadarRawStreamGenerator.h"
#include "tests/support/RadarSarvoStreamGenerator.h"

using namespace zolt_test;

namespace {

constexpr int kCacheFrames = 6;

// Consecutive bytes of the stream in blocks of one size, sent with or without the memory.
struct CacheSegment {
    size_t bytes;  // 0: the rest of the stream
    size_t blockSize;
    bool noMemory;
};

struct CacheScene {
    std::string name;
    std::function<std::unique_ptr<CRadarDataFilter>()> makeDecoder;
    std::vector<uint8_t> bytes;  // the record is set up when the scene is made
    std::vector<std::vector<int16_t>> lastFrame;
    bool noMemoryAtStart;  // the decoder starts without the memory too
    std::vector<CacheSegment> segments;
    // The allocations that fail without the memory; never the planes, the blocks or the trace
    // line's 1024-byte format buffer.
    size_t refusedFrom, refusedTo;
    const char* line;
};

// Two chips' streams dealt byte by byte: small blocks first, then one whose shares (2000 bytes)
// the stream caches cannot take. Planes are 128 bytes.
CacheScene TwoStreams() {
    SarvoStreamSettings s;
    s.chipCount = 2;
    const RadarSarvoStreamGenerator gen(s);
    gen.ApplyTo(&gRadarParameter);
    return {"Sarvo, two chips dealt: the stream splitter",
            [] { return std::make_unique<CRadarDataFilter_Sarvo>(); },
            gen.Bytes(kCacheFrames),
            gen.ExpectedFrames(kCacheFrames).back().planes,
            false,
            {{600, 200, false}, {4000, 4000, true}, {0, 200, false}},
            1025,
            3999,
            "CParallelDataSeperator: no memory for"};
}

// Raw records parsed where the blocks lie, the cache bridging a record cut by a block's start.
// Without the memory from the start (its reserve of 728 bytes refused) the cache holds only the
// cut records' bytes, and cannot grow to join a block's first record bytes (104) to them.
// Planes are 1600 bytes.
CacheScene RawInPlace() {
    RawStreamSettings s;
    s.rxChannelBit[0] = 1;
    s.bins = 100;
    const RadarRawStreamGenerator gen(s);
    gen.ApplyTo(&gRadarParameter);
    return {"Raw records in place: the bridge of a cut record",
            [] { return std::make_unique<CRadarDataFilter_Raw>(); },
            gen.Bytes(kCacheFrames),
            gen.ExpectedFrames(kCacheFrames).back().planes,
            true,
            {{16000, 2000, true}, {0, 2000, false}},
            105,
            728,
            "RadarDataFilter_Raw: no memory for a record cut between blocks"};
}

TEST(DecoderCacheNoMemory, BytesThatCannotBeHeldAreDroppedAndLaterFramesComeWhole) {
    for (const auto& make : {TwoStreams, RawInPlace}) {
        TraceRecorder traces;
        const CacheScene c = make();
        SCOPED_TRACE(c.name);
        std::unique_ptr<CRadarDataFilter> decoder = c.makeDecoder();
        std::unique_ptr<FailingMalloc> noMemory;
        uint64_t refused = 0;
        auto memory = [&](bool missing) {
            if (missing && noMemory == nullptr) noMemory = std::make_unique<FailingMalloc>(c.refusedFrom, c.refusedTo);
            if (!missing && noMemory != nullptr) {
                refused += noMemory->Refused();
                noMemory.reset();
            }
        };
        memory(c.noMemoryAtStart);
        {
            DecoderTestRun run(*decoder);
            size_t at = 0;
            for (const CacheSegment& segment : c.segments) {
                memory(segment.noMemory);
                const size_t n = segment.bytes == 0 ? c.bytes.size() - at : std::min(segment.bytes, c.bytes.size() - at);
                run.Push(std::vector<uint8_t>(c.bytes.begin() + at, c.bytes.begin() + at + n), segment.blockSize);
                at += n;
            }
            memory(false);
            EXPECT_TRUE(WaitUntil(
                [&] {
                    const std::vector<DecodedFrame> frames = run.Frames();
                    return !frames.empty() && frames.back().planes == c.lastFrame;
                },
                20000));
        }
        EXPECT_GE(refused, 1u);
        EXPECT_FALSE(traces.Messages(c.line).empty());
        ZOLT_Interface_RadarParameter_Init(&gRadarParameter);
    }
}

}  // namespace
