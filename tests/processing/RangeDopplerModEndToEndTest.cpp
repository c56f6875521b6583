// End to end: the range-Doppler decoders, fed by the stream generator, push their planes into
// the test filter on the MOD row: every frame reaches ProcessFrame as one plane per queue of
// that frame index, equal to the generator's planes.
#include <gtest/gtest.h>

#include <cstring>

#include "dataprocess/filters/CRadarDataFilter_Quillet_2DFFT.h"
#include "dataprocess/filters/CRadarDataFilter_VornV_2DFFT.h"
#include "tests/processing/ProcessFrameTestFilter.h"
#include "tests/processing/ProcessFrameTestKit.h"
#include "tests/support/DecoderTestRun.h"
#include "tests/support/RadarMapStreamGenerator.h"

using namespace zolt_test;

namespace {

class RangeDopplerModEndToEnd : public ProcessFrameFixture {
protected:
    // Sends five generated frames through the decoder into a MOD-row filter and compares what the
    // filter kept with the generator's planes. A failed ASSERT returns from this method only, so
    // the test still goes on to its next decoder.
    void Run(CRadarDataFilter& decoder, const RadarMapStreamGenerator& generator) {
        generator.ApplyTo(&gRadarParameter);
        constexpr int kFrames = 5;
        const std::vector<RadarExpectedFrame> expected = generator.ExpectedFrames(kFrames);
        const size_t queues = generator.ItemsPerFrame();
        // Declared outside the inner block because its recorded frames are read after the decoder
        // run has ended.
        ProcessFrameTestFilter filter(eRADAR_PROCESS_FILTER_MOD);
        {
            DecoderTestRun run(decoder, false);
            decoder.AddOutput(&filter);
            run.Start();
            ASSERT_EQ(filter.GetUsedQueueCount(), static_cast<int>(queues));
            const RadarMapSettings& s = generator.Settings();
            // The size is in bytes, two per int16 value: 16 x 64 x 2 = 2048 for the Quillet case
            // and 16 x 32 x 2 = 1024 for the VornV case. Quillet's narrower window does not enter
            // it.
            ASSERT_EQ(filter.GetPopSize(), s.dopplerBins * s.rangeBins * 2);
            run.Push(generator.Bytes(kFrames), 1000);
            // Waiting for the last frame before Stop keeps the comparison independent of how fast
            // the frames are processed.
            ASSERT_TRUE(filter.WaitForFrames(kFrames));
            run.Stop();
            decoder.DelOutput(&filter);
        }
        std::vector<ProcessFrameTestFilter::Frame> frames = filter.Frames();
        ASSERT_EQ(frames.size(), static_cast<size_t>(kFrames));
        for (int f = 0; f < kFrames; ++f) {
            SCOPED_TRACE(testing::Message() << "frame " << f + 1);
            EXPECT_EQ(frames[f].number, f + 1);
            // Each queue reports its own frame index. The third frame must give 3 in every queue,
            // so a plane taken from a neighbouring frame fails here.
            EXPECT_EQ(frames[f].frameIndex, std::vector<uint64_t>(queues, static_cast<uint64_t>(f + 1)));
            for (size_t q = 0; q < queues; ++q) {
                std::vector<uint8_t> bytes(expected[f].planes[q].size() * sizeof(int16_t));
                std::memcpy(bytes.data(), expected[f].planes[q].data(), bytes.size());
                EXPECT_EQ(frames[f].bytes[q], bytes) << "queue " << q;
            }
        }
    }
};

TEST_F(RangeDopplerModEndToEnd, EveryFrameReachesTheFilterAsOnePlanePerQueue) {
    RadarMapSettings quillet;
    quillet.chipCount = 2;
    quillet.txUseTDM = 1;
    quillet.dopplerBins = 16;
    quillet.rangeBins = 64;
    quillet.windowRows = 16;
    quillet.windowColumns = 32;
    quillet.startColumn = 8;
    RadarMapSettings vornv;
    vornv.format = RadarMapFormat::VornV;
    vornv.chipType = 6;
    // 7 is binary 111, three bits set, for the three Tx rows named in the trace.
    vornv.txChannelBit1 = 7;
    vornv.dopplerBins = 16;
    vornv.rangeBins = 32;
    {
        SCOPED_TRACE("Quillet two chips TDM");
        CRadarDataFilter_Quillet_2DFFT decoder;
        Run(decoder, RadarMapStreamGenerator(quillet));
    }
    {
        SCOPED_TRACE("VornV three Tx rows");
        CRadarDataFilter_VornV_2DFFT decoder;
        Run(decoder, RadarMapStreamGenerator(vornv));
    }
}

}  // namespace
