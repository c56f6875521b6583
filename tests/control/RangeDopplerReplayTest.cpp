// The range-Doppler decoders on the replay road through the exports: a generated recording and
// its configuration file are loaded and played through the source, the decoder the control
// object selects and the channel output; the host must receive the generator's planes frame by
// frame, and the parse-result listener every frame and every byte.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <numeric>
#include <string>
#include <vector>

#include "common/base/DbgOutput.h"
#include "dataprocess/control/RadarCtrlExports.h"
#include "dataprocess/control/RadarFilterListenerExports.h"
#include "dataprocess/parameter/RadarParameter.h"
#include "tests/support/ChannelDataCollector.h"
#include "tests/support/PipelineTestKit.h"
#include "tests/support/RadarMapStreamGenerator.h"
#include "tests/support/ReplayFolderSetup.h"

using namespace zolt_test;

namespace {

// Each test gets a scratch folder of its own. The exports act on process-wide objects, so TearDown
// puts back the listeners and parameters as well as the files; otherwise one test's replay set-up
// would carry over into the next.
class RangeDopplerReplay : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so the template has to be a writable array
        // and not a pointer to a literal.
        char folderTemplate[] = "/tmp/zolt_rd_replay_XXXXXX";
        ASSERT_NE(mkdtemp(folderTemplate), nullptr);
        mFolder = folderTemplate;
    }
    void TearDown() override {
        // The run is stopped before the listeners, the parameters and the folder it replays from
        // are taken away. This also covers a body that left early through an ASSERT.
        ZOLT_Interface_RadarCtrl_Stop();
        ZOLT_Interface_RadarOutputFilter_DelAll_ChannelDataListener();
        ZOLT_Interface_RadarDataFilter_DelAll_RadarDataParseResultListener();
        ZOLT_Interface_RadarParameter_Init(&gRadarParameter);
        std::filesystem::remove_all(mFolder);
    }

    std::string mFolder;
};

// The window takes columns 8 to 39 (8 + 32 - 1), fewer than the 64 range bins, so this case does
// not cover the full width.
RadarMapSettings QuilletTwoChipsTdm() {
    RadarMapSettings s;
    s.chipCount = 2;
    s.txUseTDM = 1;
    s.dopplerBins = 16;
    s.rangeBins = 64;
    s.windowRows = 16;
    s.windowColumns = 32;
    s.startColumn = 8;
    return s;
}

RadarMapSettings VornVThreeTxRows() {
    RadarMapSettings s;
    s.format = RadarMapFormat::VornV;
    s.chipType = 6;
    // As the board's profile: the configuration file keeps chip 1's masks only with two chips.
    s.chipCount = 2;
    // 7 is binary 111: three Tx bits set, the three rows of the case's name.
    s.txChannelBit1 = 7;
    s.dopplerBins = 16;
    s.rangeBins = 32;
    return s;
}

TEST_F(RangeDopplerReplay, RecordedMapsReachTheHostAsTheGeneratorsPlanes) {
    struct Case {
        const char* name;
        RadarMapSettings settings;
        const char* filter;
    };
    const Case cases[] = {
        {"Quillet two chips TDM", QuilletTwoChipsTdm(), "RadarDataFilter_Quillet_2DFFT"},
        {"VornV three Tx rows", VornVThreeTxRows(), "RadarDataFilter_VornV_2DFFT"},
    };
    constexpr int kFrames = 8;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases use the same path, so the first case's files must be gone before the second
        // is written and its bytes are summed.
        std::filesystem::remove_all(mFolder);
        const RadarMapStreamGenerator generator(c.settings);
        const std::vector<std::string> files = generator.WriteFolder(mFolder, kFrames, 2);
        uint64_t fileBytes = 0;
        for (const std::string& file : files) fileBytes += std::filesystem::file_size(file);

        ASSERT_TRUE(UseReplayFolder(mFolder));
        ChannelDataCollector rows;
        ParseResultListenerFake parse;
        ZOLT_Interface_RadarOutputFilter_Add_ChannelDataListener(&rows, 1);
        ZOLT_Interface_RadarDataFilter_Add_RadarDataParseResultListener(&parse, 2);
        ZOLT_Interface_RadarCtrl_SetReplayFrameSpeed(100);
        // The recorder has to exist before the start, or the decoder's start trace would be
        // missed.
        TraceRecorder traces;
        ZOLT_Interface_RadarCtrl_Start();
        const size_t items = generator.ItemsPerFrame();
        // EXPECT and not ASSERT: after a timeout the stop and the listener removal below must
        // still run, because rows and parse are locals of this iteration.
        EXPECT_TRUE(WaitUntil([&] { return rows.Rows() >= kFrames * items; }, 30000));
        // Having all rows does not mean that all bytes are consumed; the byte total at the end
        // needs the drained state.
        EXPECT_TRUE(WaitUntil([&] { return ZOLT_Interface_RadarCtrl_HasIncompleteData() == 0; }, 30000));
        ZOLT_Interface_RadarCtrl_Stop();
        ZOLT_Interface_RadarOutputFilter_DelAll_ChannelDataListener();
        ZOLT_Interface_RadarDataFilter_DelAll_RadarDataParseResultListener();

        // Exactly one start trace shows that the control object chose the decoder meant for this
        // case.
        EXPECT_EQ(traces.Count(DBG_LEVEL_INFO, std::string("Filter<") + c.filter + "> Start +++"), 1);
        const std::vector<ChannelDataCollector::Frame> frames = rows.Frames();
        ASSERT_EQ(frames.size(), static_cast<size_t>(kFrames));
        const std::vector<RadarExpectedFrame> expected = generator.ExpectedFrames(kFrames);
        // Planes arrive row by row. With four Rx, for instance, a row has 8 planes, so plane 11 is
        // channel 11 / 8 = 1, sub-index 11 % 8 = 3.
        const size_t planesPerRow = 2 * static_cast<size_t>(generator.RxCount());
        for (int f = 0; f < kFrames; ++f) {
            SCOPED_TRACE("frame " + std::to_string(f + 1));
            EXPECT_EQ(frames[f].index, static_cast<uint64_t>(f + 1));
            // Fatal on a mismatch, since the loop below indexes up to items.
            ASSERT_EQ(frames[f].planes.size(), items);
            for (size_t k = 0; k < items; ++k) {
                EXPECT_EQ(frames[f].channels[k], static_cast<int>(k / planesPerRow)) << "plane " << k;
                EXPECT_EQ(frames[f].subIndexes[k], static_cast<int>(k % planesPerRow)) << "plane " << k;
                EXPECT_TRUE(frames[f].planes[k] == expected[f].planes[k]) << "plane " << k;
            }
        }
        std::vector<uint64_t> oneToN(kFrames);
        std::iota(oneToN.begin(), oneToN.end(), 1);
        EXPECT_EQ(parse.AskedFrames(), oneToN);
        const std::vector<int> consumed = parse.Consumed();
        // The uint64_t start value makes the sum run in 64 bits although the elements are int.
        // Equality with the file sizes means that no byte was skipped or counted twice.
        EXPECT_EQ(std::accumulate(consumed.begin(), consumed.end(), uint64_t{0}), fileBytes);
    }
}

}  // namespace
