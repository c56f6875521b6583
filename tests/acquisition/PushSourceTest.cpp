#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>

#include "common/base/DbgOutput.h"
#include "common/base/MSTime.h"
#include "dataprocess/parameter/RadarParameter.h"
#include "tests/support/HangWatchdog.h"
#include "tests/support/PipelineTestKit.h"

using namespace zolt_test;

namespace {

// Global record fields the source reads, back to their defaults after each test.
class PushSource : public ::testing::Test {
protected:
    void SetUp() override { ResetRecord(); }
    void TearDown() override {
        source.Stop();
        ResetRecord();
    }
    static void ResetRecord() {
        gRadarParameter.fileReplayMode = 0;
        gRadarParameter.dataSaveInfo.saveData = 0;
        gRadarParameter.chipConfigInfo.dspOutputType = 0;
        gRadarParameter.chipConfigInfo.MCUDataWrapper = 0;
    }
    std::vector<uint8_t> Script(int blocks, size_t size) {
        std::vector<uint8_t> all;
        for (int i = 0; i < blocks; ++i) {
            std::vector<uint8_t> bytes = PatternBytes(size + i, i);
            all.insert(all.end(), bytes.begin(), bytes.end());
            source.AddBlock(bytes);
        }
        return all;
    }

    SourceDataListenerFake listener;
    CapturingSink sink{"Sink"};
    // Nodes outlive the source's Stop in TearDown.
    BlockingNode gate{"Gate"};
    PassThroughNode other{"Other"};
    ScriptedSource source{"Src"};
};

TEST_F(PushSource, ListenersAndSinkGetEveryByteInOrderAndTheVeryBlocks) {
    source.AddSourceDataListener(&listener, 42);
    source.AddOutput(&sink);
    const std::vector<uint8_t> all = Script(40, 1000);
    source.Start();
    ASSERT_TRUE(sink.WaitForCount(40));
    EXPECT_EQ(listener.Bytes(), all);
    EXPECT_EQ(sink.Bytes(), all);
    std::vector<const CBaseBuffer*> read = source.ReadBlocks();
    std::vector<tagDATAFOLLOWBUFFER> items = sink.Items();
    ASSERT_EQ(read.size(), items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].data.GetPtr(), read[i]);
        EXPECT_EQ(items[i].frameIndex, i);
        EXPECT_EQ(items[i].channel, 0);
        EXPECT_EQ(items[i].subIndex, -1);
    }
    for (uint64_t user : listener.Users()) EXPECT_EQ(user, 42u);
    source.Stop();
    EXPECT_EQ(source.ReadThreadStarts(), 1);
    EXPECT_EQ(source.ReadThreadEnds(), 1);
}

// A block the reader queues while Start is still starting the writer must not be stranded: with
// nothing read after it, it is the only data the writer will ever be told about. Many short
// runs, as the reader wins that race only now and then.
TEST_F(PushSource, ABlockReadWhileStartingIsDelivered) {
    source.AddOutput(&sink);
    int stranded = 0;
    for (int run = 0; run < 300; ++run) {
        const size_t before = sink.Count();
        source.AddBlock(PatternBytes(64, run));
        source.Start();
        if (!sink.WaitForCount(before + 1, 2000)) ++stranded;
        source.Stop();
    }
    EXPECT_EQ(stranded, 0);
}

TEST_F(PushSource, PauseAndResumeMidStreamLoseNothing) {
    source.AddSourceDataListener(&listener, 1);
    source.AddOutput(&sink);
    std::vector<uint8_t> all = Script(10, 500);
    source.Start();
    ASSERT_TRUE(sink.WaitForCount(5));
    source.Pause();
    EXPECT_EQ(source.GetState(), 2);
    std::vector<uint8_t> more = Script(10, 300);
    all.insert(all.end(), more.begin(), more.end());
    MS_Sleep(50);
    source.Pause();  // paused already: returns
    source.Resume();
    ASSERT_TRUE(sink.WaitForCount(20));
    EXPECT_EQ(sink.Bytes(), all);
    EXPECT_EQ(listener.Bytes(), all);
}

// Resume's signal followed at once by the next Pause must still wake the parked reader: else it
// never reports parked and Pause, holding the control lock, waits for ever (Stop behind it).
TEST_F(PushSource, AThousandPauseResumePairsWithoutSleepNeverHang) {
    source.AddOutput(&sink);
    for (int i = 0; i < 20; ++i) source.AddBlock(PatternBytes(64, i));
    source.Start();
    HangWatchdog watchdog("PushSource Pause/Resume", 20000);
    for (int pair = 0; pair < 1000; ++pair) {
        watchdog.Kick("pair " + std::to_string(pair));
        source.Pause();
        ASSERT_EQ(source.GetState(), 2);
        source.Resume();
    }
    watchdog.Kick("Stop");
    EXPECT_TRUE(sink.WaitForCount(20));
    source.Stop();
}

TEST_F(PushSource, PauseOrResumeWhenStoppedOnlyTrace) {
    TraceRecorder traces;
    source.Pause();
    source.Resume();
    EXPECT_EQ(traces.Count(DBG_LEVEL_INFO, "Source<Src> has Stopped!\r\n"), 2);
    source.Stop();
    EXPECT_TRUE(traces.Has(DBG_LEVEL_INFO, "<Src> Has Stopped!\r\n"));
    EXPECT_EQ(source.GetState(), 0);
}

TEST_F(PushSource, ResetDataEmptiesTheQueueAfterTheRound) {
    source.AddOutput(&gate);
    Script(1, 10);
    source.Start();
    ASSERT_TRUE(gate.WaitEntered());
    Script(5, 10);  // 10 + 11 + 12 + 13 + 14 bytes, all queued before the reset
    ASSERT_TRUE(WaitUntil([&] { return source.GetQueuedBytes() == 60; }, 20000));
    source.ResetData();
    gate.Release();
    ASSERT_TRUE(
        WaitUntil([&] { return source.GetQueuedBytes() == 0 && source.HasIncompleteData() == 0; }, 20000));
    // The held block got through; the next one was seen with the flag and the queue dropped.
    EXPECT_EQ(gate.Count(), 1u);
    Script(1, 10);
    EXPECT_TRUE(gate.WaitForCount(2));
}

TEST_F(PushSource, ReplayReaderStaysWithinThreeFramesOfTheWriter) {
    gRadarParameter.fileReplayMode = 1;
    source.AddOutput(&gate);
    Script(50, 100);
    source.Start();
    ASSERT_TRUE(gate.WaitEntered());
    MS_Sleep(300);
    // One block in the gate, four queued (a span of 3), one more let through by the space event
    // of the writer's first take, and at most one the reader holds while it waits for room.
    EXPECT_LE(source.ReadBlocks().size(), 8u);
    gate.Release();
    EXPECT_TRUE(gate.WaitForCount(50));
}

TEST_F(PushSource, LiveQueueStaysWithinItsCapWhateverTheBacklog) {
    TraceRecorder traces;
    source.AddSourceDataListener(&listener, 1);
    source.AddOutput(&gate);
    source.SetQueueLimitBytes(10 * 1024);
    Script(1, 1024);
    source.Start();
    ASSERT_TRUE(gate.WaitEntered());
    int64_t most = 0;
    for (int i = 0; i < 100; ++i) {
        source.AddBlock(PatternBytes(1024, i));
        most = std::max(most, source.GetQueuedBytes());
    }
    ASSERT_TRUE(source.WaitScriptDone());
    most = std::max(most, source.GetQueuedBytes());
    EXPECT_LE(most, 10 * 1024 + 1024);
    EXPECT_GE(traces.Count(DBG_LEVEL_INFO, "Src:Stream Cache OOM"), 1);
    gate.Release();
}

// Live with a held child: frames 1-5 queue at once, frame 6 more than 10 s later. When the child
// lets go, frame 1 is taken while the rest spans 4 frames and over 10 s: with the DSP output on
// it is not pushed (listeners still get it), with it off nothing is ever dropped.
class DspDropRule : public PushSource, public ::testing::WithParamInterface<int> {};

TEST_P(DspDropRule, LateBlocksAreNotPushedOnlyWithTheDspOutput) {
    const int dspOutputType = GetParam();
    gRadarParameter.chipConfigInfo.dspOutputType = dspOutputType;
    tagRADAR_CHIPCONFIG_INFO& chip = gRadarParameter.chipConfigInfo;
    chip.chirpStartTimeUS = chip.chirpUpTimeUS = chip.chirpDownTimeUS = 0.0;
    chip.chirpStopTimeUS = chip.framePreTimeUS = chip.frameNOPTimeUS = 0.0;
    TraceRecorder traces;
    source.AddSourceDataListener(&listener, 1);
    source.AddOutput(&gate);
    Script(6, 16);
    source.AddPause(10100);
    Script(1, 16);
    source.Start();
    ASSERT_TRUE(gate.WaitEntered());
    // Blocks 1-5 (17 to 21 bytes) and the late one (16 bytes) queued behind the held block 0.
    ASSERT_TRUE(WaitUntil([&] { return source.GetQueuedBytes() == 111; }, 30000));
    gate.Release();
    ASSERT_TRUE(WaitUntil([&] { return listener.Blocks().size() == 7; }, 20000));
    ASSERT_TRUE(WaitUntil([&] { return source.HasIncompleteData() == 0; }, 20000));
    if (dspOutputType == 0) {
        EXPECT_EQ(gate.Count(), 7u);
        EXPECT_EQ(traces.Count(DBG_LEVEL_INFO, "Stream Cache OOM"), 0);
    } else {
        std::vector<tagDATAFOLLOWBUFFER> got = gate.Items();
        ASSERT_EQ(got.size(), 6u);
        EXPECT_EQ(got[0].frameIndex, 0u);
        EXPECT_EQ(got[1].frameIndex, 2u);
        EXPECT_TRUE(traces.Has(DBG_LEVEL_INFO, "Src:Stream Cache OOM, Buffer Count = 4\r\n"));
    }
}

INSTANTIATE_TEST_SUITE_P(Output, DspDropRule, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param == 0 ? std::string("AdcIo") : std::string("DspSpi");
                         });

TEST_F(PushSource, StopAndPauseFromAListenerOrReadBlockAreRefused) {
    TraceRecorder traces;
    source.AddSourceDataListener(&listener, 1);
    std::atomic<int> calls{0};
    listener.SetHook([&] {
        if (calls++ == 0) {
            source.Stop();
            source.Pause();
        }
    });
    source.SetReadHook([&] {
        static std::atomic<int> once{0};
        if (once++ == 0) {
            source.Stop();
            source.Pause();
        }
    });
    Script(3, 10);
    source.Start();
    ASSERT_TRUE(WaitUntil([&] { return listener.Blocks().size() == 3; }, 20000));
    EXPECT_EQ(traces.Count(DBG_LEVEL_WARNING, "<Src> Stop refused on a pipeline thread!\r\n"), 2);
    EXPECT_EQ(traces.Count(DBG_LEVEL_WARNING, "<Src> Pause refused on a pipeline thread!\r\n"), 2);
    EXPECT_EQ(source.GetState(), 1);
    source.Stop();
    EXPECT_EQ(source.GetState(), 0);
}

// Between the writer's take and the children, the block is in no queue: a drain wait that looked
// only at queues ended with the last block still on its way.
TEST_F(PushSource, ABlockWithTheListenersIsStillIncomplete) {
    source.AddSourceDataListener(&listener, 1);
    source.AddOutput(&sink);
    std::atomic<bool> inListener{false};
    std::atomic<bool> letGo{false};
    listener.SetHook([&] {
        inListener = true;
        while (!letGo) std::this_thread::yield();
    });
    Script(1, 10);
    source.Start();
    ASSERT_TRUE(WaitUntil([&] { return inListener.load(); }, 20000));
    EXPECT_EQ(source.HasIncompleteData(), 1);
    letGo = true;
    ASSERT_TRUE(WaitUntil([&] { return source.HasIncompleteData() == 0; }, 20000));
    EXPECT_EQ(sink.Count(), 1u);
}

TEST_F(PushSource, DestructorStopsARunningSource) {
    const int before = ProcessThreadCount();
    {
        ScriptedSource running("Running");
        running.AddOutput(&sink);
        running.AddBlock({1, 2, 3});
        running.Start();
        ASSERT_TRUE(sink.WaitForCount(1));
    }
    EXPECT_EQ(sink.GetState(), 0);
    EXPECT_TRUE(WaitUntil([&] { return ProcessThreadCount() == before; }, 20000));
}

TEST_F(PushSource, OutputChangesAreRefusedWhileStarted) {
    TraceRecorder traces;
    source.AddOutput(&sink);
    source.Start();
    EXPECT_EQ(source.AddOutput(&other), 0);
    EXPECT_EQ(source.DelOutput(&sink), 0);
    source.DelAllOutput();
    EXPECT_EQ(traces.Count(DBG_LEVEL_WARNING, "Src: Cannot add output when source started!\r\n"), 3);
    source.Stop();
    source.DelAllOutput();
    EXPECT_EQ(source.DelOutput(&sink), 0);
}

TEST_F(PushSource, WrappedStreamReachesListenersByChannel) {
    gRadarParameter.chipConfigInfo.MCUDataWrapper = 1;
    source.AddSourceDataListener(&listener, 5);
    source.AddOutput(&sink);
    auto frame = [](uint8_t channel, uint8_t sub, std::vector<uint8_t> payload) {
        std::vector<uint8_t> f = {'Q', 'Z', 'V', 'H', static_cast<uint8_t>(payload.size()), 0, channel, sub};
        f.insert(f.end(), payload.begin(), payload.end());
        f.insert(f.end(), {'Q', 'Z', 'V', 'T'});
        return f;
    };
    std::vector<uint8_t> stream = frame(0, 0, {1, 2, 3});
    std::vector<uint8_t> extra = frame(2, 7, {9, 9});
    stream.insert(stream.end(), extra.begin(), extra.end());
    std::vector<uint8_t> last = frame(0, 0, {4, 5});
    // Split inside the last frame: it comes once, after the second block.
    source.AddBlock(std::vector<uint8_t>(stream.begin(), stream.end()));
    source.AddBlock(std::vector<uint8_t>(last.begin(), last.begin() + 5));
    source.AddBlock(std::vector<uint8_t>(last.begin() + 5, last.end()));
    source.Start();
    ASSERT_TRUE(sink.WaitForCount(2));
    EXPECT_EQ(listener.Bytes(), (std::vector<uint8_t>{1, 2, 3, 4, 5}));
    std::vector<SourceDataListenerFake::Extra> extras = listener.Extras();
    ASSERT_EQ(extras.size(), 1u);
    EXPECT_EQ(extras[0].channel, 2);
    EXPECT_EQ(extras[0].subIndex, 7);
    EXPECT_EQ(extras[0].bytes, (std::vector<uint8_t>{9, 9}));
    EXPECT_EQ(extras[0].user, 5u);
    EXPECT_EQ(sink.Bytes(), (std::vector<uint8_t>{1, 2, 3, 4, 5}));
}

TEST_F(PushSource, LiveRecordingEqualsWhatListenersSaw) {
    const std::filesystem::path base =
        std::filesystem::temp_directory_path() / ("zolt_source_rec_" + std::to_string(MS_GetTime()));
    gRadarParameter.dataSaveInfo.saveData = 1;
    source.GetDataSaver()->SetBaseFolder(base.c_str());
    source.GetDataSaver()->SetCountLimit(0);
    source.AddSourceDataListener(&listener, 1);
    Script(30, 2000);
    source.Start();
    ASSERT_TRUE(WaitUntil([&] { return listener.Blocks().size() == 30; }, 20000));
    source.Stop();
    std::vector<uint8_t> recorded;
    for (const auto& folder : std::filesystem::directory_iterator(base)) {
        std::ifstream in(folder.path() / "RadarData_1.dat", std::ios::binary);
        recorded.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    EXPECT_EQ(recorded, listener.Bytes());
    std::filesystem::remove_all(base);
}

}  // namespace
