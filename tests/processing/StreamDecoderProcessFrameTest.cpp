// End to end: the Vorn, Sarvo and raw ADC decoders feed the test filter on the MTT row, the
// self-test decoder feeds it on the ABD row (2DFFTCalcSize = chirpsPerFrame): every frame
// reaches ProcessFrame as one plane per queue of that frame index, equal to the generator's
// planes of Tx row 0.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "dataprocess/filters/CRadarDataFilter_Bist.h"
#include "dataprocess/filters/CRadarDataFilter_Raw.h"
#include "dataprocess/filters/CRadarDataFilter_Sarvo.h"
#include "dataprocess/filters/CRadarDataFilter_Vorn.h"
#include "tests/processing/ProcessFrameTestFilter.h"
#include "tests/processing/ProcessFrameTestKit.h"
#include "tests/support/DecoderTestRun.h"
#include "tests/support/RadarRawStreamGenerator.h"
#include "tests/support/RadarSarvoStreamGenerator.h"
#include "tests/support/RadarVornStreamGenerator.h"

using namespace zolt_test;

namespace {

// Shared by the case builders and the test, so the stream, the expected planes and the number of
// frames waited for stay in step.
constexpr int kFrames = 5;

std::vector<uint8_t> AsBytes(const std::vector<int16_t>& values) {
    std::vector<uint8_t> bytes(values.size() * sizeof(int16_t));
    std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

// A decoder set up by apply (which fills the record), its stream and the planes of each
// frame in emission order (Tx row 0 first).
struct DecoderCase {
    std::string name;
    // The processing row the test filter is constructed with.
    eRADAR_PROCESS_FILTER_KIND row;
    std::function<std::unique_ptr<CRadarDataFilter>()> make;
    // Deferred rather than done in the builder: all four cases are built before the first one runs
    // and they write the same global record, so the last builder's settings would otherwise serve
    // every case.
    std::function<void()> apply;
    std::vector<uint8_t> bytes;
    // Indexed by frame, then plane, then value. The test compares the first `queues` planes of a
    // frame, which is why planes in emission order put Tx row 0 where it is needed.
    std::vector<std::vector<std::vector<int16_t>>> planes;
    int queues;
};

// Gives every decoder type the same signature, so that `make` can hold any of them and the decoder
// is constructed only when the test calls it, after `apply`.
template <class Decoder>
std::unique_ptr<CRadarDataFilter> Make() {
    return std::make_unique<Decoder>();
}

// The lambda captures the generator by value because the test calls it after this function has
// returned.
DecoderCase VornRaw() {
    VornStreamSettings s;
    s.chirps = 16;
    s.bins = 32;
    const RadarVornStreamGenerator gen(s);
    DecoderCase c{"Vorn raw",
                  eRADAR_PROCESS_FILTER_MTT,
                  Make<CRadarDataFilter_Vorn>,
                  [gen] { gen.ApplyTo(&gRadarParameter); },
                  gen.Bytes(kFrames),
                  {},
                  4};
    // Keeps the frame order, so planes[f] belongs to the frame the filter reports with index f +
    // 1.
    for (VornExpectedFrame& f : gen.ExpectedFrames(kFrames)) c.planes.push_back(f.planes);
    return c;
}

DecoderCase SarvoFft() {
    SarvoStreamSettings s;
    s.chirps = 16;
    s.bins = 32;
    const RadarSarvoStreamGenerator gen(s);
    DecoderCase c{"Sarvo FFT",
                  eRADAR_PROCESS_FILTER_MTT,
                  Make<CRadarDataFilter_Sarvo>,
                  [gen] { gen.ApplyTo(&gRadarParameter); },
                  gen.Bytes(kFrames),
                  {},
                  4};
    for (SarvoExpectedFrame& f : gen.ExpectedFrames(kFrames)) c.planes.push_back(f.planes);
    return c;
}

DecoderCase RawChip0() {
    RawStreamSettings s;
    s.chirps = 16;
    s.bins = 32;
    s.sampleSize = 32;
    const RadarRawStreamGenerator gen(s);
    DecoderCase c{"Raw",
                  eRADAR_PROCESS_FILTER_MTT,
                  Make<CRadarDataFilter_Raw>,
                  [gen] { gen.ApplyTo(&gRadarParameter); },
                  gen.Bytes(kFrames),
                  {},
                  4};
    for (RawExpectedFrame& f : gen.ExpectedFrames(kFrames)) c.planes.push_back(f.planes);
    return c;
}

// Differs from the other cases in having two queues instead of four, and its expected frames are
// already nested as frame, plane and value, so they need no loop.
DecoderCase BistReal() {
    BistStreamSettings s;
    s.dspOutputType = 0;
    s.chirps = 12;
    s.sampleSize = 32;
    const RadarBistStreamGenerator gen(s);
    // The ABD plane is chirpsPerFrame x samplesPerChirp values, the self-test plane
    // chirpsPerFrame x rawSampleSize.
    DecoderCase c{"Self-test",
                  eRADAR_PROCESS_FILTER_ABD,
                  Make<CRadarDataFilter_Bist>,
                  [gen, s] {
                      gen.ApplyTo(&gRadarParameter);
                      // Set after ApplyTo so that this value is the one that stays. With 12 chirps
                      // of 32 samples both plane sizes come to 384 values, or 768 bytes.
                      gRadarParameter.chipConfigInfo.samplesPerChirp = s.sampleSize;
                  },
                  gen.Bytes(kFrames),
                  gen.ExpectedFrames(kFrames),
                  2};
    return c;
}

class StreamDecoderProcessFrame : public ProcessFrameFixture {};

TEST_F(StreamDecoderProcessFrame, EveryFrameReachesTheFilterAsOnePlanePerQueue) {
    for (const DecoderCase& c : {VornRaw(), SarvoFft(), RawChip0(), BistReal()}) {
        SCOPED_TRACE(c.name);
        c.apply();
        // Must follow apply, which fills the record this line reads, and precede the filter and
        // decoder that run on it. For the self-test case the value is its 12 chirps.
        gRadarParameter.chipConfigInfo._2DFFTCalcSize = gRadarParameter.chipConfigInfo.chirpsPerFrame;
        std::unique_ptr<CRadarDataFilter> decoder = c.make();
        ProcessFrameTestFilter filter(c.row);
        {
            DecoderTestRun run(*decoder, false);
            decoder->AddOutput(&filter);
            run.Start();
            ASSERT_EQ(filter.GetUsedQueueCount(), c.queues);
            // The pop size is in bytes while the planes count int16 values, hence the factor. The
            // first plane of the first frame stands for all of them.
            ASSERT_EQ(static_cast<size_t>(filter.GetPopSize()), c.planes[0][0].size() * sizeof(int16_t));
            run.Push(c.bytes, 1000);
            ASSERT_TRUE(filter.WaitForFrames(kFrames));
            run.Stop();
            // Detaches the filter while both objects exist; the filter, declared after the
            // decoder, is destroyed first.
            decoder->DelOutput(&filter);
        }
        std::vector<ProcessFrameTestFilter::Frame> frames = filter.Frames();
        ASSERT_EQ(frames.size(), static_cast<size_t>(kFrames));
        for (int f = 0; f < kFrames; ++f) {
            SCOPED_TRACE(testing::Message() << "frame " << f + 1);
            EXPECT_EQ(frames[f].number, f + 1);
            EXPECT_EQ(frames[f].frameIndex, std::vector<uint64_t>(c.queues, static_cast<uint64_t>(f + 1)));
            for (int q = 0; q < c.queues; ++q)
                EXPECT_EQ(frames[f].bytes[q], AsBytes(c.planes[f][q])) << "queue " << q;
        }
    }
}

}  // namespace
