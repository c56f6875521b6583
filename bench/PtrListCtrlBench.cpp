// CPtrListCtrl as a queue next to std::list (goal: within 2x of push_back + pop_front), and a
// walk over every item with GetAt, which the remembered node keeps linear in the count.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <list>

#include "common/base/CPtrListCtrl.h"

namespace {

const void* Item(int64_t i) { return reinterpret_cast<const void*>(static_cast<uintptr_t>(i + 1)); }

// A queue that holds `depth` items: each iteration appends one and removes the head.
void BM_ListAppendDeleteHead(benchmark::State& state) {
    CPtrListCtrl l;
    for (int64_t i = 0; i < state.range(0); ++i) l.AddData(Item(i), -1);
    int64_t k = 0;
    for (auto _ : state) {
        l.AddData(Item(k++), -1);
        benchmark::DoNotOptimize(l.DeleteHead());
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_StdListPushBackPopFront(benchmark::State& state) {
    std::list<const void*> l;
    for (int64_t i = 0; i < state.range(0); ++i) l.push_back(Item(i));
    int64_t k = 0;
    for (auto _ : state) {
        l.push_back(Item(k++));
        benchmark::DoNotOptimize(l.front());
        l.pop_front();
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_ListGetAtWalk(benchmark::State& state) {
    const int64_t n = state.range(0);
    CPtrListCtrl l;
    for (int64_t i = 0; i < n; ++i) l.AddData(Item(i), -1);
    for (auto _ : state) {
        for (int i = 0; i < static_cast<int>(n); ++i) benchmark::DoNotOptimize(l.GetAt(i));
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.SetComplexityN(n);
}

BENCHMARK(BM_ListAppendDeleteHead)->Arg(0)->Arg(1000);
BENCHMARK(BM_StdListPushBackPopFront)->Arg(0)->Arg(1000);
BENCHMARK(BM_ListGetAtWalk)->RangeMultiplier(10)->Range(1000, 1000000)->Complexity();

}  // namespace
