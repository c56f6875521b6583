// Configuration load and save with 1k, 10k and 100k register items, beside a memchr line scan
// of the same text: the time per item should stay flat as the file grows. A section of unknown
// keys loads against the same number of comment lines: with no trace receiver, an unknown line
// should cost about what a comment line does.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "dataprocess/parameter/RadarConfigFile.h"

namespace {

std::unique_ptr<tagRADARPARAMETER> RecordWithItems(int64_t items) {
    auto p = std::make_unique<tagRADARPARAMETER>();
    ZOLT_Interface_RadarParameter_Init(p.get());
    p->chipConfigInfo.chipCount = 4;
    for (int64_t i = 0; i < items; ++i) {
        const uint64_t item = (uint64_t(0x60000000u + uint32_t(i)) << 32) | uint32_t(i * 7);
        p->registerInfo.GetList(int(i % tagRADAR_REGISTER_INFO::LIST_COUNT))
            ->AddData(reinterpret_cast<const void*>(item));
    }
    return p;
}

std::string TextWithItems(int64_t items) {
    auto p = RecordWithItems(items);
    CBaseStringA text;
    ZOLT_Interface_RadarParameter_SaveToBuffer(&text, p.get());
    return std::string(text.GetString(), size_t(text.GetLength()));
}

void BM_RadarConfigLoad(benchmark::State& state) {
    const std::string text = TextWithItems(state.range(0));
    auto p = std::make_unique<tagRADARPARAMETER>();
    for (auto _ : state)
        benchmark::DoNotOptimize(
            ZOLT_Interface_RadarParameter_LoadFromBuffer(text.data(), int(text.size()), p.get()));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_RadarConfigSave(benchmark::State& state) {
    auto p = RecordWithItems(state.range(0));
    for (auto _ : state) {
        CBaseStringA text;
        ZOLT_Interface_RadarParameter_SaveToBuffer(&text, p.get());
        benchmark::DoNotOptimize(text.GetString());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The floor: finding every line end of the same text.
void BM_MemchrLineScan(benchmark::State& state) {
    const std::string text = TextWithItems(state.range(0));
    for (auto _ : state) {
        size_t lines = 0;
        for (const char* at = text.data();
             (at = static_cast<const char*>(std::memchr(at, '\n', size_t(text.data() + text.size() - at)))) !=
             nullptr;
             ++at)
            ++lines;
        benchmark::DoNotOptimize(lines);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// A [NETDATA] section of `lines` lines, each an unknown key or a comment.
std::string SectionOfLines(int64_t lines, bool unknownKeys) {
    std::string text = "[NETDATA]\r\n";
    for (int64_t i = 0; i < lines; ++i) {
        text += unknownKeys ? "NoSuchKey" : "#NoSuchKey";
        text += std::to_string(i) + " = 12345\r\n";
    }
    return text + "\r\n";
}

void LoadLines(benchmark::State& state, bool unknownKeys) {
    const std::string text = SectionOfLines(state.range(0), unknownKeys);
    auto p = std::make_unique<tagRADARPARAMETER>();
    for (auto _ : state)
        benchmark::DoNotOptimize(
            ZOLT_Interface_RadarParameter_LoadFromBuffer(text.data(), int(text.size()), p.get()));
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetBytesProcessed(state.iterations() * int64_t(text.size()));
}

void BM_RadarConfigLoadUnknownKeys(benchmark::State& state) { LoadLines(state, true); }
// The baseline: as many comment lines, which the loader skips without a trace.
void BM_RadarConfigLoadCommentLines(benchmark::State& state) { LoadLines(state, false); }

}  // namespace

BENCHMARK(BM_RadarConfigLoadUnknownKeys)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RadarConfigLoadCommentLines)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RadarConfigLoad)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RadarConfigSave)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemchrLineScan)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
