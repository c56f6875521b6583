/*
 * Checks that CheckSingleInstance answers 1 for a free name and 0 for one in use, and sets the
 * last error to match. Names are held by a separate Python process or by PlatformHoldNamedMutex,
 * and the process id in each name keeps parallel runs apart.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "common/base/CheckSingleInstance.h"
#include "common/platform/named_mutex.h"
#include "common/platform/process_wide/last_error.h"
#include "tests/support/TempFolder.h"

TEST(CheckSingleInstance, ZeroWhilePythonHoldsTheNameOneAfterItExits) {
    TempFolder dir;
    const std::string name = "probe_" + std::to_string(getpid());
    const std::string ready = dir / "ready";
    // Binds the abstract name, signals through a file, then waits for its input to close.
    std::string command = "/usr/bin/python3 -c \"import socket,sys; s=socket.socket(socket.AF_UNIX); "
                          "s.bind(b'\\0ZOLT_MUTEX_" + name + "'); open('" + ready + "','w').close(); "
                          "sys.stdin.read()\"";
    // Opened for writing, the pipe becomes Python's standard input, so its read blocks and the
    // socket stays bound until pclose.
    FILE* python = popen(command.c_str(), "w");
    ASSERT_NE(python, nullptr);
    // Waits up to 1000 times 10 ms, about ten seconds, as Python needs time to start and bind.
    for (int i = 0; i < 1000 && !std::filesystem::exists(ready); ++i) usleep(10000);
    ASSERT_TRUE(std::filesystem::exists(ready));
    // Cleared first, so the error seen afterwards must come from the call.
    PlatformSetLastError(ERROR_SUCCESS);
    EXPECT_EQ(CheckSingleInstanceA(name.c_str()), 0);
    EXPECT_EQ(PlatformGetLastError(), ERROR_ALREADY_EXISTS);
    PlatformSetLastError(ERROR_SUCCESS);
    EXPECT_EQ(CheckSingleInstanceW(std::wstring(name.begin(), name.end()).c_str()), 0);
    EXPECT_EQ(PlatformGetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(CheckSingleInstanceA((name + "_other").c_str()), 1);
    EXPECT_EQ(PlatformGetLastError(), ERROR_SUCCESS);
    pclose(python);  // closes its input and waits for it to exit
    // Set to a failure on purpose: success must be written by the call, not left over. The
    // abstract name is free by now because the kernel drops it with the process's socket.
    PlatformSetLastError(ERROR_GEN_FAILURE);
    EXPECT_EQ(CheckSingleInstanceA(name.c_str()), 1);
    EXPECT_EQ(PlatformGetLastError(), ERROR_SUCCESS);
}

TEST(CheckSingleInstance, ProbingKeepsNothingAndHeldNamesAreSeen) {
    const std::string name = "held_" + std::to_string(getpid());
    EXPECT_EQ(CheckSingleInstanceA(name.c_str()), 1);
    EXPECT_EQ(CheckSingleInstanceA(name.c_str()), 1);  // the first probe kept nothing
    int handle = PlatformHoldNamedMutex(name.c_str());
    ASSERT_GE(handle, 0);
    // A name can be held once only, even within the same process.
    EXPECT_EQ(PlatformHoldNamedMutex(name.c_str()), -1);
    EXPECT_EQ(CheckSingleInstanceA(name.c_str()), 0);
    PlatformReleaseNamedMutex(handle);
    EXPECT_EQ(CheckSingleInstanceA(name.c_str()), 1);
}

TEST(CheckSingleInstance, WideAndLongNames) {
    const std::wstring wide = L"\u00fcbung_\u4e2d_" + std::to_wstring(getpid());
    // The literal is split after \xbc because the b that follows would be read as another hex
    // digit. The wide name must reach the same mutex as its UTF-8 form.
    const std::string utf8 = "\xc3\xbc" "bung_\xe4\xb8\xad_" + std::to_string(getpid());
    int handle = PlatformHoldNamedMutex(utf8.c_str());
    ASSERT_GE(handle, 0);
    EXPECT_EQ(CheckSingleInstanceW(wide.c_str()), 0);
    PlatformReleaseNamedMutex(handle);

    // Too long for a socket address: hashed whole, so names that share a long prefix differ.
    const std::string longName = std::string(200, 'n') + std::to_string(getpid());
    handle = PlatformHoldNamedMutex((longName + "A").c_str());
    ASSERT_GE(handle, 0);
    EXPECT_EQ(CheckSingleInstanceA((longName + "A").c_str()), 0);
    EXPECT_EQ(CheckSingleInstanceA((longName + "B").c_str()), 1);
    PlatformReleaseNamedMutex(handle);
}
