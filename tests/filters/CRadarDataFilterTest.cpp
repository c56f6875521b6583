// The data filter base: veto by the last listener, raw-result reports, replay pacing rules.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "dataprocess/filters/CRadarDataFilter_Quillet_1DFFT.h"
#include "dataprocess/parameter/RadarParameter.h"
#include "tests/support/DecoderTestRun.h"
#include "tests/support/RadarStreamGenerator.h"

using namespace zolt_test;

namespace {

// Feeds generated radar streams to a 1D FFT decoder and checks what the filter base does around
// the parsing. Each test fills the global gRadarParameter first; a DecoderTestRun then starts the
// decoder, pushes bytes and collects the frames that come out. Fake listeners veto frames and
// record what was reported to them. The last two tests cover the replay period: how it is settled
// at start, and that a stop breaks its wait.
constexpr size_t kItemsPerFrame = 4;  // Tx 1, Rx 2: I and Q of each

std::vector<uint64_t> FrameIndexes(const std::vector<DecodedFrame>& frames) {
    std::vector<uint64_t> out;
    for (const DecodedFrame& f : frames) out.push_back(f.frameIndex);
    return out;
}

class DataFilterVeto : public ::testing::Test {
protected:
    // gtest constructs the fixture's members before SetUp, so the decoder already exists when the
    // global record is filled, but no run has started it yet.
    void SetUp() override { gen.ApplyTo(&gRadarParameter); }
    RadarStreamGenerator gen{RadarStreamSettings()};
    CRadarDataFilter_Quillet_1DFFT decoder;
};

TEST_F(DataFilterVeto, VetoOfFiveDropsOnlyFiveAndKeepsItsNumber) {
    ParseResultListenerFake listener;
    listener.SetFrameHook([](uint64_t frame, int* drop) { *drop = frame == 5 ? 1 : 0; });
    decoder.Add_RadarDataParseResultListener(&listener, 7);
    DecoderTestRun run(decoder);
    run.Push(gen.Bytes(6));
    const std::vector<DecodedFrame> frames = run.Frames(5, kItemsPerFrame);
    EXPECT_EQ(FrameIndexes(frames), (std::vector<uint64_t>{1, 2, 3, 4, 6}));
    EXPECT_EQ(listener.AskedFrames(), (std::vector<uint64_t>{1, 2, 3, 4, 5, 6}));
    // The vetoed frame still counts as parsed: one block reports six frames although five went
    // out.
    EXPECT_EQ(listener.FramesReported(), (std::vector<int>{6}));
    EXPECT_EQ(listener.Consumed(), (std::vector<int>{static_cast<int>(gen.Bytes(6).size())}));
    const std::vector<RadarExpectedFrame> expected = gen.ExpectedFrames(6);
    // Frame 6 sits at position 4 of the output because 5 is missing there, and at position 5 of
    // the expected list, which has all six.
    EXPECT_EQ(frames[4].planes[0], expected[5].planes[0]);
}

TEST_F(DataFilterVeto, TheLastListenerDecides) {
    struct Case {
        int first;
        int second;
        bool emitted;
    };
    // A listener given -1 leaves the flag as it found it: after 1 and -1 the first veto stands,
    // while 1 and 0 lets the frame out.
    for (const Case& c : {Case{1, 0, true}, Case{0, 1, false}, Case{1, -1, false}, Case{-1, -1, true}}) {
        SCOPED_TRACE(::testing::Message() << c.first << ", " << c.second);
        ParseResultListenerFake first(c.first);
        ParseResultListenerFake second(c.second);
        decoder.Add_RadarDataParseResultListener(&first, 1);
        decoder.Add_RadarDataParseResultListener(&second, 2);
        {
            gen.ApplyTo(&gRadarParameter);
            DecoderTestRun run(decoder);
            run.Push(gen.Bytes(2));
            EXPECT_EQ(second.AskedFrames(), (std::vector<uint64_t>{1, 2}));
            if (c.emitted) run.Frames(2, kItemsPerFrame);
            EXPECT_EQ(run.Frames().size(), c.emitted ? 2u : 0u);
        }
        // The listeners die with this loop pass but the decoder lives on, so they are removed
        // here, once the inner scope has ended the run.
        decoder.DelAll_RadarDataParseResultListener();
    }
}

TEST_F(DataFilterVeto, WithoutListenersEveryFrameGoesOut) {
    EXPECT_EQ(decoder.NotifyFrameDataParseReady(1), 0);
    DecoderTestRun run(decoder);
    run.Push(gen.Bytes(3), 100);
    EXPECT_EQ(FrameIndexes(run.Frames(3, kItemsPerFrame)), (std::vector<uint64_t>{1, 2, 3}));
}

TEST_F(DataFilterVeto, RawResultsOnlyWhileStartedAndForBytes) {
    ParseResultListenerFake listener;
    decoder.Add_RadarDataParseResultListener(&listener, 0);
    const unsigned char byte = 0;
    decoder.NotifyRawDataParseResult(&byte, 1, 0);  // stopped
    {
        DecoderTestRun run(decoder);
        decoder.NotifyRawDataParseResult(&byte, 0, 0);  // nothing to report
        decoder.NotifyRawDataParseResult(&byte, 1, 3);
    }
    // Of the three calls only the last is recorded, with one byte and three frames.
    EXPECT_EQ(listener.Consumed(), (std::vector<int>{1}));
    EXPECT_EQ(listener.FramesReported(), (std::vector<int>{3}));
}

TEST(DataFilterReplayPeriod, StartRulesAndStopClearsIt) {
    struct Case {
        double set;
        double frameTimeUS;
        double atStart;
    };
    // A set period below 100 is raised to 100, so 50 does not fall back to the frame time. Zero
    // takes the frame time, and 100 when that is zero too.
    for (const Case& c : {Case{50, 40000, 100}, Case{0, 40000, 40000}, Case{0, 0, 100}, Case{2500, 40000, 2500}}) {
        SCOPED_TRACE(::testing::Message() << c.set << " / " << c.frameTimeUS);
        ZOLT_Interface_RadarParameter_Init(&gRadarParameter);
        gRadarParameter.chipConfigInfo.frameTimeUS = c.frameTimeUS;
        CRadarDataFilter_Quillet_1DFFT decoder;
        decoder.SetReplayFrameSpeed(c.set);
        DecoderTestRun run(decoder);
        EXPECT_EQ(decoder.GetReplayFrameSpeed(), c.atStart);
        run.Stop();
        EXPECT_EQ(decoder.GetReplayFrameSpeed(), 0.0);
    }
}

TEST(DataFilterReplayPeriod, StopDuringATenSecondWaitReturnsAtOnce) {
    RadarStreamGenerator gen{RadarStreamSettings()};
    gen.ApplyTo(&gRadarParameter);
    gRadarParameter.fileReplayMode = 1;
    CRadarDataFilter_Quillet_1DFFT decoder;
    // The period is in microseconds like frameTimeUS, so 10e6 is ten seconds.
    decoder.SetReplayFrameSpeed(10e6);
    DecoderTestRun run(decoder);
    std::atomic<bool> done(false);
    const std::vector<uint8_t> bytes = gen.Bytes(2);
    // Push blocks while the pacer holds the second frame, so it needs its own thread.
    std::thread writer([&] {
        run.Push(bytes);
        done = true;
    });
    ASSERT_TRUE(run.Sink().WaitForCount(kItemsPerFrame));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(done.load()) << "the pacer did not hold the second frame";
    const auto before = std::chrono::steady_clock::now();
    decoder.PrepareStop();
    writer.join();
    const auto waited = std::chrono::steady_clock::now() - before;
    // Five seconds is half the period: a slow machine passes, a wait that runs its full length
    // does not.
    EXPECT_LT(waited, std::chrono::seconds(5));
    run.Stop();
    // The record is global, so replay mode is switched off again for the tests that follow.
    gRadarParameter.fileReplayMode = 0;
}

}  // namespace
