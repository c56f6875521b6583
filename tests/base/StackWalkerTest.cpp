/*
 * Walks the stacks of the calling thread, of other threads and of a child process, and compares
 * the recorded entries, printed lines, trace lines and last-error values with known frames. Marker
 * functions give the walks names to find, and a gate holds their threads inside them while a dump
 * is taken. Tests that use the gate wait until the threads are parked, walk, open the gate and
 * join. Tests that change symbolizer settings hold a guard that puts them back. Trace lines may
 * come from several threads at once and are gathered under a mutex.
 */
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/base/CBaseEvent.h"
#include "common/base/DbgOutput.h"
#include "common/base/MSTime.h"
#include "common/base/StackWalker.h"
#include "common/platform/process_ids.h"
#include "common/platform/process_wide/last_error.h"
#include "common/platform/socket_posix.h"
#include "common/platform/stack_capture_posix.h"
#include "common/platform/symbolizer_posix.h"
#include "recording_stack_walker.h"
#include "tests/support/TempFolder.h"

// Walks from inside a function of its own, known by name, file and line span; exported, so that
// the dynamic symbol table names it too.
const int kWalkMarkerFirstLine = __LINE__ + 1;
// The two constants around this function bracket its source lines, so both must stay next to it: a
// gap would widen the range in which the first entry's line may fall. Without noinline the
// function might have no frame of its own to be found.
__attribute__((noinline, visibility("default"))) void StackMarkerWalkHere(RecordingWalker* walker,
                                                                          int* result) {
    *result = walker->ShowCallstack();
    asm volatile("" ::: "memory");  // keeps the call from becoming a tail call
}
const int kWalkMarkerLastLine = __LINE__ - 1;

namespace {
// Puts the symbolizer seams back whatever a test did.
struct SymbolizerSeamGuard {
    // Runs on each way out of a test, also the early return of a failed ASSERT, so the next test
    // in the process starts from these values.
    ~SymbolizerSeamGuard() {
        PlatformSymbolizerSetLibdwName(nullptr);
        PlatformSymbolizerSetAvailable(true);
    }
};

// The size test comes first because the subtraction is unsigned and would wrap for a tail longer
// than the text. For "a.cpp" and ".cpp" it compares 4 characters from index 5 - 4 = 1.
bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Thread-safe trace capture (the stress test traces from many threads).
class LockedTraceCapture {
public:
    // Hands out this object's address as the context that OnLine gets back, so the object must
    // stay in place until the destructor removes the callback.
    LockedTraceCapture() { DbgOutputAddCallback(&LockedTraceCapture::OnLine, this); }
    // Removal passes only the function, which is the same for each instance; the tests keep one
    // capture alive at a time.
    ~LockedTraceCapture() { DbgOutputDelCallback(&LockedTraceCapture::OnLine); }
    // Returns a copy made under the lock, so a caller can loop over it while other threads go on
    // tracing. A later call may return more lines.
    std::vector<std::pair<int, std::string>> Lines() {
        std::lock_guard<std::mutex> guard(mLock);
        return mLines;
    }

private:
    static void OnLine(void* self, int level, const char* line, int length) {
        auto* capture = static_cast<LockedTraceCapture*>(self);
        std::lock_guard<std::mutex> guard(capture->mLock);
        // Built from pointer and length, so the line does not depend on a terminator and keeps its
        // "\r\n".
        capture->mLines.emplace_back(level, std::string(line, static_cast<size_t>(length)));
    }
    std::mutex mLock;
    std::vector<std::pair<int, std::string>> mLines;
};

// Binary mode leaves "\r\n" as it is in the file, which the section patterns rely on. A file that
// cannot be opened gives an empty string.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string CommandStderr(const std::string& command) {
    std::string out;
    // The order of the redirections matters: stderr is first pointed at the pipe, then stdout
    // alone goes to /dev/null. The other way round both would end in /dev/null. If popen fails,
    // the result is empty.
    FILE* pipe = popen((command + " 2>&1 >/dev/null").c_str(), "r");
    if (pipe == nullptr) return out;
    char chunk[4096];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) out.append(chunk, n);
    pclose(pipe);
    return out;
}
}  // namespace

TEST(StackWalker, CallingThreadEntriesNameTheCallerWithFileAndLine) {
    RecordingWalker walker;
    int result = 0;
    StackMarkerWalkHere(&walker, &result);
    ASSERT_EQ(result, 1);
    // Three is the least that makes sense here: the marker, a caller above it and the closing
    // entry. It also keeps the index size() - 2 below in range.
    ASSERT_GE(walker.entries.size(), 3u);
    EXPECT_EQ(walker.entries.front().type, StackWalker::firstEntry);
    EXPECT_EQ(walker.entries.back().type, StackWalker::lastEntry);
    // Leaves out the first and the last entry; with 5 entries i runs from 1 to 3.
    for (size_t i = 1; i + 1 < walker.entries.size(); ++i)
        EXPECT_EQ(walker.entries[i].type, StackWalker::nextEntry);
    // The walker's own frames are dropped: the first entry is the function that asked.
    const RecordingWalker::Entry& first = walker.entries.front();
    EXPECT_EQ(first.name, "StackMarkerWalkHere");
    EXPECT_TRUE(EndsWith(first.file, "StackWalkerTest.cpp")) << first.file;
    EXPECT_GE(first.line, static_cast<uint32_t>(kWalkMarkerFirstLine));
    EXPECT_LE(first.line, static_cast<uint32_t>(kWalkMarkerLastLine));
    EXPECT_FALSE(first.module.empty());
    // The closing entry repeats the last frame.
    EXPECT_EQ(walker.entries.back().address, walker.entries[walker.entries.size() - 2].address);
    ASSERT_GE(walker.output.size(), 2u);
    EXPECT_EQ(walker.output.front(),
              "ShowCallstack: thread id=" + std::to_string(PlatformThreadId()) + "\r\n");
    EXPECT_EQ(walker.output.back(),
              "ShowCallstack End: thread id=" + std::to_string(PlatformThreadId()) + "\r\n\r\n");
}

TEST(StackWalker, DefaultLinesCarryFileAndLine) {
    RecordingWalker walker(true);
    int result = 0;
    StackMarkerWalkHere(&walker, &result);
    ASSERT_EQ(result, 1);
    // The opening line, the marker's frame and the closing line make three, and output[1] below
    // needs them. For 5 entries the final count is 5 - 1 + 2 = 6 lines.
    ASSERT_GE(walker.output.size(), 3u);
    // "%s (%d): %s\r\n" for the marker's frame.
    const std::regex line(
        ".*StackWalkerTest\\.cpp \\((\\d+)\\): StackMarkerWalkHere\\(RecordingWalker\\*, int\\*\\)\r\n");
    std::smatch match;
    ASSERT_TRUE(std::regex_match(walker.output[1], match, line)) << walker.output[1];
    // Nothing for the closing entry: one line per frame between the framing lines.
    EXPECT_EQ(walker.output.size(), walker.entries.size() - 1 + 2);
}

TEST(StackWalker, WithoutLibdwLinesHaveNoFileName) {
    SymbolizerSeamGuard restore;
    // Set before the walker is built, so that its whole life runs without this library. The walk
    // must still succeed and return 1.
    PlatformSymbolizerSetLibdwName("libdw-not-installed.so.0");
    RecordingWalker walker(true);
    int result = 0;
    StackMarkerWalkHere(&walker, &result);
    ASSERT_EQ(result, 1);
    ASSERT_GE(walker.output.size(), 3u);
    // A dot matches neither \r nor \n, so each element has to be one single line with its ending.
    const std::regex form("0x[0-9a-f]+ \\([^()]+\\): \\(filename not available\\): .+\r\n");
    for (size_t i = 1; i + 1 < walker.output.size(); ++i)
        EXPECT_TRUE(std::regex_match(walker.output[i], form)) << walker.output[i];
    // The exported marker is still named, from the dynamic symbol table.
    EXPECT_NE(walker.output[1].find("StackMarkerWalkHere(RecordingWalker*, int*)"), std::string::npos)
        << walker.output[1];
    // Without line information there is no line lookup to fail.
    EXPECT_EQ(std::find(walker.errors.begin(), walker.errors.end(), "SymGetLineFromAddr64"),
              walker.errors.end());
}

TEST(StackWalker, WithoutSymbolizerNothingIsWalked) {
    SymbolizerSeamGuard restore;
    PlatformSymbolizerSetAvailable(false);
    RecordingWalker walker;
    // Cleared first, so that the value read afterwards can only come from the call under test.
    PlatformSetLastError(0);
    EXPECT_EQ(walker.LoadModules(), 0);
    EXPECT_EQ(PlatformGetLastError(), 1114u);
    // Counted before ShowCallstack runs: construction and LoadModules together must have reported
    // just one error.
    ASSERT_EQ(walker.errors.size(), 1u);
    EXPECT_EQ(walker.errors[0], "Error while initializing dbghelp.dll");
    PlatformSetLastError(0);
    EXPECT_EQ(walker.ShowCallstack(), 0);
    EXPECT_EQ(PlatformGetLastError(), 1114u);
    EXPECT_TRUE(walker.output.empty());
    EXPECT_TRUE(walker.entries.empty());
}

TEST(StackWalker, ModulesAreReportedWithTheirSymbolTypes) {
    struct ModuleWalker : StackWalker {
        ModuleWalker() : StackWalker(StackWalker::kDefaultOptions, "/sym", nullptr, 0, nullptr) {}
        std::vector<std::string> names;
        std::map<std::string, uint64_t> versions;
        std::string searchPath;
        std::string user;
        void OnSymInit(const char* path, DWORD, const char* name) override {
            searchPath = path;
            user = name;
        }
        // Joins module and type into one string, so that a single search checks that both belong
        // to the same module. The versions are keyed by module alone.
        void OnLoadModule(const char*, const char* module, uint64_t base, DWORD size, DWORD result,
                          const char* type, const char*, uint64_t version) override {
            EXPECT_NE(base, 0u) << module;
            EXPECT_GT(size, 0u) << module;
            EXPECT_EQ(result, 0u);
            names.push_back(std::string(module) + "|" + type);
            versions[module] = version;
        }
    };
    // The constructor's own loading reaches only the base class: load again through a fresh walker
    // whose modules are not yet loaded is not possible, so the symbolizer is switched off and on.
    SymbolizerSeamGuard restore;
    PlatformSymbolizerSetAvailable(false);
    ModuleWalker walker;
    PlatformSymbolizerSetAvailable(true);
    ASSERT_EQ(walker.LoadModules(), 1);
    EXPECT_EQ(walker.LoadModules(), 1);  // at once the second time
    const std::string program = "test_base|PDB";
    EXPECT_NE(std::find(walker.names.begin(), walker.names.end(), program), walker.names.end());
    // The test program carries the build's version stamp, read with option 0x08.
    EXPECT_EQ(walker.versions["test_base"], 0x0001000000000000ull);
    // rfind with position 0 tries only the start of the string, which makes it a prefix test: the
    // path given to the constructor has to come first.
    EXPECT_EQ(walker.searchPath.rfind("/sym;.;", 0), 0u) << walker.searchPath;
    EXPECT_NE(walker.searchPath.find("SRV*"), std::string::npos);
}

// The child half of the next test: DumpThreadStack with the debugger output forced on.
TEST(StackWalkerChild, DISABLED_DumpThreadStack) {
    // Only the value "off" switches the symbolizer off; an unset variable or another value leaves
    // it on. No guard is needed, since the filter makes this the only test the child process runs.
    if (const char* mode = std::getenv("ZOLT_TEST_SYMBOLIZER"); mode != nullptr && std::string(mode) == "off")
        PlatformSymbolizerSetAvailable(false);
    DumpThreadStack();
}

TEST(DumpThreadStack, WritesTheStackOrNothingWithoutSymbolizer) {
    // Starts this same program again. The pid is written out because /proc/self, resolved in the
    // shell that popen starts, would name the shell.
    const std::string child = "ZOLT_DEBUG_OUTPUT=1 /proc/" + std::to_string(getpid()) +
                              "/exe --gtest_also_run_disabled_tests "
                              "--gtest_filter=StackWalkerChild.DISABLED_DumpThreadStack";
    const std::string on = CommandStderr("ZOLT_TEST_SYMBOLIZER=on " + child);
    EXPECT_NE(on.find("ShowCallstack: thread id="), std::string::npos) << on;
    EXPECT_NE(on.find("DumpThreadStack"), std::string::npos) << on;
    EXPECT_NE(on.find("ShowCallstack End: thread id="), std::string::npos) << on;
    const std::string off = CommandStderr("ZOLT_TEST_SYMBOLIZER=off " + child);
    // The child's test report goes to stdout and is thrown away, so stderr holds just what the
    // dump wrote and can be compared with an empty string.
    EXPECT_EQ(off, "");
}

// Threads parked in functions of their own, for the all-threads dump.
namespace {
// Holds threads at a known place until Open. One condition variable serves both the parked threads
// and the one that counts them, so each change uses notify_all; waking a single thread could pick
// one whose condition is still false. The gate stays open, so a late Park returns at once. It must
// outlive the threads that use it.
struct ParkingGate {
    std::mutex lock;
    std::condition_variable changed;
    bool open = false;
    int parked = 0;
    void Park() {
        std::unique_lock<std::mutex> guard(lock);
        ++parked;
        changed.notify_all();
        changed.wait(guard, [this] { return open; });
    }
    // The count goes up under the lock, and Park gives the lock up only by waiting. Once the count
    // is seen here, those threads are inside Park with their callers' frames on the stack.
    void WaitParked(int count) {
        std::unique_lock<std::mutex> guard(lock);
        changed.wait(guard, [&] { return parked >= count; });
    }
    void Open() {
        std::lock_guard<std::mutex> guard(lock);
        open = true;
        changed.notify_all();
    }
};
}  // namespace

// Distinct bodies: identical functions would be folded into one by the compiler.
std::atomic<int> gParkedMarkerSink{0};
// The store after Park gives the function work left to do, so the call cannot become a tail call
// and the frame stays on the stack while the thread is parked.
__attribute__((noinline)) void ParkedMarkerAlpha(ParkingGate* gate) {
    gate->Park();
    gParkedMarkerSink.store(1, std::memory_order_relaxed);
}
__attribute__((noinline)) void ParkedMarkerBravo(ParkingGate* gate) {
    gate->Park();
    gParkedMarkerSink.store(2, std::memory_order_relaxed);
}
__attribute__((noinline)) void ParkedMarkerCharlie(ParkingGate* gate) {
    gate->Park();
    gParkedMarkerSink.store(3, std::memory_order_relaxed);
}

namespace {
// Counts rather than flags, so that a section written twice shows up as 2. A thread that gave no
// answer has opened 1 and closed 0.
struct Section {
    int opened = 0;
    int closed = 0;
    std::string text;
};

// Splits a dump file into its per-thread sections by the framing lines.
std::map<int, Section> SplitDump(const std::string& dump) {
    std::map<int, Section> sections;
    const std::regex open("ShowCallstack: thread id=(\\d+)\r\n");
    const std::regex close("ShowCallstack End: thread id=(\\d+)\r\n");
    std::istringstream in(dump);
    std::string line;
    // Stands for "outside a section"; lines read in that state are dropped, such as the blank line
    // that follows each end line.
    int current = -1;
    while (std::getline(in, line)) {
        // getline removes the "\n" but leaves the "\r", so it is put back for the patterns and for
        // the collected text.
        line += "\n";
        std::smatch match;
        if (std::regex_match(line, match, open)) {
            current = std::stoi(match[1]);
            ++sections[current].opened;
        } else if (std::regex_match(line, match, close)) {
            // Counts by the id in the end line itself, not by the section that is open, so an end
            // line with a wrong id makes an entry of its own.
            ++sections[std::stoi(match[1])].closed;
            current = -1;
        } else if (current >= 0) {
            sections[current].text += line;
        }
    }
    return sections;
}
}  // namespace

TEST(DumpAllThreadsStack, OneSectionPerThreadAndAThreadBlockingTheSignalIsSkipped) {
    TempFolder folder;
    const std::string path = folder.path() + "/stacks.txt";
    ParkingGate gate;
    std::vector<std::thread> threads;
    std::atomic<int> alpha{0}, bravo{0}, charlie{0}, blocking{0};
    // Each thread stores its id before it parks, so all four ids are set when WaitParked(4)
    // returns.
    threads.emplace_back([&] {
        alpha = PlatformThreadId();
        ParkedMarkerAlpha(&gate);
    });
    threads.emplace_back([&] {
        bravo = PlatformThreadId();
        ParkedMarkerBravo(&gate);
    });
    threads.emplace_back([&] {
        charlie = PlatformThreadId();
        ParkedMarkerCharlie(&gate);
    });
    threads.emplace_back([&] {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, PlatformStackSignal());
        // pthread_sigmask changes the mask of the calling thread only, so the other threads still
        // answer. It has to come before Park, as the dump starts once all are parked.
        pthread_sigmask(SIG_BLOCK, &set, nullptr);
        blocking = PlatformThreadId();
        gate.Park();
    });
    gate.WaitParked(4);
    // Listed while the four threads are held, so that the same threads exist during the dump. The
    // list includes the thread running this test.
    const std::vector<int> tasks = PlatformListThreads();

    LockedTraceCapture trace;
    const std::wstring widePath(path.begin(), path.end());
    DumpAllThreadsStack(widePath.c_str());
    // Opened and joined before the first ASSERT: a failed one returns from the test, and
    // destroying a thread that is still joinable ends the program.
    gate.Open();
    for (auto& t : threads) t.join();

    const std::string dump = ReadFile(path);
    std::map<int, Section> sections = SplitDump(dump);
    // Equal sizes here plus a section for each task below mean that no section belongs to an
    // unknown thread.
    ASSERT_EQ(sections.size(), tasks.size()) << dump;
    for (int task : tasks) {
        // Asked with count first, because operator[] would add an empty section for a missing id.
        ASSERT_EQ(sections.count(task), 1u) << task;
        EXPECT_EQ(sections[task].opened, 1) << task;
        EXPECT_EQ(sections[task].closed, task == blocking ? 0 : 1) << task;
    }
    EXPECT_NE(sections[alpha].text.find("ParkedMarkerAlpha"), std::string::npos) << sections[alpha].text;
    EXPECT_NE(sections[bravo].text.find("ParkedMarkerBravo"), std::string::npos) << sections[bravo].text;
    EXPECT_NE(sections[charlie].text.find("ParkedMarkerCharlie"), std::string::npos)
        << sections[charlie].text;
    // Frames must not slip into another thread's section.
    EXPECT_EQ(sections[alpha].text.find("ParkedMarkerBravo"), std::string::npos);
    EXPECT_TRUE(sections[blocking].text.empty());
    EXPECT_NE(sections[PlatformThreadId()].text.find("DumpAllThreadsStack"), std::string::npos);
    // Headers reach the trace channel, not the file.
    EXPECT_EQ(dump.find("THREAD ID="), std::string::npos);
    // Both counts include the thread that blocks the signal: it gets a header and a completion
    // line although its section has no frames.
    int headers = 0;
    int completes = 0;
    for (const auto& [level, line] : trace.Lines()) {
        if (line.find("base priority=") != std::string::npos) {
            EXPECT_EQ(level, DBG_LEVEL_INFO);
            ++headers;
        }
        if (line.find("dump complete\r\n") != std::string::npos) ++completes;
    }
    EXPECT_EQ(headers, static_cast<int>(tasks.size()));
    EXPECT_EQ(completes, static_cast<int>(tasks.size()));
    // The trace shows the id as eight hex digits: 4660 becomes "THREAD ID=0x00001234, base
    // priority=".
    char header[64];
    std::snprintf(header, sizeof header,
                  "THREAD ID=0x%08X, base priority=", static_cast<unsigned>(alpha.load()));
    bool seen = false;
    for (const auto& entry : trace.Lines()) seen = seen || entry.second.find(header) != std::string::npos;
    EXPECT_TRUE(seen) << header;
}

TEST(DumpAllThreadsStack, RepeatedDumpsWhileThreadsTraceSleepAndPoll) {
    std::atomic<bool> stop{false};
    std::atomic<int> failures{0};
    std::atomic<long> passes{0};
    std::vector<std::thread> workers;
    // Eight workers loop through tracing, sleeping, waiting and polling while they are being
    // dumped again and again. A sleep that returns 0 or a poll below 0 counts as a failure, so an
    // interruption must not reach the callers of these functions.
    for (int w = 0; w < 8; ++w) {
        workers.emplace_back([&, w] {
            int pair[2];
            // Each worker owns its pair and closes it after the loop. Nothing is written to either
            // end, so no data cuts the poll short.
            ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
            CBaseEvent event;
            while (!stop.load()) {
                DbgOutputA(DBG_LEVEL_INFO, "worker %d pass\r\n", w);
                if (MS_Sleep(1) == 0) ++failures;
                event.Wait(1);
                PlatformPollEntry entry{PlatformSocketValue(pair[0]), 0, 0};
                if (PlatformSocketPoll(&entry, 1, 2) < 0) ++failures;
                ++passes;
            }
            close(pair[0]);
            close(pair[1]);
        });
    }
    LockedTraceCapture trace;
    for (int i = 0; i < 100; ++i) DumpAllThreadsStack(nullptr);
    stop = true;
    // Joined before the counters are read, so that they are final. The check on passes shows that
    // the workers really ran beside the dumps.
    for (auto& t : workers) t.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_GT(passes.load(), 0);
    for (const auto& [level, line] : trace.Lines()) EXPECT_LT(level, DBG_LEVEL_ERROR) << line;
}

TEST(StackWalker, AThreadOfThisProcessThatCannotBeWalkedSaysWhyInTheLastError) {
    std::atomic<int> ended{0};
    // Joined at once, so the stored id belongs to a thread that is already gone.
    std::thread([&] { ended = PlatformThreadId(); }).join();
    ParkingGate gate;
    std::atomic<int> deaf{0};
    std::thread blocking([&] {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, PlatformStackSignal());
        pthread_sigmask(SIG_BLOCK, &set, nullptr);
        deaf = PlatformThreadId();
        gate.Park();
    });
    // Has to come before the table is built, because the table copies the id out of deaf.
    gate.WaitParked(1);
    struct Case {
        const char* what;
        int thread;
        DWORD error;
    };
    // (1 << 22) + 7 is 4194311, above the 4194304 that Linux sets as the upper limit for thread
    // ids.
    const Case cases[] = {
        {"a thread that has ended", ended, ERROR_INVALID_PARAMETER},
        {"a thread id no thread has", (1 << 22) + 7, ERROR_INVALID_PARAMETER},
        {"a thread that does not answer", deaf, ERROR_TIMEOUT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingWalker walker;
        PlatformSetLastError(ERROR_SUCCESS);
        EXPECT_EQ(walker.ShowCallstack(static_cast<DWORD>(c.thread)), 0);
        EXPECT_EQ(PlatformGetLastError(), c.error);
    }
    // Opened only after the last case: the thread must still exist while it is walked, otherwise
    // the error would be that of an ended thread, not a timeout.
    gate.Open();
    blocking.join();
}
