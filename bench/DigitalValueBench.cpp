// ParseDigitalArrayValue of 10 000 values against a plain strtol loop over the same text.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "common/base/DigitalValue.h"

namespace {
// Both benchmarks parse one shared string into a vector of 10 000 ints and report items per
// second, so their rates compare directly. The string is built from a fixed seed on the first call
// and reused afterwards; each benchmark asks for it before its timed loop, which keeps the
// building out of the measurement.
const std::string& Text() {
    static const std::string text = [] {
        std::mt19937 rng(2);
        std::string t;
        for (int i = 0; i < 10000; ++i) {
            if (i > 0) t += ',';
            // The remainder lies in 0..2000000, so the values run from -1000000 to 1000000, both
            // ends included.
            t += std::to_string(static_cast<int>(rng() % 2000001) - 1000000);
        }
        return t;
    }();
    return text;
}

void BM_strtol_loop(benchmark::State& state) {
    const std::string& text = Text();
    std::vector<int> values(10000);
    for (auto _ : state) {
        const char* p = text.c_str();
        int n = 0;
        while (*p != 0) {
            char* end;
            values[n++] = static_cast<int>(std::strtol(p, &end, 10));
            // strtol leaves end on the first unread character: in "12,-5" that is the comma, so p
            // moves on to the minus sign. After the last value it is the terminator, which ends
            // the loop.
            p = *end == ',' ? end + 1 : end;
        }
        benchmark::DoNotOptimize(values.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 10000);
}

void BM_ParseDigitalArrayValue(benchmark::State& state) {
    const std::string& text = Text();
    std::vector<int> values(10000);
    for (auto _ : state) {
        benchmark::DoNotOptimize(ParseDigitalArrayValue(text.c_str(), -1, ",;", 2, 0, 5, values.data(), 0));
        benchmark::DoNotOptimize(values.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 10000);
}
}  // namespace

BENCHMARK(BM_strtol_loop);
BENCHMARK(BM_ParseDigitalArrayValue);
