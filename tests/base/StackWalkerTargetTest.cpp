// Walks from a saved context, through the caller's read-memory function, and of another process.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/ptrace.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <ucontext.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "common/base/StackWalker.h"
#include "common/platform/process_ids.h"
#include "common/platform/process_wide/last_error.h"
#include "common/platform/symbolizer_posix.h"
#include "recording_stack_walker.h"

namespace {
bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// A fork-only child running body, with a pipe from it to the test. Stopped by its pid.
class ForkedChild {
public:
    explicit ForkedChild(const std::function<void(int writeFd)>& body) {
        int fds[2];
        if (pipe(fds) != 0) return;
        mPid = fork();
        if (mPid == 0) {
            close(fds[0]);
            body(fds[1]);
            _exit(0);
        }
        close(fds[1]);
        mRead = fds[0];
    }
    ~ForkedChild() {
        if (mPid > 0 && !mReaped) {
            kill(mPid, SIGKILL);
            int status = 0;
            waitpid(mPid, &status, 0);
        }
        if (mRead >= 0) close(mRead);
    }
    pid_t Pid() const { return mPid; }
    // Reaped by the test's own wait.
    void MarkReaped() { mReaped = true; }

    // Reads until count bytes came, the child closed its end, or the time is up.
    std::string Read(size_t count, int timeoutMs) {
        std::string text;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (text.size() < count) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  deadline - std::chrono::steady_clock::now())
                                  .count();
            pollfd p{mRead, POLLIN, 0};
            if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0) break;
            char chunk[4096];
            const ssize_t n = read(mRead, chunk, std::min(sizeof chunk, count - text.size()));
            if (n <= 0) break;
            text.append(chunk, static_cast<size_t>(n));
        }
        return text;
    }
    std::string ReadAll(int timeoutMs) { return Read(static_cast<size_t>(-1), timeoutMs); }

    // The exit status once the child ended within timeoutMs, else -1.
    int WaitExit(int timeoutMs) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (waitpid(mPid, &status, WNOHANG) == mPid) {
                mReaped = true;
                return status;
            }
            usleep(1000);
        }
        return -1;
    }

private:
    pid_t mPid = -1;
    int mRead = -1;
    bool mReaped = false;
};

// The state letter of a process (the field after its name in /proc/<pid>/stat).
char ProcessState(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(in, line);
    const size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() ? line[close + 2] : '?';
}

const int kLongWaitMs = 20000;  // a hang, not a busy machine

// A child's word to the test that it reached its waiting place.
void SignalReady(int fd) {
    const char ready = 'r';
    const ssize_t ignored = write(fd, &ready, 1);
    (void)ignored;
}
}  // namespace

// ---- A saved context, from a crash handler ----

namespace {
// Writes the walk's lines into the pipe: a signal handler may call write.
class PipeWalker : public StackWalker {
public:
    explicit PipeWalker(int fd) : mFd(fd) {}

protected:
    void OnOutput(const char* text) override {
        const ssize_t ignored = write(mFd, text, std::strlen(text));
        (void)ignored;
    }

private:
    int mFd;
};

PipeWalker* gCrashWalker = nullptr;
bool gCrashWalkContext = false;
int* volatile gFaultAddress = nullptr;  // a page without access: the store faults
}  // namespace

const int kFaultMarkerFirstLine = __LINE__ + 1;
__attribute__((noinline, visibility("default"))) void CrashMarkerFault(int value) {
    *gFaultAddress = value;
    asm volatile("" ::: "memory");
}
const int kFaultMarkerLastLine = __LINE__ - 1;

__attribute__((noinline, visibility("default"))) void CrashMarkerHandler(int, siginfo_t*, void* context) {
    gCrashWalker->ShowCallstack(0, gCrashWalkContext ? static_cast<const CONTEXT*>(context) : nullptr);
    _exit(0);
}

namespace {
// The dump a child writes from its SIGSEGV handler after faulting in CrashMarkerFault. The
// sanitizer leaves a handler installed by the program in charge (allow_user_segv_handler).
std::vector<std::string> CrashDump(bool withContext) {
    ForkedChild child([withContext](int fd) {
        gCrashWalker = new PipeWalker(fd);  // built before the fault, as a crash handler's is
        gCrashWalkContext = withContext;
        // Not null: the undefined-behaviour checks would stop the store before it faults.
        gFaultAddress = static_cast<int*>(mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        struct sigaction action {};
        action.sa_sigaction = CrashMarkerHandler;
        action.sa_flags = SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        sigaction(SIGSEGV, &action, nullptr);
        CrashMarkerFault(7);
    });
    const std::string dump = child.ReadAll(kLongWaitMs);
    const int status = child.WaitExit(kLongWaitMs);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    std::vector<std::string> lines;
    size_t at = 0;
    for (size_t end; (end = dump.find("\r\n", at)) != std::string::npos; at = end + 2)
        lines.push_back(dump.substr(at, end - at));
    return lines;
}
}  // namespace

TEST(StackWalkerContext, CrashHandlerWalksTheFaultingFunctionFromItsContext) {
    const std::vector<std::string> lines = CrashDump(true);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines.front().rfind("ShowCallstack: thread id=", 0), 0u) << lines.front();
    EXPECT_EQ(lines.back(), "");  // "ShowCallstack End: thread id=%d\r\n\r\n"
    EXPECT_EQ(lines[lines.size() - 2].rfind("ShowCallstack End: thread id=", 0), 0u);
    // The first frame is the faulting store itself, "file (line): name", with no handler frame.
    const std::string& first = lines[1];
    EXPECT_TRUE(Contains(first, "StackWalkerTargetTest.cpp (")) << first;
    EXPECT_TRUE(EndsWith(first, ": CrashMarkerFault(int)")) << first;
    const size_t open = first.find(" (");
    const int line = std::atoi(first.c_str() + open + 2);
    EXPECT_GE(line, kFaultMarkerFirstLine);
    EXPECT_LE(line, kFaultMarkerLastLine);
    for (const std::string& l : lines) EXPECT_FALSE(Contains(l, "CrashMarkerHandler")) << l;
    // The walk goes on below it, into the child's body.
    EXPECT_GE(lines.size(), 5u);
}

TEST(StackWalkerContext, CrashHandlerWithoutContextShowsItsOwnFrames) {
    const std::vector<std::string> lines = CrashDump(false);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_TRUE(Contains(lines[1], "CrashMarkerHandler(int, siginfo_t*, void*)")) << lines[1];
    EXPECT_TRUE(Contains(lines[1], "StackWalkerTargetTest.cpp (")) << lines[1];
    // The walk goes on through the signal frame to the fault.
    const auto fault = std::find_if(lines.begin() + 2, lines.end(), [](const std::string& l) {
        return EndsWith(l, ": CrashMarkerFault(int)");
    });
    EXPECT_NE(fault, lines.end());
}

TEST(StackWalkerContext, WithoutLibdwNoContextAndNoOtherProcessIsWalked) {
    struct Restore {
        ~Restore() { PlatformSymbolizerSetLibdwName(nullptr); }
    } restore;
    PlatformSymbolizerSetLibdwName("libdw-not-installed.so.0");
    ucontext_t here;
    ASSERT_EQ(getcontext(&here), 0);
    RecordingWalker own;
    RecordingWalker other(false, static_cast<DWORD>(getppid()));
    PlatformSetLastError(0);
    EXPECT_EQ(own.ShowCallstack(0, &here), 0);
    EXPECT_EQ(PlatformGetLastError(), 1114u);  // ERROR_DLL_INIT_FAILED
    PlatformSetLastError(0);
    EXPECT_EQ(other.ShowCallstack(), 0);
    EXPECT_EQ(PlatformGetLastError(), 1114u);
    for (const RecordingWalker* walker : {&own, &other}) {
        EXPECT_TRUE(walker->output.empty());
        EXPECT_TRUE(walker->entries.empty());
    }
    // The calling thread is still walked, from the dynamic symbol table.
    EXPECT_EQ(own.ShowCallstack(), 1);
    EXPECT_FALSE(own.entries.empty());
}

// ---- The read-memory function ----

namespace {
// Reads the bytes asked for (process_vm_readv: a bad address fails instead of faulting) and
// refuses every read after `limit` of them.
struct CountingReader {
    int calls = 0;
    int limit = -1;  // -1: never refuses
    static int Read(HANDLE, uint64_t address, void* buffer, DWORD size, DWORD* bytesRead, void* userData) {
        auto* self = static_cast<CountingReader*>(userData);
        *bytesRead = 0;
        if (self->limit >= 0 && self->calls >= self->limit) {
            ++self->calls;
            PlatformSetLastError(30);  // ERROR_READ_FAULT, to see it passed on
            return 0;
        }
        ++self->calls;
        iovec local{buffer, size};
        iovec remote{reinterpret_cast<void*>(address), size};
        const ssize_t n = process_vm_readv(getpid(), &local, 1, &remote, 1, 0);
        if (n <= 0) return 0;
        *bytesRead = static_cast<DWORD>(n);
        return 1;
    }
};
}  // namespace

__attribute__((noinline, visibility("default"))) void ReaderMarkerWalk(RecordingWalker* walker,
                                                                       CountingReader* reader, int* result) {
    *result = walker->ShowCallstack(0, nullptr, reader != nullptr ? CountingReader::Read : nullptr, reader);
    asm volatile("" ::: "memory");
}

TEST(StackWalkerReader, TheWalkReadsThroughTheGivenFunctionAndFindsTheSameFrames) {
    std::vector<uint64_t> addresses[2];
    CountingReader reader;
    for (int pass = 0; pass < 2; ++pass) {  // one call site: the same return addresses
        RecordingWalker walker;
        int result = 0;
        ReaderMarkerWalk(&walker, pass == 0 ? nullptr : &reader, &result);
        ASSERT_EQ(result, 1);
        EXPECT_TRUE(walker.errors.empty() || std::find(walker.errors.begin(), walker.errors.end(),
                                                       "StackWalk64") == walker.errors.end());
        ASSERT_FALSE(walker.entries.empty());
        EXPECT_EQ(walker.entries.front().name, "ReaderMarkerWalk");
        EXPECT_EQ(walker.entries.back().type, StackWalker::lastEntry);
        for (const auto& entry : walker.entries) addresses[pass].push_back(entry.address);
    }
    EXPECT_GT(reader.calls, 0);
    EXPECT_EQ(addresses[0], addresses[1]);
    // Once the walk is over the reader is not used any more: its userData may be gone.
    const int calls = reader.calls;
    const uint64_t word = 0x1122334455667788ull;
    uint64_t copy = 0;
    DWORD got = 0;
    EXPECT_EQ(
        StackWalker::myReadProcMem(nullptr, reinterpret_cast<uint64_t>(&word), &copy, sizeof copy, &got), 1);
    EXPECT_EQ(got, sizeof copy);
    EXPECT_EQ(copy, word);
    EXPECT_EQ(reader.calls, calls);
}

TEST(StackWalkerReader, AFailingReadEndsTheWalkWithOneReport) {
    for (int limit : {0, 1, 3, 8}) {
        SCOPED_TRACE(limit);
        CountingReader reader;
        reader.limit = limit;
        RecordingWalker walker;
        int result = 0;
        ReaderMarkerWalk(&walker, &reader, &result);
        EXPECT_EQ(result, 1);  // the walk ran
        EXPECT_LE(walker.entries.size(), static_cast<size_t>(limit) + 1);
        for (const auto& entry : walker.entries) EXPECT_NE(entry.type, StackWalker::lastEntry);
        ASSERT_EQ(std::count(walker.errors.begin(), walker.errors.end(), "StackWalk64"), 1);
        const size_t at =
            std::find(walker.errors.begin(), walker.errors.end(), "StackWalk64") - walker.errors.begin();
        EXPECT_EQ(walker.errorCodes[at], 30u);
        EXPECT_EQ(reader.calls, limit + 1);  // nothing more is asked once a read failed
        ASSERT_FALSE(walker.output.empty());
        EXPECT_EQ(walker.output.back().rfind("ShowCallstack End: thread id=", 0), 0u);
    }
}

// ---- Another process ----

namespace {
volatile sig_atomic_t gBlockedChildTold = 0;
void TellBlockedChild(int) { gBlockedChildTold = 1; }
}  // namespace

__attribute__((noinline, visibility("default"))) void BlockedMarkerPause(int fd) {
    SignalReady(fd);
    while (!gBlockedChildTold) pause();
    asm volatile("" ::: "memory");
}

TEST(StackWalkerOtherProcess, ShowsTheBlockedFunctionAndLeavesTheProcessRunning) {
    ForkedChild child([](int fd) {
        struct sigaction action {};
        action.sa_handler = TellBlockedChild;
        sigemptyset(&action.sa_mask);
        sigaction(SIGUSR1, &action, nullptr);
        BlockedMarkerPause(fd);
    });
    ASSERT_EQ(child.Read(1, kLongWaitMs), "r");

    RecordingWalker walker(false, static_cast<DWORD>(child.Pid()));
    EXPECT_EQ(walker.LoadModules(), 1);
    for (int walk = 0; walk < 2; ++walk) {  // the second finds the thread running again
        walker.entries.clear();
        EXPECT_EQ(walker.ShowCallstack(), 1);  // 0: the process's main thread
        EXPECT_EQ(walker.ShowCallstack(static_cast<DWORD>(child.Pid())), 1);
        ASSERT_FALSE(walker.entries.empty());
        const auto marker =
            std::find_if(walker.entries.begin(), walker.entries.end(),
                         [](const RecordingWalker::Entry& e) { return e.name == "BlockedMarkerPause"; });
        ASSERT_NE(marker, walker.entries.end());
        EXPECT_TRUE(EndsWith(marker->file, "StackWalkerTargetTest.cpp")) << marker->file;
        EXPECT_EQ(marker->module, "test_base");
    }
    EXPECT_EQ(walker.output.front(), "ShowCallstack: thread id=" + std::to_string(child.Pid()) + "\r\n");
    EXPECT_EQ(std::count(walker.errors.begin(), walker.errors.end(), "StackWalk64"), 0);
    EXPECT_EQ(std::count(walker.errors.begin(), walker.errors.end(), "OpenThread"), 0);

    // Detached: it sleeps on in pause, not stopped, and ends normally when told.
    const char state = ProcessState(child.Pid());
    EXPECT_TRUE(state == 'S' || state == 'R') << state;
    ASSERT_EQ(kill(child.Pid(), SIGUSR1), 0);
    const int status = child.WaitExit(kLongWaitMs);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST(StackWalkerOtherProcess, ModulesAreThoseOfThatProcess) {
    struct ModuleWalker : RecordingWalker {
        explicit ModuleWalker(DWORD pid) : RecordingWalker(false, pid) {}
        std::vector<std::string> names;
        void OnLoadModule(const char* path, const char* module, uint64_t base, DWORD size, DWORD result,
                          const char* type, const char*, uint64_t) override {
            EXPECT_NE(base, 0u) << path;
            EXPECT_GT(size, 0u) << path;
            EXPECT_EQ(result, 0u) << path;
            EXPECT_EQ(path[0], '/') << path;
            EXPECT_NE(type, nullptr) << path;
            names.push_back(module);
        }
    };
    // Another program: none of its modules is this test's.
    ForkedChild child([](int) { execl("/bin/sleep", "sleep", "30", static_cast<char*>(nullptr)); });
    // Loaded once the dynamic linker mapped the C library into the new program.
    const std::string maps = "/proc/" + std::to_string(child.Pid()) + "/maps";
    bool loaded = false;
    for (int i = 0; i < kLongWaitMs && !loaded; ++i) {
        std::ifstream in(maps);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        loaded = Contains(text, "/sleep\n") && Contains(text, "/libc.so.6\n");
        if (!loaded) usleep(1000);
    }
    ASSERT_TRUE(loaded);
    // The constructor's own loading reaches only the base class: it is made to fail, so that
    // LoadModules loads again into the subclass.
    struct Restore {
        ~Restore() { PlatformSymbolizerSetAvailable(true); }
    } restore;
    PlatformSymbolizerSetAvailable(false);
    ModuleWalker walker(static_cast<DWORD>(child.Pid()));
    PlatformSymbolizerSetAvailable(true);
    ASSERT_EQ(walker.LoadModules(), 1);
    const auto has = [&](const std::string& name) {
        return std::find(walker.names.begin(), walker.names.end(), name) != walker.names.end();
    };
    EXPECT_TRUE(has("sleep"));
    EXPECT_TRUE(has("libc.so.6"));
    EXPECT_FALSE(has("test_base"));
    EXPECT_EQ(walker.names.size(), std::set<std::string>(walker.names.begin(), walker.names.end()).size());
}

TEST(StackWalkerOtherProcess, AThreadThatCannotBeAttachedGivesZeroAndOneReport) {
    // Already traced (by this test): a second tracer is refused, whatever the privileges.
    ForkedChild traced([](int fd) {
        ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        SignalReady(fd);
        for (;;) pause();
    });
    ASSERT_EQ(traced.Read(1, kLongWaitMs), "r");
    // Gone: reaped before the walk.
    ForkedChild gone([](int) {});
    ASSERT_NE(gone.WaitExit(kLongWaitMs), -1);
    ForkedChild running([](int fd) {
        SignalReady(fd);
        for (;;) pause();
    });
    ASSERT_EQ(running.Read(1, kLongWaitMs), "r");

    struct Case {
        const char* what;
        pid_t process;
        int thread;
        DWORD error;
    };
    const Case cases[] = {
        {"already traced", traced.Pid(), 0, 5},  // ERROR_ACCESS_DENIED
        {"no such process", gone.Pid(), 0, 87},  // ERROR_INVALID_PARAMETER
        {"a thread of another process", running.Pid(), PlatformThreadId(), 87},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingWalker walker(false, static_cast<DWORD>(c.process));
        PlatformSetLastError(0);
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(walker.ShowCallstack(static_cast<DWORD>(c.thread)), 0);
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(15));
        EXPECT_EQ(PlatformGetLastError(), c.error);
        ASSERT_EQ(walker.errors.size(), 1u);
        EXPECT_EQ(walker.errors[0], "OpenThread");
        EXPECT_EQ(walker.errorCodes[0], c.error);
        EXPECT_TRUE(walker.entries.empty());
    }
    // The refused process was left running.
    const char state = ProcessState(traced.Pid());
    EXPECT_TRUE(state == 'S' || state == 'R') << state;
}

// ---- A walked process that ends during the walk ----

namespace {
// A read-memory function that kills the walked process at its first read and waits until it is
// dead: it ends while the walk holds it, and the walk goes on without it.
struct KillingReader {
    pid_t victim;
    bool killed = false;
    static int Read(HANDLE, uint64_t, void*, DWORD, DWORD* bytesRead, void* userData) {
        auto* self = static_cast<KillingReader*>(userData);
        *bytesRead = 0;
        if (!self->killed) {
            self->killed = true;
            kill(self->victim, SIGKILL);
            for (int i = 0; i < kLongWaitMs && ProcessState(self->victim) != 'Z'; ++i) usleep(1000);
        }
        return 0;
    }
};

void WalkAndKill(pid_t victim) {
    RecordingWalker walker(false, static_cast<DWORD>(victim));
    KillingReader reader{victim};
    EXPECT_EQ(walker.ShowCallstack(0, nullptr, KillingReader::Read, &reader), 1);
    EXPECT_TRUE(reader.killed);
    if (!reader.killed) kill(victim, SIGKILL);  // not left behind
}
}  // namespace

TEST(StackWalkerOtherProcess, AProcessThatEndsDuringItsWalkEndsForItsOwnParent) {
    // A child of this process: the status is for this process's own waitpid.
    ForkedChild child([](int fd) {
        SignalReady(fd);
        for (;;) pause();
    });
    ASSERT_EQ(child.Read(1, kLongWaitMs), "r");
    WalkAndKill(child.Pid());
    int status = child.WaitExit(kLongWaitMs);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;

    // A child of another process: its parent's waitpid gets it while this process lives on. (A
    // dead tracee is seen by its tracer alone until the tracer waits for it.)
    ForkedChild parent([](int fd) {
        const pid_t worker = fork();
        if (worker == 0) {
            for (;;) pause();
        }
        const ssize_t ignored = write(fd, &worker, sizeof worker);
        (void)ignored;
        int workerStatus = 0;
        waitpid(worker, &workerStatus, 0);
        _exit(WIFSIGNALED(workerStatus) && WTERMSIG(workerStatus) == SIGKILL ? 0 : 1);
    });
    const std::string said = parent.Read(sizeof(pid_t), kLongWaitMs);
    ASSERT_EQ(said.size(), sizeof(pid_t));
    pid_t worker = 0;
    std::memcpy(&worker, said.data(), sizeof worker);
    WalkAndKill(worker);
    status = parent.WaitExit(kLongWaitMs);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST(StackWalkerOtherProcess, AThreadWaitingForTheWalkedChildGetsItsExitStatus) {
    // One thread of this process waits for the child (no WUNTRACED) while another walks it until
    // it is gone: the waiter gets the exit status every round, never a stop of the walk.
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        const int code = 10 + round;
        // Busy for a while, so that many walks stop it while the waiter is in waitpid.
        const auto busy = std::chrono::milliseconds(20 + (round % 5) * 10);
        ForkedChild child([&](int fd) {
            SignalReady(fd);
            const auto end = std::chrono::steady_clock::now() + busy;
            while (std::chrono::steady_clock::now() < end) {
            }
            _exit(code);
        });
        ASSERT_EQ(child.Read(1, kLongWaitMs), "r");
        int status = 0;
        pid_t got = 0;
        std::thread waiter([&] {
            while ((got = waitpid(child.Pid(), &status, 0)) < 0 && errno == EINTR) {
            }
        });
        {
            RecordingWalker walker(false, static_cast<DWORD>(child.Pid()));
            for (int walk = 0; walk < 2000 && walker.ShowCallstack() == 1; ++walk) {
            }
        }
        waiter.join();
        ASSERT_EQ(got, child.Pid());
        child.MarkReaped();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == code) << std::hex << status;
    }
    // No helper of a walk is left for any wait of this process.
    int status = 0;
    EXPECT_EQ(waitpid(-1, &status, WNOHANG | __WALL), -1);
    EXPECT_EQ(errno, ECHILD);
}
