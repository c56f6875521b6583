// The live road through the exports: OpenDevice on the simulated board behind a COM link, Start,
// the board's 1-D FFT stream through the source, decoder and channel output, Pause, Resume, Stop,
// CloseDevice. The recording the source made must hold exactly the bytes its listener saw and
// replay to the same planes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/base/CBaseStringA.h"
#include "common/base/DbgOutput.h"
#include "common/base/MSTime.h"
#include "dataprocess/control/CRadarControl.h"
#include "dataprocess/control/RadarControlRows_internal.h"
#include "dataprocess/control/RadarCtrlDeviceExports.h"
#include "dataprocess/control/RadarCtrlExports.h"
#include "dataprocess/control/RadarFilterListenerExports.h"
#include "dataprocess/parameter/RadarParameter.h"
#include "tests/support/ChannelDataCollector.h"
#include "tests/support/PipelineTestKit.h"
#include "tests/support/RadarStreamGenerator.h"
#include "tests/support/SimulatedBoard.h"
#include "tests/support/SimulatedBoardPty.h"
#include "tests/support/ThreadState.h"

using namespace zolt_test;

namespace {

constexpr int kFrames = 24;

std::vector<uint8_t> ReadAll(const std::string& path, bool gz) {
    std::vector<uint8_t> bytes;
    if (!gz) {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return bytes;
    }
    FILE* pipe = popen(("zcat '" + path + "'").c_str(), "r");
    if (pipe == nullptr) return bytes;
    uint8_t buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) bytes.insert(bytes.end(), buffer, buffer + got);
    pclose(pipe);
    return bytes;
}

class LiveRoad : public testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        char folderTemplate[] = "/tmp/zolt_liveroad_XXXXXX";
        ASSERT_NE(mkdtemp(folderTemplate), nullptr);
        mFolder = folderTemplate;
    }
    void TearDown() override {
        ZOLT_Interface_RadarCtrl_Stop();
        ZOLT_Interface_RadarCtrl_CloseDevice();
        ZOLT_Interface_RadarOutputFilter_DelAll_ChannelDataListener();
        ZOLT_Interface_RadarSourceFilter_DelAll_SourceDataListener();
        ZOLT_Interface_RadarParameter_Init(&gRadarParameter);
        std::filesystem::remove_all(mFolder);
    }

    // Each frame equals a generated one, later than the one before. Returns the generated numbers.
    std::vector<int> GeneratedFrames(const std::vector<ChannelDataCollector::Frame>& frames) {
        std::vector<int> numbers = GeneratedFrameNumbers(mGenerator, frames, kFrames);
        EXPECT_TRUE(numbers.empty() || numbers.back() != 0) << "frame " << numbers.size() - 1 << " is no generated frame";
        if (!numbers.empty() && numbers.back() == 0) numbers.pop_back();
        return numbers;
    }

    // The source's reader thread, from its start line.
    pid_t ReaderThreadId() {
        const std::string prefix = "thread information, name=RadarSourceFilter_Read, tid=";
        pid_t tid = 0;
        WaitUntil(
            [&] {
                for (const std::string& line : mTraces.Messages(prefix))
                    tid = static_cast<pid_t>(std::atol(line.c_str() + line.find(prefix) + prefix.size()));
                return tid != 0;
            },
            20000);
        return tid;
    }

    TraceRecorder mTraces;
    RadarStreamGenerator mGenerator{RadarStreamSettings{}};
    std::string mFolder;
};

TEST_P(LiveRoad, StreamsPausesResumesRecordsAndReplaysTheSamePlanes) {
    const bool gz = GetParam();
    SimulatedBoard board;
    SimulatedBoardPty pty(&board, 9);
    const std::vector<uint8_t> sent = board.StreamGeneratorFrames(mGenerator.Settings(), kFrames);

    mGenerator.ApplyTo(&gRadarParameter);
    gRadarParameter.fileReplayMode = 0;
    gRadarParameter.chipConfigInfo.sourceType = RADAR_CONTROL_DEVICE_SERIAL;
    gRadarParameter.peripheralDeviceInfo.COMPort = 9;
    gRadarParameter.peripheralDeviceInfo.Baudrate = 256000;
    tagRADAR_DATASAVE_INFO& save = gRadarParameter.dataSaveInfo;
    save.saveData = 1;
    save.compressData = gz ? 1 : 0;
    save.useOverrideMode = 1;
    save.dataSizeLimitMB = 0;
    save.dataCountLimit = 0;
    save.fileNameUseSystemTime = 0;
    std::snprintf(save.dataPath, sizeof save.dataPath, "%s", mFolder.c_str());

    ChannelDataCollector live;
    SourceDataListenerFake data;
    ZOLT_Interface_RadarOutputFilter_Add_ChannelDataListener(&live, 1);
    ZOLT_Interface_RadarSourceFilter_Add_SourceDataListener(&data, 2);
    CBaseStringA error;
    ASSERT_EQ(ZOLT_Interface_RadarCtrl_OpenDevice(&error), 1) << error.GetString();
    IRadarDevice* serial = RadarControl_Get()->GetDevice(RADAR_CONTROL_DEVICE_SERIAL);
    EXPECT_NE(serial->IsConnected(), 0);

    ZOLT_Interface_RadarCtrl_Start();
    // The reader empties the line when it starts the device: the board streams (about a second
    // for the whole stream) once the reader waits for data, or that would take the first bytes.
    const pid_t reader = ReaderThreadId();
    ASSERT_NE(reader, 0);
    ASSERT_TRUE(WaitUntilSeenAsleep([&] { return ThreadSleeps(reader); }));
    pty.SetStreamRate(static_cast<uint32_t>(sent.size()));
    ASSERT_TRUE(WaitUntil([&] { return live.Frames().size() >= 3; }, 20000));
    ZOLT_Interface_RadarCtrl_Pause();
    EXPECT_EQ(ZOLT_Interface_RadarCtrl_IsPaused(), 1);
    // The writer may still pass on the block in its hands, then it parks as well.
    const size_t blocksAtPause = data.Blocks().size();
    MS_Sleep(200);
    const size_t atPause = data.TotalBytes();
    EXPECT_LE(data.Blocks().size(), blocksAtPause + 1);
    MS_Sleep(100);
    EXPECT_EQ(data.TotalBytes(), atPause);  // the reader is parked
    ZOLT_Interface_RadarCtrl_Resume();
    EXPECT_EQ(ZOLT_Interface_RadarCtrl_IsPaused(), 0);
    ASSERT_TRUE(WaitUntil([&] { return board.StreamedBytes() >= sent.size(); }, 20000));
    // Then until the source has read the rest: no new bytes for half a second.
    size_t last = 0;
    ASSERT_TRUE(WaitUntil(
        [&] {
            const size_t now = data.TotalBytes();
            const bool steady = now == last;
            last = now;
            if (!steady) MS_Sleep(500);
            return steady && ZOLT_Interface_RadarCtrl_HasIncompleteData() == 0;
        },
        20000));
    ZOLT_Interface_RadarCtrl_Stop();
    ZOLT_Interface_RadarCtrl_CloseDevice();
    EXPECT_EQ(serial->IsConnected(), 0);

    // The source saw the board's stream up to the pause; the resume throws away what is stale (the
    // first block after it and what was queued then, more on a slower machine), so frames go
    // missing there, never mix. The rest of the stream follows on from where the source resumed.
    const std::vector<uint8_t> seen = data.Bytes();
    ASSERT_LE(atPause, seen.size());
    ASSERT_GE(sent.size(), seen.size());
    EXPECT_TRUE(std::equal(seen.begin(), seen.begin() + static_cast<std::ptrdiff_t>(atPause), sent.begin()));
    const std::vector<int> liveFrames = GeneratedFrames(live.Frames());
    ASSERT_FALSE(liveFrames.empty());
    EXPECT_EQ(liveFrames.back(), kFrames);
    const std::vector<std::vector<uint8_t>> blocks = data.Blocks();
    size_t resumed = 0;  // where the stream goes on in sent, after the first block past the pause
    for (size_t at = 0, i = 0; i < blocks.size(); at += blocks[i].size(), ++i) {
        if (at < atPause + 1 || at == seen.size()) continue;
        const auto rest = std::search(sent.begin(), sent.end(), seen.begin() + static_cast<std::ptrdiff_t>(at),
                                      seen.end());
        ASSERT_NE(rest, sent.end()) << "the bytes after the pause are no piece of the stream";
        resumed = static_cast<size_t>(rest - sent.begin());
        break;
    }
    // Every frame before the pause came through, and every one from the second after the gap
    // (the first may be needed to find the frames again). A tree that had to shed load says so.
    const size_t frameBytes = sent.size() / kFrames;
    if (mTraces.Count(DBG_LEVEL_INFO, "Stream Cache OOM") == 0) {
        for (int f = 1; f <= kFrames; ++f) {
            const bool beforePause = static_cast<size_t>(f) * frameBytes <= atPause;
            const bool afterGap = resumed > 0 && static_cast<size_t>(f - 2) * frameBytes >= resumed;
            if (beforePause || afterGap) {
                EXPECT_NE(std::find(liveFrames.begin(), liveFrames.end(), f), liveFrames.end()) << "frame " << f;
            }
        }
    }

    const std::string folder = mFolder + "/RadarData_Update";
    const std::string file = folder + (gz ? "/RadarData_1.gz" : "/RadarData_1.dat");
    const std::vector<uint8_t> recorded = ReadAll(file, gz);
    EXPECT_TRUE(recorded == seen) << recorded.size() << " recorded, " << seen.size() << " seen";

    // The recording replays with its own configuration.
    ZOLT_Interface_RadarOutputFilter_DelAll_ChannelDataListener();
    ZOLT_Interface_RadarSourceFilter_DelAll_SourceDataListener();
    ASSERT_EQ(ZOLT_Interface_RadarCtrl_LoadConfigFromFile((folder + "/FILE_Radar_Config.ini").c_str()), 1);
    gRadarParameter.fileReplayMode = 1;
    EXPECT_EQ(gRadarParameter.dataSaveInfo.compressData, gz ? 1 : 0);
    ChannelDataCollector replayed;
    ZOLT_Interface_RadarOutputFilter_Add_ChannelDataListener(&replayed, 3);
    ZOLT_Interface_RadarCtrl_SetReplayFrameSpeed(100);
    ZOLT_Interface_RadarCtrl_Start();
    const RadarExpectedFrame lastFrame = mGenerator.ExpectedFrame(kFrames);
    ASSERT_TRUE(WaitUntil(
        [&] {
            const std::vector<ChannelDataCollector::Frame> frames = replayed.Frames();
            return !frames.empty() && frames.back().planes == lastFrame.planes;
        },
        30000))
        << replayed.Frames().size();
    ASSERT_TRUE(WaitUntil([&] { return ZOLT_Interface_RadarCtrl_HasIncompleteData() == 0; }, 20000));
    ZOLT_Interface_RadarCtrl_Stop();
    // The recording holds what the tree dropped at the resume as well: every live frame and maybe more.
    const std::vector<int> replayedFrames = GeneratedFrames(replayed.Frames());
    EXPECT_TRUE(std::includes(replayedFrames.begin(), replayedFrames.end(), liveFrames.begin(), liveFrames.end()))
        << testing::PrintToString(replayedFrames);
    EXPECT_EQ(replayedFrames.back(), kFrames);
}

INSTANTIATE_TEST_SUITE_P(PlainAndGzip, LiveRoad, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Gzip" : "Plain"; });

}  // namespace
