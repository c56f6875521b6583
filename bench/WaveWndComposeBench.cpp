// CWaveWnd::Compose at the test tool's size and set-up (800 x 300, axes hidden, grid off, white
// plot, one red 4-pixel curve of 300 32-bit samples in whole screens, range 0 to 250), one
// 50 ms tick per iteration: the history appended, then the composed layer made. Beside it the
// floor of any paint: a memcpy of one layer. Goal: Compose within 1 ms.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "sttool/chart/CWaveWnd.h"
#include "sttool/ui/FakeBackend.h"

namespace {

constexpr int kW = 800, kH = 300, kSamples = 300;

// The last 15 s of a person walking up and away: a slow swing with some sensor jitter.
std::vector<int32_t> History(int tick) {
    std::vector<int32_t> h(kSamples);
    for (int i = 0; i < kSamples; ++i) {
        const int t = tick + i;
        h[i] = static_cast<int32_t>(125 + 100 * std::sin(t * 0.02) + ((t * 7919) % 13) - 6);
    }
    return h;
}

void BM_WaveWndCompose(benchmark::State& state) {
    ui::FakeBackend backend;
    ui::SetBackend(&backend);
    {
        CWaveWnd chart;
        chart.mGrid = 0;
        chart.mCurveWidth = 4;
        chart.mPlotFill = 1;
        chart.mPlotPictureMode = 1;
        chart.mPlotColor = 0xFFFFFFFF;
        chart.Create(nullptr, 1041, RECT{0, 0, kW, kH});
        chart.mDataMin = chart.mViewMin = chart.mResetMin = 0;
        chart.mDataMax = chart.mViewMax = chart.mResetMax = 250;
        tagWAVECHANNEL& channel = chart.Channel(0);
        channel.color = 0x0000FF;
        channel.buffer.SetSampleType(WAVE_SAMPLE_INT32);
        chart.SetSampleCount(kSamples);
        channel.buffer.SetWholeScreens(1);
        chart.RebuildLayers();
        std::vector<std::vector<int32_t>> ticks;
        for (int k = 0; k < 64; ++k) ticks.push_back(History(k * 3));
        size_t k = 0;
        for (auto _ : state) {
            const std::vector<int32_t>& h = ticks[k++ % ticks.size()];
            channel.buffer.AddSamples(h.data(), kSamples);
            chart.Compose();
            benchmark::DoNotOptimize(chart.GetComposedPixels()[kW * kH / 2]);
        }
        chart.DestroyWindow();
    }
    ui::SetBackend(nullptr);
}
BENCHMARK(BM_WaveWndCompose)->Unit(benchmark::kMicrosecond);

void BM_LayerMemcpy(benchmark::State& state) {
    std::vector<uint32_t> from(static_cast<size_t>(kW) * kH, 0x00FFFFFF), to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size() * sizeof(uint32_t));
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_LayerMemcpy)->Unit(benchmark::kMicrosecond);

}  // namespace
