// The tracking (MTT) result decoder: both record versions, the lost-frame line, the frame
// numbers the listeners see, and the bound on version-1 target counts.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "dataprocess/filters/CRadarDataFilter_ResultMTT.h"
#include "dataprocess/parameter/RadarParameter.h"
#include "tests/support/DecoderTestRun.h"
#include "tests/support/PipelineTestKit.h"
#include "tests/support/RadarResultRecordWriter.h"
#include "tests/support/ResultListenerFakes.h"

using namespace zolt_test;

namespace {

constexpr double kPi = 3.141592653589793;

// Google Test builds a new fixture for each test, so decoder and listener start fresh, but the
// version set by UseVersion is global and stays. Each test therefore sets it before building its
// DecoderTestRun. The run is local to the test body and so ends before the decoder it drives.
class ResultMTTTest : public ::testing::Test {
protected:
    void UseVersion(int version) { gRadarParameter.objectDetectInfo.MTT_Version = version; }
    CRadarDataFilter_ResultMTT decoder;
    ObjectListenerFake listener;
    void SetUp() override { decoder.Add_ObjectDetectListener(&listener, 4); }
};

TEST_F(ResultMTTTest, Version0ExampleRecord) {
    const std::vector<uint8_t> bytes = {0xAA, 0xFF, 0x12, 0x34, 0x0A, 0x00, 0x56, 0x78, 0x03, 0x00,
                                        0x04, 0x00, 0x01, 0x00, 0x02, 0x00, 0x9A, 0xBC, 0x55, 0xCC};
    UseVersion(0);
    EXPECT_STREQ(decoder.GetName(), "RadarDataFilter_ResultMTT");
    DecoderTestRun run(decoder);
    run.Push(bytes);
    const std::vector<ObjectListenerFake::Call> calls = listener.Calls();
    ASSERT_EQ(calls.size(), 1u);
    // The listener's frame is 0 for the first record of the run; it is not read from the record,
    // none of whose words is 0.
    EXPECT_EQ(calls[0].frame, 0u);
    EXPECT_EQ(calls[0].user, 4u);
    ASSERT_EQ(calls[0].objects.size(), 1u);
    const tagRADAR_OBJECT_DISPLAY_INFO& o = calls[0].objects[0];
    EXPECT_EQ(o.id, 0);
    // x = 3 and y = 4 give 5, and the fraction 1/2 scales it to 2.5. The angle is measured from
    // the y axis: atan(3/4) is about 36.87 degrees.
    EXPECT_DOUBLE_EQ(o.range, 2.5);
    EXPECT_DOUBLE_EQ(o.rangeIndex, 15.625);
    EXPECT_NEAR(o.angle, 36.86989765, 1e-8);
    EXPECT_EQ(o.velocity, 0.0);
    EXPECT_EQ(o.reserved, 0.0);
    EXPECT_EQ(o.energy, 0.0);
}

TEST_F(ResultMTTTest, Version0LostFramesAndEmptyLists) {
    UseVersion(0);
    TraceRecorder traces;
    DecoderTestRun run(decoder);
    RadarResultRecordWriter w;
    // Frame 7 comes first, so nothing counts as lost before it. 7 to 10 loses 8 and 9, 11 to 65535
    // loses 12 to 65534, and 65535 to 0 is the normal wrap of a 16-bit counter and loses nothing.
    // Frame 11 gets y = 0, to show that a record without a target still reaches the listener.
    for (uint16_t frame : {7, 10, 11, 65535, 0, 1})
        w.AddRaw(EncodeMTTRecordV0({frame, 3, static_cast<int16_t>(frame == 11 ? 0 : 4), 1, 1}));
    run.Push(w.Bytes(), 13);
    const std::vector<std::string> lost = traces.Messages("MTT Result lost frame");
    ASSERT_EQ(lost.size(), 2u);
    EXPECT_EQ(lost[0], "MTT Result lost frame(8~9)\r\n");
    EXPECT_EQ(lost[1], "MTT Result lost frame(12~65534)\r\n");
    const std::vector<ObjectListenerFake::Call> calls = listener.Calls();
    ASSERT_EQ(calls.size(), 6u);
    EXPECT_EQ(calls[2].objects.size(), 0u);  // y = 0: no target
    EXPECT_EQ(calls[1].objects.size(), 1u);
    // A zero denominator gives infinities, not a trap.
    run.Push(EncodeMTTRecordV0({2, 3, 4, 1, 0}));
    ASSERT_EQ(listener.Calls().size(), 7u);
    EXPECT_TRUE(std::isinf(listener.Calls().back().objects[0].range));
}

TEST_F(ResultMTTTest, FrameNumbersOfListenersAndParseReady) {
    UseVersion(0);
    ParseResultListenerFake parse;
    decoder.Add_RadarDataParseResultListener(&parse, 1);
    DecoderTestRun run(decoder);
    RadarResultRecordWriter w;
    for (uint16_t frame = 1; frame <= 3; ++frame) w.AddRaw(EncodeMTTRecordV0({frame, 3, 4, 1, 1}));
    run.Push(w.Bytes());
    std::vector<uint64_t> frames;
    for (const auto& c : listener.Calls()) frames.push_back(c.frame);
    // One record has two numbers: the object listener counts from 0, while the parse listener is
    // asked about frames from 1.
    EXPECT_EQ(frames, (std::vector<uint64_t>{0, 1, 2}));
    EXPECT_EQ(parse.AskedFrames(), (std::vector<uint64_t>{1, 2, 3}));
}

TEST_F(ResultMTTTest, Version1ExampleTargets) {
    UseVersion(1);
    TraceRecorder traces;
    DecoderTestRun run(decoder);
    // Words 0x83E8, 0x87D0, 0x0032, 0x0064.
    const std::vector<uint8_t> bytes = {0xAA, 0xFF, 0x02, 0x00, 0xE8, 0x83, 0xD0, 0x87, 0x32, 0x00,
                                        0x64, 0x00, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00,
                                        0x55, 0xCC};
    // For an int, -0 is plain 0, so the encoder cannot be told which sign bit a zero should have,
    // and only the sizes are compared. Both are 22 bytes: 6 for header, count and tail, and 8 for
    // each target.
    EXPECT_EQ(EncodeMTTRecordV1({{1000, 2000, -50, 100}, {-5, -0, -0, 1}}).size(), bytes.size());
    run.Push(bytes);
    // In the first three words of a target a set top bit means positive, a clear one negative, and
    // the rest is the magnitude: 0x83E8 is +1000, 0x0032 is -50 and 0x0005 is -5. The fourth word
    // has no sign bit: 0x0064 is 100.
    EXPECT_TRUE(traces.Has(2, "ID[0]: nXPos = 1000mm, nYPos = 2000mm, nVelocity = -50cm/s\r\n"));
    EXPECT_TRUE(traces.Has(2, "ID[1]: nXPos = -5mm, nYPos = 0mm, nVelocity = 0cm/s\r\n"));
    const std::vector<ObjectListenerFake::Call> calls = listener.Calls();
    ASSERT_EQ(calls.size(), 1u);
    ASSERT_EQ(calls[0].objects.size(), 2u);
    const tagRADAR_OBJECT_DISPLAY_INFO& o = calls[0].objects[0];
    EXPECT_EQ(o.id, 0);
    // Positions go from mm to m, so 1 and 2 give a range of about 2.236. The index is 2236 mm
    // divided by the fourth word, 100, and -50 cm/s becomes -0.5.
    EXPECT_NEAR(o.range, 2.2360679775, 1e-10);
    EXPECT_DOUBLE_EQ(o.angle, 26.56505117707799);
    EXPECT_DOUBLE_EQ(o.rangeIndex, 22.360679774997898);
    EXPECT_EQ(o.velocity, -0.5);
    // A y below 1 has no valid position.
    EXPECT_EQ(calls[0].objects[1].id, 1);
    EXPECT_EQ(calls[0].objects[1].range, -1.0);
    EXPECT_EQ(calls[0].objects[1].rangeIndex, -1.0);
}

TEST_F(ResultMTTTest, Version1EmptyRecordAndRandomTargets) {
    UseVersion(1);
    DecoderTestRun run(decoder);
    run.Push({0xAA, 0xFF, 0x00, 0x00, 0x55, 0xCC});
    ASSERT_EQ(listener.Calls().size(), 1u);
    EXPECT_TRUE(listener.Calls()[0].objects.empty());
    std::mt19937 rng(3);
    std::vector<std::vector<MTTTarget>> records;
    RadarResultRecordWriter w;
    for (int i = 0; i < 30; ++i) {
        std::vector<MTTTarget> targets(rng() % 6);
        for (MTTTarget& t : targets) {
            t.x = static_cast<int>(rng() % 20001) - 10000;
            // y runs from -1000 to 10999, so targets with and without a valid position both occur.
            t.y = static_cast<int>(rng() % 12000) - 1000;
            t.velocity = static_cast<int>(rng() % 801) - 400;
            // Adding 1 keeps the divisor of the range index from being zero.
            t.rangeScale = static_cast<uint16_t>(1 + rng() % 300);
        }
        records.push_back(targets);
        w.AddRaw(EncodeMTTRecordV1(targets));
    }
    run.PushCut(w.Bytes(), RandomCuts(w.Bytes().size(), 40, 9));
    const std::vector<ObjectListenerFake::Call> calls = listener.Calls();
    ASSERT_EQ(calls.size(), 31u);
    for (size_t r = 0; r < records.size(); ++r) {
        // The empty record pushed first took call 0, so random record r is call r + 1.
        ASSERT_EQ(calls[r + 1].objects.size(), records[r].size());
        for (size_t i = 0; i < records[r].size(); ++i) {
            const MTTTarget& t = records[r][i];
            const tagRADAR_OBJECT_DISPLAY_INFO& o = calls[r + 1].objects[i];
            const double xm = t.x / 1e3, ym = t.y / 1e3;
            const double range = std::hypot(xm, ym);
            EXPECT_EQ(o.id, static_cast<int64_t>(i));
            if (t.y < 1) {
                EXPECT_EQ(o.range, -1.0);
                EXPECT_EQ(o.rangeIndex, -1.0);
            } else {
                EXPECT_NEAR(o.range, range, 1e-12);
                EXPECT_NEAR(o.rangeIndex, range * 1000 / t.rangeScale, 1e-9);
            }
            // A y of 0 would divide by zero in the model, so the angle is left unchecked there.
            // For a negative y the angle is still expected although the range is -1: x = 1000 and
            // y = -1000 give -45 degrees.
            if (t.y != 0) {
                EXPECT_NEAR(o.angle, std::atan(xm / ym) * 180 / kPi, 1e-9);
            }
            EXPECT_EQ(o.velocity, t.velocity / 1e2);
        }
    }
}

TEST_F(ResultMTTTest, Version1HeaderPastTheCacheWaitsAndFalseHeadersAreSkipped) {
    UseVersion(1);
    DecoderTestRun run(decoder);
    const std::vector<uint8_t> record = EncodeMTTRecordV1({{100, 200, 3, 10}});
    // A one-target record has 14 bytes. With 11 in the cache the count already tells the full
    // length, so the decoder has to wait instead of skipping the header.
    run.Push(std::vector<uint8_t>(record.begin(), record.end() - 3));
    EXPECT_EQ(listener.Calls().size(), 0u);
    EXPECT_EQ(decoder.GetCacheLength(), record.size() - 3);
    run.Push(std::vector<uint8_t>(record.end() - 3, record.end()));
    EXPECT_EQ(listener.Calls().size(), 1u);
    // A false AA FF whose computed tail is not 55 CC.
    std::vector<uint8_t> bytes = {0xAA, 0xFF, 0x01, 0x00, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    // A count of 1 puts the tail at offset 12, where 9 and 10 stand. The header is rejected, and
    // the scan must go on to find the real record behind it.
    bytes.insert(bytes.end(), record.begin(), record.end());
    run.Push(bytes);
    EXPECT_EQ(listener.Calls().size(), 2u);
    EXPECT_EQ(decoder.GetCacheLength(), 0u);
}

TEST_F(ResultMTTTest, Version1CountsAbove525AreNoHeader) {
    UseVersion(1);
    DecoderTestRun run(decoder);
    RadarResultRecordWriter w;
    // A record of 60000 targets would need 480006 bytes. Were this header waited for, the three
    // good records behind it would stay stuck in the cache.
    w.AddRaw({0xAA, 0xFF, 0x60, 0xEA});  // n = 60000
    for (int i = 0; i < 3; ++i) w.AddRaw(EncodeMTTRecordV1({{100 * i, 500, 0, 10}}));
    run.Push(w.Bytes());
    EXPECT_EQ(listener.Calls().size(), 3u);
    EXPECT_EQ(decoder.GetCacheLength(), 0u);
    // The largest real record is still waited for.
    std::vector<MTTTarget> full(525, MTTTarget{1, 2, 3, 4});
    const std::vector<uint8_t> big = EncodeMTTRecordV1(full);
    // 525 targets of 8 bytes plus 6 for header, count and tail; this is the highest count the
    // decoder still accepts.
    ASSERT_EQ(big.size(), 4206u);
    run.Push(std::vector<uint8_t>(big.begin(), big.begin() + 4000));
    EXPECT_EQ(listener.Calls().size(), 3u);
    EXPECT_EQ(decoder.GetCacheLength(), 4000u);
    run.Push(std::vector<uint8_t>(big.begin() + 4000, big.end()));
    ASSERT_EQ(listener.Calls().size(), 4u);
    EXPECT_EQ(listener.Calls().back().objects.size(), 525u);
}

TEST_F(ResultMTTTest, OtherVersionsDecodeNothing) {
    UseVersion(2);
    ParseResultListenerFake parse;
    decoder.Add_RadarDataParseResultListener(&parse, 1);
    DecoderTestRun run(decoder);
    const std::vector<uint8_t> bytes = EncodeMTTRecordV0({1, 3, 4, 1, 1});
    run.Push(bytes);
    EXPECT_EQ(listener.Calls().size(), 0u);
    // The parse listener is not asked about any frame, so it has no chance to veto what is passed
    // on.
    EXPECT_EQ(parse.AskedFrames().size(), 0u);
    EXPECT_EQ(decoder.GetRecordCounter(), 0u);
    // The block goes on as it came.
    ASSERT_TRUE(run.Sink().WaitForCount(1));
    EXPECT_EQ(run.Sink().Bytes(), bytes);
}

}  // namespace
