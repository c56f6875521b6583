// The program itself, copied with its pictures into a folder of its own and started as an
// automated run would start it (--port COM7 --start) on a pseudo-terminal. Without a display
// the dialog closes as soon as it is shown, by its normal close path.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/TestPaths.h"
#include "common/base/GetFileVersion.h"
#include "tests/support/FolderSnapshot.h"
#include "tests/support/TempFolder.h"
#include "tests/support/PtyPair.h"
#include "tests/support/SerialLinkFolder.h"

namespace {

// The program with its pictures in scratch/run/tool, started there without a display: its exit
// status and what it wrote on standard error. Nothing outside scratch/run may change.
struct HeadlessToolRun {
    int status = -1;
    std::string errors;
};

HeadlessToolRun RunToolHeadless(const TempFolder& scratch, const std::string& settings, const std::string& args) {
    const std::string run = scratch / "run";
    const std::string tool = run + "/tool";
    std::filesystem::create_directories(tool);
    const std::filesystem::path program(zolt_test::TestPath("ZOLT_STTOOL_PROGRAM"));
    std::filesystem::copy_file(program, tool + "/ZOLT_ZyphK207_STTool");
    std::filesystem::copy(program.parent_path() / "image", tool + "/image");
    if (!settings.empty()) WriteText(tool + "/appConfig.xml", settings);
    const std::string before = zolt_test::FolderSnapshot(scratch.path(), run);
    HeadlessToolRun result;
    result.status = RunShell("cd '" + tool + "' && env -u DISPLAY -u WAYLAND_DISPLAY ./ZOLT_ZyphK207_STTool " + args +
                             " 2>'" + run + "/stderr.txt'");
    result.errors = ReadText(run + "/stderr.txt");
    EXPECT_EQ(zolt_test::FolderSnapshot(scratch.path(), run), before) << "the program wrote outside its folder";
    return result;
}

std::string Nested(const std::string& name, int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += "<" + name + ">";
    for (int i = 0; i < depth; ++i) text += "</" + name + ">";
    return text;
}

}  // namespace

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

// A settings file deeper or larger than any the program writes is damaged: read as garbage is
// (defaults) and replaced by the settings alone. Saving it back, one tab per level, wrote its
// size times its depth (a 14 KB file of 2000 levels became 4 MB). Files at the limits stay.
TEST(ProgramRunTest, DamagedSettingsFileIsReplacedByTheSettingsAlone) {
    const std::string declaration = "<?xml version=\"1.0\"?>\n";
    const std::string kept = declaration + "<AppConfig ReportTimeMS=\"100\">";
    // A well-formed file of exactly that many bytes: the setting, then a comment.
    auto sized = [&](size_t size) {
        const std::string head = declaration + "<AppConfig ReportTimeMS=\"100\" />\n<!--";
        return head + std::string(size - head.size() - 4, 'x') + "-->\n";
    };
    struct Case {
        const char* name;
        std::string text;
        bool damaged;
    } cases[] = {
        {"2000 levels, no AppConfig", declaration + Nested("a", 2000), true},
        {"33 levels", kept + Nested("a", 32) + "</AppConfig>", true},
        {"32 levels", kept + Nested("a", 31) + "</AppConfig>", false},
        {"1 MiB and a byte", sized((1 << 20) + 1), true},
        {"1 MiB", sized(1 << 20), false},
    };
    const std::string defaults = declaration +
                                 "<AppConfig Level0DistanceCM=\"20\" Level1DistanceCM=\"60\" Level2DistanceCM=\"130\" "
                                 "Level3DistanceCM=\"200\" ReportTimeMS=\"50\" />\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder scratch;
        const HeadlessToolRun run = RunToolHeadless(scratch, c.text, "");
        EXPECT_EQ(run.status, 0) << run.errors;
        const std::string saved = ReadText(scratch / "run/tool/appConfig.xml");
        if (c.damaged) {
            EXPECT_TRUE(saved == defaults) << saved.size() << " bytes: " << saved.substr(0, 160);
            continue;
        }
        // Kept as parsed: the setting, every level, the comment.
        EXPECT_NE(saved.find("ReportTimeMS=\"100\""), std::string::npos);
        EXPECT_LT(saved.size(), c.text.size() + 2048);
        size_t levels = 0;
        for (size_t at = saved.find("<a"); at != std::string::npos; at = saved.find("<a", at + 1)) ++levels;
        EXPECT_EQ(levels, c.text.find("<a>") != std::string::npos ? 31u : 0u);
    }
}

// A port named on the command line that is not listed ends the program with an error on
// standard error, before any window and without a test run on another port (COM3 is there).
TEST(ProgramRunTest, NamedPortThatIsNotListedEndsWithAnError) {
    zolt_test::PtyPair pty(true);
    zolt_test::SerialLinkFolder links;
    ASSERT_TRUE(links.Link("COM3", pty.SlavePath()));
    struct Case {
        const char* args;
        const char* named;
    } cases[] = {
        {"--port COM99 --start", "\"COM99\""},
        {"--start --port", "\"\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        TempFolder scratch;
        const HeadlessToolRun run = RunToolHeadless(scratch, "", c.args);
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.errors.find(std::string("serial port ") + c.named + " not found"), std::string::npos) << run.errors;
        // No Start: no log of a test run on COM3 or anywhere else.
        EXPECT_FALSE(std::filesystem::exists(scratch / "run/tool/Log"));
    }
}
