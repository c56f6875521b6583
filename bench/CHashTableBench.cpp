// CHashTable add + find next to std::unordered_multimap. The bucket count stays 4096, so the
// buckets' linear searches show from 10^5 keys on.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <unordered_map>
#include <vector>

#include "common/base/CHashTable.h"

namespace {

// Compares filling a table and then finding each key, for CHashTable and the standard multimap.
// Both get the same seeded 64-bit keys, made before timing starts, and each look-up is for a key
// that was added. The table is built and destroyed inside the timed loop, so that cost is
// included.
std::vector<uint64_t> Keys(size_t count) {
    std::vector<uint64_t> keys(count);
    std::mt19937_64 rng(3);
    for (auto& key : keys) {
        key = rng();
    }
    return keys;
}

void BM_CHashTable_AddFind(benchmark::State& state) {
    const auto keys = Keys(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        CHashTable table;
        for (uint64_t key : keys) {
            table.AddData(key, &key);
        }
        for (uint64_t key : keys) {
            benchmark::DoNotOptimize(table.FindFirstData(key));
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * keys.size()));
}

void BM_UnorderedMultimap_AddFind(benchmark::State& state) {
    const auto keys = Keys(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        std::unordered_multimap<uint64_t, const void*> table;
        for (uint64_t key : keys) {
            table.emplace(key, &key);
        }
        for (uint64_t key : keys) {
            benchmark::DoNotOptimize(table.find(key));
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * keys.size()));
}

}  // namespace

// Over 4096 buckets these sizes average about 2.4, 24 and 244 keys per bucket, which is the length
// the linear searches grow with.
BENCHMARK(BM_CHashTable_AddFind)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnorderedMultimap_AddFind)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
