// End to end: the 1-D FFT decoder, fed by the stream generator, pushes its planes into the test
// filter on the MTT row (2DFFTCalcSize = chirpsPerFrame): every frame reaches ProcessFrame as one
// plane per queue of that frame index, equal to the generator's planes.
#include <gtest/gtest.h>

#include <cstring>

#include "dataprocess/filters/CRadarDataFilter_Quillet_1DFFT.h"
#include "tests/processing/ProcessFrameTestFilter.h"
#include "tests/processing/ProcessFrameTestKit.h"
#include "tests/support/DecoderTestRun.h"
#include "tests/support/RadarStreamGenerator.h"

using namespace zolt_test;

namespace {

class ProcessFrameEndToEnd : public ProcessFrameFixture {};

std::vector<uint8_t> AsBytes(const std::vector<int16_t>& values) {
    std::vector<uint8_t> bytes(values.size() * sizeof(int16_t));
    std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

TEST_F(ProcessFrameEndToEnd, MttRowUnderTheOneDimensionalFftDecoder) {
    RadarStreamSettings settings;
    settings.chirps = 32;
    settings.bins = 64;
    RadarStreamGenerator generator(settings);
    generator.ApplyTo(&gRadarParameter);
    gRadarParameter.chipConfigInfo._2DFFTCalcSize = gRadarParameter.chipConfigInfo.chirpsPerFrame;
    constexpr int kFrames = 6;
    const std::vector<RadarExpectedFrame> expected = generator.ExpectedFrames(kFrames);

    CRadarDataFilter_Quillet_1DFFT decoder;
    decoder.SetName("RadarDataFilter_Quillet_1DFFT");
    ProcessFrameTestFilter filter(eRADAR_PROCESS_FILTER_MTT);
    {
        DecoderTestRun run(decoder, false);
        decoder.AddOutput(&filter);
        run.Start();
        ASSERT_EQ(filter.GetUsedQueueCount(), 4);
        ASSERT_EQ(filter.GetPopSize(), 32 * 64 * 2);
        run.Push(generator.Bytes(kFrames), 1000);
        ASSERT_TRUE(filter.WaitForFrames(kFrames));
        run.Stop();
        decoder.DelOutput(&filter);
    }
    std::vector<ProcessFrameTestFilter::Frame> frames = filter.Frames();
    ASSERT_EQ(frames.size(), static_cast<size_t>(kFrames));
    for (int f = 0; f < kFrames; ++f) {
        SCOPED_TRACE(testing::Message() << "frame " << f + 1);
        EXPECT_EQ(frames[f].number, f + 1);
        EXPECT_EQ(frames[f].frameIndex, std::vector<uint64_t>(4, static_cast<uint64_t>(f + 1)));
        // Row 0 carries the planes k = 0..3 (Rx 0 I, Rx 0 Q, Rx 1 I, Rx 1 Q) first.
        ASSERT_GE(expected[f].planes.size(), 4u);
        for (int q = 0; q < 4; ++q) EXPECT_EQ(frames[f].bytes[q], AsBytes(expected[f].planes[q])) << "queue " << q;
    }
}

}  // namespace
