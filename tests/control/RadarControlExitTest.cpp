// A process that leaves while the control object's tree runs, by exit() or by closing the
// library it loaded, ends cleanly: the exit handler that the first Start registered stops the
// tree before the control object and its filters go.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "tests/support/TestPaths.h"
#include "tests/support/TempFolder.h"
#include "tests/support/RadarStreamGenerator.h"

namespace {

// Standard output and the exit status of a command.
std::string RunCommand(const std::string& command, int* status) {
    std::string output;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return output;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    *status = pclose(pipe);
    return output;
}

// The program ended normally, and after the line saying it leaves, the exit handler of the
// control object stopped the tree, before the control object (and the program's own statics
// built before the start) were destroyed.
void ExpectLeftCleanly(const std::string& output, int status, const char* leaving) {
    ASSERT_TRUE(WIFEXITED(status)) << output;
    EXPECT_EQ(WEXITSTATUS(status), 0) << output;
    const size_t left = output.find(leaving);
    const size_t handler = output.find("Radar Control Stop at exit");
    const size_t stopped = output.find("<RadarSourceFilter> Stop --- !");
    const size_t destroyed = output.find("CRadarControl::~CRadarControl()");
    ASSERT_NE(left, std::string::npos) << output;
    ASSERT_NE(handler, std::string::npos) << output;
    ASSERT_NE(stopped, std::string::npos) << output;
    ASSERT_NE(destroyed, std::string::npos) << output;
    EXPECT_LT(left, handler);
    EXPECT_LT(handler, stopped);
    EXPECT_LT(stopped, destroyed);
}

TEST(RadarControlExit, ExitWhileTheTreeRunsStopsItFirst) {
    int status = -1;
    const std::string output = RunCommand(zolt_test::TestPath("ZOLT_CONTROL_EXIT"), &status);
    ExpectLeftCleanly(output, status, "exiting while started=1");
}

TEST(RadarControlExit, ClosingTheLibraryWhileTheTreeRunsStopsItFirst) {
    int status = -1;
    const std::string output = RunCommand(std::string(zolt_test::TestPath("ZOLT_CONTROL_DLCLOSE")) + " " + zolt_test::TestPath("ZOLT_DATAPROCESS_LIBRARY"), &status);
    ExpectLeftCleanly(output, status, "closing while started=1");
    EXPECT_NE(output.find("closed"), std::string::npos) << output;
}

// The same while a recording replays (in a loop, so the tree is busy reading when the process
// leaves).
TEST(RadarControlExit, LeavingWhileReplayingStopsTheTreeFirst) {
    TempFolder folder;
    const zolt_test::RadarStreamGenerator generator{zolt_test::RadarStreamSettings{}};
    generator.WriteFolder(folder.path(), 20, 2);
    struct Case {
        const char* name;
        std::string command;
        const char* leaving;
        const char* replayed;  // what the program prints of the rows it received ("" when nothing)
    };
    const Case cases[] = {
        {"exit", std::string(zolt_test::TestPath("ZOLT_CONTROL_EXIT")) + " '" + folder.path() + "'", "exiting while started=1", "replayed rows=some"},
        {"dlclose", std::string(zolt_test::TestPath("ZOLT_CONTROL_DLCLOSE")) + " " + zolt_test::TestPath("ZOLT_DATAPROCESS_LIBRARY") + " '" + folder.path() + "'",
         "closing while started=1", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int status = -1;
        const std::string output = RunCommand(c.command, &status);
        ExpectLeftCleanly(output, status, c.leaving);
        EXPECT_EQ(output.find("not available"), std::string::npos) << output;
        EXPECT_NE(output.find(c.replayed), std::string::npos) << output;
    }
}

}  // namespace
