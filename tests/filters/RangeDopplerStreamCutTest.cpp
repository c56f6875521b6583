// The 2-D, peak-list and VornV decoders decode a three-frame stream the same however it is cut
// into blocks: in two at (nearly) every offset, or in random blocks of 1 to 4096 bytes.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <numeric>
#include <random>
#include <string>

#include "dataprocess/filters/CRadarDataFilter_Quillet_2DFFT.h"
#include "dataprocess/filters/CRadarDataFilter_Quillet_2DFFTPeak.h"
#include "dataprocess/filters/CRadarDataFilter_VornV_1DFFT.h"
#include "dataprocess/filters/CRadarDataFilter_VornV_2DFFT.h"
#include "dataprocess/parameter/RadarParameter.h"
#include "tests/support/DecoderTestRun.h"
#include "tests/support/PipelineTestKit.h"
#include "tests/support/RadarMapStreamGenerator.h"
#include "tests/support/RadarPeakStreamGenerator.h"
#include "tests/support/RadarVornVStreamGenerator.h"

using namespace zolt_test;

namespace {

// One stream, the decoder class that reads it and the parameters it was made with. The decoder and
// the parameters come as functions because a test keeps one decoder for all cuts of a case, while
// CheckRun writes the parameters anew before each run.
struct CutCase {
    std::string name;
    std::function<std::unique_ptr<CRadarDataFilter>()> makeDecoder;
    std::function<void()> apply;
    std::vector<uint8_t> bytes;
    std::vector<RadarExpectedFrame> expected;
    size_t items = 0;
};

// Bytes, expected frames and item count come from the same generator, for the three frames that
// CheckRun asks for. The apply lambda holds its own copy of the generator: callers pass a
// temporary, so a captured reference would dangle by the time CheckRun calls it.
template <typename Decoder, typename Generator>
CutCase Make(const std::string& name, const Generator& gen) {
    CutCase c;
    c.name = name;
    c.makeDecoder = [] { return std::unique_ptr<CRadarDataFilter>(new Decoder()); };
    c.apply = [gen] { gen.ApplyTo(&gRadarParameter); };
    c.bytes = gen.Bytes(3);
    c.expected = gen.ExpectedFrames(3);
    c.items = gen.ItemsPerFrame();
    return c;
}

// Windows of a few cells keep most streams short enough to cut at each offset. The old-format map
// is the exception with its 32 x 32 cells, and NextCut strides through it.
std::vector<CutCase> SmallCases() {
    RadarMapSettings map;
    map.windowRows = 2;
    map.windowColumns = 8;
    map.dopplerBins = 4;
    map.rangeBins = 8;
    RadarMapSettings old = map;
    old.format = RadarMapFormat::QuilletOld;
    old.windowRows = 32;
    old.windowColumns = 32;
    old.dopplerBins = 32;
    old.rangeBins = 32;
    RadarMapSettings vornvMap = map;
    vornvMap.format = RadarMapFormat::VornV;
    vornvMap.chipType = 6;
    RadarPeakSettings peak;
    RadarPeakSettings peak0;
    peak0.chipType = 0;
    RadarVornVSettings chirps;
    chirps.chirps = 4;
    chirps.bins = 4;
    // A copy of the chirp settings, so the two chirp streams differ in the data type alone.
    RadarVornVSettings raw = chirps;
    raw.dataType = 0;
    return {
        Make<CRadarDataFilter_Quillet_2DFFT>("QuilletMapNewFormat", RadarMapStreamGenerator(map)),
        Make<CRadarDataFilter_Quillet_2DFFT>("QuilletMapOldFormat", RadarMapStreamGenerator(old)),
        Make<CRadarDataFilter_Quillet_2DFFTPeak>("PeakChipType1", RadarPeakStreamGenerator(peak)),
        Make<CRadarDataFilter_Quillet_2DFFTPeak>("PeakChipType0", RadarPeakStreamGenerator(peak0)),
        Make<CRadarDataFilter_VornV_1DFFT>("VornVChirpsFFT", RadarVornVStreamGenerator(chirps)),
        Make<CRadarDataFilter_VornV_1DFFT>("VornVChirpsRaw", RadarVornVStreamGenerator(raw)),
        Make<CRadarDataFilter_VornV_2DFFT>("VornVMap", RadarMapStreamGenerator(vornvMap)),
    };
}

// Decodes the stream once, cut at the given ascending offsets, and compares the planes, the number
// of frames reported and the number of consumed-bytes calls.
void CheckRun(const CutCase& c, CRadarDataFilter& decoder, const std::vector<size_t>& cuts) {
    c.apply();
    ParseResultListenerFake listener;
    decoder.Add_RadarDataParseResultListener(&listener, 0);
    {
        // The run lives in its own scope so that it ends before the listener is taken off the
        // decoder.
        DecoderTestRun run(decoder);
        run.PushCut(c.bytes, cuts);
        const std::vector<DecodedFrame> frames = run.Frames(3, c.items);
        ASSERT_EQ(frames.size(), 3u);
        for (int f = 0; f < 3; ++f) ASSERT_EQ(frames[f].planes, c.expected[f].planes) << "frame " << f + 1;
        // Which call reports a frame depends on where the cuts fall, so only the sum is fixed.
        const std::vector<int> reported = listener.FramesReported();
        ASSERT_EQ(std::accumulate(reported.begin(), reported.end(), 0), 3);
        // n cuts make n + 1 blocks, and each block must be answered by one call, even one that
        // completes no frame.
        ASSERT_EQ(listener.Consumed().size(), cuts.size() + 1);
    }
    decoder.DelAll_RadarDataParseResultListener();
}

// Small streams are cut at every offset; a long one (the old-format map) at every offset of its
// first and last packets and at a prime stride between, which still lands on every phase of a cell.
size_t NextCut(size_t cut, size_t length) {
    constexpr size_t kEveryOffsetUpTo = 1500;
    constexpr size_t kEdge = 300;
    constexpr size_t kStride = 37;
    // With 5000 bytes, cuts 1 to 300 go one by one, then 337, 374 and so on to 4666. The next
    // stride would give 4703, past the start of the last 300 bytes, so it is pulled back to 4700
    // and single steps follow.
    if (length <= kEveryOffsetUpTo || cut < kEdge || cut + kEdge >= length) return cut + 1;
    return cut + kStride < length - kEdge ? cut + kStride : length - kEdge;
}

TEST(RangeDopplerStreamCut, CutInTwoAtEveryOffsetOfSmallStreams) {
    for (const CutCase& c : SmallCases()) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CRadarDataFilter> decoder = c.makeDecoder();
        // Cuts run from 1 to size - 1, so neither of the two blocks is empty. The decoder is kept
        // from cut to cut, so anything a run leaves behind would show in the next one.
        for (size_t cut = 1; cut < c.bytes.size(); cut = NextCut(cut, c.bytes.size())) {
            SCOPED_TRACE(::testing::Message() << "cut at " << cut);
            CheckRun(c, *decoder, {cut});
            // A failed ASSERT returns only from CheckRun. Without this check the loop would go on
            // and repeat the failure for each later cut.
            if (::testing::Test::HasFatalFailure()) return;
        }
    }
}

TEST(RangeDopplerStreamCut, RandomBlocksOfOneTo4096Bytes) {
    RadarMapSettings map;
    map.windowRows = 16;
    map.windowColumns = 64;
    map.dopplerBins = 16;
    map.rangeBins = 64;
    RadarMapSettings vornvMap = map;
    vornvMap.format = RadarMapFormat::VornV;
    vornvMap.chipType = 6;
    vornvMap.layout = RadarStreamLayout::ByteDealt;
    RadarPeakSettings peak;
    peak.peaksPerPacket = 60;
    RadarVornVSettings chirps;
    chirps.txChannelBit1 = 3;
    std::vector<CutCase> cases = {
        Make<CRadarDataFilter_Quillet_2DFFT>("QuilletMap", RadarMapStreamGenerator(map)),
        Make<CRadarDataFilter_Quillet_2DFFTPeak>("Peak", RadarPeakStreamGenerator(peak)),
        Make<CRadarDataFilter_VornV_1DFFT>("VornVChirps", RadarVornVStreamGenerator(chirps)),
        Make<CRadarDataFilter_VornV_2DFFT>("VornVMapByteDealt", RadarMapStreamGenerator(vornvMap)),
    };
    for (const CutCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CRadarDataFilter> decoder = c.makeDecoder();
        // Fixed seeds, so that a failing set of blocks comes back on the next run.
        for (unsigned seed : {1u, 2u, 3u, 4u, 5u}) {
            SCOPED_TRACE(::testing::Message() << "seed " << seed);
            std::mt19937 random(seed);
            std::uniform_int_distribution<size_t> size(1, 4096);
            std::vector<size_t> cuts;
            // Steps are at least 1, so the offsets rise strictly as CheckRun needs. The last block
            // is what remains: on 3500 bytes, steps of 1000 and 3000 give one cut at 1000 and
            // blocks of 1000 and 2500.
            for (size_t pos = size(random); pos < c.bytes.size(); pos += size(random)) cuts.push_back(pos);
            CheckRun(c, *decoder, cuts);
        }
    }
}

}  // namespace
