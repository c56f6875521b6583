#pragma once

// The baseline the decoder benches are measured against: memcpy of the same bytes in the
// same blocks.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

// Copies `bytes` block by block, starting over at the end. With `intoStreamBuffer` false every
// block goes to one block-sized buffer, which stays in the cache; with it true the blocks go on
// into a buffer as long as the stream, which is where a decoder's planes go (each frame fills
// memory of its own).
inline void RunMemcpyBaseline(benchmark::State& state, const std::vector<uint8_t>& bytes, size_t block,
                              bool intoStreamBuffer) {
    std::vector<uint8_t> out(intoStreamBuffer ? bytes.size() : block, 0);
    size_t pos = 0;
    int64_t processed = 0;
    for (auto _ : state) {
        const size_t n = std::min(block, bytes.size() - pos);
        std::memcpy(out.data() + (intoStreamBuffer ? pos : 0), bytes.data() + pos, n);
        benchmark::ClobberMemory();
        processed += static_cast<int64_t>(n);
        pos = pos + n >= bytes.size() ? 0 : pos + n;
    }
    state.SetBytesProcessed(processed);
}
