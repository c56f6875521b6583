// CComplexMat::CopyTo with column step 1 next to memcpy of the same bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "dataprocess/math/CComplexMat.h"

namespace {
constexpr int kRows = 256;
constexpr int kCols = 1024;

// A range window of an FFT output (every row, columns 64 ... 575) into a working matrix.
void BM_CopyTo(benchmark::State& state) {
    CComplexMat src(kRows, kCols, 1, 1.0, 2.0), dst(kRows, 512);
    for (auto _ : state) {
        tagMATRIX_OPERATOR_RANGE cols{64, 575, 1};
        src.CopyTo(dst, nullptr, 0, nullptr, nullptr, nullptr, &cols);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kRows * 512 * static_cast<int64_t>(sizeof(tagComplex)));
}

void BM_Memcpy(benchmark::State& state) {
    std::vector<tagComplex> src(static_cast<size_t>(kRows) * kCols, tagComplex{1.0, 2.0});
    std::vector<tagComplex> dst(static_cast<size_t>(kRows) * 512);
    for (auto _ : state) {
        for (int r = 0; r < kRows; ++r)
            memcpy(static_cast<void*>(&dst[static_cast<size_t>(r) * 512]), &src[static_cast<size_t>(r) * kCols + 64],
                   512 * sizeof(tagComplex));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kRows * 512 * static_cast<int64_t>(sizeof(tagComplex)));
}
}  // namespace

BENCHMARK(BM_CopyTo);
BENCHMARK(BM_Memcpy);
