// KMP and plain memory search against glibc memmem on 1 MiB of random text.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "common/base/KMPSearch.h"
#include "common/base/TextSearch.h"

namespace {
// One text, pattern and table serve all three searches, so they do the same job and building the
// table stays out of the timing.
struct Input {
    std::string text;
    std::string pattern;
    std::vector<int> table;
    Input() {
        // The fixed seed yields the same text on every run, so results can be compared.
        std::mt19937 rng(1);
        text.resize(1 << 20);
        for (char& c : text) c = static_cast<char>('a' + rng() % 26);
        pattern = "zqxjzqxjzq";  // absent: every search walks the whole text
        // The table needs its one entry per pattern character, 10 here, before the next call fills
        // it.
        table.resize(pattern.size());
        CreateKMPPatternA(table.data(), pattern.data(), static_cast<int>(pattern.size()));
    }
};
const Input& Data() {
    // Built on the first call, which each benchmark makes before its timed loop.
    static const Input input;
    return input;
}

void BM_memmem(benchmark::State& state) {
    const Input& in = Data();
    for (auto _ : state)
        benchmark::DoNotOptimize(memmem(in.text.data(), in.text.size(), in.pattern.data(), in.pattern.size()));
    // Counting the full text is right only while the pattern is absent; an early match would
    // inflate the rate.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(in.text.size()));
}

void BM_BufFindPatternA(benchmark::State& state) {
    const Input& in = Data();
    for (auto _ : state)
        benchmark::DoNotOptimize(BufFindPatternA(in.text.data(), static_cast<int>(in.text.size()), in.pattern.data(),
                                                 static_cast<int>(in.pattern.size()), in.table.data()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(in.text.size()));
}

// Takes no prepared table, unlike the KMP search, so whatever setup it does is timed on each call.
void BM_MemFindBufA(benchmark::State& state) {
    const Input& in = Data();
    for (auto _ : state)
        benchmark::DoNotOptimize(MemFindBufA(in.text.data(), static_cast<int>(in.text.size()), in.pattern.data(),
                                             static_cast<int>(in.pattern.size())));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(in.text.size()));
}
}  // namespace

BENCHMARK(BM_memmem);
BENCHMARK(BM_BufFindPatternA);
BENCHMARK(BM_MemFindBufA);
