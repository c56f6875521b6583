// The raw ADC record decoder: record layout and spacing, planes against the generator, the
// chirp sequence, cuts, garbage and the configurations that cannot be decoded.
#include <gtest/gtest.h>


#include "common/base/DbgOutput.h"
#include "dataprocess/filters/CRadarDataFilter_Raw.h"
#include "dataprocess/filters/RadarRawRecordLayout.h"
#include "dataprocess/parameter/RadarParameter.h"
#include "tests/support/DecoderTestRun.h"
#include "tests/support/PipelineTestKit.h"
#include "tests/support/RadarRawStreamGenerator.h"
#include "tests/support/RadarStreamGenerator.h"

using namespace zolt_test;

namespace {

// GoogleTest builds a new fixture for each test, so decoder and traces start fresh there. Within a
// test the same decoder goes through all cases, which also checks that nothing of one
// configuration leaks into the next.
class RawDecoder : public ::testing::Test {
protected:
    // Replaces the generator and writes its settings to the global parameters. Call it before
    // Items, Bytes or ExpectedFrames, which answer for the generator set last.
    void Use(const RawStreamSettings& s) {
        gen = RadarRawStreamGenerator(s);
        gen.ApplyTo(&gRadarParameter);
    }
    size_t Items() const { return static_cast<size_t>(gen.TxCount()) * 2 * gen.RxTotal(); }
    // Expects frame indexes 1, 2, 3 without gaps, so it does not suit a run in which the listener
    // drops a frame. The size check comes first and is an ASSERT, because the loop indexes got by
    // the length of want.
    void ExpectFrames(const std::vector<DecodedFrame>& got, const std::vector<RawExpectedFrame>& want) {
        ASSERT_EQ(got.size(), want.size());
        for (size_t f = 0; f < want.size(); ++f) {
            SCOPED_TRACE(::testing::Message() << "frame " << f + 1);
            EXPECT_EQ(got[f].frameIndex, f + 1);
            EXPECT_EQ(got[f].subIndexes, want[f].subIndexes);
            EXPECT_EQ(got[f].planes, want[f].planes);
        }
    }

    RadarRawStreamGenerator gen{RawStreamSettings()};
    CRadarDataFilter_Raw decoder;
    TraceRecorder traces;
};

TEST_F(RawDecoder, RecordLayoutOfTheChipFamilies) {
    struct Case {
        const char* name;
        int chipType, sourceType, rxBits, rate, offset, size;
        // Expected sample step, sample offset and 16-bit words per sample time, as the layout
        // should report them.
        int q, o, words;
        uint64_t recordBytes;
    };
    // The record sizes follow (samples x step + offset) x words x 2 + 40. With chip 2, rate 2 and
    // offset 9, the step becomes 1 and the offset 9 / 2 = 4, so (16 + 4) x 4 x 2 + 40 = 200 bytes.
    // Chip 0 keeps both values: (16 x 2 + 3) x 2 x 2 + 40 = 180. The USB board case has one
    // channel enabled and still four words, and chip 5 has one word for each of its two enabled
    // channels.
    const Case cases[] = {
        {"chip 0, Rx 0+1, 256 samples", 0, RADAR_SOURCE_TTY, 3, 1, 0, 256, 1, 0, 4, 2088},
        {"chip 2 rate 2 offset 9", 2, RADAR_SOURCE_TTY, 3, 2, 9, 16, 1, 4, 4, (16 + 4) * 4 * 2 + 40},
        {"chip 0 keeps rate and offset", 0, RADAR_SOURCE_TTY, 1, 2, 3, 16, 2, 3, 2, (32 + 3) * 2 * 2 + 40},
        {"chip 1 on the USB board: both channels", 1, RADAR_SOURCE_DEVKX2, 1, 1, 0, 8, 1, 0, 4, 8 * 4 * 2 + 40},
        {"chip 5: real words of enabled channels", 5, RADAR_SOURCE_TTY, 5, 4, 7, 8, 1, 0, 2, 8 * 2 * 2 + 40},
        {"chip 2 rate 0 counts as 1", 2, RADAR_SOURCE_TTY, 3, 0, 9, 8, 1, 9, 4, (8 + 9) * 4 * 2 + 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case from initial parameters, so a field it does not set cannot come from
        // the case before.
        ZOLT_Interface_RadarParameter_Init(&gRadarParameter);
        tagRADAR_CHIPCONFIG_INFO& chip = gRadarParameter.chipConfigInfo;
        chip.chipType = c.chipType;
        chip.chipCount = 1;
        chip.sourceType = c.sourceType;
        chip.RxChannelBit[0] = c.rxBits;
        chip.rawSampleRate = c.rate;
        chip.rawSampleOffset = c.offset;
        chip.rawSampleSize = c.size;
        tagRADAR_RAW_RECORD_LAYOUT layout;
        ASSERT_EQ(RadarRawRecord_ReadLayout(&gRadarParameter, "Raw", &layout), 1);
        EXPECT_EQ(layout.sampleRate, c.q);
        EXPECT_EQ(layout.sampleOffset, c.o);
        EXPECT_EQ(static_cast<int>(layout.wordPlanes.size()), c.words);
        EXPECT_EQ(layout.recordBytes, c.recordBytes);
    }
    // The parameters are global, so the last case must not stay behind for other tests.
    ZOLT_Interface_RadarParameter_Init(&gRadarParameter);
}

TEST_F(RawDecoder, SpacingWindowStaysFiniteAndSaturates) {
    ZOLT_Interface_RadarParameter_Init(&gRadarParameter);
    tagRADAR_CHIPCONFIG_INFO& chip = gRadarParameter.chipConfigInfo;
    chip.chipType = 2;
    // Start, up, down and stop time add up to 2 + 40 + 4 + 4 = 50 us, the chirp time behind both
    // expected values.
    chip.chirpStartTimeUS = 2;
    chip.chirpUpTimeUS = 40;
    chip.chirpDownTimeUS = 4;
    chip.chirpStopTimeUS = 4;
    chip.samplesPerSecond = 1000000;
    chip.framePreTimeUS = 0;
    chip.frameNOPTimeUS = 0;
    chip.rawSampleRate = 0;  // divides by 1, not by zero
    uint32_t low = 0, high = 0;
    RadarRawRecord_SpacingWindow(&gRadarParameter, 4, &low, &high);
    // m = 50 us x 2.5 MHz = 125 sample times, x = 50 us x 1 MHz = 50: 8 bytes per sample time.
    EXPECT_EQ(low, static_cast<uint32_t>((125 - 12.5) * 8));
    // 62.5 sample times x 8 bytes = 500; the low value above is 112.5 x 8 = 900.
    EXPECT_EQ(high, static_cast<uint32_t>((50 + 12.5) * 8));
    // Far more bytes than 32 bits can hold. Converting such a double to uint32_t is undefined in
    // C++, so the result has to be clamped before the conversion.
    chip.chirpUpTimeUS = 1e300;
    RadarRawRecord_SpacingWindow(&gRadarParameter, 4, &low, &high);
    EXPECT_EQ(low, UINT32_MAX);
    EXPECT_EQ(high, UINT32_MAX);
    // A negative chirp time makes the low bound negative, which must end at 0 and not wrap to a
    // huge value.
    chip.chirpUpTimeUS = -1e9;
    RadarRawRecord_SpacingWindow(&gRadarParameter, 4, &low, &high);
    EXPECT_EQ(low, 0u);
    ZOLT_Interface_RadarParameter_Init(&gRadarParameter);
}

TEST_F(RawDecoder, FramesEqualTheGeneratorsPlanes) {
    struct Case {
        const char* name;
        RawStreamSettings s;
    };
    std::vector<Case> cases;
    cases.push_back({"chip 0, one chip", RawStreamSettings()});
    RawStreamSettings twoTx;
    twoTx.chipCount = 2;
    twoTx.txUseTDM = 1;
    // The second chip has only its second channel enabled, which is Rx 3 when counted over both
    // chips.
    twoTx.rxChannelBit[1] = 2;
    cases.push_back({"two chips in turn, Rx 0, 1, 3", twoTx});
    RawStreamSettings offset;
    offset.chipType = 2;
    offset.sampleRate = 2;
    // The offset is not a multiple of the rate: the layout test above expects 9 / 2 to be cut down
    // to 4.
    offset.sampleOffset = 9;
    cases.push_back({"chip 2, rate 2, offset 9", offset});
    RawStreamSettings rate;
    rate.sampleRate = 3;
    rate.sampleOffset = 2;
    cases.push_back({"chip 0, every third sample after two", rate});
    RawStreamSettings vorn;
    vorn.chipType = 5;
    // Mask 5 is binary 101, so Rx 1 is left out between two enabled channels.
    vorn.rxChannelBit[0] = 5;
    cases.push_back({"chip 5, real 12-bit words of Rx 0 and 2", vorn});
    RawStreamSettings vornV;
    vornV.chipType = 6;
    vornV.chirps = 9;
    cases.push_back({"chip 6, three Tx rows", vornV});
    RawStreamSettings longer;
    longer.sampleSize = 24;  // only the first 16 fit a row
    cases.push_back({"more samples than a row holds", longer});
    RawStreamSettings board;
    board.chipType = 1;
    board.sourceType = RADAR_SOURCE_DEVKX2;
    board.rxChannelBit[0] = 1;
    cases.push_back({"USB board sends both channels", board});
    RawStreamSettings averaged;
    averaged.averaging = true;
    averaged.averageCount = 4;
    averaged.remap = true;
    // Swaps the first two Rx channels on top of the averaging, so the two features are tested
    // together.
    averaged.remapRxIndex[0] = 1;
    averaged.remapRxIndex[1] = 0;
    cases.push_back({"averaging and a swapped Rx pair", averaged});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Use(c.s);
        DecoderTestRun run(decoder);
        run.Push(gen.Bytes(3));
        ExpectFrames(run.Frames(3, Items()), gen.ExpectedFrames(3));
        // The decoder is shared by all cases, so a count of 3 each time also shows that a new run
        // counts from zero.
        EXPECT_EQ(decoder.GetFrameCounter(), 3u);
    }
}

// With two Tx rows, chirp c belongs to slot c / 2 and Tx row c % 2, and its samples go to plane
// row slot + Tx row. Chirp 3 is slot 1 of Tx row 1 and lands in plane row 2.
TEST_F(RawDecoder, TxRowPlanesTakeSlotPlusRow) {
    RawStreamSettings s;
    s.chipCount = 2;
    s.txUseTDM = 1;
    s.chirps = 8;
    Use(s);
    DecoderTestRun run(decoder);
    run.Push(gen.Bytes(1));
    const std::vector<DecodedFrame> frames = run.Frames(1, Items());
    ASSERT_EQ(frames.size(), 1u);
    // Row 1's I plane of Rx 0 is item 8 (row 0 holds 8 planes); chirp 3 is slot 1 of Tx row 1.
    ASSERT_EQ(frames[0].channels[8], 1);
    ASSERT_EQ(frames[0].subIndexes[8], 0);
    // Plane rows are bins values long and stand one after another, so row r starts at r x bins.
    const std::vector<int16_t>& plane = frames[0].planes[8];
    for (int n = 0; n < s.bins; ++n)
        ASSERT_EQ(plane[2 * s.bins + n], RadarStreamGenerator::SampleValue(1, 3, 0, n, 0)) << n;
    // Row 1 of that plane carries chirp 1 (slot 0 + row 1); row 0 is never written.
    EXPECT_EQ(plane[s.bins], RadarStreamGenerator::SampleValue(1, 1, 0, 0, 0));
    // Chirp 1 is the first of Tx row 1 and already goes to row 1, so row 0 keeps its zeros.
    EXPECT_EQ(plane[0], 0);
}

TEST_F(RawDecoder, ChirpSequenceRules) {
    Use(RawStreamSettings());
    struct Case {
        const char* name;
        std::vector<int> chirps;  // of frame 1
        size_t frames;
        const char* trace;
    };
    // Frames have eight chirps, 0 to 7. In the second case chirp 4 arrives where 3 is due: the
    // frame begun is given up, 5 to 7 are passed over and the next 0 starts the one frame that
    // counts. In the third case chirp 9 is left out without breaking the sequence, so 3 still
    // follows 2. In the last case chirp 7 never comes and no frame is finished.
    const Case cases[] = {
        {"a first chirp 5 waits for chirp 0", {5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7}, 1, "start index NOT match, index: 5"},
        {"a lost chirp restarts the sequence", {0, 1, 2, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7}, 1, "ChirpIndex changed:3 -> 4"},
        {"a chirp beyond the frame is skipped", {0, 1, 2, 9, 3, 4, 5, 6, 7}, 1, "ChirpIndex(9) >= nChirpsPerFrame(8)"},
        {"the frame ends only at the last chirp", {0, 1, 2, 3, 4, 5, 6}, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gen.ApplyTo(&gRadarParameter);
        // The trace counts below are per case, so those of the case before must go.
        traces.Clear();
        std::vector<RawRecord> records;
        for (int chirp : c.chirps) {
            RawRecord r;
            r.chirp = chirp;
            records.push_back(r);
        }
        DecoderTestRun run(decoder);
        run.Push(gen.Encode(records));
        const std::vector<RawExpectedFrame> want = gen.ExpectedFrames(records);
        // Checks the generator's own model of the rules first. If it disagreed with the table,
        // comparing the decoder with it would prove nothing.
        ASSERT_EQ(want.size(), c.frames);
        if (c.frames > 0) ExpectFrames(run.Frames(c.frames, Items()), want);
        EXPECT_EQ(decoder.GetFrameCounter(), c.frames);
        if (c.trace != nullptr) {
            // Exactly one trace: the rule must report the event, and only once.
            EXPECT_EQ(traces.Count(DBG_LEVEL_INFO, c.trace), 1) << c.trace;
        }
    }
}

TEST_F(RawDecoder, GarbageAndFalseSyncsChangeNothing) {
    Use(RawStreamSettings());
    std::vector<RawRecord> records = gen.MakeRecords(1, 2);
    const std::vector<RawExpectedFrame> want = gen.ExpectedFrames(records);
    // The start of a sync that breaks off in its fifth byte, so a search that trusts the first
    // bytes would stop here.
    records[0].garbageBefore = {0xFF, 0x7F, 0xFF, 0x7F, 0x00, 0xFF};
    // An odd number of bytes, which shifts the records after it by an odd offset.
    records[3].garbageBefore.assign(37, 0xFF);
    // A damaged sync in front of a good record.
    RawRecord broken = records[5];
    broken.badSync = true;
    std::vector<uint8_t> brokenBytes = gen.EncodeRecord(broken);
    // Only the first 20 bytes of the damaged record are put in, so the good record 5 follows soon
    // after the bad sync.
    records[5].garbageBefore.assign(brokenBytes.begin(), brokenBytes.begin() + 20);
    std::vector<uint8_t> bytes = gen.Encode(records);
    // A false sync in the gap after record 3, which the minimum spacing steps over (also when
    // the block ends inside the gap).
    const size_t record3 = 6 + 3 * gen.Spacing() + 37;
    // Makes sure that the false sync at offset 200 lies behind the bytes of record 3 and does not
    // overwrite its samples.
    ASSERT_LT(gen.RecordBytes() + 16, 200u);
    const uint8_t sync[16] = {0xFF, 0x7F, 0xFF, 0x7F, 0xFF, 0x7F, 0xFF, 0x7F, 1, 0x80, 1, 0x80, 1, 0x80, 1, 0x80};
    // Overwrites bytes in the gap instead of inserting them, so the records after it keep their
    // places.
    std::copy(sync, sync + 16, bytes.begin() + static_cast<long>(record3 + 200));
    // Blocks shorter than a record go through the cache, longer ones are decoded in place.
    for (size_t block : {100, 250, 1000}) {
        SCOPED_TRACE(::testing::Message() << "blocks of " << block);
        gen.ApplyTo(&gRadarParameter);
        DecoderTestRun run(decoder);
        run.Push(bytes, block);
        ExpectFrames(run.Frames(2, Items()), want);
        EXPECT_EQ(decoder.GetFrameCounter(), 2u);
    }
}

TEST_F(RawDecoder, ConfigurationsThatCannotBeDecodedKeepNothing) {
    struct Case {
        const char* name;
        int size, offset, rxBits;
    };
    const Case cases[] = {
        {"no samples", 0, 0, 3},
        {"negative offset", 8, -4, 3},
        {"no channel enabled", 8, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawStreamSettings s;
        Use(s);
        // Only the global parameters are spoiled. The generator keeps its valid settings, so the
        // stream itself is well formed and the configuration is the only reason to decode nothing.
        gRadarParameter.chipConfigInfo.rawSampleSize = c.size;
        gRadarParameter.chipConfigInfo.rawSampleOffset = c.offset;
        gRadarParameter.chipConfigInfo.RxChannelBit[0] = c.rxBits;
        traces.Clear();
        DecoderTestRun run(decoder);
        run.Push(gen.Bytes(2));
        EXPECT_EQ(decoder.GetFrameCounter(), 0u);
        // Bytes that cannot be decoded must not pile up in the cache.
        EXPECT_EQ(decoder.GetCacheLength(), 0u);
        // One warning for the whole stream, not one for each record.
        EXPECT_EQ(traces.Count(DBG_LEVEL_WARNING, "RadarDataFilter_Raw: invalid raw record"), 1);
    }
}

TEST_F(RawDecoder, ListenerSeesTheConsumedBytesAndMayVeto) {
    Use(RawStreamSettings());
    ParseResultListenerFake listener;
    // The hook gets the frame index, counted from 1, and drops the second of three frames.
    listener.SetFrameHook([](uint64_t frame, int* drop) { *drop = frame == 2 ? 1 : 0; });
    decoder.Add_RadarDataParseResultListener(&listener, 7);
    {
        DecoderTestRun run(decoder);
        const std::vector<uint8_t> bytes = gen.Bytes(3);
        run.Push(bytes);
        const std::vector<DecodedFrame> got = run.Frames(2, Items());
        ASSERT_EQ(got.size(), 2u);
        EXPECT_EQ(got[0].frameIndex, 1u);
        // The dropped frame keeps its number, so the next one delivered is 3 and not 2.
        EXPECT_EQ(got[1].frameIndex, 3u);
        // Everything up to the last record's successor position is consumed in one call.
        ASSERT_EQ(listener.Consumed().size(), 1u);
        // Each byte pushed is either consumed or still in the cache, so the two must add up to the
        // stream.
        EXPECT_EQ(listener.Consumed()[0] + decoder.GetCacheLength(), bytes.size());
        // All three frames are reported as parsed, including the one the listener dropped.
        EXPECT_EQ(listener.FramesReported()[0], 3);
    }
    decoder.DelAll_RadarDataParseResultListener();
}

}  // namespace
