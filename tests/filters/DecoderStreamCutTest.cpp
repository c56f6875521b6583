// Every stream decoder decodes a stream the same however it is cut into blocks. One table of
// set-ups, a row per decoder and layout, and two ways to cut:
// - every offset of a frame: one long stream, one decoder run, each frame cut once at the next
//   offset (every offset of frames up to 1500 bytes; of longer ones the first and last 300 and a
//   prime stride between, which still lands on every phase of a value). A restart per offset
//   cost a thread start and stop each, seconds per decoder under ASan, and tested no more: the
//   decoder sees the cut in the same state, between two whole frames.
// - random blocks with fixed seeds, one run per seed with the same decoder (a start resets it).
// The listener sees every block with the frames it completed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "dataprocess/filters/CRadarDataFilter_Quillet_1DFFT.h"
#include "dataprocess/filters/CRadarDataFilter_Quillet_2DFFT.h"
#include "dataprocess/filters/CRadarDataFilter_Quillet_2DFFTPeak.h"
#include "dataprocess/filters/CRadarDataFilter_Raw.h"
#include "dataprocess/filters/CRadarDataFilter_Sarvo.h"
#include "dataprocess/filters/CRadarDataFilter_Vorn.h"
#include "dataprocess/filters/CRadarDataFilter_VornV_1DFFT.h"
#include "dataprocess/filters/CRadarDataFilter_VornV_2DFFT.h"
#include "dataprocess/parameter/RadarParameter.h"
#include "tests/support/DecoderSetupCases.h"
#include "tests/support/DecoderTestRun.h"
#include "tests/support/PipelineTestKit.h"
#include "tests/support/RadarMapStreamGenerator.h"
#include "tests/support/RadarPeakStreamGenerator.h"
#include "tests/support/RadarRawStreamGenerator.h"
#include "tests/support/RadarStreamGenerator.h"
#include "tests/support/RadarVornVStreamGenerator.h"

using namespace zolt_test;

namespace {

struct CutFrame {
    std::vector<int> subIndexes;  // empty: not compared
    std::vector<std::vector<int16_t>> planes;
};

struct CutRow {
    std::string name;
    std::function<std::unique_ptr<CRadarDataFilter>()> makeDecoder;
    std::function<void()> apply;
    std::function<std::vector<uint8_t>(int frames)> bytes;
    std::function<std::vector<CutFrame>(int frames)> expected;
    size_t items = 0;
    bool everyOffset = true;
    std::vector<unsigned> seeds;  // random blocks, none: not cut at random
    size_t largestBlock = 4096;
    int randomFrames = 3;
    // Without a listener a decoder may parse a long block where it lies.
    bool listen = true;
    // One stream whose frame completes with its last byte: the frames a block reports are
    // the frame ends inside it.
    bool completesAtFrameEnd = false;
    // The listener is told each block's length (not what the decoder consumed of it).
    bool reportsWholeBlocks = true;
    // After a run, with the bytes given.
    std::function<void(CRadarDataFilter&, size_t)> checkAfter;
    // The sizes of frames 1..n where they differ (sparse records); unset: all alike.
    std::function<std::vector<size_t>(int frames)> frameSizes;
};

CutFrame Cut(const RadarExpectedFrame& f) { return {{}, f.planes}; }
CutFrame Cut(const VornExpectedFrame& f) { return {{}, f.planes}; }
CutFrame Cut(const SarvoExpectedFrame& f) { return {{}, f.planes}; }
CutFrame Cut(const RawExpectedFrame& f) { return {f.subIndexes, f.planes}; }

template <typename Decoder, typename Generator>
CutRow Row(const std::string& name, const Generator& gen, size_t items) {
    CutRow row;
    row.name = name;
    row.makeDecoder = [] { return std::unique_ptr<CRadarDataFilter>(new Decoder()); };
    row.apply = [gen] { gen.ApplyTo(&gRadarParameter); };
    row.bytes = [gen](int frames) { return gen.Bytes(frames); };
    row.expected = [gen](int frames) {
        std::vector<CutFrame> out;
        for (const auto& f : gen.ExpectedFrames(frames)) out.push_back(Cut(f));
        return out;
    };
    row.items = items;
    return row;
}

CutRow RandomOnly(CutRow row, std::vector<unsigned> seeds) {
    row.everyOffset = false;
    row.seeds = std::move(seeds);
    return row;
}

CutRow AtFrameEnds(CutRow row) {
    row.completesAtFrameEnd = true;
    return row;
}

std::vector<CutRow> QuilletRows() {
    RadarStreamSettings chirps;
    chirps.chirps = 4;
    chirps.bins = 4;
    RadarStreamSettings twoChips;
    twoChips.chipCount = 2;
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
    RadarMapSettings bigMap = map;
    bigMap.windowRows = 16;
    bigMap.windowColumns = 64;
    bigMap.dopplerBins = 16;
    bigMap.rangeBins = 64;
    RadarPeakSettings peak;
    RadarPeakSettings peak0;
    peak0.chipType = 0;
    RadarPeakSettings longPeak;
    longPeak.peaksPerPacket = 60;
    const auto items1D = [](const RadarStreamGenerator& g) { return static_cast<size_t>(g.TxCount()) * 2 * g.RxTotal(); };
    const RadarStreamGenerator chirpGen(chirps);
    const RadarStreamGenerator twoChipGen(twoChips);
    const RadarMapStreamGenerator mapGen(map);
    const RadarMapStreamGenerator oldGen(old);
    const RadarMapStreamGenerator bigMapGen(bigMap);
    const RadarPeakStreamGenerator peakGen(peak);
    const RadarPeakStreamGenerator peak0Gen(peak0);
    const RadarPeakStreamGenerator longPeakGen(longPeak);
    const std::vector<unsigned> seeds = {1, 2, 3, 4, 5};
    return {
        AtFrameEnds(Row<CRadarDataFilter_Quillet_1DFFT>("Quillet1DFFT", chirpGen, items1D(chirpGen))),
        RandomOnly(Row<CRadarDataFilter_Quillet_1DFFT>("Quillet1DFFTTwoChips", twoChipGen, items1D(twoChipGen)),
                   seeds),
        AtFrameEnds(Row<CRadarDataFilter_Quillet_2DFFT>("QuilletMapNewFormat", mapGen, mapGen.ItemsPerFrame())),
        AtFrameEnds(Row<CRadarDataFilter_Quillet_2DFFT>("QuilletMapOldFormat", oldGen, oldGen.ItemsPerFrame())),
        RandomOnly(Row<CRadarDataFilter_Quillet_2DFFT>("QuilletMap16x64", bigMapGen, bigMapGen.ItemsPerFrame()),
                   seeds),
        AtFrameEnds(Row<CRadarDataFilter_Quillet_2DFFTPeak>("PeakChipType1", peakGen, peakGen.ItemsPerFrame())),
        AtFrameEnds(Row<CRadarDataFilter_Quillet_2DFFTPeak>("PeakChipType0", peak0Gen, peak0Gen.ItemsPerFrame())),
        RandomOnly(Row<CRadarDataFilter_Quillet_2DFFTPeak>("Peak60PerPacket", longPeakGen,
                                                           longPeakGen.ItemsPerFrame()),
                   seeds),
    };
}

std::vector<CutRow> VornVRows() {
    RadarVornVSettings chirps;
    chirps.chirps = 4;
    chirps.bins = 4;
    RadarVornVSettings raw = chirps;
    raw.dataType = 0;
    RadarVornVSettings twoRows;
    twoRows.txChannelBit1 = 3;
    RadarMapSettings map;
    map.format = RadarMapFormat::VornV;
    map.chipType = 6;
    map.windowRows = 2;
    map.windowColumns = 8;
    map.dopplerBins = 4;
    map.rangeBins = 8;
    RadarMapSettings dealt = map;
    dealt.windowRows = 16;
    dealt.windowColumns = 64;
    dealt.dopplerBins = 16;
    dealt.rangeBins = 64;
    dealt.layout = RadarStreamLayout::ByteDealt;
    const RadarVornVStreamGenerator chirpGen(chirps);
    const RadarVornVStreamGenerator rawGen(raw);
    const RadarVornVStreamGenerator twoRowGen(twoRows);
    const RadarMapStreamGenerator mapGen(map);
    const RadarMapStreamGenerator dealtGen(dealt);
    const std::vector<unsigned> seeds = {1, 2, 3, 4, 5};
    return {
        AtFrameEnds(Row<CRadarDataFilter_VornV_1DFFT>("VornVChirpsFFT", chirpGen, chirpGen.ItemsPerFrame())),
        AtFrameEnds(Row<CRadarDataFilter_VornV_1DFFT>("VornVChirpsRaw", rawGen, rawGen.ItemsPerFrame())),
        RandomOnly(Row<CRadarDataFilter_VornV_1DFFT>("VornVChirpsTwoTxRows", twoRowGen, twoRowGen.ItemsPerFrame()),
                   seeds),
        AtFrameEnds(Row<CRadarDataFilter_VornV_2DFFT>("VornVMap", mapGen, mapGen.ItemsPerFrame())),
        RandomOnly(Row<CRadarDataFilter_VornV_2DFFT>("VornVMapByteDealt", dealtGen, dealtGen.ItemsPerFrame()), seeds),
    };
}

// Without a listener the raw decoder parses blocks longer than a record where they lie; with
// one every block goes through its cache. Both give the same frames and keep the same bytes.
std::vector<CutRow> RawRows() {
    RawStreamSettings small;
    small.chirps = 4;
    small.bins = 4;
    small.sampleSize = 4;
    small.chirpUs[1] = 1.0;  // records close together: the stream stays short
    RawStreamSettings twoChips;
    twoChips.chipCount = 2;
    std::vector<CutRow> rows;
    for (bool listen : {false, true}) {
        const char* where = listen ? "ThroughTheCache" : "InPlace";
        const RadarRawStreamGenerator smallGen(small);
        const RadarRawStreamGenerator twoChipGen(twoChips);
        CutRow every = Row<CRadarDataFilter_Raw>(std::string("Raw") + where, smallGen,
                                                 static_cast<size_t>(smallGen.TxCount()) * 2 * smallGen.RxTotal());
        CutRow random = RandomOnly(Row<CRadarDataFilter_Raw>(std::string("RawTwoChips") + where, twoChipGen,
                                                             static_cast<size_t>(twoChipGen.TxCount()) * 2 *
                                                                 twoChipGen.RxTotal()),
                                   {1, 2, 3});
        random.largestBlock = 700;
        random.randomFrames = 4;
        for (CutRow* row : {&every, &random}) {
            row->listen = listen;
            // It reports the bytes it parsed, which a record cut at the block's end leaves over.
            row->reportsWholeBlocks = false;
            row->checkAfter = [](CRadarDataFilter& decoder, size_t given) {
                const auto& raw = static_cast<const CRadarDataFilter_Raw&>(decoder);
                EXPECT_EQ(raw.GetConsumedTotal() + raw.GetCacheLength(), given);
            };
            rows.push_back(*row);
        }
    }
    return rows;
}

std::string RowName(const char* text) {
    std::string name;
    bool upper = true;
    for (const char* c = text; *c != '\0'; ++c) {
        if (std::isalnum(static_cast<unsigned char>(*c)) == 0) {
            upper = true;
            continue;
        }
        name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(*c))) : *c;
        upper = false;
    }
    return name;
}

std::vector<CutRow> RecordRows() {
    std::vector<CutRow> rows;
    for (const VornDecodeCase& c : VornDecodeCases()) {
        const RadarVornStreamGenerator gen(c.second);
        CutRow row = Row<CRadarDataFilter_Vorn>("Vorn" + RowName(c.first), gen, gen.Items());
        if (!c.second.perChipStreams) {
            row.frameSizes = [gen](int frames) {
                std::vector<size_t> sizes;
                for (int f = 1; f <= frames; ++f) {
                    size_t bytes = 0;
                    for (const VornRecord& r : gen.MakeFrameRecords(f)) bytes += gen.EncodeRecord(r).size();
                    sizes.push_back(bytes);
                }
                return sizes;
            };
        }
        row.seeds = {5};
        row.largestBlock = 300;
        row.randomFrames = 2;
        rows.push_back(row);
    }
    std::vector<SarvoDecodeCase> sarvo = SarvoDecodeCases();
    SarvoStreamSettings small;
    small.chirps = 2;
    small.bins = 2;
    small.rxChannelBit[0] = 3;
    sarvo.insert(sarvo.begin(), {"small, one chip", small});
    small.chipCount = 2;
    small.rxChannelBit[1] = 3;
    small.dspOutputType = 1;
    sarvo.insert(sarvo.begin(), {"small, two chips dealt", small});
    for (const SarvoDecodeCase& c : sarvo) {
        const RadarSarvoStreamGenerator gen(c.second);
        CutRow row = Row<CRadarDataFilter_Sarvo>("Sarvo" + RowName(c.first), gen, gen.Items());
        row.seeds = {3};
        row.largestBlock = 200;
        row.randomFrames = 2;
        rows.push_back(row);
    }
    return rows;
}

std::vector<CutRow> AllRows() {
    std::vector<CutRow> rows;
    for (auto part : {QuilletRows, VornVRows, RawRows, RecordRows}) {
        std::vector<CutRow> more = part();
        rows.insert(rows.end(), more.begin(), more.end());
    }
    return rows;
}

void PrintTo(const CutRow& row, std::ostream* os) { *os << row.name; }

// The offsets a frame of frameBytes is cut at, one a frame.
std::vector<size_t> CutOffsets(size_t frameBytes) {
    constexpr size_t kEveryOffsetUpTo = 1500;
    constexpr size_t kEdge = 300;
    constexpr size_t kStride = 37;
    std::vector<size_t> offsets;
    for (size_t at = 0; at < frameBytes;) {
        offsets.push_back(at);
        const bool edge = frameBytes <= kEveryOffsetUpTo || at < kEdge || at + kEdge >= frameBytes;
        at = edge ? at + 1 : std::min(at + kStride, frameBytes - kEdge);
    }
    return offsets;
}

// Runs the bytes cut at the given offsets through a started decoder and compares every frame.
void RunCut(const CutRow& row, CRadarDataFilter& decoder, const std::vector<uint8_t>& bytes,
            const std::vector<size_t>& cuts, const std::vector<CutFrame>& want,
            const std::vector<size_t>& frameEnds) {
    row.apply();
    ParseResultListenerFake listener;
    if (row.listen) decoder.Add_RadarDataParseResultListener(&listener, 0);
    {
        DecoderTestRun run(decoder);
        run.PushCut(bytes, cuts);
        const std::vector<DecodedFrame> got = run.Frames(want.size(), row.items);
        ASSERT_EQ(got.size(), want.size());
        for (size_t f = 0; f < want.size(); ++f) {
            SCOPED_TRACE(::testing::Message() << "frame " << f + 1 << " of " << want.size());
            ASSERT_EQ(got[f].frameIndex, f + 1);
            if (!want[f].subIndexes.empty()) { ASSERT_EQ(got[f].subIndexes, want[f].subIndexes); }
            ASSERT_TRUE(got[f].planes == want[f].planes) << "planes differ";
        }
        if (row.listen) {
            std::vector<int> blocks;
            size_t begin = 0;
            for (size_t end : cuts) {
                blocks.push_back(static_cast<int>(end - begin));
                begin = end;
            }
            blocks.push_back(static_cast<int>(bytes.size() - begin));
            if (row.reportsWholeBlocks) { ASSERT_EQ(listener.Consumed(), blocks); }
            const std::vector<int> reported = listener.FramesReported();
            ASSERT_EQ(std::accumulate(reported.begin(), reported.end(), size_t(0)), want.size());
            if (row.completesAtFrameEnd && !frameEnds.empty()) {
                // By the end of each block, every frame that ends inside it was reported.
                size_t total = 0;
                for (size_t b = 0; b < reported.size(); ++b) {
                    total += static_cast<size_t>(reported[b]);
                    const size_t end = b < cuts.size() ? cuts[b] : bytes.size();
                    const size_t ended = static_cast<size_t>(
                        std::upper_bound(frameEnds.begin(), frameEnds.end(), end) - frameEnds.begin());
                    ASSERT_EQ(total, ended) << "block ending at " << end;
                }
            }
        }
        if (row.checkAfter) row.checkAfter(decoder, bytes.size());
    }
    decoder.DelAll_RadarDataParseResultListener();
}

// The rows of the table that are cut one way.
std::vector<CutRow> RowsWhere(bool (*cutThisWay)(const CutRow&)) {
    std::vector<CutRow> rows = AllRows();
    rows.erase(std::remove_if(rows.begin(), rows.end(), [&](const CutRow& row) { return !cutThisWay(row); }),
               rows.end());
    return rows;
}

class DecoderStreamCutEveryOffset : public ::testing::TestWithParam<CutRow> {};
class DecoderStreamCutRandom : public ::testing::TestWithParam<CutRow> {};

TEST_P(DecoderStreamCutEveryOffset, EachFrameCutOnceInOneRun) {
    const CutRow& row = GetParam();
    row.apply();
    std::vector<size_t> sizes;
    if (row.frameSizes) {
        // Enough frames for the offsets of the largest among them.
        sizes = row.frameSizes(1);
        while (CutOffsets(*std::max_element(sizes.begin(), sizes.end())).size() >= sizes.size())
            sizes = row.frameSizes(static_cast<int>(CutOffsets(*std::max_element(sizes.begin(), sizes.end())).size()) + 1);
    } else {
        const size_t lead = row.bytes(1).size();
        const size_t frameBytes = row.bytes(2).size() - lead;
        sizes.assign(CutOffsets(frameBytes).size() + 1, frameBytes);
    }
    const std::vector<size_t> offsets = CutOffsets(*std::max_element(sizes.begin(), sizes.end()));
    ASSERT_LT(offsets.size(), sizes.size());
    // Frame k (from 0) is cut at offsets[k], or at its last byte when it is shorter; one whole
    // frame follows the last cut.
    std::vector<size_t> cuts;
    std::vector<size_t> frameEnds;
    size_t start = 0;
    for (size_t k = 0; k <= offsets.size(); ++k) {
        if (k < offsets.size()) {
            const size_t at = start + std::min(offsets[k], sizes[k] - 1);
            if (at > 0) cuts.push_back(at);
        }
        start += sizes[k];
        frameEnds.push_back(start);
    }
    const int frames = static_cast<int>(offsets.size()) + 1;
    const std::vector<uint8_t> bytes = row.bytes(frames);
    // The frames lie where the cuts were placed (what follows the last one is the stream's tail).
    ASSERT_GE(bytes.size(), start);
    ASSERT_LT(bytes.size() - start, sizes[0]);
    std::unique_ptr<CRadarDataFilter> decoder = row.makeDecoder();
    RunCut(row, *decoder, bytes, cuts, row.expected(frames), frameEnds);
}

TEST_P(DecoderStreamCutRandom, BlocksOfRandomSizes) {
    const CutRow& row = GetParam();
    row.apply();
    const std::vector<uint8_t> bytes = row.bytes(row.randomFrames);
    const std::vector<CutFrame> want = row.expected(row.randomFrames);
    std::unique_ptr<CRadarDataFilter> decoder = row.makeDecoder();
    for (unsigned seed : row.seeds) {
        SCOPED_TRACE(::testing::Message() << "seed " << seed);
        std::mt19937 random(seed);
        std::uniform_int_distribution<size_t> size(1, row.largestBlock);
        std::vector<size_t> cuts;
        for (size_t pos = size(random); pos < bytes.size(); pos += size(random)) cuts.push_back(pos);
        RunCut(row, *decoder, bytes, cuts, want, {});
        if (HasFatalFailure()) return;
    }
}

std::string RowTestName(const ::testing::TestParamInfo<CutRow>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Decoders, DecoderStreamCutEveryOffset,
                         ::testing::ValuesIn(RowsWhere([](const CutRow& row) { return row.everyOffset; })),
                         RowTestName);
INSTANTIATE_TEST_SUITE_P(Decoders, DecoderStreamCutRandom,
                         ::testing::ValuesIn(RowsWhere([](const CutRow& row) { return !row.seeds.empty(); })),
                         RowTestName);

}  // namespace
