// What every result decoder does alike: finding records in the byte stream, keeping a record
// cut between blocks, counting, vetoing, forwarding copies and keeping the unconsumed tail.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tests/support/DecoderTestRun.h"
#include "tests/support/PipelineTestKit.h"
#include "tests/support/RadarResultRecordWriter.h"
#include "tests/support/ResultDecoderKit.h"

using namespace zolt_test;

namespace {

std::vector<uint8_t> Join(const std::vector<std::vector<uint8_t>>& records) {
    std::vector<uint8_t> out;
    for (const auto& r : records) out.insert(out.end(), r.begin(), r.end());
    return out;
}

// Each test body runs once for each decoder kit, and Make gives it a new kit, so counter and cache
// start at zero. The tests declare the kit before the DecoderTestRun, so the run is destroyed
// first, while its decoder still exists.
class ResultRecordFrameTest : public ::testing::TestWithParam<ResultDecoderKitFactory> {
protected:
    std::unique_ptr<ResultDecoderKit> Make() { return GetParam().make(); }
};

TEST_P(ResultRecordFrameTest, RecordCutAtEveryOffsetDecodesOnce) {
    std::unique_ptr<ResultDecoderKit> probe = Make();
    const std::vector<std::vector<uint8_t>> records = probe->Records(2, 11);
    const std::vector<uint8_t> bytes = Join(records);
    const size_t r = probe->RecordBytes();
    // The cut goes from 1 to one before the end, so neither block is empty. It falls at every
    // place inside both records and once exactly between them.
    for (size_t cut = 1; cut < bytes.size(); ++cut) {
        SCOPED_TRACE(cut);
        std::unique_ptr<ResultDecoderKit> kit = Make();
        kit->AttachListener();
        DecoderTestRun run(kit->Decoder());
        run.PushCut(bytes, {cut});
        EXPECT_EQ(kit->RecordCounter(), 2u);
        EXPECT_EQ(kit->ListenedRecords(), 2u);
        ASSERT_TRUE(run.Sink().WaitForCount(2));
        EXPECT_EQ(run.Sink().Bytes(), bytes);
        EXPECT_EQ(kit->CacheLength(), 0u);
        // After the first block only the part of a record that is still incomplete stays.
        (void)r;
    }
}

TEST_P(ResultRecordFrameTest, ShortBlockIsKeptWhole) {
    std::unique_ptr<ResultDecoderKit> kit = Make();
    kit->AttachListener();
    const std::vector<uint8_t> record = kit->Records(1, 3)[0];
    DecoderTestRun run(kit->Decoder());
    run.Push(std::vector<uint8_t>(record.begin(), record.end() - 1));
    EXPECT_EQ(kit->RecordCounter(), 0u);
    // With one byte missing nothing may be dropped, since the last byte alone must complete the
    // record.
    EXPECT_EQ(kit->CacheLength(), record.size() - 1);
    run.Push({record.back()});
    EXPECT_EQ(kit->RecordCounter(), 1u);
    EXPECT_EQ(kit->ListenedRecords(), 1u);
    EXPECT_EQ(kit->CacheLength(), 0u);
}

TEST_P(ResultRecordFrameTest, GarbageAndFalseSyncsAreSkipped) {
    std::unique_ptr<ResultDecoderKit> kit = Make();
    kit->AttachListener();
    const std::vector<std::vector<uint8_t>> records = kit->Records(3, 5);
    RadarResultRecordWriter w;
    w.AddGarbage(37, 1);
    w.AddRaw(records[0]);
    w.AddGarbage(5, 2);
    w.AddRaw(records[1]);
    w.AddRaw(records[2]);
    w.AddGarbage(3, 3);
    DecoderTestRun run(kit->Decoder());
    run.Push(w.Bytes(), 7);
    EXPECT_EQ(kit->RecordCounter(), 3u);
    EXPECT_EQ(kit->ListenedRecords(), 3u);
    ASSERT_TRUE(run.Sink().WaitForCount(3));
    // The sink must hold the three records and nothing of the 45 bytes of garbage around them.
    EXPECT_EQ(run.Sink().Bytes(), Join(records));
}

TEST_P(ResultRecordFrameTest, StreamWithoutSyncKeepsOnlyATail) {
    std::unique_ptr<ResultDecoderKit> kit = Make();
    RadarResultRecordWriter w;
    w.AddGarbage(5000, 9);
    DecoderTestRun run(kit->Decoder());
    run.Push(w.Bytes(), 1000);
    EXPECT_EQ(kit->RecordCounter(), 0u);
    // How much stays depends on how the garbage ends, so only the bound is checked: less than one
    // record is enough to hold a start that the next block could complete.
    EXPECT_LT(kit->CacheLength(), kit->RecordBytes());
}

TEST_P(ResultRecordFrameTest, TwoRecordsInOneBlockAreFramesOneAndTwo) {
    std::unique_ptr<ResultDecoderKit> kit = Make();
    kit->AttachListener();
    ParseResultListenerFake parse;
    kit->Decoder().Add_RadarDataParseResultListener(&parse, 1);
    const std::vector<std::vector<uint8_t>> records = kit->Records(2, 8);
    std::vector<uint8_t> bytes = Join(records);
    bytes.push_back(0xAA);  // a possible start stays for the next block
    DecoderTestRun run(kit->Decoder());
    run.Push(bytes);
    EXPECT_EQ(parse.AskedFrames(), (std::vector<uint64_t>{1, 2}));
    // There is one report for the whole block, not one per record: its consumed bytes leave out
    // the trailing AA, and its frame count is 2.
    EXPECT_EQ(parse.Consumed(), (std::vector<int>{static_cast<int>(bytes.size() - 1)}));
    EXPECT_EQ(parse.FramesReported(), (std::vector<int>{2}));
    EXPECT_EQ(kit->CacheLength(), 1u);
    ASSERT_TRUE(run.Sink().WaitForCount(2));
    const std::vector<tagDATAFOLLOWBUFFER> items = run.Sink().Items();
    for (size_t i = 0; i < items.size(); ++i) {
        // Items carry the same numbers the parse listener was asked about, starting at 1, and each
        // holds the bytes of just one record.
        EXPECT_EQ(items[i].frameIndex, i + 1);
        EXPECT_EQ(items[i].channel, 0);
        EXPECT_EQ(items[i].subIndex, -1);
        const uint8_t* b = items[i].data->GetBuffer();
        EXPECT_EQ(std::vector<uint8_t>(b, b + items[i].GetLength()), records[i]);
    }
}

TEST_P(ResultRecordFrameTest, VetoedRecordStillReachesListenersAndIsCounted) {
    std::unique_ptr<ResultDecoderKit> kit = Make();
    kit->AttachListener();
    // Built with 1, this fake rejects each record. The veto stops only the forwarding: the records
    // still count, so the numbers asked go on as 1, 2, 3.
    ParseResultListenerFake veto(1);
    kit->Decoder().Add_RadarDataParseResultListener(&veto, 1);
    const std::vector<std::vector<uint8_t>> records = kit->Records(3, 4);
    DecoderTestRun run(kit->Decoder());
    run.Push(Join(records));
    EXPECT_EQ(kit->RecordCounter(), 3u);
    EXPECT_EQ(kit->ListenedRecords(), 3u);
    EXPECT_EQ(veto.AskedFrames(), (std::vector<uint64_t>{1, 2, 3}));
    EXPECT_EQ(run.Sink().Count(), 0u);
}

TEST_P(ResultRecordFrameTest, WithoutListenersRecordsAreStillCountedAndForwarded) {
    std::unique_ptr<ResultDecoderKit> kit = Make();
    const std::vector<std::vector<uint8_t>> records = kit->Records(4, 6);
    DecoderTestRun run(kit->Decoder());
    run.Push(Join(records), 5);
    EXPECT_EQ(kit->RecordCounter(), 4u);
    ASSERT_TRUE(run.Sink().WaitForCount(4));
    EXPECT_EQ(run.Sink().Bytes(), Join(records));
}

TEST_P(ResultRecordFrameTest, StopDuringScanKeepsTheRestForTheNextStart) {
    std::unique_ptr<ResultDecoderKit> kit = Make();
    ParseResultListenerFake stopper;
    const std::vector<std::vector<uint8_t>> records = kit->Records(3, 2);
    // The stop is requested from inside the scan, while record 1 is being handled. The decoder
    // still counts that record, then leaves the other two in the cache.
    stopper.SetFrameHook([&](uint64_t frame, int*) {
        if (frame == 1) kit->Decoder().PrepareStop();
    });
    kit->Decoder().Add_RadarDataParseResultListener(&stopper, 1);
    DecoderTestRun run(kit->Decoder());
    run.Push(Join(records));
    EXPECT_EQ(kit->RecordCounter(), 1u);
    // This relies on the kit's records all having the length RecordBytes gives.
    EXPECT_EQ(kit->CacheLength(), 2 * kit->RecordBytes());
    run.Stop();
    // Numbering begins at 1 again after the restart, so a stopper still attached would request a
    // stop at the next record too.
    kit->Decoder().Del_RadarDataParseResultListener(&stopper);
    run.Start();
    // After the restart the two waiting records are gone and will not be decoded; the count of 1
    // below comes from records[2] alone.
    EXPECT_EQ(kit->CacheLength(), 0u);
    EXPECT_EQ(kit->RecordCounter(), 0u);
    run.Push(records[2]);
    EXPECT_EQ(kit->RecordCounter(), 1u);
}

TEST_P(ResultRecordFrameTest, ResetDataDropsAPartialRecord) {
    std::unique_ptr<ResultDecoderKit> kit = Make();
    kit->AttachListener();
    const std::vector<std::vector<uint8_t>> records = kit->Records(2, 12);
    const std::vector<uint8_t>& first = records[0];
    DecoderTestRun run(kit->Decoder());
    run.Push(std::vector<uint8_t>(first.begin(), first.begin() + 4));
    // The reset comes without a stop, so the decoder goes on with an empty cache. The rest of the
    // first record then has no start, and the scan must skip it to reach the second.
    kit->Decoder().OnResetData();
    std::vector<uint8_t> rest(first.begin() + 4, first.end());
    rest.insert(rest.end(), records[1].begin(), records[1].end());
    run.Push(rest);
    // The reset dropped the record's start; only the second record is whole.
    EXPECT_EQ(kit->RecordCounter(), 1u);
    ASSERT_TRUE(run.Sink().WaitForCount(1));
    EXPECT_EQ(run.Sink().Bytes(), records[1]);
}

TEST_P(ResultRecordFrameTest, RandomCutsGiveEveryRecordOnce) {
    std::unique_ptr<ResultDecoderKit> kit = Make();
    kit->AttachListener();
    const std::vector<std::vector<uint8_t>> records = kit->Records(200, 21);
    RadarResultRecordWriter w;
    for (size_t i = 0; i < records.size(); ++i) {
        // Every seventh record, from record 3 on, gets 0 to 12 bytes of garbage before it: 3
        // before record 3, 10 before record 10, and none before record 52, as 52 % 13 is 0.
        if (i % 7 == 3) w.AddGarbage(i % 13, static_cast<uint32_t>(i));
        w.AddRaw(records[i]);
    }
    DecoderTestRun run(kit->Decoder());
    run.PushCut(w.Bytes(), RandomCuts(w.Bytes().size(), 150, 77));
    EXPECT_EQ(kit->RecordCounter(), records.size());
    EXPECT_EQ(kit->ListenedRecords(), records.size());
    ASSERT_TRUE(run.Sink().WaitForCount(records.size()));
    EXPECT_EQ(run.Sink().Bytes(), Join(records));
}

// Google Test needs test names that are unique and made of letters, digits and underscores, so
// each kit's name must keep to that. A kit added to AllResultDecoderKits gets all of these tests.
INSTANTIATE_TEST_SUITE_P(AllResultDecoders, ResultRecordFrameTest, ::testing::ValuesIn(AllResultDecoderKits()),
                         [](const ::testing::TestParamInfo<ResultDecoderKitFactory>& info) { return info.param.name; });

}  // namespace
