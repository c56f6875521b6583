// CCRC16 and CCRC32 (one table look-up per byte) next to zlib's crc32 on 64 MiB.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <random>
#include <vector>

#include "common/base/CCRC16.h"
#include "common/base/CCRC32.h"

namespace {

// Measures checksum throughput for three CRC routines over one shared block of seeded random
// bytes. The block is a function-local static, built on the first call and reused afterwards; each
// benchmark fetches it before its loop, so generation is not timed.
const std::vector<unsigned char>& Data() {
    static const std::vector<unsigned char> data = [] {
        std::vector<unsigned char> bytes(64u << 20);
        std::mt19937 rng(1);
        for (auto& byte : bytes) {
            byte = static_cast<unsigned char>(rng());
        }
        return bytes;
    }();
    return data;
}

void BM_CCRC16(benchmark::State& state) {
    const auto& data = Data();
    for (auto _ : state) {
        CCRC16 crc;
        // The length is passed as int; 64 MiB is 67108864 bytes, well within its range.
        crc.AppendData(data.data(), static_cast<int>(data.size()));
        benchmark::DoNotOptimize(crc.GetResult());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}

void BM_CCRC32(benchmark::State& state) {
    const auto& data = Data();
    for (auto _ : state) {
        // A fresh object per pass, so no checksum state carries over from the previous one.
        CCRC32 crc;
        crc.AppendData(data.data(), static_cast<int>(data.size()));
        benchmark::DoNotOptimize(crc.GetResult());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}

void BM_ZlibCrc32(benchmark::State& state) {
    const auto& data = Data();
    for (auto _ : state) {
        // 0 is zlib's starting value for a new checksum.
        benchmark::DoNotOptimize(crc32(0L, data.data(), static_cast<uInt>(data.size())));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}

}  // namespace

BENCHMARK(BM_CCRC16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CCRC32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibCrc32)->Unit(benchmark::kMillisecond);
