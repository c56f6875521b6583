/*
 * Exercises saving a radar record to disk and loading it back, with a private temporary folder for
 * each test. A save goes through a neighbouring ".tmp" file before it replaces the target, so a
 * failed write leaves the old file whole. A load starts by resetting the record, and its result
 * tells whether a matching version was found, not whether values were applied.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "radar_config_test_util.h"

namespace {

class RadarConfigFileIo : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = testing::TempDir() + "zolt_config_XXXXXX";
        // mkdtemp replaces the X characters in place, so the pattern must be writable and holds
        // the real folder name afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    void TearDown() override {
        // The error_code overload keeps a failed clean-up from throwing out of TearDown.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    static std::string ReadAll(const std::string& path) {
        // Binary mode keeps the "\r\n" line ends as they are, which the byte-for-byte comparisons
        // with Save need.
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static void WriteAll(const std::string& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }
    std::string folder;
};

TEST_F(RadarConfigFileIo, SaveThenLoadKeepsLineEndsAndPath) {
    auto p = NewRecord();
    p->gestureInfo.moveWinLen = 21;
    const std::string path = folder + "/FILE_Radar_Config.ini";
    ZOLT_Interface_RadarParameter_SaveToFile(path.c_str(), p.get());
    EXPECT_EQ(ReadAll(path), Save(*p));
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));

    // A fresh record starts with moveWinLen 12, so 21 can only have come from the file.
    auto q = NewRecord();
    EXPECT_EQ(ZOLT_Interface_RadarParameter_LoadFromFile(path.c_str(), q.get()), 1);
    EXPECT_EQ(q->gestureInfo.moveWinLen, 21);
    EXPECT_EQ(std::string(q->configFilePath), path);
}

TEST_F(RadarConfigFileIo, FileWithoutTerminatorLoadsItsWholeLength) {
    // The last line ends the file with no line end and no terminator after it.
    const std::string path = folder + "/short.ini";
    WriteAll(path, Block({"[VERSION]", "ver=1.1.4"}) + "[GESTURE]\r\nmoveWinLen = 9");
    auto p = NewRecord();
    EXPECT_EQ(ZOLT_Interface_RadarParameter_LoadFromFile(path.c_str(), p.get()), 1);
    EXPECT_EQ(p->gestureInfo.moveWinLen, 9);
}

TEST_F(RadarConfigFileIo, MissingOrEmptyFileGivesDefaults) {
    auto p = NewRecord();
    // Stale values show that a failed load still resets the record: 99 goes back to 12 and the old
    // path is cleared.
    p->gestureInfo.moveWinLen = 99;
    std::strcpy(p->configFilePath, "old");
    EXPECT_EQ(ZOLT_Interface_RadarParameter_LoadFromFile((folder + "/none.ini").c_str(), p.get()), 0);
    EXPECT_EQ(p->gestureInfo.moveWinLen, 12);
    EXPECT_STREQ(p->configFilePath, "");

    const std::string empty = folder + "/empty.ini";
    WriteAll(empty, "");
    p->gestureInfo.moveWinLen = 99;
    EXPECT_EQ(ZOLT_Interface_RadarParameter_LoadFromFile(empty.c_str(), p.get()), 0);
    EXPECT_EQ(p->gestureInfo.moveWinLen, 12);
    EXPECT_STREQ(p->configFilePath, "");
    // A folder given as the path can't be read as a file and counts as a failed load too.
    EXPECT_EQ(ZOLT_Interface_RadarParameter_LoadFromFile(folder.c_str(), p.get()), 0);
}

TEST_F(RadarConfigFileIo, PathIsKeptEvenWithoutVersion) {
    std::error_code ignored;
    // Names over 255 bytes do not exist on Linux: use a long folder chain instead.
    std::string deep = folder;
    while (deep.size() < 300) deep += "/abcdefghijklmnopqrstuvwxyz";
    std::filesystem::create_directories(deep, ignored);
    const std::string file = deep + "/c.ini";
    WriteAll(file, Block({"[GESTURE]", "moveWinLen = 9"}));
    auto p = NewRecord();
    // The result is 0 because no [VERSION] block is present, yet both the value and the path are
    // stored. The path, over 300 bytes here, is cut to its first 259.
    EXPECT_EQ(ZOLT_Interface_RadarParameter_LoadFromFile(file.c_str(), p.get()), 0);
    EXPECT_EQ(p->gestureInfo.moveWinLen, 9);
    EXPECT_EQ(std::string(p->configFilePath), file.substr(0, 259));
}

TEST_F(RadarConfigFileIo, FailedTemporaryWriteKeepsTheOldFile) {
    const std::string path = folder + "/keep.ini";
    WriteAll(path, "old text");
    // A folder where the temporary file would go makes its write fail.
    std::filesystem::create_directory(path + ".tmp");
    auto p = NewRecord();
    ZOLT_Interface_RadarParameter_SaveToFile(path.c_str(), p.get());
    EXPECT_EQ(ReadAll(path), "old text");
    // The failed save must not remove what already stood at the temporary path.
    EXPECT_TRUE(std::filesystem::is_directory(path + ".tmp"));

    // Into a folder that does not exist: nothing is created.
    ZOLT_Interface_RadarParameter_SaveToFile((folder + "/no/such.ini").c_str(), p.get());
    EXPECT_FALSE(std::filesystem::exists(folder + "/no"));
}

TEST_F(RadarConfigFileIo, SaveReplacesALongerFile) {
    const std::string path = folder + "/replace.ini";
    // If the save wrote over the old bytes without cutting the file, a tail of x characters would
    // remain and the comparison would fail.
    WriteAll(path, std::string(100000, 'x'));
    auto p = NewRecord();
    ZOLT_Interface_RadarParameter_SaveToFile(path.c_str(), p.get());
    EXPECT_EQ(ReadAll(path), Save(*p));
}

}  // namespace
