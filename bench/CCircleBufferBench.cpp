// CCircleBuffer add + read of 64 KiB blocks next to two plain memcpy calls of the same blocks
// (the least any ring must do). The ring's size is not a multiple of the block, so some blocks
// wrap and take two copies each way.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "common/base/CCircleBuffer.h"

namespace {
constexpr int kBlock = 64 * 1024;
constexpr int kRing = 1024 * 1024 + 4096;

void BM_CircleBufferAddRead(benchmark::State& state) {
    CCircleBuffer ring;
    ring.InitCircleBuffer(kRing);
    std::vector<unsigned char> in(kBlock, 0x5A);
    std::vector<unsigned char> out(kBlock);
    for (auto _ : state) {
        ring.AddBuffer(in.data(), kBlock);
        benchmark::DoNotOptimize(ring.ReadBuffer(out.data(), kBlock));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBlock);
}

void BM_TwoMemcpy(benchmark::State& state) {
    std::vector<unsigned char> in(kBlock, 0x5A);
    std::vector<unsigned char> middle(kRing);
    std::vector<unsigned char> out(kBlock);
    size_t offset = 0;
    for (auto _ : state) {
        // Walk the same span of memory as the ring does.
        if (offset + kBlock > middle.size()) offset = 0;
        std::memcpy(middle.data() + offset, in.data(), kBlock);
        std::memcpy(out.data(), middle.data() + offset, kBlock);
        offset += kBlock;
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBlock);
}
}  // namespace

BENCHMARK(BM_CircleBufferAddRead);
BENCHMARK(BM_TwoMemcpy);
