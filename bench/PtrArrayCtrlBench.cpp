// CPtrArrayCtrl next to std::vector: appending (goal: within 2x of push_back) and a search
// with a null compare that finds nothing, so both walk every item (goal: within 4x of std::find).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "common/base/CPtrArrayCtrl.h"

namespace {

// Times growth and failed searches over made-up pointers that the benchmarks never dereference.
// Item turns index i into the address i + 1, so index 0 gives 1 and no stored item is null. The
// two append benchmarks build a new container in each iteration, so growing from empty and freeing
// the storage are both timed; the two search benchmarks fill theirs once, before the loop.
const void* Item(int64_t i) { return reinterpret_cast<const void*>(static_cast<uintptr_t>(i + 1)); }

void BM_ArrayAddDataAppend(benchmark::State& state) {
    const int64_t n = state.range(0);
    for (auto _ : state) {
        CPtrArrayCtrl a;
        for (int64_t i = 0; i < n; ++i) a.AddData(Item(i), -1);
        benchmark::DoNotOptimize(a.GetDataPtr());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_VectorPushBack(benchmark::State& state) {
    const int64_t n = state.range(0);
    for (auto _ : state) {
        std::vector<const void*> v;
        for (int64_t i = 0; i < n; ++i) v.push_back(Item(i));
        benchmark::DoNotOptimize(v.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_ArrayFindFirstMissing(benchmark::State& state) {
    const int64_t n = state.range(0);
    CPtrArrayCtrl a;
    for (int64_t i = 0; i < n; ++i) a.AddData(Item(i), -1);
    a.GetAt(static_cast<int>(n / 2));
    // The stored values run from 1 to n and this one is n + 2, so for n = 1000 the search for 1002
    // passes every item.
    const void* missing = Item(n + 1);
    for (auto _ : state) benchmark::DoNotOptimize(a.FindFirst(missing, nullptr));
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_StdFindMissing(benchmark::State& state) {
    const int64_t n = state.range(0);
    std::vector<const void*> v;
    for (int64_t i = 0; i < n; ++i) v.push_back(Item(i));
    const void* missing = Item(n + 1);
    for (auto _ : state) {
        // Makes the compiler treat the sought value as unknown on every pass; otherwise it could
        // search once and reuse the result.
        benchmark::DoNotOptimize(missing);
        benchmark::DoNotOptimize(std::find(v.begin(), v.end(), missing));
    }
    state.SetItemsProcessed(state.iterations() * n);
}

BENCHMARK(BM_ArrayAddDataAppend)->RangeMultiplier(10)->Range(1000, 1000000);
BENCHMARK(BM_VectorPushBack)->RangeMultiplier(10)->Range(1000, 1000000);
BENCHMARK(BM_ArrayFindFirstMissing)->RangeMultiplier(10)->Range(1000, 1000000);
BENCHMARK(BM_StdFindMissing)->RangeMultiplier(10)->Range(1000, 1000000);

}  // namespace
