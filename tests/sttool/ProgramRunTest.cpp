// The program itself, copied with its pictures into a folder of its own and started as an
// automated run would start it (--port COM7 --start) on a pseudo-terminal. Without a display
// the dialog closes as soon as it is shown, by its normal close path.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/TestPaths.h"
#include "common/base/GetFileVersion.h"
#include "tests/support/TempFolder.h"
#include "tests/support/PtyPair.h"
#include "tests/support/SerialLinkFolder.h"

TEST(ProgramRunTest, StartsOnTheNamedPortAndClosesCleanly) {
    zolt_test::PtyPair pty(true);
    zolt_test::SerialLinkFolder links;
    ASSERT_TRUE(links.Link("COM3", pty.SlavePath()));
    zolt_test::PtyPair other(true);
    ASSERT_TRUE(links.Link("COM7", other.SlavePath()));
    TempFolder folder;
    const std::filesystem::path program(zolt_test::TestPath("ZOLT_STTOOL_PROGRAM"));
    std::filesystem::copy_file(program, folder / "ZOLT_ZyphK207_STTool");
    std::filesystem::copy(program.parent_path() / "image", folder / "image");
    ASSERT_EQ(RunShell("cd '" + folder.path() + "' && ./ZOLT_ZyphK207_STTool --port COM7 --start"), 0);

    std::string report, data;
    bool dataLog = false;
    for (const auto& entry : std::filesystem::directory_iterator(folder / "Log")) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("Distance_Report_", 0) == 0) report = ReadText(entry.path().string());
        if (name.rfind("RadarData_", 0) == 0 && name.size() > 4 && name.substr(name.size() - 4) == ".dat") dataLog = true;
    }
    EXPECT_TRUE(dataLog);
    // COM7 was opened, not the first port of the list; the reader ran and was stopped.
    EXPECT_NE(report.find("OpenSerial: Com=" + other.SlavePath() + " BaudRate=256000, Success=1"), std::string::npos)
        << report;
    EXPECT_NE(report.find("name=DataParse"), std::string::npos) << report;
    const std::string settings = ReadText(folder / "appConfig.xml");
    EXPECT_NE(settings.find("ReportTimeMS=\"50\""), std::string::npos) << settings;
}

TEST(ProgramRunTest, ProgramCarriesTheFileVersionItsTitleShows) {
    char version[260] = {};
    ASSERT_EQ(GetFileVersionA(zolt_test::TestPath("ZOLT_STTOOL_PROGRAM"), version, sizeof(version)), 1);
    EXPECT_NE(std::string(version).find('.'), std::string::npos) << version;
}
