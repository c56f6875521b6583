/*
 * Checks parent pid, program name and program folder lookups on the test process itself, with
 * getppid and the /proc/self/exe link as references.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "common/base/ProcessInfo.h"

namespace {
std::string SelfExe() {
    // readlink writes no terminating zero, so the string is built from the returned length. A
    // failure gives an empty string, which the tests reject first.
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}
std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }
}  // namespace

TEST(GetParentProcessID, ParentOfSelfAndUnknownProcess) {
    EXPECT_EQ(GetParentProcessID(static_cast<uint32_t>(getpid())), static_cast<uint32_t>(getppid()));
    // A pid far above what Linux hands out stands for a process that does not exist; the expected
    // answer is all bits set, not 0.
    EXPECT_EQ(GetParentProcessID(0x7FFFFFF0u), 0xFFFFFFFFu);
    EXPECT_EQ(GetParentProcessID(0), 0xFFFFFFFFu);
}

TEST(GetProgramName, MatchesTheExecutableLink) {
    const std::string exe = SelfExe();
    ASSERT_FALSE(exe.empty());
    const uint32_t pid = static_cast<uint32_t>(getpid());
    char out[260];
    ASSERT_NE(GetProgramNameA(pid, 1, out), 0);
    EXPECT_EQ(std::string(out), exe);
    ASSERT_NE(GetProgramNameA(pid, 0, out), 0);
    // The name is what follows the last slash: "/a/b" gives "b".
    EXPECT_EQ(std::string(out), exe.substr(exe.rfind('/') + 1));
    wchar_t wide[260];
    ASSERT_NE(GetProgramNameW(pid, 1, wide), 0);
    EXPECT_EQ(std::wstring(wide), Wide(exe));
    EXPECT_NE(GetProgramNameA(pid, 0, nullptr), 0);  // a null out only reports success
    EXPECT_EQ(GetProgramNameA(0x7FFFFFF0u, 1, out), 0);
}

TEST(GetProgramPath, NarrowWithoutAndWideWithTheSeparator) {
    const std::string exe = SelfExe();
    const std::string folder = exe.substr(0, exe.rfind('/'));
    const uint32_t pid = static_cast<uint32_t>(getpid());
    char out[260];
    ASSERT_NE(GetProgramPathA(pid, out), 0);
    EXPECT_EQ(std::string(out), folder);
    wchar_t wide[260];
    ASSERT_NE(GetProgramPathW(pid, wide), 0);
    // The wide form keeps the trailing slash that the narrow form drops.
    EXPECT_EQ(std::wstring(wide), Wide(folder + "/"));
    EXPECT_NE(GetProgramPathW(pid, nullptr), 0);
    EXPECT_EQ(GetProgramPathA(0x7FFFFFF0u, out), 0);
}
