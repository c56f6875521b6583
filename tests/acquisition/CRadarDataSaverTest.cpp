/*
 * Records blocks into temporary folders and then inspects the files left on disk: their names,
 * rotation, compression, the saved configuration and the behaviour on failure. The fixture pins
 * the clock used for file names and gives each test its own base folder. A recording runs from
 * StartSaveToFile through SaveBlock calls to StopSaveToFile, and files are read only after the
 * stop, except where a folder or state is checked in between. The last test kills a separate
 * recorder process to see what survives without a stop.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/PeerRun.h"
#include "tests/support/TestPaths.h"
#include "common/base/DbgOutput.h"
#include "common/base/MSTime.h"
#include "common/base/file_name_clock_internal.h"
#include "dataprocess/acquisition/CRadarDataSaver.h"
#include "dataprocess/parameter/RadarConfigFile.h"
#include "dataprocess/parameter/RadarParameter.h"
#include "tests/support/TempFolder.h"
#include "tests/support/PipelineTestKit.h"

using zolt_test::PatternBytes;
using zolt_test::TraceRecorder;
namespace fs = std::filesystem;

namespace {

// In SYSTEMTIME the day of the week precedes the day of the month, so the 6 is the weekday and the
// following 12 is the day that appears in the names.
void PinnedClock(SYSTEMTIME* out) { *out = SYSTEMTIME{2026, 12, 6, 12, 10, 20, 30, 456}; }

class RadarDataSaver : public ::testing::Test {
protected:
    void SetUp() override {
        SetFileNameClock(PinnedClock);
        saver.SetBaseFolder(temp.path().c_str());
    }
    // The clock hook is shared by the whole process, so it must be reset or later tests would keep
    // the pinned time.
    void TearDown() override { SetFileNameClock(nullptr); }

    // Writes `count` blocks of `size` bytes and returns everything written.
    std::vector<uint8_t> Write(int count, size_t size) {
        std::vector<uint8_t> all;
        for (int i = 0; i < count; ++i) {
            std::vector<uint8_t> block = PatternBytes(size, i + 1);
            saver.SaveBlock(block.data(), static_cast<uint32_t>(block.size()));
            all.insert(all.end(), block.begin(), block.end());
        }
        return all;
    }
    // The data files of the recording folder, by name.
    std::vector<std::string> DataFiles() {
        // Directory order is unspecified, hence the sort. The order is by text, so RadarData_10
        // would come before RadarData_2; the expected lists rely on numbers below 10.
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(saver.GetRecordFolder())) {
            const std::string name = entry.path().filename().string();
            if (name != "FILE_Radar_Config.ini") names.push_back(name);
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    std::string InFolder(const std::string& name) {
        return std::string(saver.GetRecordFolder()) + "/" + name;
    }

    // Members are destroyed in reverse order, so the saver goes before the folder it writes into.
    TempFolder temp;
    CRadarDataSaver saver;
};

struct RotationCase {
    const char* name;
    int sizeLimitMB;
    int countLimit;
    int blocks;  // of 1 MiB
    std::vector<std::string> files;
    std::vector<uintmax_t> sizesMB;
};

// The fixture already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class Rotation : public RadarDataSaver, public ::testing::WithParamInterface<RotationCase> {};

TEST_P(Rotation, NamesSizesAndCount) {
    const RotationCase& c = GetParam();
    saver.SetSizeLimitMB(c.sizeLimitMB);
    saver.SetCountLimit(c.countLimit);
    saver.StartSaveToFile();
    Write(c.blocks, 1 << 20);
    saver.StopSaveToFile();
    EXPECT_EQ(DataFiles(), c.files);
    for (size_t i = 0; i < c.files.size() && i < c.sizesMB.size(); ++i)
        EXPECT_EQ(fs::file_size(InFolder(c.files[i])), c.sizesMB[i] << 20) << c.files[i];
}

// A file is closed only once it is above the limit, and the next one opens only when another block
// arrives. With limit 10, the eleventh block still goes into file 1 and the twelfth opens file 2.
// With limit 1, ten blocks make five files of 2 MiB, and a count limit of 3 deletes files 1 and 2.
// A size limit of 0 turns rotation off.
const RotationCase kRotationCases[] = {
    {"Limit10RotatesAfter11MB", 10, 0, 12, {"RadarData_1.dat", "RadarData_2.dat"}, {11, 1}},
    {"CountLimit3KeepsTheNewest",
     1,
     3,
     10,
     {"RadarData_3.dat", "RadarData_4.dat", "RadarData_5.dat"},
     {2, 2, 2}},
    {"Limit0KeepsOneFile", 0, 1, 5, {"RadarData_1.dat"}, {5}},
};

INSTANTIATE_TEST_SUITE_P(Table, Rotation, ::testing::ValuesIn(kRotationCases),
                         [](const ::testing::TestParamInfo<RotationCase>& info) { return info.param.name; });

TEST_F(RadarDataSaver, DateNamesInOneSecondGetSuffixesAndLoseNothing) {
    // With the clock pinned, all date names would collide, so the saver has to add _2 and _3
    // instead of overwriting. Six blocks at limit 1 give three files of two blocks each.
    saver.SetFileNameUseSystemTime(1);
    saver.SetSizeLimitMB(1);
    saver.SetCountLimit(0);
    saver.StartSaveToFile();
    EXPECT_EQ(fs::path(saver.GetRecordFolder()).filename().string(), "2026_12_12_10_20_30");
    const std::vector<uint8_t> all = Write(6, 1 << 20);
    saver.StopSaveToFile();
    const std::vector<std::string> expected = {"RadarData_2026_12_12_10_20_30.dat",
                                               "RadarData_2026_12_12_10_20_30_2.dat",
                                               "RadarData_2026_12_12_10_20_30_3.dat"};
    EXPECT_EQ(DataFiles(), expected);
    // Joining the files in name order must give back the written stream, which shows that no block
    // is lost or repeated at a rotation.
    std::string joined;
    for (const std::string& name : expected) joined += ReadText(InFolder(name));
    EXPECT_TRUE(joined == std::string(all.begin(), all.end()));

    // The folder name collides in the same way when a second recording starts within the same
    // second.
    saver.StartSaveToFile();
    EXPECT_EQ(fs::path(saver.GetRecordFolder()).filename().string(), "2026_12_12_10_20_30_2");
    saver.StopSaveToFile();
}

TEST_F(RadarDataSaver, GzipFilesPassGzipTestAndDecodeToTheBlocks) {
    saver.SetCompress(1);
    saver.SetSizeLimitMB(1);
    saver.SetCountLimit(0);
    saver.StartSaveToFile();
    // Two blocks make 1400 KiB, which still counts as 1 whole MB and so is not above the limit;
    // the third brings it to 2. Five blocks therefore split as three and two.
    const std::vector<uint8_t> all = Write(5, 700 * 1024);
    saver.StopSaveToFile();
    const std::vector<std::string> files = DataFiles();
    ASSERT_EQ(files.size(), 2u);  // three blocks reach 2.05 MB: the fourth opens file 2
    std::string list;
    for (const std::string& name : files) {
        EXPECT_EQ(RunShell("gzip -t '" + InFolder(name) + "'"), 0) << name;
        list += " '" + InFolder(name) + "'";
    }
    const std::string expected = temp / "expected.bin";
    // The pipeline's exit status is that of cmp, so it is 0 only when the decoded files together
    // equal the blocks byte for byte.
    WriteText(expected, std::string(all.begin(), all.end()));
    // Numbered names sort 1, 2 here.
    EXPECT_EQ(RunShell("zcat" + list + " | cmp -s - '" + expected + "'"), 0);
}

TEST_F(RadarDataSaver, ConfigFileLoadsToTheLiveRecordWithSavingOffAndTheFolder) {
    // Saving is switched on in the live record so that the 0 in the loaded file can only come from
    // the saver. The global record is shared with other tests and is reset at the end.
    gRadarParameter.dataSaveInfo.saveData = 1;
    gRadarParameter.chipConfigInfo.chipCount = 3;
    saver.StartSaveToFile();
    saver.StopSaveToFile();
    tagRADARPARAMETER loaded;
    ZOLT_Interface_RadarParameter_LoadFromFile(InFolder("FILE_Radar_Config.ini").c_str(), &loaded);
    EXPECT_EQ(loaded.dataSaveInfo.saveData, 0);
    EXPECT_STREQ(loaded.dataSaveInfo.dataPath, saver.GetRecordFolder());
    EXPECT_EQ(loaded.chipConfigInfo.chipCount, 3);
    EXPECT_EQ(gRadarParameter.dataSaveInfo.saveData, 1);  // the live record is left alone
    ZOLT_Interface_RadarParameter_Init(&gRadarParameter);
}

TEST_F(RadarDataSaver, OverrideModeEmptiesItsFolder) {
    saver.SetOverrideMode(1);
    saver.StartSaveToFile();
    Write(1, 10);
    saver.StopSaveToFile();
    WriteText(InFolder("stale.txt"), "old");
    saver.StartSaveToFile();
    EXPECT_EQ(fs::path(saver.GetRecordFolder()).filename().string(), "RadarData_Update");
    // Both stale.txt and the earlier data file are gone, and no new data file exists because none
    // is opened before the first block.
    EXPECT_EQ(DataFiles(), std::vector<std::string>{});
    saver.StopSaveToFile();
}

TEST_F(RadarDataSaver, StopWhileIdleChangesNothing) {
    saver.StopSaveToFile();
    EXPECT_EQ(saver.IsSaveingFile(), 0);
    saver.SaveBlock("abc", 3);  // not recording: nothing is written anywhere
    EXPECT_TRUE(fs::is_empty(temp.path()));
}

TEST_F(RadarDataSaver, UnopenableFileStopsTheRecordingVisibly) {
    WriteText(temp / "plain", "x");
    saver.SetBaseFolder((temp / "plain").c_str());  // the folder would sit below a regular file
    TraceRecorder traces;
    saver.StartSaveToFile();
    EXPECT_EQ(saver.IsSaveingFile(), 1);
    // The start itself still reports a running recording. The first block tries to open a file,
    // fails and ends the recording, so the other two blocks are ignored and each error is traced
    // once.
    Write(3, 100);
    EXPECT_EQ(saver.IsSaveingFile(), 0);
    EXPECT_EQ(traces.Count(DBG_LEVEL_ERROR, "OpenNextFile: cannot open "), 1);
    EXPECT_EQ(traces.Count(DBG_LEVEL_ERROR, ", recording stopped\r\n"), 1);
    saver.StopSaveToFile();
    EXPECT_EQ(saver.IsSaveingFile(), 0);
}

// The once-a-second sync flush leaves a killed gzip recording decodable up to at most a second
// (and a block) before the kill.
TEST_F(RadarDataSaver, KilledGzipRecorderLeavesAllButTheLastSecondDecodable) {
    const std::string recorder = zolt_test::TestPath("ZOLT_GZIP_RECORDER");
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        execl(recorder.c_str(), recorder.c_str(), temp.path().c_str(), static_cast<char*>(nullptr));
        // Reached only if execl fails. The child must leave here, or it would go on running the
        // test program as a second copy.
        _exit(127);
    }
    const bool ready = zolt_test::WaitUntil([&] { return fs::exists(temp / "ready"); }, 20000);
    if (ready) MS_Sleep(3000);
    // SIGKILL cannot be handled, so the recorder gets no chance to finish its gzip stream. The
    // kill and the wait come before the assertion on ready, so a failing test leaves no child
    // behind.
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(ready);
    std::string gz;
    for (const auto& entry : fs::recursive_directory_iterator(temp.path()))
        if (entry.path().extension() == ".gz") gz = entry.path().string();
    ASSERT_FALSE(gz.empty());
    const zolt_test::PeerResult survivor =
        zolt_test::RunPeer({zolt_test::TestSourceDir() + "/gzip_survivor.py", {gz}});
    ASSERT_TRUE(zolt_test::PeerOk(survivor));
    long long lastMs = -1;
    ASSERT_EQ(std::sscanf(survivor.out.c_str(), "%lld", &lastMs), 1);
    // Killed about 3000 ms in; the recorder's own clock started a little before "ready".
    EXPECT_GE(lastMs, 3000 - 1000 - 250);
}

}  // namespace
