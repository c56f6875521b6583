// Decoding Quillet 1-D FFT streams (two chips, 4 Rx, 256 bins, 128 chirps) in 64 KiB blocks,
// frames built, next to memcpy of the same blocks (the goal: at least half its speed). Also
// four byte-dealt streams, averaging on, and a stream of nothing but 0xAA (which must stay
// linear).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/MemcpyBaseline.h"
#include "dataprocess/filters/CRadarDataFilter_Quillet_1DFFT.h"
#include "dataprocess/parameter/RadarParameter.h"
#include "tests/support/PipelineTestKit.h"
#include "tests/support/RadarStreamGenerator.h"

namespace {

constexpr size_t kBlock = 64 * 1024;
constexpr int kFrames = 4;

zolt_test::RadarStreamSettings BenchSettings() {
    zolt_test::RadarStreamSettings s;
    s.chipCount = 2;
    s.bins = 256;
    s.chirps = 128;
    return s;
}

std::vector<tagDATAFOLLOWBUFFER> Blocks(const std::vector<uint8_t>& bytes) {
    std::vector<tagDATAFOLLOWBUFFER> blocks;
    for (size_t pos = 0; pos < bytes.size(); pos += kBlock) {
        const size_t n = std::min(kBlock, bytes.size() - pos);
        blocks.push_back(
            zolt_test::MakeItem(std::vector<uint8_t>(bytes.begin() + pos, bytes.begin() + pos + n), 0));
    }
    return blocks;
}

void RunDecoder(benchmark::State& state, const zolt_test::RadarStreamSettings& settings, bool allAA) {
    zolt_test::RadarStreamGenerator gen(settings);
    gen.ApplyTo(&gRadarParameter);
    std::vector<uint8_t> bytes = gen.Bytes(kFrames);
    if (allAA) std::fill(bytes.begin(), bytes.end(), 0xAA);
    std::vector<tagDATAFOLLOWBUFFER> blocks = Blocks(bytes);
    CRadarDataFilter_Quillet_1DFFT decoder;
    decoder.Start();  // no children: frames are built and dropped
    size_t next = 0;
    int64_t processed = 0;
    for (auto _ : state) {
        tagDATAFOLLOWBUFFER& block = blocks[next];
        decoder.PushData(&block, 0);
        processed += block.GetLength();
        next = (next + 1) % blocks.size();
    }
    state.SetBytesProcessed(processed);
    state.counters["frames"] = static_cast<double>(decoder.GetFrameCounter());
    decoder.PrepareStop();
    decoder.FinishStop();
    ZOLT_Interface_RadarParameter_Init(&gRadarParameter);
}

void BM_Quillet1DFFT_OneStream(benchmark::State& state) { RunDecoder(state, BenchSettings(), false); }

void BM_Quillet1DFFT_FourByteDealtStreams(benchmark::State& state) {
    zolt_test::RadarStreamSettings s = BenchSettings();
    s.layout = zolt_test::RadarStreamLayout::ByteDealt;
    RunDecoder(state, s, false);
}

void BM_Quillet1DFFT_AveragingOn(benchmark::State& state) {
    zolt_test::RadarStreamSettings s = BenchSettings();
    s.averaging = true;
    s.averageCount = 16;
    RunDecoder(state, s, false);
}

void BM_Quillet1DFFT_AllAA(benchmark::State& state) { RunDecoder(state, BenchSettings(), true); }

// The baselines: each block copied once into one buffer, and copied on into a stream-long one.
void BM_Memcpy64KBlocks(benchmark::State& state) {
    RunMemcpyBaseline(state, zolt_test::RadarStreamGenerator(BenchSettings()).Bytes(kFrames), kBlock, false);
}
void BM_MemcpyStream64KBlocks(benchmark::State& state) {
    RunMemcpyBaseline(state, zolt_test::RadarStreamGenerator(BenchSettings()).Bytes(kFrames), kBlock, true);
}

}  // namespace

BENCHMARK(BM_Memcpy64KBlocks);
BENCHMARK(BM_MemcpyStream64KBlocks);
BENCHMARK(BM_Quillet1DFFT_OneStream);
BENCHMARK(BM_Quillet1DFFT_FourByteDealtStreams);
BENCHMARK(BM_Quillet1DFFT_AveragingOn);
BENCHMARK(BM_Quillet1DFFT_AllAA);
