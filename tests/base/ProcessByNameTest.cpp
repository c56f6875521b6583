/*
 * Checks finding and killing processes by name against a real child process. Each child is a copy
 * of sleep under a name containing the test's own pid, so a lookup by name can match it without
 * touching unrelated processes. The child must already run its own image before a lookup, which
 * the constructor waits for.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>

#include "common/base/CPtrArrayCtrl.h"
#include "common/base/ProcessByName.h"
#include "common/base/ProcessInfo.h"
#include "tests/support/TempFolder.h"

extern char** environ;

namespace {
// The list stores pids as pointer values, so they are compared as integers and never dereferenced.
bool Holds(CPtrCtrl& list, pid_t pid) {
    for (int i = 0; i < list.GetCount(); ++i)
        if (reinterpret_cast<uintptr_t>(list.GetAt(i)) == static_cast<uintptr_t>(pid)) return true;
    return false;
}

// A copy of sleep under a name no other process has, started and waited for by the test.
class SleepCopy {
public:
    explicit SleepCopy(const TempFolder& dir) {
        name_ = "zoltSleep_" + std::to_string(getpid());
        path_ = dir / name_;
        std::filesystem::copy_file("/bin/sleep", path_);
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all);
        char* argv[] = {path_.data(), const_cast<char*>("60"), nullptr};
        // A failed start leaves -1, which the tests catch with their check that the pid is above
        // 0.
        if (posix_spawn(&pid_, path_.c_str(), nullptr, nullptr, argv, environ) != 0) pid_ = -1;
        // Wait until the child runs the copy (after exec its image is the copy).
        for (int i = 0; i < 500 && pid_ > 0; ++i) {
            char image[260];
            // Until exec the child may still show the test's own image, and a lookup by name would
            // miss it. The wait gives up after 500 tries of 10 ms, about 5 seconds.
            if (GetProgramNameA(static_cast<uint32_t>(pid_), 1, image) && path_ == image) break;
            usleep(10000);
        }
    }
    ~SleepCopy() {
        // Once reaped, the pid may belong to another process, so it must not be signalled again.
        if (pid_ > 0 && !reaped_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    // Blocks until the child ends and returns the raw wait status. Call it once: it marks the
    // child as reaped for the destructor.
    int Wait() {
        int status = 0;
        waitpid(pid_, &status, 0);
        reaped_ = true;
        return status;
    }
    pid_t pid() const { return pid_; }
    const std::string& name() const { return name_; }
    const std::string& path() const { return path_; }

private:
    std::string name_;
    std::string path_;
    pid_t pid_ = -1;
    bool reaped_ = false;
};

std::string Upper(std::string s) {
    // The unsigned char parameter matters: toupper is undefined for negative values other than
    // EOF.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(toupper(c)); });
    return s;
}
}  // namespace

TEST(PidListByName, FindsTheProcessByNameOrPathIgnoringCase) {
    // Declared before the child and so destroyed after it: the child is killed and reaped before
    // the folder object goes.
    TempFolder dir;
    SleepCopy child(dir);
    ASSERT_GT(child.pid(), 0);
    CPtrArrayCtrl list;
    GetPidListByNameA(Upper(child.name()).c_str(), 0, &list);
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_TRUE(Holds(list, child.pid()));
    list.DeleteAll();
    GetPidListByNameA(child.name().c_str(), 1, &list);  // a file name is no full path
    EXPECT_EQ(list.GetCount(), 0);
    // Widening byte by byte is right only for ASCII paths.
    GetPidListByNameW(std::wstring(child.path().begin(), child.path().end()).c_str(), 1, &list);
    EXPECT_TRUE(Holds(list, child.pid()));
    list.DeleteAll();
    GetPidListByNameA("", 0, &list);
    GetPidListByNameA(nullptr, 0, &list);
    EXPECT_EQ(list.GetCount(), 0);
}

TEST(PidListByName, SeesEveryProcessWithoutALimit) {
    char self[260];
    ASSERT_NE(GetProgramNameA(static_cast<uint32_t>(getpid()), 0, self), 0);
    CPtrArrayCtrl list;
    GetPidListByNameA(self, 0, &list);
    EXPECT_TRUE(Holds(list, getpid()));
}

TEST(KillPidByName, KillsTheMatchingProcess) {
    TempFolder dir;
    SleepCopy child(dir);
    ASSERT_GT(child.pid(), 0);
    KillPidByNameA(Upper(child.name()).c_str(), 0);
    // If the kill missed, sleep would end by itself after 60 seconds with a normal exit, and the
    // signal check below would fail.
    int status = child.Wait();
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
}

TEST(KillPidByName, WideNameAndFullPath) {
    TempFolder dir;
    SleepCopy child(dir);
    ASSERT_GT(child.pid(), 0);
    KillPidByNameW(std::wstring(child.path().begin(), child.path().end()).c_str(), 1);
    int status = child.Wait();
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
    KillPidByNameA(nullptr, 0);
    KillPidByNameW(L"", 0);
}
