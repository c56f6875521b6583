// Vorn V parsing of 1k, 10k and 100k register items with distinct addresses: with the address
// index beside the item array the time per item should stay flat as the list grows. The
// baseline loads the same items with RadarParameter_SetRegisterItem, which searches the list
// for every item, as the written design loads them.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "common/base/CBaseStringA.h"
#include "common/base/CPtrArrayCtrl.h"
#include "common/base/CPtrListCtrl.h"
#include "dataprocess/parameter/RadarRegisterItem.h"
#include "dataprocess/registers/RadarRegisterParser.h"
#include "dataprocess/parameter/RadarRegisterSection.h"

namespace {

// Addresses beyond the data path's, each once, with a few data-path writes among them.
void FillList(CPtrCtrl& list, int64_t items) {
    for (int64_t i = 0; i < items; ++i) {
        const uint32_t address = i % 1000 == 0 ? 0x60001000u : 0x60010000u + static_cast<uint32_t>(i) * 4u;
        RadarRegister_AppendItem(&list, address, static_cast<uint32_t>(i % 1000 == 0 ? 4 : i));
    }
}

void BM_ParserRegister_VornV(benchmark::State& state) {
    CPtrListCtrl list;
    FillList(list, state.range(0));
    for (auto _ : state) {
        CBaseStringA report;
        ParserRegister_VornV(RADAR_CHIP_SENSOR_VORNV, &list, &report, nullptr, 0);
        benchmark::DoNotOptimize(report.GetString());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_SetRegisterItemLoad(benchmark::State& state) {
    CPtrListCtrl list;
    FillList(list, state.range(0));
    for (auto _ : state) {
        CPtrArrayCtrl items;
        for (int i = 0; i < list.GetCount(); ++i) {
            const uint64_t item = RadarRegister_GetItem(&list, i);
            RadarParameter_SetRegisterItem(&items, RadarRegister_GetItemAddress(item), RadarRegister_GetItemValue(item));
        }
        benchmark::DoNotOptimize(items.GetCount());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

BENCHMARK(BM_ParserRegister_VornV)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SetRegisterItemLoad)->RangeMultiplier(10)->Range(1000, 10000)->Unit(benchmark::kMicrosecond);
