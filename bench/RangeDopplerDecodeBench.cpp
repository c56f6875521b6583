// Decoding range-Doppler maps (Quillet and VornV, W = 1024), peak lists and VornV chirp packets
// (256 bins) in 64 KiB blocks, frames built, next to memcpy of the same blocks (the goal: at
// least half its speed). Also each decoder on a stream of nothing but 0xAA (which must stay
// linear). The window placement alone shows what the maps' own bytes cost: every input byte
// of a 2-D map becomes two plane bytes (its value and a zero outside the window).
#include <benchmark/benchmark.h>

#include <cstring>
#include <functional>
#include <vector>

#include "bench/MemcpyBaseline.h"
#include "dataprocess/filters/CRadarDataFilter_Quillet_2DFFT.h"
#include "dataprocess/filters/CRadarDataFilter_Quillet_2DFFTPeak.h"
#include "dataprocess/filters/CRadarDataFilter_VornV_1DFFT.h"
#include "dataprocess/filters/CRadarDataFilter_VornV_2DFFT.h"
#include "dataprocess/filters/CRadarRangeDopplerPlanes.h"
#include "dataprocess/parameter/RadarParameter.h"
#include "tests/support/PipelineTestKit.h"
#include "tests/support/RadarMapStreamGenerator.h"
#include "tests/support/RadarPeakStreamGenerator.h"
#include "tests/support/RadarVornVStreamGenerator.h"

namespace {

constexpr size_t kBlock = 64 * 1024;

zolt_test::RadarMapSettings MapSettings(zolt_test::RadarMapFormat format) {
    zolt_test::RadarMapSettings s;
    s.format = format;
    s.chipType = format == zolt_test::RadarMapFormat::VornV ? 6 : 2;
    s.chipCount = format == zolt_test::RadarMapFormat::VornV ? 1 : 2;
    s.windowRows = 32;
    s.windowColumns = 32;
    s.dopplerBins = 32;
    s.rangeBins = 64;
    return s;
}

zolt_test::RadarVornVSettings ChirpSettings() {
    zolt_test::RadarVornVSettings s;
    s.bins = 256;
    s.chirps = 64;
    s.txChannelBit1 = 3;
    return s;
}

zolt_test::RadarPeakSettings PeakSettings() {
    zolt_test::RadarPeakSettings s;
    s.chipCount = 2;
    s.dopplerBins = 64;
    s.columns = 128;
    s.peaksPerPacket = 60;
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

// At least 1 MiB of the stream, so the blocks cycle over several frames.
template <typename Generator>
std::vector<uint8_t> StreamOf(const Generator& gen, bool allAA) {
    int frames = 1;
    std::vector<uint8_t> bytes = gen.Bytes(frames);
    while (bytes.size() < (1u << 20)) bytes = gen.Bytes(frames *= 2);
    if (allAA) std::fill(bytes.begin(), bytes.end(), 0xAA);
    return bytes;
}

template <typename Decoder, typename Generator>
void RunDecoder(benchmark::State& state, const Generator& gen, bool allAA) {
    gen.ApplyTo(&gRadarParameter);
    std::vector<tagDATAFOLLOWBUFFER> blocks = Blocks(StreamOf(gen, allAA));
    Decoder decoder;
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

void BM_Quillet2DFFT(benchmark::State& state) {
    RunDecoder<CRadarDataFilter_Quillet_2DFFT>(
        state, zolt_test::RadarMapStreamGenerator(MapSettings(zolt_test::RadarMapFormat::QuilletNew)),
        state.range(0));
}

void BM_Quillet2DFFTPeak(benchmark::State& state) {
    RunDecoder<CRadarDataFilter_Quillet_2DFFTPeak>(state, zolt_test::RadarPeakStreamGenerator(PeakSettings()),
                                                   state.range(0));
}

void BM_VornV1DFFT(benchmark::State& state) {
    RunDecoder<CRadarDataFilter_VornV_1DFFT>(state, zolt_test::RadarVornVStreamGenerator(ChirpSettings()),
                                             state.range(0));
}

void BM_VornV2DFFT(benchmark::State& state) {
    RunDecoder<CRadarDataFilter_VornV_2DFFT>(
        state, zolt_test::RadarMapStreamGenerator(MapSettings(zolt_test::RadarMapFormat::VornV)),
        state.range(0));
}

// The placement of the 2-D decoders alone, 32 x 32 windows into 32 x 64 planes of four receive
// channels, a block's worth (16 windows) an iteration, over the same stream bytes.
void BM_PlaceWindow64KBlocks(benchmark::State& state) {
    const std::vector<uint8_t> bytes = StreamOf(
        zolt_test::RadarMapStreamGenerator(MapSettings(zolt_test::RadarMapFormat::QuilletNew)), false);
    constexpr size_t kWindowBytes = 4 * 32 * 32;
    CRadarRangeDopplerPlanes planes;
    if (!planes.Allocate(4, 32, 64, 0)) {
        state.SkipWithError("no memory");
        return;
    }
    size_t pos = 0;
    int rx = 0;
    int64_t processed = 0;
    for (auto _ : state) {
        for (size_t n = 0; n < kBlock / kWindowBytes; ++n) {
            benchmark::DoNotOptimize(planes.PlaceWindow(rx, bytes.data() + pos, 32, 32, 0, 0));
            rx = (rx + 1) % 4;
            pos = pos + 2 * kWindowBytes > bytes.size() ? 0 : pos + kWindowBytes;
        }
        benchmark::ClobberMemory();
        processed += static_cast<int64_t>(kBlock);
    }
    state.SetBytesProcessed(processed);
}

std::vector<uint8_t> MemcpyBaselineStream() {
    return StreamOf(zolt_test::RadarMapStreamGenerator(MapSettings(zolt_test::RadarMapFormat::QuilletNew)),
                    false);
}

// The baselines: each block copied once into one buffer, and copied on into a stream-long one.
void BM_Memcpy64KBlocks(benchmark::State& state) {
    RunMemcpyBaseline(state, MemcpyBaselineStream(), kBlock, false);
}
void BM_MemcpyStream64KBlocks(benchmark::State& state) {
    RunMemcpyBaseline(state, MemcpyBaselineStream(), kBlock, true);
}

}  // namespace

BENCHMARK(BM_Memcpy64KBlocks);
BENCHMARK(BM_MemcpyStream64KBlocks);
BENCHMARK(BM_PlaceWindow64KBlocks);
// Argument 0: the generator's stream; 1: all 0xAA.
BENCHMARK(BM_Quillet2DFFT)->Arg(0)->Arg(1);
BENCHMARK(BM_Quillet2DFFTPeak)->Arg(0)->Arg(1);
BENCHMARK(BM_VornV1DFFT)->Arg(0)->Arg(1);
BENCHMARK(BM_VornV2DFFT)->Arg(0)->Arg(1);

namespace {

// What the frames' output alone costs: one frame's item bytes stored (memset into a block of
// that size) per iteration, counted as that frame's stream bytes, so the rate reads beside the
// decoders'. No decoder can pass it; the 2-D maps store two bytes per stream byte, the peak
// lists every cell of 2 x 8 planes for a few hundred painted ones.
void RunOutputStores(benchmark::State& state, size_t inputBytes, size_t outputBytes) {
    std::vector<uint8_t> out(outputBytes);
    int64_t processed = 0;
    uint8_t fill = 0;
    for (auto _ : state) {
        std::memset(out.data(), fill++, out.size());
        benchmark::ClobberMemory();
        processed += static_cast<int64_t>(inputBytes);
    }
    state.SetBytesProcessed(processed);
    state.counters["out_per_in"] = static_cast<double>(outputBytes) / static_cast<double>(inputBytes);
}

void BM_MapFrameOutputStores(benchmark::State& state) {
    const zolt_test::RadarMapSettings s = MapSettings(zolt_test::RadarMapFormat::QuilletNew);
    const zolt_test::RadarMapStreamGenerator gen(s);
    const size_t planeBytes = static_cast<size_t>(s.dopplerBins) * s.rangeBins * sizeof(int16_t);
    RunOutputStores(state, gen.Bytes(1).size(), gen.ItemsPerFrame() * planeBytes);
}

void BM_PeakFrameOutputStores(benchmark::State& state) {
    const zolt_test::RadarPeakSettings s = PeakSettings();
    const zolt_test::RadarPeakStreamGenerator gen(s);
    // chipCount rows of 4 planes per chip, V x (StartCol + columns) values each.
    const size_t items = static_cast<size_t>(s.chipCount) * 4 * s.chipCount;
    const size_t planeBytes =
        static_cast<size_t>(s.dopplerBins) * (s.startColumn + s.columns) * sizeof(int16_t);
    RunOutputStores(state, gen.Bytes(1).size(), items * planeBytes);
}

}  // namespace

BENCHMARK(BM_MapFrameOutputStores);
BENCHMARK(BM_PeakFrameOutputStores);
