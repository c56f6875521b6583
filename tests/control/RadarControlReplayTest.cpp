// The replay road through the exports: a generated recording is loaded, started and played
// through the source, the 1-D FFT decoder and the channel output; the planes the host receives
// must be the generator's, frame by frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "common/base/DbgOutput.h"
#include "common/base/MSTime.h"
#include "dataprocess/control/RadarCtrlExports.h"
#include "dataprocess/control/RadarFilterListenerExports.h"
#include "dataprocess/control/RadarDeviceFileExports.h"
#include "dataprocess/parameter/RadarParameter.h"
#include "tests/support/ChannelDataCollector.h"
#include "tests/support/HangWatchdog.h"
#include "tests/support/PipelineTestKit.h"
#include "tests/support/RadarStreamGenerator.h"
#include "tests/support/ReplayFolderSetup.h"

using namespace zolt_test;

namespace {

// Every replay event with the file's base name.
class EventSource : public IFileRadarDataSource {
public:
    void OnFileRadarReadStart(uint64_t) override { Add("ReadStart"); }
    void OnFileRadarReadLoopStart(uint64_t) override { Add("LoopStart"); }
    void OnFileRadarReadEnd(uint64_t) override {
        Add("ReadEnd");
        std::function<void()> hook;
        {
            std::lock_guard<std::mutex> guard(mMutex);
            hook = mEndHook;
        }
        if (hook) hook();
    }
    int OnFileRadarReadFileStart(char* path, int*, uint64_t) override {
        Add("FileStart:" + std::filesystem::path(path).filename().string());
        return 1;
    }
    void OnFileRadarReadFileEnd(char* path, uint64_t) override {
        Add("FileEnd:" + std::filesystem::path(path).filename().string());
    }
    void SetEndHook(std::function<void()> hook) {
        std::lock_guard<std::mutex> guard(mMutex);
        mEndHook = std::move(hook);
    }
    std::vector<std::string> Events() {
        std::lock_guard<std::mutex> guard(mMutex);
        return mEvents;
    }
    int Count(const std::string& event) {
        const std::vector<std::string> events = Events();
        return static_cast<int>(std::count(events.begin(), events.end(), event));
    }
    void Clear() {
        std::lock_guard<std::mutex> guard(mMutex);
        mEvents.clear();
    }

private:
    void Add(const std::string& event) {
        std::lock_guard<std::mutex> guard(mMutex);
        mEvents.push_back(event);
    }
    std::mutex mMutex;
    std::vector<std::string> mEvents;
    std::function<void()> mEndHook;
};

class ReplayRoad : public ::testing::Test {
protected:
    void SetUp() override {
        char folderTemplate[] = "/tmp/zolt_replay_XXXXXX";
        ASSERT_NE(mkdtemp(folderTemplate), nullptr);
        mFolder = folderTemplate;
    }
    void TearDown() override {
        ZOLT_Interface_RadarCtrl_Stop();
        ZOLT_Interface_RadarDevice_File_SetFileRadarDataSource(nullptr, 0);
        ZOLT_Interface_RadarDevice_File_SetLoopReadFile(0);
        ZOLT_Interface_RadarOutputFilter_DelAll_ChannelDataListener();
        ZOLT_Interface_RadarDataFilter_DelAll_RadarDataParseResultListener();
        ZOLT_Interface_RadarParameter_Init(&gRadarParameter);
        std::filesystem::remove_all(mFolder);
    }

    // Writes the recording (optionally gzipped by gzip itself), loads its configuration and
    // registers the listeners.
    void Record(int frames, int files, bool gz) {
        mFrames = frames;
        const std::vector<std::string> paths = mGenerator.WriteFolder(mFolder, frames, files);
        if (gz) {
            for (const std::string& path : paths) ASSERT_EQ(std::system(("gzip -n '" + path + "'").c_str()), 0);
        }
        ASSERT_TRUE(UseReplayFolder(mFolder, gz));
        ZOLT_Interface_RadarOutputFilter_Add_ChannelDataListener(&mRows, 1);
        ZOLT_Interface_RadarDataFilter_Add_RadarDataParseResultListener(&mParse, 2);
        ZOLT_Interface_RadarDevice_File_SetFileRadarDataSource(&mEvents, 3);
        ZOLT_Interface_RadarCtrl_SetReplayFrameSpeed(100);
    }

    size_t RowsPerFrame() const { return static_cast<size_t>(mGenerator.TxCount() * 2 * mGenerator.RxTotal()); }

    // Waits for the end of the list and for the tree to drain.
    void WaitForTheEnd(int ends = 1) {
        ASSERT_TRUE(WaitUntil([&] { return mEvents.Count("ReadEnd") >= ends; }, 30000));
        ASSERT_TRUE(WaitUntil([&] { return ZOLT_Interface_RadarCtrl_HasIncompleteData() == 0; }, 30000));
    }

    // Frames first..last, in order, each equal to the generator's.
    void ExpectFrames(const std::vector<ChannelDataCollector::Frame>& frames, int first, int count) {
        ASSERT_EQ(frames.size(), static_cast<size_t>(count));
        const std::vector<RadarExpectedFrame> expected = mGenerator.ExpectedFrames(first + count - 1);
        for (int f = 0; f < count; ++f) {
            SCOPED_TRACE("frame " + std::to_string(first + f));
            const ChannelDataCollector::Frame& frame = frames[f];
            EXPECT_EQ(frame.index, static_cast<uint64_t>(first + f));
            ASSERT_EQ(frame.planes.size(), RowsPerFrame());
            for (size_t k = 0; k < frame.planes.size(); ++k) {
                EXPECT_EQ(frame.channels[k], static_cast<int>(k / (2 * mGenerator.RxTotal())));
                EXPECT_EQ(frame.subIndexes[k], static_cast<int>(k % (2 * mGenerator.RxTotal())));
                EXPECT_TRUE(frame.planes[k] == expected[first + f - 1].planes[k]) << "plane " << k;
            }
        }
    }

    // The generated frame a delivered one equals, 0 when none.
    int GeneratedFrameOf(const ChannelDataCollector::Frame& frame) {
        for (int g = 1; g <= mFrames; ++g)
            if (frame.planes == mGenerator.ExpectedFrame(g).planes) return g;
        return 0;
    }

    // Whether every row of a possibly partial frame (cut by a stop, a reset or a listener that
    // came or went) sits at its place in one and the same generated frame, in row order.
    bool RowsOfOneGeneratedFrame(const ChannelDataCollector::Frame& frame,
                                 const std::vector<RadarExpectedFrame>& generated) const {
        const int rowsPerTx = 2 * mGenerator.RxTotal();
        for (const RadarExpectedFrame& candidate : generated) {
            bool all = true;
            int lastRow = -1;
            for (size_t k = 0; k < frame.planes.size() && all; ++k) {
                const int row = frame.channels[k] * rowsPerTx + frame.subIndexes[k];
                all = row > lastRow && row < static_cast<int>(candidate.planes.size()) &&
                      frame.planes[k] == candidate.planes[row];
                lastRow = row;
            }
            if (all) return true;
        }
        return false;
    }

    RadarStreamGenerator mGenerator{RadarStreamSettings{}};
    std::string mFolder;
    int mFrames = 0;
    ChannelDataCollector mRows;
    ParseResultListenerFake mParse;
    EventSource mEvents;
};

TEST_F(ReplayRoad, PlainRecordingGivesTheGeneratorsFramesAndReplaysAgainAfterStop) {
    Record(12, 1, false);
    TraceRecorder traces;
    ZOLT_Interface_RadarCtrl_Start();
    WaitForTheEnd();
    ExpectFrames(mRows.Frames(), 1, 12);
    EXPECT_EQ(mParse.AskedFrames().size(), 12u);
    EXPECT_EQ(mEvents.Events(), (std::vector<std::string>{"FileStart:RadarData_1.dat", "ReadStart",
                                                          "FileEnd:RadarData_1.dat", "ReadEnd"}));
    ZOLT_Interface_RadarCtrl_Stop();
    EXPECT_TRUE(traces.Has(DBG_LEVEL_INFO, "Radar Control Start Complete"));

    mRows.Clear();
    mEvents.Clear();
    ZOLT_Interface_RadarCtrl_Start();
    WaitForTheEnd();
    ExpectFrames(mRows.Frames(), 1, 12);
}

// The exported performance dump names the source with its threads' times, its children below,
// and ends with "Dump End"; resetting the replay pacer mid-play costs no frame.
TEST_F(ReplayRoad, PerformanceDumpAndPacerResetWhilePlaying) {
    Record(30, 1, false);
    ZOLT_Interface_RadarCtrl_SetReplayFrameSpeed(2000);
    ZOLT_Interface_RadarCtrl_Start();
    ASSERT_TRUE(WaitUntil([&] { return mRows.Frames().size() >= 3; }, 30000));
    TraceRecorder traces;
    ZOLT_Interface_RadarCtrl_DumpPerformance("  ");
    ZOLT_Interface_RadarCtrl_ResetReplaySpeedCtrl();
    const std::vector<std::string> lines = traces.Messages();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_TRUE(std::regex_match(lines[0], std::regex("  RadarSourceFilter used time\\(krnl, user\\): "
                                                      "read=[0-9]+\\.[0-9]{3}s, [0-9]+\\.[0-9]{3}s; "
                                                      "transfer=[0-9]+\\.[0-9]{3}s, [0-9]+\\.[0-9]{3}s, [^\r\n]*\r\n")))
        << lines[0];
    EXPECT_NE(lines[1].find("  |---"), std::string::npos) << lines[1];
    EXPECT_EQ(lines.back(), "Dump End\r\n");
    WaitForTheEnd();
    ExpectFrames(mRows.Frames(), 1, 30);
}

TEST_F(ReplayRoad, GzipAndTwoFilesGiveTheSameFrames) {
    struct Case {
        int files;
        bool gz;
    };
    for (const Case c : {Case{1, true}, Case{2, false}, Case{2, true}}) {
        SCOPED_TRACE(std::to_string(c.files) + (c.gz ? " gz" : " plain"));
        std::filesystem::remove_all(mFolder);
        std::filesystem::create_directory(mFolder);
        mRows.Clear();
        mEvents.Clear();
        Record(10, c.files, c.gz);
        ZOLT_Interface_RadarCtrl_Start();
        WaitForTheEnd();
        ExpectFrames(mRows.Frames(), 1, 10);
        const std::string ext = c.gz ? ".dat.gz" : ".dat";
        EXPECT_EQ(mEvents.Count("FileStart:RadarData_1" + ext), 1);
        EXPECT_EQ(mEvents.Count("FileEnd:RadarData_" + std::to_string(c.files) + ext), 1);
        ZOLT_Interface_RadarCtrl_Stop();
    }
}

TEST_F(ReplayRoad, PauseAndResumeLoseNoFrameAndResetKeepsFramesPure) {
    Record(40, 2, false);
    ZOLT_Interface_RadarCtrl_SetReplayFrameSpeed(20000);
    ZOLT_Interface_RadarCtrl_Start();
    ASSERT_TRUE(WaitUntil([&] { return mRows.Frames().size() >= 5; }, 20000));
    ZOLT_Interface_RadarCtrl_Pause();
    EXPECT_EQ(ZOLT_Interface_RadarCtrl_IsPaused(), 1);
    const size_t atPause = mRows.Frames().size();
    MS_Sleep(300);
    // What was decoded before the pause may still come out; nothing is read meanwhile.
    EXPECT_LE(mRows.Frames().size(), atPause + 4);
    ZOLT_Interface_RadarCtrl_Resume();
    ZOLT_Interface_RadarCtrl_SetReplayFrameSpeed(100);
    WaitForTheEnd();
    ExpectFrames(mRows.Frames(), 1, 40);
    ZOLT_Interface_RadarCtrl_Stop();

    // A reset midway throws queued data away: frames may be missing, none is mixed.
    mRows.Clear();
    mEvents.Clear();
    ZOLT_Interface_RadarCtrl_SetReplayFrameSpeed(20000);
    ZOLT_Interface_RadarCtrl_Start();
    ASSERT_TRUE(WaitUntil([&] { return mRows.Frames().size() >= 5; }, 20000));
    ZOLT_Interface_RadarCtrl_ResetData();
    ZOLT_Interface_RadarCtrl_SetReplayFrameSpeed(100);
    WaitForTheEnd();
    const std::vector<ChannelDataCollector::Frame> frames = mRows.Frames();
    ASSERT_GE(frames.size(), 6u);
    int lastGenerated = 0;
    uint64_t lastIndex = 0;
    for (const ChannelDataCollector::Frame& frame : frames) {
        const int generated = GeneratedFrameOf(frame);
        EXPECT_GT(generated, lastGenerated) << "frame index " << frame.index;
        EXPECT_GT(frame.index, lastIndex);
        lastGenerated = generated;
        lastIndex = frame.index;
    }
    EXPECT_EQ(lastGenerated, 40);
}

// A folder made elsewhere may carry any frame size in its configuration. The replay reads blocks
// of one frame within the boards' bounds whatever it says: a size of no bytes would read nothing
// for ever, a huge one would ask that much memory of every read. Each replay ends with every
// frame, and the trace says which block size was used instead. The first replay leaves blocks
// of the sample's size behind for the others to reuse.
TEST_F(ReplayRoad, AFrameSizeFromElsewhereStillReplaysEveryFrameAndSaysSo) {
    struct SizeCase {
        const char* value;  // as written in the configuration file
        const char* trace;  // the device's line, or null
    };
    const SizeCase cases[] = {
        {nullptr, nullptr},
        {"0", "CRadarDevice_File: bytesPerFrame(0) not above 0, block size 4096 used\r\n"},
        {"-5", "CRadarDevice_File: bytesPerFrame(-5) not above 0, block size 4096 used\r\n"},
        {"several", "CRadarDevice_File: bytesPerFrame(0) not above 0, block size 4096 used\r\n"},
        {"2000000000", "CRadarDevice_File: bytesPerFrame(2000000000) above 102400, block size 102400 used\r\n"},
    };
    Record(6, 1, false);
    const std::string configPath = mFolder + "/FILE_Radar_Config.ini";
    std::string original;
    {
        std::ifstream in(configPath, std::ios::binary);
        original.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const std::regex sizeLine("(^|\n)bytesPerFrame *= *[^\r\n]*");
    ASSERT_TRUE(std::regex_search(original, sizeLine));
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.value != nullptr ? c.value : "as recorded");
        const std::string text =
            c.value != nullptr ? std::regex_replace(original, sizeLine, std::string("$1bytesPerFrame = ") + c.value)
                               : original;
        {
            std::ofstream out(configPath, std::ios::binary | std::ios::trunc);
            out << text;
        }
        ASSERT_EQ(ZOLT_Interface_RadarCtrl_LoadConfigFromFile(configPath.c_str()), 1);
        gRadarParameter.fileReplayMode = 1;
        std::snprintf(gRadarParameter.dataSaveInfo.dataPath, sizeof gRadarParameter.dataSaveInfo.dataPath, "%s",
                      mFolder.c_str());
        mRows.Clear();
        mEvents.Clear();
        TraceRecorder traces;
        ZOLT_Interface_RadarCtrl_Start();
        WaitForTheEnd();
        ExpectFrames(mRows.Frames(), 1, 6);
        ZOLT_Interface_RadarCtrl_Stop();
        const std::vector<std::string> lines = traces.Messages("CRadarDevice_File: bytesPerFrame");
        if (c.trace == nullptr) {
            EXPECT_TRUE(lines.empty());
        } else {
            EXPECT_EQ(lines, std::vector<std::string>{c.trace});
        }
        EXPECT_TRUE(traces.Messages("no memory for a read block").empty());
    }
}

// Pause right after Resume, a thousand times through the exports: none may hang (a hung Pause
// holds the control lock, and Stop with it), and the replay goes on with whole frames after.
TEST_F(ReplayRoad, AThousandPauseResumePairsWithoutSleepNeverHang) {
    Record(8, 1, false);
    ZOLT_Interface_RadarDevice_File_SetLoopReadFile(1);
    ZOLT_Interface_RadarCtrl_Start();
    ASSERT_TRUE(WaitUntil([&] { return mRows.Frames().size() >= 2; }, 30000));
    HangWatchdog watchdog("Replay Pause/Resume", 20000);
    for (int pair = 0; pair < 1000; ++pair) {
        watchdog.Kick("pair " + std::to_string(pair));
        ZOLT_Interface_RadarCtrl_Pause();
        ASSERT_EQ(ZOLT_Interface_RadarCtrl_IsPaused(), 1);
        ZOLT_Interface_RadarCtrl_Resume();
    }
    watchdog.Kick("frames after the pairs");
    const size_t before = mRows.Frames().size();
    ASSERT_TRUE(WaitUntil([&] { return mRows.Frames().size() >= before + 3; }, 30000));
    watchdog.Kick("Stop");
    ZOLT_Interface_RadarCtrl_Stop();
    const std::vector<ChannelDataCollector::Frame> frames = mRows.Frames();
    // Stop may cut the last frame's rows short; every frame before it is a generated one.
    for (size_t f = 0; f + 1 < frames.size(); ++f) EXPECT_NE(GeneratedFrameOf(frames[f]), 0) << "frame " << f;
}

TEST_F(ReplayRoad, LoopStartsTheListAgain) {
    Record(6, 2, false);
    ZOLT_Interface_RadarDevice_File_SetLoopReadFile(1);
    ZOLT_Interface_RadarCtrl_Start();
    ASSERT_TRUE(WaitUntil([&] { return mEvents.Count("FileStart:RadarData_1.dat") >= 2; }, 30000));
    ASSERT_TRUE(WaitUntil([&] { return mRows.Frames().size() >= 8; }, 30000));
    ZOLT_Interface_RadarCtrl_Stop();
    const std::vector<std::string> events = mEvents.Events();
    ASSERT_GE(events.size(), 7u);
    const std::vector<std::string> head(events.begin(), events.begin() + 7);
    EXPECT_EQ(head, (std::vector<std::string>{"FileStart:RadarData_1.dat", "ReadStart", "FileEnd:RadarData_1.dat",
                                              "FileStart:RadarData_2.dat", "FileEnd:RadarData_2.dat", "LoopStart",
                                              "FileStart:RadarData_1.dat"}));
    EXPECT_EQ(mEvents.Count("ReadEnd"), 0);
    const std::vector<ChannelDataCollector::Frame> frames = mRows.Frames();
    // Stop may cut the last frame's rows short; every frame before it is whole.
    for (size_t f = 0; f + 1 < frames.size(); ++f) EXPECT_EQ(GeneratedFrameOf(frames[f]), static_cast<int>(f % 6) + 1);
}

TEST_F(ReplayRoad, StopFromTheEndCallbackIsRefusedAndTheHostsStopWorks) {
    Record(4, 1, false);
    mEvents.SetEndHook([] { ZOLT_Interface_RadarCtrl_Stop(); });
    TraceRecorder traces;
    ZOLT_Interface_RadarCtrl_Start();
    WaitForTheEnd();
    // The end event is recorded before its hook runs: wait for the hook's refusal line.
    const char* refused = "<RadarSourceFilter> Stop refused on a pipeline thread!";
    EXPECT_TRUE(WaitUntil([&] { return traces.Count(DBG_LEVEL_WARNING, refused) >= 1; }, 30000));
    EXPECT_EQ(traces.Count(DBG_LEVEL_WARNING, refused), 1);
    EXPECT_EQ(ZOLT_Interface_RadarCtrl_IsStarted(), 1);
    ExpectFrames(mRows.Frames(), 1, 4);
    mEvents.SetEndHook(nullptr);
    ZOLT_Interface_RadarCtrl_Stop();
    EXPECT_EQ(ZOLT_Interface_RadarCtrl_IsStarted(), 0);
}

// The data source is asked for its list at every Start: a list changed between two runs is the
// one replayed; a source without files and an empty folder end at once.
class ListingSource : public EventSource {
public:
    void SetFiles(std::vector<std::string> files) {
        std::lock_guard<std::mutex> guard(mFilesMutex);
        mFiles = std::move(files);
    }
    void OnFileRadarGetFileList(CPtrCtrl* files) override {
        std::lock_guard<std::mutex> guard(mFilesMutex);
        for (const std::string& name : mFiles) {
            char* copy = new char[name.size() + 1];
            std::memcpy(copy, name.c_str(), name.size() + 1);
            files->AddData(copy);
        }
    }

private:
    std::mutex mFilesMutex;
    std::vector<std::string> mFiles;
};

TEST_F(ReplayRoad, ADataSourcesListIsAskedAgainAtEveryStart) {
    Record(6, 2, false);
    ListingSource source;
    source.SetFiles({mFolder + "/RadarData_2.dat"});
    ZOLT_Interface_RadarDevice_File_SetFileRadarDataSource(&source, 5);
    for (const std::string name : {"RadarData_2.dat", "RadarData_1.dat"}) {
        SCOPED_TRACE(name);
        // Changed after registration: only a fresh question at Start sees it.
        source.SetFiles({mFolder + "/" + name});
        source.Clear();
        ZOLT_Interface_RadarCtrl_Start();
        ASSERT_TRUE(WaitUntil([&] { return source.Count("ReadEnd") == 1; }, 30000));
        ZOLT_Interface_RadarCtrl_Stop();
        EXPECT_EQ(source.Events(),
                  (std::vector<std::string>{"FileStart:" + name, "ReadStart", "FileEnd:" + name, "ReadEnd"}));
    }
    // A source that gives nothing leaves the folder's list in place.
    source.SetFiles({});
    source.Clear();
    ZOLT_Interface_RadarCtrl_Start();
    ASSERT_TRUE(WaitUntil([&] { return source.Count("ReadEnd") == 1; }, 30000));
    ZOLT_Interface_RadarCtrl_Stop();
    EXPECT_EQ(source.Count("FileStart:RadarData_1.dat"), 1);
    EXPECT_EQ(source.Count("FileStart:RadarData_2.dat"), 1);

    std::filesystem::remove_all(mFolder);
    std::filesystem::create_directory(mFolder);
    source.Clear();
    ZOLT_Interface_RadarCtrl_Start();
    ASSERT_TRUE(WaitUntil([&] { return source.Count("ReadStart") == 1; }, 10000));
    ZOLT_Interface_RadarCtrl_Stop();
    EXPECT_EQ(source.Events(), (std::vector<std::string>{"ReadEnd", "ReadStart"}));
}

// A channel-data listener that takes 2 ms per row: far slower than the replay.
class SlowRowListener : public IRadarChannelDataListener {
public:
    void OnRadarChannelDataInfo(uint64_t, int, int, const void*, int, uint64_t) override { MS_Sleep(2); }
};

// The host at its worst: Start and Stop, Pause/Resume pairs without a pause between, ResetData,
// while a second thread adds and removes a slow listener and a second collector. Nothing may
// hang (each step is bounded by the watchdog), no frame may hold rows of two generated frames,
// and the live heap may not grow. ZOLT_CHURN_SECONDS sets the length (5 s by default).
TEST_F(ReplayRoad, ChurnThroughTheExportsNeitherHangsNorMixesNorGrows) {
    const char* secondsText = std::getenv("ZOLT_CHURN_SECONDS");
    const int seconds = secondsText != nullptr && std::atoi(secondsText) > 0 ? std::atoi(secondsText) : 5;
    Record(12, 2, false);
    ZOLT_Interface_RadarDevice_File_SetLoopReadFile(1);
    ZOLT_Interface_RadarCtrl_SetReplayFrameSpeed(2000);
    const std::vector<RadarExpectedFrame> generated = mGenerator.ExpectedFrames(12);

    std::atomic<bool> done{false};
    SlowRowListener slow;
    ChannelDataCollector second;
    std::thread listeners([&] {
        for (int round = 0; !done; ++round) {
            ZOLT_Interface_RadarOutputFilter_Add_ChannelDataListener(&slow, 7);
            if (round % 2 == 0) ZOLT_Interface_RadarOutputFilter_Add_ChannelDataListener(&second, 8);
            MS_Sleep(20 + round % 5 * 10);
            ZOLT_Interface_RadarOutputFilter_Del_ChannelDataListener(&slow);
            ZOLT_Interface_RadarOutputFilter_Del_ChannelDataListener(&second);
            MS_Sleep(10);
            second.Clear();
        }
    });

    int mixed = 0;
    size_t checkedFrames = 0;
    auto checkFrames = [&] {
        const std::vector<ChannelDataCollector::Frame> frames = mRows.Frames();
        mRows.Clear();
        for (const ChannelDataCollector::Frame& frame : frames) {
            if (!RowsOfOneGeneratedFrame(frame, generated)) ++mixed;
        }
        checkedFrames += frames.size();
    };

    HangWatchdog watchdog("Churn", 30000);
    std::minstd_rand random(64);
    const uint32_t start = MS_GetTime();
    const uint32_t durationMs = static_cast<uint32_t>(seconds) * 1000;
    int64_t firstHalfPeak = 0;
    int64_t secondHalfPeak = 0;
    int steps = 0;
    for (; MS_GetTime() - start < durationMs; ++steps) {
        const int pick = static_cast<int>(random() % 100);
        if (ZOLT_Interface_RadarCtrl_IsStarted() == 0) {
            watchdog.Kick("Start");
            ZOLT_Interface_RadarCtrl_Start();
        } else if (pick < 40) {
            watchdog.Kick("run");
            MS_Sleep(10 + random() % 90);
        } else if (pick < 60) {
            const int pairs = 1 + static_cast<int>(random() % 50);
            for (int i = 0; i < pairs; ++i) {
                watchdog.Kick("Pause/Resume " + std::to_string(i));
                ZOLT_Interface_RadarCtrl_Pause();
                ZOLT_Interface_RadarCtrl_Resume();
            }
        } else if (pick < 75) {
            watchdog.Kick("ResetData");
            ZOLT_Interface_RadarCtrl_ResetData();
        } else if (pick < 85) {
            watchdog.Kick("Pause, run, Resume");
            ZOLT_Interface_RadarCtrl_Pause();
            MS_Sleep(random() % 30);
            ZOLT_Interface_RadarCtrl_Resume();
        } else {
            watchdog.Kick("Stop");
            ZOLT_Interface_RadarCtrl_Stop();
            checkFrames();
        }
        int64_t& peak = MS_GetTime() - start < durationMs / 2 ? firstHalfPeak : secondHalfPeak;
        peak = std::max(peak, HeapInUseBytes());
    }
    watchdog.Kick("final Stop");
    ZOLT_Interface_RadarCtrl_Stop();
    checkFrames();
    done = true;
    listeners.join();
    ZOLT_Interface_RadarOutputFilter_Del_ChannelDataListener(&slow);
    ZOLT_Interface_RadarOutputFilter_Del_ChannelDataListener(&second);
    std::printf("churn: %d s, %d steps, %zu frames checked, heap peak %.1f MB then %.1f MB\n", seconds, steps,
                checkedFrames, firstHalfPeak / 1048576.0, secondHalfPeak / 1048576.0);
    EXPECT_EQ(mixed, 0);
    EXPECT_GT(checkedFrames, 0u);
    EXPECT_LT(secondHalfPeak, firstHalfPeak + 32 * 1024 * 1024);
}

}  // namespace
