// The Vorn DSP record decoder: raw, FFT and map records against the generator, the record
// rules (a record waits for its successor, counters, markers), the written design's faults and
// cuts, garbage and false syncs.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "common/base/DbgOutput.h"
#include "dataprocess/filters/CRadarDataFilter_Vorn.h"
#include "dataprocess/parameter/RadarParameter.h"
#include "tests/support/DecoderSetupCases.h"
#include "tests/support/DecoderTestRun.h"
#include "tests/support/RadarVornStreamGenerator.h"

using namespace zolt_test;

namespace {

// Each test first writes its settings into gRadarParameter, through Use or ApplyTo, and only then
// wraps the decoder in a DecoderTestRun. Decoder and generator thereby work from the same geometry
// when the first bytes arrive.
class VornDecoder : public ::testing::Test {
protected:
    // Swaps the generator and the global parameters together; changing one without the other would
    // compare planes of two different set-ups.
    void Use(const VornStreamSettings& s) {
        gen = RadarVornStreamGenerator(s);
        gen.ApplyTo(&gRadarParameter);
    }
    // The size check is an ASSERT because the loop indexes got by the positions of want. A failed
    // ASSERT leaves only this helper, so the calling test runs on afterwards.
    void ExpectFrames(const std::vector<DecodedFrame>& got, const std::vector<VornExpectedFrame>& want) {
        ASSERT_EQ(got.size(), want.size());
        for (size_t f = 0; f < want.size(); ++f) {
            SCOPED_TRACE(::testing::Message() << "frame " << f + 1);
            // Frame indexes count the frames of one run from 1, whatever frame bytes the stream
            // carried.
            EXPECT_EQ(got[f].frameIndex, f + 1);
            EXPECT_EQ(got[f].planes, want[f].planes);
        }
    }

    RadarVornStreamGenerator gen{VornStreamSettings()};
    CRadarDataFilter_Vorn decoder;
    TraceRecorder traces;
};

TEST_F(VornDecoder, FramesEqualTheGeneratorsPlanes) {
    for (const auto& c : VornDecodeCases()) {
        SCOPED_TRACE(c.first);
        Use(c.second);
        DecoderTestRun run(decoder);
        // A single push holds all three frames, so the decoder has to take many records from one
        // block.
        run.Push(gen.Bytes(3));
        ExpectFrames(run.Frames(3, gen.Items()), gen.ExpectedFrames(3));
    }
}

// A child may write into the planes it is handed; their memory comes back for later frames,
// whose rows past each Tx row's chirp slots must still read zero. Seven chirps over three Tx
// rows also finish row 0 twice a frame (chirps 3 and 6), the second finish never emitted.
TEST_F(VornDecoder, PlanesAChildWroteIntoComeBackCleared) {
    VornStreamSettings raw;
    raw.chipType = RADAR_CHIP_SENSOR_VORNV;
    raw.chirps = 7;
    raw.bins = 40;
    VornStreamSettings sparseFft = raw;
    sparseFft.dataType = RADAR_DATA_HAS_FFT;
    sparseFft.sparse = true;
    // Both kinds must show a plane that was not cleared: two bytes of 0x7F read as the value
    // 32639, which would stand out against the expected zeros.
    for (const VornStreamSettings& s : {raw, sparseFft}) {
        SCOPED_TRACE(s.dataType);
        Use(s);
        DecoderTestRun run(decoder);
        // The hook copies the plane, spoils the original and hands the copy on. The sink therefore
        // still compares the true values, while the decoder's own memory goes back full of 0x7F.
        // Copying after the memset would spoil the comparison as well.
        run.Sink().SetHook([](tagDATAFOLLOWBUFFER* item) {
            CBaseBuffer* plane = item->data.GetPtr();
            const std::vector<uint8_t> kept(plane->GetBuffer(), plane->GetBuffer() + plane->GetAvailSize());
            std::memset(plane->GetBuffer(), 0x7F, plane->GetAvailSize());
            item->data = MakeBlock(kept);
        });
        constexpr int kFrames = 6;
        const std::vector<VornRecord> records = gen.MakeRecords(1, kFrames);
        // Record by record, each frame taken (and its planes dropped) before the next is built.
        for (const VornRecord& record : records) {
            run.Push(gen.EncodeRecord(record));
            // Waits for the items of all frames counted so far; before the first frame is complete
            // the product is 0 and there is nothing to wait for. Without this wait, a new frame
            // could be started before the spoiled planes have come back.
            ASSERT_TRUE(run.Sink().WaitForCount(decoder.GetFrameCounter() * gen.Items()));
        }
        // Encoding no records still gives the trailing sync, which the last record of frame 6
        // needs as its successor.
        run.Push(gen.Encode({}));
        ExpectFrames(run.Frames(kFrames, gen.Items()), gen.ExpectedFrames(kFrames));
    }
}

TEST_F(VornDecoder, RawFrameOfFourChirpsHoldsSixItemsWithQZero) {
    Use(VornStreamSettings());
    DecoderTestRun run(decoder);
    run.Push(gen.Bytes(1));
    const std::vector<DecodedFrame> frames = run.Frames(1, 6);
    ASSERT_EQ(frames.size(), 1u);
    ASSERT_EQ(frames[0].planes.size(), 6u);
    EXPECT_EQ(frames[0].subIndexes, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    // Odd sub-indexes are the Q items; raw samples have no imaginary part, so these planes stay
    // zero.
    for (int k = 1; k < 6; k += 2) EXPECT_EQ(frames[0].planes[k], std::vector<int16_t>(32, 0));
    // Keeps the test from passing on a decoder that emits nothing but zeros.
    EXPECT_NE(frames[0].planes[0], std::vector<int16_t>(32, 0));
}

TEST_F(VornDecoder, ARecordWaitsForTheNextSync) {
    Use(VornStreamSettings());
    DecoderTestRun run(decoder);
    const std::vector<VornRecord> records = gen.MakeFrameRecords(1);
    const std::vector<uint8_t> first = gen.EncodeRecord(records[0]);
    run.Push(first);
    // The whole first record is still cached: its end is known only once the next sync has been
    // seen.
    EXPECT_EQ(decoder.GetCacheLength(0), first.size());
    // Starts at the second record, as the first is already in the cache; Encode also adds the sync
    // that closes the last one.
    std::vector<uint8_t> rest = gen.Encode(std::vector<VornRecord>(records.begin() + 1, records.end()));
    run.Push(rest);
    ExpectFrames(run.Frames(1, 6), gen.ExpectedFrames(1));
    // The trailing sync and its fields wait for a successor.
    EXPECT_EQ(decoder.GetCacheLength(0), 16u);
}

// Each case damages two good frames in one way, then checks how many frames still come out and
// that the expected line is traced exactly once.
TEST_F(VornDecoder, RecordRuleTraces) {
    struct Case {
        const char* name;
        int dataType;
        // Edits the records before they are encoded, so that lengths and markers on the wire stay
        // well formed.
        std::function<void(std::vector<VornRecord>&)> damage;
        const char* trace;
        // Frames the decoder must still complete, out of the two sent.
        size_t frames;
    };
    const std::vector<Case> cases = {
        {"chirp counter 3 -> 7 is traced, the record used", RADAR_DATA_HAS_RAW,
         [](std::vector<VornRecord>& r) {
             // The expected counter is the previous one plus 1: after 3 it is 4, so 7 is traced.
             // The next record carries 8, which follows 7 and gives no second line of this kind.
             r[3].chirpCounter = 7;
             r[4].chirpCounter = 8;
         },
         "ChirpCount Invalid: except=4, actual=7", 2},
        {"a chirp jump drops the frame", RADAR_DATA_HAS_RAW, [](std::vector<VornRecord>& r) { r.erase(r.begin() + 2); },
         "Channel[T0]: frame[1] chirp index jump[2->3]", 1},
        {"a skipped frame byte resynchronises", RADAR_DATA_HAS_RAW,
         [](std::vector<VornRecord>& r) {
             // A frame is four records, so index 4 is the first of frame 2. All of its records
             // carry 9, and the frame is still complete in itself.
             for (size_t k = 4; k < r.size(); ++k) r[k].frameByte = 9;
         },
         "Channel[T0]: frame index jump[1->9]", 2},
        {"an FFT bin below the start column", RADAR_DATA_HAS_FFT,
         [](std::vector<VornRecord>& r) { r[1].cells[0].range = -1; }, "Invalid Range Index=65535, >= 8", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VornStreamSettings s;
        s.dataType = c.dataType;
        // With a start column of 3, the FFT case's range of -1 lies one column before the first
        // one kept. As an unsigned 16-bit number -1 is 65535, which fails the check against the 8
        // bins.
        s.rangeStart = 3;
        Use(s);
        // The recorder is shared by all cases, and a line from an earlier one would upset the
        // count below.
        traces.Clear();
        std::vector<VornRecord> records = gen.MakeRecords(1, 2);
        c.damage(records);
        DecoderTestRun run(decoder);
        run.Push(gen.Encode(records));
        EXPECT_EQ(decoder.GetFrameCounter(), c.frames);
        EXPECT_EQ(traces.Count(DBG_LEVEL_INFO, c.trace), 1) << c.trace;
    }
}

TEST_F(VornDecoder, MapDopplerRowZeroLandsInRowTwo) {
    VornStreamSettings s;
    s.dataType = RADAR_DATA_HAS_RDM;
    Use(s);
    VornRecord record = gen.MakeFrameRecords(1)[0];
    // A single cell is left, so every other place in the planes must read zero.
    record.cells.resize(1);
    record.cells[0].doppler = 0;
    record.cells[0].range = 3;
    DecoderTestRun run(decoder);
    run.Push(gen.Encode({record}));
    const std::vector<DecodedFrame> frames = run.Frames(1, 6);
    ASSERT_EQ(frames.size(), 1u);
    // Rows are eight columns wide, so row 2, column 3 is index 2 * 8 + 3 = 19. Doppler 0 is moved
    // by half of the four rows to the middle of the map.
    EXPECT_EQ(frames[0].planes[0][2 * 8 + 3], record.cells[0].iq[0]);
    EXPECT_EQ(frames[0].planes[1][2 * 8 + 3], record.cells[0].iq[1]);
    // Index 3 is row 0, column 3, where the value would land without the shift.
    EXPECT_EQ(frames[0].planes[0][3], 0);
}

TEST_F(VornDecoder, MapItemsOutliveTheStop) {
    VornStreamSettings s;
    s.dataType = RADAR_DATA_HAS_RDM;
    Use(s);
    std::vector<DecodedFrame> frames;
    {
        DecoderTestRun run(decoder);
        run.Push(gen.Bytes(2));
        // The result is dropped on purpose: the call only waits until all items have reached the
        // sink, so that Stop cannot overtake them.
        run.Frames(2, 6);
        run.Stop();  // frees the decoder's planes; the items own theirs
        // Reads the items again after the stop, when they can no longer lean on the decoder's
        // planes.
        frames = run.Frames();
    }
    ExpectFrames(frames, gen.ExpectedFrames(2));
}

TEST_F(VornDecoder, ShortRecordsReadNothingPastThemselves) {
    // A successor 12 to 15 bytes after the sync leaves no payload (and no marker).
    for (int dataType : {RADAR_DATA_HAS_FFT, RADAR_DATA_HAS_RDM, RADAR_DATA_HAS_RAW}) {
        SCOPED_TRACE(dataType);
        VornStreamSettings s;
        s.dataType = dataType;
        Use(s);
        std::vector<uint8_t> bytes;
        // Each gap sends that many bytes of the head before the next sync. 12 ends before the
        // marker, 13 to 15 cut it, 16 holds it with no payload, and 17 leaves one payload byte,
        // less than one 16-bit word.
        for (int gap = 12; gap <= 17; ++gap) {
            const uint8_t head[17] = {0xAA, 0x55, 0xBB, 0x66, 0xCC, 0x77, 0, 0, 1, 1, 0, 0, 0xEE, 0x99, 0xFF, 0xAA, 0};
            bytes.insert(bytes.end(), head, head + gap);
        }
        const std::vector<uint8_t> good = gen.Bytes(1);
        bytes.insert(bytes.end(), good.begin(), good.end());
        DecoderTestRun run(decoder);
        // Blocks of 5 bytes are shorter than the 6-byte sync, so no sync ever arrives whole in one
        // block.
        run.Push(bytes, 5);
        run.Frames(1, 6);
        // Only a lower bound: what matters is that the good frame behind the short records still
        // comes out.
        EXPECT_GE(decoder.GetFrameCounter(), 1u);
    }
}

TEST_F(VornDecoder, AMissingMarkerDoesNotHoldBackTheRecordsAfterIt) {
    VornStreamSettings s;
    s.dataType = RADAR_DATA_HAS_FFT;
    Use(s);
    std::vector<VornRecord> records = gen.MakeRecords(1, 3);
    // Record 1 is chirp 1 of frame 1; the frame is still emitted, with that chirp's row empty, and
    // is not dropped.
    records[1].missingMarker = true;
    DecoderTestRun run(decoder);
    run.Push(gen.Encode(records));  // one block: every record is taken from it
    EXPECT_EQ(decoder.GetFrameCounter(), 3u);
    std::vector<VornExpectedFrame> want = gen.ExpectedFrames(3);
    // With eight bins a chirp, chirp 1 fills the values 8 to 15 of each plane.
    for (int k = 0; k < 6; ++k) std::fill_n(want[0].planes[k].begin() + 8, 8, 0);  // chirp 1 lost
    ExpectFrames(run.Frames(3, 6), want);
    // Just the trailing sync and its fields are left, so the faulty record held nothing back in
    // the cache.
    EXPECT_EQ(decoder.GetCacheLength(0), 16u);
}

TEST_F(VornDecoder, GarbageAndFalseSyncsChangeNothing) {
    for (int dataType : {RADAR_DATA_HAS_RAW, RADAR_DATA_HAS_FFT, RADAR_DATA_HAS_RDM}) {
        SCOPED_TRACE(dataType);
        VornStreamSettings s;
        s.dataType = dataType;
        Use(s);
        std::vector<VornRecord> records = gen.MakeRecords(1, 3);
        // Bytes before the first sync, and between frames a false sync with fields no frame takes.
        records[0].garbageBefore = {0xAA, 0x55, 0xBB, 0x66, 0x00, 0xAA, 0x13};
        const std::vector<uint8_t> fake = {0xAA, 0x55, 0xBB, 0x66, 0xCC, 0x77, 0, 0, 0, 1, 0xFF, 0xFF, 0, 0, 0, 0, 0};
        // The number of records in a frame depends on the data kind, so it is taken from the
        // generator and not assumed.
        const size_t perFrame = gen.MakeFrameRecords(1).size();
        records[perFrame].garbageBefore = fake;
        records[2 * perFrame].garbageBefore = fake;
        // Byte 9 follows the frame just ended: 1 in the false sync before frame 2, and 2 in the
        // one before frame 3.
        records[2 * perFrame].garbageBefore[9] = 2;
        DecoderTestRun run(decoder);
        // Blocks of 13 bytes let syncs, fields and garbage fall across block borders.
        run.Push(gen.Encode(records), 13);
        ExpectFrames(run.Frames(3, gen.Items()), gen.ExpectedFrames(3));
    }
}

// A record of the usual length with its successor's sync in place is taken without a search
// when its payload shows no sync; a sync (or half of one) inside must cut it exactly as the
// search does, which a stream fed in 5-byte blocks (every record searched) shows.
TEST_F(VornDecoder, ASyncInsideAUsualRecordCutsItAsTheSearchDoes) {
    struct Plant {
        const char* name;
        int word;                    // first payload word written
        std::vector<uint16_t> words;  // big-endian payload words from there
    };
    // At an odd offset the sync straddles the words: 01AA 55BB 66CC 7702 holds AA 55 BB 66 CC 77
    // from its second byte on. The last two plants are only fragments of a sync.
    const Plant plants[] = {
        {"sync at an even offset", 7, {0xAA55, 0xBB66, 0xCC77}},
        {"sync at an odd offset", 16, {0x01AA, 0x55BB, 0x66CC, 0x7702}},
        {"sync in the last vector step's tail", 115, {0xAA55, 0xBB66, 0xCC77}},
        {"AA 55 alone", 30, {0xAA55, 0x1234}},
        {"55 BB alone", 50, {0x55BB, 0x1234}},
    };
    for (int dataType : {RADAR_DATA_HAS_RAW, RADAR_DATA_HAS_FFT}) {
        VornStreamSettings s;
        s.chipType = RADAR_CHIP_SENSOR_VORNV;
        s.chirps = 6;
        s.bins = 40;
        s.dataType = dataType;
        for (const Plant& plant : plants) {
            SCOPED_TRACE(::testing::Message() << dataType << ": " << plant.name);
            Use(s);
            std::vector<VornRecord> records = gen.MakeRecords(1, 3);
            // With six chirps a frame, records 1 and 4 lie in frame 1 and record 9 in frame 2, so
            // frame 3 is left untouched.
            for (size_t r : {size_t{1}, size_t{4}, size_t{9}}) {
                for (size_t k = 0; k < plant.words.size(); ++k) {
                    const int word = plant.word + static_cast<int>(k);
                    // The cast keeps the bit pattern: 0xAA55 becomes -21931 and is the same two
                    // bytes again in the stream.
                    const auto value = static_cast<int16_t>(plant.words[k]);
                    if (dataType == RADAR_DATA_HAS_RAW)
                        records[r].samples.at(word) = value;
                    else
                        records[r].cells.at(word / 8).iq[word % 8 < 6 ? word % 8 : 5] = value;
                }
            }
            const std::vector<uint8_t> bytes = gen.Encode(records);
            std::vector<std::vector<DecodedFrame>> frames;
            std::vector<std::vector<std::string>> lines;
            for (size_t block : {size_t{0}, size_t{5}}) {
                // The recorder keeps the lines of earlier runs; only those from this position on
                // belong to this one.
                const size_t before = traces.Messages().size();
                gen.ApplyTo(&gRadarParameter);
                // Each pass needs a new decoder, since the row state outlives a restart and would
                // add a frame jump to the second pass.
                CRadarDataFilter_Vorn fresh;
                DecoderTestRun run(fresh);
                run.Push(bytes, block);
                // Asks for as many frames as this decoder counted, because a planted sync may cost
                // some.
                frames.push_back(run.Frames(fresh.GetFrameCounter(), gen.Items()));
                const std::vector<std::string> all = traces.Messages();
                lines.emplace_back();
                for (size_t k = before; k < all.size(); ++k) {
                    // Only the lines about record faults are compared between the two passes.
                    if (all[k].find("Invalid") != std::string::npos || all[k].find("jump") != std::string::npos)
                        lines.back().push_back(all[k]);
                }
            }
            ASSERT_EQ(frames[0].size(), frames[1].size());
            for (size_t f = 0; f < frames[0].size(); ++f) EXPECT_EQ(frames[0][f].planes, frames[1][f].planes) << f;
            // Neither pass is checked against the generator; the rule is that both ways of finding
            // a record's end give the same planes and the same faults.
            EXPECT_EQ(lines[0], lines[1]);
        }
    }
}

TEST_F(VornDecoder, RowStateOutlivesARestart) {
    Use(VornStreamSettings());
    // Both passes use the same decoder, while each builds its own DecoderTestRun and so starts the
    // stream anew.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        gen.ApplyTo(&gRadarParameter);
        DecoderTestRun run(decoder);
        run.Push(gen.Bytes(2));
        ExpectFrames(run.Frames(2, 6), gen.ExpectedFrames(2));
    }
    // The second pass starts at frame byte 1 while the rows remember frame 2.
    EXPECT_EQ(traces.Count(DBG_LEVEL_INFO, "Channel[T0]: frame index jump[2->1]"), 1);
}

TEST_F(VornDecoder, OtherDataKindsPassThroughUnchanged) {
    VornStreamSettings s;
    s.dataType = RADAR_DATA_1DFFT;
    Use(s);
    DecoderTestRun run(decoder);
    // The decoder must have chosen to pass data through before any byte is pushed.
    EXPECT_EQ(decoder.GetMode(), CRadarDataFilter_Vorn::VORN_MODE_PASS);
    const std::vector<uint8_t> bytes = gen.Bytes(1);
    run.Push(bytes, 100);
    // One item for each block pushed, the count rounded up: 250 bytes would make (250 + 99) / 100
    // = 3 items.
    ASSERT_TRUE(run.Sink().WaitForCount((bytes.size() + 99) / 100));
    EXPECT_EQ(run.Sink().Bytes(), bytes);
}

}  // namespace
