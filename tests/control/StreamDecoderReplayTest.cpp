// The Vorn, Sarvo, raw ADC and self-test decoders on the replay road through the exports: a
// generated recording and its configuration file are loaded and played through the source, the
// decoder the control object selects and the channel output; the host must receive the
// generator's planes frame by frame, and the parse-result listener every frame and the bytes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

#include "common/base/DbgOutput.h"
#include "dataprocess/control/RadarCtrlExports.h"
#include "dataprocess/control/RadarDeviceFileExports.h"
#include "dataprocess/control/RadarFilterListenerExports.h"
#include "dataprocess/parameter/RadarParameter.h"
#include "tests/support/ChannelDataCollector.h"
#include "tests/support/FailingMalloc.h"
#include "tests/support/FolderSnapshot.h"
#include "tests/support/PipelineTestKit.h"
#include "tests/support/RadarRawStreamGenerator.h"
#include "tests/support/RadarSarvoStreamGenerator.h"
#include "tests/support/RadarStreamGenerator.h"
#include "tests/support/RadarVornStreamGenerator.h"
#include "tests/support/ReplayEnd.h"
#include "tests/support/ReplayFolderSetup.h"
#include "tests/support/TempFolder.h"

using namespace zolt_test;

namespace {

constexpr int kFrames = 6;

struct ExpectedItems {
    std::vector<int> channels;
    std::vector<int> subIndexes;
    std::vector<std::vector<int16_t>> planes;
};

// One recording: its bytes and configuration, the decoder the control object must pick, what
// the host must receive, and how many bytes at the end the decoder may keep (a record or frame
// is taken only once bytes after it arrived).
struct ReplayCase {
    std::string name;
    std::string filter;
    std::vector<uint8_t> bytes;
    std::string configText;
    std::vector<ExpectedItems> frames;
    uint64_t keptTail = 0;
};

// Items in the decoders' emission order: Tx row by Tx row, planesPerRow sub indexes each.
ExpectedItems RowMajor(std::vector<std::vector<int16_t>> planes, int planesPerRow) {
    ExpectedItems items;
    for (size_t k = 0; k < planes.size(); ++k) {
        items.channels.push_back(static_cast<int>(k) / planesPerRow);
        items.subIndexes.push_back(static_cast<int>(k) % planesPerRow);
    }
    items.planes = std::move(planes);
    return items;
}

ReplayCase Vorn(const std::string& name, int dataType, int chipCount, int tdm, int bins = 16) {
    VornStreamSettings s;
    s.chipType = RADAR_CHIP_SENSOR_VORNIV;
    s.chipCount = chipCount;
    s.txUseTDM = tdm;
    s.dataType = dataType;
    s.chirps = 8;
    s.bins = bins;
    const RadarVornStreamGenerator gen(s);
    ReplayCase c{name,
                 "RadarDataFilter_Vorn",
                 gen.Bytes(kFrames),
                 RadarStream_ConfigText([&](tagRADARPARAMETER* p) { gen.ApplyTo(p); }),
                 {},
                 0};
    for (VornExpectedFrame& f : gen.ExpectedFrames(kFrames))
        c.frames.push_back(RowMajor(f.planes, 2 * gen.RxTotal()));
    return c;
}

ReplayCase Sarvo(const std::string& name, int dataType, int dspOutputType, int chipCount) {
    SarvoStreamSettings s;
    s.chipCount = chipCount;
    s.dataType = dataType;
    s.dspOutputType = dspOutputType;
    s.chirps = 8;
    s.bins = 16;
    const RadarSarvoStreamGenerator gen(s);
    ReplayCase c{name,
                 "RadarDataFilter_Sarvo",
                 gen.Bytes(kFrames),
                 RadarStream_ConfigText([&](tagRADARPARAMETER* p) { gen.ApplyTo(p); }),
                 {},
                 0};
    for (SarvoExpectedFrame& f : gen.ExpectedFrames(kFrames))
        c.frames.push_back(RowMajor(f.planes, 2 * gen.RxTotal()));
    return c;
}

ReplayCase Raw(const std::string& name, int chipType, int chipCount, int tdm, int bins = 16) {
    RawStreamSettings s;
    s.chipType = chipType;
    s.chipCount = chipCount;
    s.txUseTDM = tdm;
    s.chirps = 8;
    s.bins = bins;
    s.sampleSize = 16;
    const RadarRawStreamGenerator gen(s);
    ReplayCase c{name,
                 "RadarDataFilter_Raw",
                 gen.Bytes(kFrames),
                 RadarStream_ConfigText([&](tagRADARPARAMETER* p) { gen.ApplyTo(p); }),
                 {},
                 gen.Spacing() + 1};
    for (RawExpectedFrame& f : gen.ExpectedFrames(kFrames)) {
        ExpectedItems items = RowMajor(f.planes, 2 * gen.RxTotal());
        items.subIndexes = f.subIndexes;
        c.frames.push_back(std::move(items));
    }
    return c;
}

ReplayCase Bist(const std::string& name, int rxChannelBit, int chirps = 4, int sampleSize = 16) {
    BistStreamSettings s;
    s.chipType = RADAR_CHIP_SENSOR_VORNV;
    s.dspOutputType = 0;  // the ADC interface: the control object's row for self-test data
    s.rxChannelBit = rxChannelBit;
    s.chirps = chirps;
    s.sampleSize = sampleSize;
    const RadarBistStreamGenerator gen(s);
    ReplayCase c{name,
                 "RadarDataFilter_Bist",
                 gen.Bytes(kFrames),
                 RadarStream_ConfigText([&](tagRADARPARAMETER* p) { gen.ApplyTo(p); }),
                 {},
                 gen.PaddingBytes()};
    // One Tx row of 2 x Rx-per-chip planes.
    for (auto& planes : gen.ExpectedFrames(kFrames))
        c.frames.push_back(RowMajor(planes, 2 * gen.RxPerChip()));
    return c;
}

// The recordings lie in a private folder two levels below the test's scratch folder; the replay
// and the test's own clearing of that folder must leave everything else unchanged.
class StreamDecoderReplay : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(mScratch.path().empty());
        mFolder = mScratch / "replay/own";
        std::filesystem::create_directories(mFolder);
        WriteText(mScratch / "replay/neighbour", "neighbour");
        mOutside = FolderSnapshot(mScratch.path(), mFolder);
    }
    void TearDown() override {
        ZOLT_Interface_RadarCtrl_Stop();
        ZOLT_Interface_RadarOutputFilter_DelAll_ChannelDataListener();
        ZOLT_Interface_RadarDataFilter_DelAll_RadarDataParseResultListener();
        ZOLT_Interface_RadarParameter_Init(&gRadarParameter);
        EXPECT_EQ(FolderSnapshot(mScratch.path(), mFolder), mOutside) << "something outside the replay folder changed";
    }
    // Empties the replay folder for the next recording; the folder itself stays.
    void ClearFolder() {
        for (const auto& entry : std::filesystem::directory_iterator(mFolder)) std::filesystem::remove_all(entry.path());
    }

    TempFolder mScratch;
    std::string mFolder;
    std::string mOutside;
};

TEST_F(StreamDecoderReplay, RecordedStreamsReachTheHostAsTheGeneratorsPlanes) {
    const ReplayCase cases[] = {
        Vorn("Vorn raw, two chips TDM", RADAR_DATA_HAS_RAW, 2, 1),
        Vorn("Vorn FFT", RADAR_DATA_HAS_FFT, 1, 0),
        Vorn("Vorn map, two chips TDM", RADAR_DATA_HAS_RDM, 2, 1),
        Sarvo("Sarvo FFT, two chips dealt", RADAR_DATA_HAS_FFT, 0, 2),
        Sarvo("Sarvo raw 12-bit, DSP byte order", RADAR_DATA_RAW, 1, 1),
        Raw("Raw, chip 0, two chips TDM", 0, 2, 1),
        Raw("Raw, Vorn real words", RADAR_CHIP_SENSOR_VORNIV, 1, 0),
        Bist("Self-test, real, one channel", 1),
        Bist("Self-test, real, two channels", 3),
    };
    for (const ReplayCase& c : cases) {
        SCOPED_TRACE(c.name);
        ClearFolder();
        const std::vector<std::string> files = RadarStream_WriteFolder(mFolder, c.bytes, c.configText, 2);
        uint64_t fileBytes = 0;
        for (const std::string& file : files) fileBytes += std::filesystem::file_size(file);

        ASSERT_TRUE(UseReplayFolder(mFolder));
        ChannelDataCollector rows;
        ParseResultListenerFake parse;
        ZOLT_Interface_RadarOutputFilter_Add_ChannelDataListener(&rows, 1);
        ZOLT_Interface_RadarDataFilter_Add_RadarDataParseResultListener(&parse, 2);
        ZOLT_Interface_RadarCtrl_SetReplayFrameSpeed(100);
        TraceRecorder traces;
        ZOLT_Interface_RadarCtrl_Start();
        const size_t items = c.frames.front().planes.size();
        EXPECT_TRUE(WaitUntil([&] { return rows.Rows() >= kFrames * items; }, 30000));
        EXPECT_TRUE(WaitUntil([&] { return ZOLT_Interface_RadarCtrl_HasIncompleteData() == 0; }, 30000));
        ZOLT_Interface_RadarCtrl_Stop();
        ZOLT_Interface_RadarOutputFilter_DelAll_ChannelDataListener();
        ZOLT_Interface_RadarDataFilter_DelAll_RadarDataParseResultListener();

        EXPECT_EQ(traces.Count(DBG_LEVEL_INFO, "Filter<" + c.filter + "> Start +++"), 1);
        EXPECT_EQ(traces.Count(DBG_LEVEL_WARNING, "not available"), 0);
        const std::vector<ChannelDataCollector::Frame> frames = rows.Frames();
        ASSERT_EQ(frames.size(), static_cast<size_t>(kFrames));
        for (int f = 0; f < kFrames; ++f) {
            SCOPED_TRACE("frame " + std::to_string(f + 1));
            const ExpectedItems& want = c.frames[f];
            EXPECT_EQ(frames[f].index, static_cast<uint64_t>(f + 1));
            EXPECT_EQ(frames[f].channels, want.channels);
            EXPECT_EQ(frames[f].subIndexes, want.subIndexes);
            ASSERT_EQ(frames[f].planes.size(), want.planes.size());
            for (size_t k = 0; k < want.planes.size(); ++k)
                EXPECT_TRUE(frames[f].planes[k] == want.planes[k]) << "plane " << k;
        }
        std::vector<uint64_t> oneToN(kFrames);
        std::iota(oneToN.begin(), oneToN.end(), 1);
        EXPECT_EQ(parse.AskedFrames(), oneToN);
        const std::vector<int> framesReported = parse.FramesReported();
        EXPECT_EQ(std::accumulate(framesReported.begin(), framesReported.end(), 0), kFrames);
        const std::vector<int> consumed = parse.Consumed();
        const uint64_t reported = std::accumulate(consumed.begin(), consumed.end(), uint64_t{0});
        EXPECT_LE(reported, fileBytes);
        EXPECT_GE(reported + c.keptTail, fileBytes);
    }
}

// Recordings whose configuration asks for planes the host has no memory for (every allocation of
// a plane's bytes fails; the sizes are picked to be no other block's). The replay ends, a line
// says what was dropped, and the host gets no plane (a plane item without values is not passed
// on), never values from outside a plane.
TEST_F(StreamDecoderReplay, PlanesTheHostHasNoMemoryForAreDroppedWithALine) {
    struct Case {
        ReplayCase replay;
        size_t planeBytes;
        const char* line;
    };
    const Case cases[] = {
        {Bist("Self-test: the frame is dropped", 3, 13, 37), 13 * 37 * 2,
         "RadarDataFilter_Bist: no memory for a frame's planes"},
        {Vorn("Vorn map: planes without values", RADAR_DATA_HAS_RDM, 1, 0, 21), 8 * 21 * 2,
         "RadarPlaneItem: no memory for a plane of 168 values"},
        {Raw("Raw: the decoder stays idle", 0, 1, 0, 21), 8 * 21 * 2, "RadarDataFilter_Raw: no memory for"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.replay.name);
        ClearFolder();
        RadarStream_WriteFolder(mFolder, c.replay.bytes, c.replay.configText, 2);
        ASSERT_TRUE(UseReplayFolder(mFolder));
        ChannelDataCollector rows;
        ReplayEnd end;
        ZOLT_Interface_RadarOutputFilter_Add_ChannelDataListener(&rows, 1);
        ZOLT_Interface_RadarDevice_File_SetFileRadarDataSource(&end, 2);
        ZOLT_Interface_RadarDevice_File_SetLoopReadFile(0);
        ZOLT_Interface_RadarCtrl_SetReplayFrameSpeed(100);
        TraceRecorder traces;
        uint64_t refused = 0;
        {
            FailingMalloc noMemory(c.planeBytes);
            ZOLT_Interface_RadarCtrl_Start();
            EXPECT_TRUE(end.WaitEnd(std::chrono::seconds(30)));
            EXPECT_TRUE(WaitUntil([&] { return ZOLT_Interface_RadarCtrl_HasIncompleteData() == 0; }, 30000));
            ZOLT_Interface_RadarCtrl_Stop();
            refused = noMemory.Refused();
        }
        ZOLT_Interface_RadarDevice_File_SetFileRadarDataSource(nullptr, 0);
        ZOLT_Interface_RadarOutputFilter_DelAll_ChannelDataListener();

        EXPECT_GE(refused, 1u);
        EXPECT_FALSE(traces.Messages(c.line).empty());
        EXPECT_EQ(rows.Rows(), 0u);
    }
}

}  // namespace
