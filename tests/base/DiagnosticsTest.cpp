/*
 * Checks the hex dump through a debug output callback that records each line, and the module's
 * write time against the date command.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

#include "common/base/DbgOutput.h"
#include "common/base/DumpHexBuffer.h"
#include "common/base/GetModuleLastWriteTime.h"

namespace {
std::vector<std::string> gLines;
// Puts the level in front of the line, so one string comparison covers both.
void Collect(void*, int level, const char* line, int) { gLines.push_back(std::to_string(level) + "|" + line); }

std::string CommandOutput(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    char buf[256];
    while (fgets(buf, sizeof buf, pipe) != nullptr) out += buf;
    pclose(pipe);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}
}  // namespace

TEST(DumpHexBuffer, OneInformationLineWithLowerCaseHex) {
    gLines.clear();
    DbgOutputAddCallback(Collect, nullptr);
    const unsigned char bytes[] = {0x00, 0xAB, 0xFF};
    DumpHexBuffer("frame", bytes, 3);
    // A null buffer still produces a line, with an empty body, even though the length says 5.
    DumpHexBuffer("none", nullptr, 5);
    DbgOutputDelCallback(Collect);
    ASSERT_EQ(gLines.size(), 2u);
    EXPECT_EQ(gLines[0].substr(0, 2), "2|");
    EXPECT_NE(gLines[0].find("Buffer Dump: frame\r\n00 ab ff \r\n"), std::string::npos);
    EXPECT_NE(gLines[1].find("Buffer Dump: none\r\n\r\n"), std::string::npos);
}

TEST(GetModuleLastWriteTimeA, AgreesWithDate) {
    // The path needs this process's own id: date runs as a child, so /proc/self would lead to the
    // date program instead.
    std::string expected = CommandOutput("date -r /proc/" + std::to_string(getpid()) + "/exe +%Y/%m/%d_%H:%M:%S");
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(std::string(GetModuleLastWriteTimeA()), expected);
}
