// The Vorn, Sarvo, raw ADC and self-test decoders on 64 KiB blocks, frames built (no children:
// built and dropped), next to memcpy of the same blocks (the goal: at least half its speed).
// Two copies: into one 64 KiB buffer that stays in the cache, and on into a buffer as long as
// the stream, which is where a decoder's planes go (each frame fills blocks of its own).
// Also one long Vorn record fed in 256-byte blocks at three record lengths: the time per byte
// must stay flat as the record grows.
#include <benchmark/benchmark.h>

#include <cstring>
#include <functional>
#include <vector>

#include "bench/MemcpyBaseline.h"
#include "dataprocess/filters/CRadarDataFilter_Bist.h"
#include "dataprocess/filters/CRadarDataFilter_Raw.h"
#include "dataprocess/filters/CRadarDataFilter_Sarvo.h"
#include "dataprocess/filters/CRadarDataFilter_Vorn.h"
#include "dataprocess/parameter/RadarParameter.h"
#include "tests/support/PipelineTestKit.h"
#include "tests/support/RadarRawStreamGenerator.h"
#include "tests/support/RadarSarvoStreamGenerator.h"
#include "tests/support/RadarVornStreamGenerator.h"

namespace {

constexpr size_t kBlock = 64 * 1024;

std::vector<tagDATAFOLLOWBUFFER> Blocks(const std::vector<uint8_t>& bytes, size_t block) {
    std::vector<tagDATAFOLLOWBUFFER> blocks;
    for (size_t pos = 0; pos < bytes.size(); pos += block) {
        const size_t n = std::min(block, bytes.size() - pos);
        blocks.push_back(
            zolt_test::MakeItem(std::vector<uint8_t>(bytes.begin() + pos, bytes.begin() + pos + n), 0));
    }
    return blocks;
}

// Feeds the stream round and round; the record must already describe it.
void Feed(benchmark::State& state, CRadarDataFilter& decoder, const std::vector<uint8_t>& bytes,
          const std::function<uint64_t()>& frames) {
    std::vector<tagDATAFOLLOWBUFFER> blocks = Blocks(bytes, kBlock);
    decoder.Start();
    size_t next = 0;
    int64_t processed = 0;
    for (auto _ : state) {
        tagDATAFOLLOWBUFFER& block = blocks[next];
        decoder.PushData(&block, 0);
        processed += block.GetLength();
        next = (next + 1) % blocks.size();
    }
    state.SetBytesProcessed(processed);
    state.counters["frames"] = static_cast<double>(frames());
    decoder.PrepareStop();
    decoder.FinishStop();
    ZOLT_Interface_RadarParameter_Init(&gRadarParameter);
}

zolt_test::VornStreamSettings VornSettings(int dataType) {
    zolt_test::VornStreamSettings s;
    s.chipType = RADAR_CHIP_SENSOR_VORNV;
    s.dataType = dataType;
    s.chirps = 64;
    s.bins = 256;
    return s;
}

void BM_Vorn(benchmark::State& state, int dataType) {
    zolt_test::RadarVornStreamGenerator gen(VornSettings(dataType));
    gen.ApplyTo(&gRadarParameter);
    CRadarDataFilter_Vorn decoder;
    Feed(state, decoder, gen.Bytes(4), [&] { return decoder.GetFrameCounter(); });
}
void BM_Vorn_Raw(benchmark::State& state) { BM_Vorn(state, RADAR_DATA_HAS_RAW); }
void BM_Vorn_FFT(benchmark::State& state) { BM_Vorn(state, RADAR_DATA_HAS_FFT); }
void BM_Vorn_Map(benchmark::State& state) { BM_Vorn(state, RADAR_DATA_HAS_RDM); }

void BM_Sarvo(benchmark::State& state, int dataType, int chips) {
    zolt_test::SarvoStreamSettings s;
    s.dataType = dataType;
    s.chipCount = chips;
    s.chirps = 64;
    s.bins = 256;
    zolt_test::RadarSarvoStreamGenerator gen(s);
    gen.ApplyTo(&gRadarParameter);
    CRadarDataFilter_Sarvo decoder;
    Feed(state, decoder, gen.Bytes(4), [&] { return decoder.GetFrameCounter(); });
}
void BM_Sarvo_FFT(benchmark::State& state) { BM_Sarvo(state, RADAR_DATA_HAS_FFT, 1); }
void BM_Sarvo_Raw12_TwoChipsDealt(benchmark::State& state) { BM_Sarvo(state, RADAR_DATA_RAW, 2); }

void BM_Raw(benchmark::State& state) {
    zolt_test::RawStreamSettings s;
    s.chipCount = 2;
    s.rxChannelBit[1] = 3;
    s.chirps = 64;
    s.bins = 256;
    s.sampleSize = 256;
    s.chirpUs[1] = 80.0;  // the spacing of the chirp period: about a record
    zolt_test::RadarRawStreamGenerator gen(s);
    gen.ApplyTo(&gRadarParameter);
    CRadarDataFilter_Raw decoder;
    Feed(state, decoder, gen.Bytes(4), [&] { return decoder.GetFrameCounter(); });
}

void BM_Bist(benchmark::State& state) {
    zolt_test::BistStreamSettings s;
    s.chirps = 64;
    s.sampleSize = 256;
    zolt_test::RadarBistStreamGenerator gen(s);
    gen.ApplyTo(&gRadarParameter);
    CRadarDataFilter_Bist decoder;
    Feed(state, decoder, gen.Bytes(8), [&] { return decoder.GetFrameCounter(); });
}

// One raw record of state.range(0) samples (6 bytes each) and its successor, in 256-byte blocks.
void BM_Vorn_LongRecordIn256ByteBlocks(benchmark::State& state) {
    zolt_test::VornStreamSettings s;
    s.chirps = 1;
    s.bins = static_cast<int>(state.range(0));
    zolt_test::RadarVornStreamGenerator gen(s);
    gen.ApplyTo(&gRadarParameter);
    gRadarParameter.chipConfigInfo.bytesPerFrame = 8 * s.bins;
    const std::vector<uint8_t> bytes = gen.Bytes(1);
    std::vector<tagDATAFOLLOWBUFFER> blocks = Blocks(bytes, 256);
    CRadarDataFilter_Vorn decoder;
    decoder.Start();
    int64_t processed = 0;
    for (auto _ : state) {
        for (tagDATAFOLLOWBUFFER& block : blocks) decoder.PushData(&block, 0);
        processed += static_cast<int64_t>(bytes.size());
    }
    state.SetBytesProcessed(processed);
    state.counters["frames"] = static_cast<double>(decoder.GetFrameCounter());
    decoder.PrepareStop();
    decoder.FinishStop();
    ZOLT_Interface_RadarParameter_Init(&gRadarParameter);
}

// The baselines: each 64 KiB block copied once into one buffer, and copied on into a
// stream-long one.
void BM_Memcpy64KBlocks(benchmark::State& state) {
    RunMemcpyBaseline(state, std::vector<uint8_t>(16 * kBlock, 0x5A), kBlock, false);
}
void BM_MemcpyStream64KBlocks(benchmark::State& state) {
    RunMemcpyBaseline(state, std::vector<uint8_t>(16 * kBlock, 0x5A), kBlock, true);
}

// What no decoder of these frames can beat: only storing the planes a frame emits (the rows a
// frame writes and the rows it must clear alike), per 64 KiB of the decoder bench's stream, with
// nothing read or parsed. Planes come from the decoder's geometry: Tx count x 2 x Rx total
// planes of chirps x bins values per frame, against the stream's bytes per frame.
void BM_Vorn_PlaneStoresOnly(benchmark::State& state) {
    const int dataType = static_cast<int>(state.range(0));
    zolt_test::RadarVornStreamGenerator gen(VornSettings(dataType));
    const zolt_test::VornStreamSettings& s = gen.Settings();
    const size_t planeBytes = static_cast<size_t>(s.chirps) * s.bins * sizeof(int16_t);
    const size_t planes = gen.Items();
    const double streamBytesPerFrame = static_cast<double>(gen.Bytes(4).size()) / 4.0;
    const size_t storesPerBlock =
        static_cast<size_t>(static_cast<double>(planes * planeBytes) * kBlock / streamBytesPerFrame);
    // Two frames' planes in turn, as the decoder's recycled planes.
    std::vector<uint8_t> memory(2 * planes * planeBytes);
    size_t pos = 0;
    int64_t processed = 0;
    for (auto _ : state) {
        size_t left = storesPerBlock;
        while (left > 0) {
            const size_t n = std::min(left, memory.size() - pos);
            std::memset(memory.data() + pos, 0, n);
            left -= n;
            pos = pos + n == memory.size() ? 0 : pos + n;
        }
        benchmark::ClobberMemory();
        processed += static_cast<int64_t>(kBlock);
    }
    state.SetBytesProcessed(processed);
    state.counters["planeBytesPerStreamByte"] =
        static_cast<double>(planes * planeBytes) / streamBytesPerFrame;
}

}  // namespace

BENCHMARK(BM_Memcpy64KBlocks);
BENCHMARK(BM_MemcpyStream64KBlocks);
BENCHMARK(BM_Vorn_Raw);
BENCHMARK(BM_Vorn_FFT);
BENCHMARK(BM_Vorn_Map);
BENCHMARK(BM_Sarvo_FFT);
BENCHMARK(BM_Sarvo_Raw12_TwoChipsDealt);
BENCHMARK(BM_Raw);
BENCHMARK(BM_Bist);
BENCHMARK(BM_Vorn_LongRecordIn256ByteBlocks)->Arg(1 << 12)->Arg(1 << 15)->Arg(1 << 18);
BENCHMARK(BM_Vorn_PlaneStoresOnly)->Arg(RADAR_DATA_HAS_RAW)->Arg(RADAR_DATA_HAS_FFT)->Arg(RADAR_DATA_HAS_RDM);
