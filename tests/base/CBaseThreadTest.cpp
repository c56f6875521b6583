/*
 * Exercises the life of a CBaseThread: starting, pausing, stopping, restarting and destroying it,
 * from outside and from its own worker. The fixture records trace lines and the number of kernel
 * threads before a test; its teardown waits for that number to return, so a leaked thread shows as
 * a hang. Test bodies publish pass counts, values and thread ids through atomics, and the test
 * thread polls these before it checks anything. Where a pass must be held at a known point, the
 * body's hook or the trace hook blocks the worker until the test lets it go on.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <functional>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "common/base/CBaseEvent.h"
#include "common/base/CBaseThread.h"
#include "common/base/DbgOutput.h"
#include "common/base/MSTime.h"

namespace {
// The predicate runs again and again on the calling thread, so it should have no side effects and
// should read state that other threads publish safely, such as atomics.
template <typename Pred>
void WaitUntil(Pred pred) {
    while (!pred()) MS_Sleep(1);  // ctest's time-out is the guard
}

// Counts the kernel threads of this process, the caller included, as the kernel lists one
// directory per thread here. The result is -1 when the listing cannot be opened, which no real
// count can equal.
int TaskCount() {
    int count = 0;
    DIR* dir = opendir("/proc/self/task");
    if (dir == nullptr) return -1;
    // The entries "." and ".." are not threads; counting them would make a single-threaded process
    // report 3 instead of 1.
    while (dirent* entry = readdir(dir))
        if (entry->d_name[0] != '.') ++count;
    closedir(dir);
    return count;
}

// Polls instead of checking once, because a thread can stay listed for a moment after its join has
// returned. The match is exact, so a count that stays too low hangs as well.
void WaitForTaskCount(int expected) {
    WaitUntil([&] { return TaskCount() == expected; });
}

// Pads to eight digits: 4660 becomes 0x00001234. That is ten characters and the terminator, which
// fits the buffer.
std::string Hex8(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", value);
    return text;
}

// Builds the id form that the expected trace messages use, decimal then hex: 4660 gives
// 4660(0x00001234).
std::string TidText(uint32_t tid) { return std::to_string(tid) + "(" + Hex8(tid) + ")"; }

// One trace call split up by OnTrace. Without a "=> " marker the message stays the whole line, and
// without "lwp:" the lwp text stays empty.
struct TraceLine {
    int level;
    std::string lwp;
    std::string message;
};

// A body whose passes count and which returns `result`.
struct CountingBody : IThreadFuncInterface {
    // Counted after the hook returns, so a pass that is cut off inside the hook does not show
    // here.
    std::atomic<int> passes{0};
    // A non-zero result asks for another pass and 0 ends the thread. It is atomic because tests
    // change it between starts, and ManyStartsAndStops even while a worker may be running.
    std::atomic<int> result{1};
    // Starts at the largest value, so that a body which has not run cannot be mistaken for one
    // that was handed 0.
    std::atomic<uint64_t> value{~0ull};
    std::atomic<uint32_t> tid{0};
    // A plain object without a lock: set or clear it only while no thread is running this body.
    std::function<void()> onPass;
    // Value and tid are stored before the hook and the pass is counted after it. A test that has
    // seen passes > 0 can therefore read both, while a test that holds the worker in the hook must
    // wait for tid itself.
    int ThreadLoop(uint64_t v) override {
        value = v;
        tid = static_cast<uint32_t>(gettid());
        if (onPass) onPass();
        ++passes;
        MS_Sleep(1);
        return result;
    }
};

// The thread objects are locals of the test bodies, so they are already destroyed when TearDown
// starts to wait for the thread count.
class CBaseThreadTest : public testing::Test {
protected:
    void SetUp() override {
        // A sanitizer starts its own helper thread with the first thread: count after that.
        std::thread([] {}).join();
        mStartTasks = TaskCount();
        DbgOutputAddCallback(&CBaseThreadTest::OnTrace, this);
    }
    void TearDown() override {
        DbgOutputDelCallback(&CBaseThreadTest::OnTrace);
        // Every thread a test started is gone again.
        WaitForTaskCount(mStartTasks);
    }

    // Runs on whichever thread writes the trace, so workers and the test thread can be in here
    // together. A line holding "lwp:123)" and later "=> thread exit" yields lwp "123" and message
    // "thread exit".
    static void OnTrace(void* user, int level, const char* line, int length) {
        auto* self = static_cast<CBaseThreadTest*>(user);
        std::string text(line, static_cast<size_t>(length));
        TraceLine parsed{level, "", text};
        size_t arrow = text.find("=> ");
        if (arrow != std::string::npos) parsed.message = text.substr(arrow + 3);
        size_t lwp = text.find("lwp:");
        // Takes the text between "lwp:" and the next ')'. With "lwp:" at 10 and ')' at 17, it
        // copies 17 - 10 - 4 = 3 characters from position 14.
        if (lwp != std::string::npos) parsed.lwp = text.substr(lwp + 4, text.find(')', lwp) - lwp - 4);
        {
            std::lock_guard<std::mutex> guard(self->mMutex);
            self->mLines.push_back(parsed);
        }
        // Called after the lock is released: a hook may block for long, and other threads must
        // still be able to trace and to read the lines meanwhile.
        if (self->mHook) self->mHook(parsed.message);
    }

    // Returns a copy, so callers can walk the lines without the lock while other threads go on
    // appending.
    std::vector<TraceLine> Lines() {
        std::lock_guard<std::mutex> guard(mMutex);
        return mLines;
    }
    // Compares the whole message, so the expected text has to include the closing "\r\n".
    int CountMessages(const std::string& message) {
        int n = 0;
        for (const TraceLine& line : Lines())
            if (line.message == message) ++n;
        return n;
    }
    bool HasMessage(int level, const std::string& message) {
        for (const TraceLine& line : Lines())
            if (line.level == level && line.message == message) return true;
        return false;
    }
    // Level 3 is what these tests take for a warning; the ordinary life-cycle messages are
    // expected at level 2.
    bool HasWarningWith(const std::string& part) {
        for (const TraceLine& line : Lines())
            if (line.level == 3 && line.message.find(part) != std::string::npos) return true;
        return false;
    }

    int mStartTasks = 0;
    // Guards mLines alone. The hook is read without it, so a test must set the hook before
    // starting a thread and clear it after the join.
    std::mutex mMutex;
    std::vector<TraceLine> mLines;
    std::function<void(const std::string&)> mHook;  // runs on the tracing thread
};

TEST_F(CBaseThreadTest, BodyReturningZeroRunsOnceAndKeepsItsHandleUntilStopped) {
    CBaseThread thread;
    CountingBody body;
    body.result = 0;
    // After the body come the value passed to ThreadLoop, the priority, the stack size and the
    // auto-detach flag, as the later tests use them.
    ASSERT_EQ(thread.StartThread("once", &body, 42, 0, 0, 0), 1);
    WaitUntil([&] { return thread.IsThreadExit() == 1; });
    EXPECT_EQ(body.passes, 1);
    EXPECT_EQ(body.value, 42u);
    EXPECT_NE(thread.GetThreadHandle(), nullptr);  // ended, not yet joined

    // The end of the body does not release the handle of a thread that is not auto-detached; this
    // call joins it and clears the handle.
    thread.StopThread();
    EXPECT_EQ(thread.GetThreadHandle(), nullptr);
    EXPECT_EQ(thread.IsThreadExit(), 1);
    EXPECT_EQ(body.passes, 1);
}

TEST_F(CBaseThreadTest, StopBeforeTheFirstPassStillRunsOnePass) {
    CBaseThread thread;
    CountingBody body;
    std::atomic<bool> workerHeld{false};
    // Hold the worker just before its first pass until the stop has been asked.
    mHook = [&](const std::string& message) {
        // A search from position 0 matches the start of the message only, so the worker's other
        // lines and those of the other threads pass straight through.
        if (message.rfind("thread information", 0) != 0) return;
        workerHeld = true;
        // Relies on StopThread raising the exit request before it waits for the worker. In the
        // other order the two would wait for each other for good.
        WaitUntil([&] { return thread.IsThreadNeedExit() != 0; });
    };
    std::thread stopper([&] {
        WaitUntil([&] { return workerHeld.load(); });
        thread.StopThread();
    });
    ASSERT_EQ(thread.StartThread("early", &body, 0, 0, 0, 0), 1);
    stopper.join();
    // The hook refers to locals of this test, so it is dropped before they go out of scope. The
    // worker has been joined by then.
    mHook = nullptr;
    EXPECT_EQ(body.passes, 1);
    EXPECT_EQ(thread.IsThreadExit(), 1);
}

TEST_F(CBaseThreadTest, PauseLetsThePassFinishAndStartsNoOtherUntilResumed) {
    CBaseThread thread;
    // Both events must be used up by the wait they release. If they stayed signalled, the timed
    // wait below would still see the first pass and report a pass that did not start.
    CBaseEvent entered(nullptr, 0);
    CBaseEvent proceed(nullptr, 0);
    CountingBody body;
    body.onPass = [&] {
        entered.Set();
        proceed.Wait();
    };
    ASSERT_EQ(thread.StartThread("pause", &body, 0, 0, 0, 0), 1);
    entered.Wait();
    thread.PauseThread();  // during pass 1
    proceed.Set();
    // The pass is counted after it gets past proceed, so this shows that the pause let the running
    // pass finish.
    WaitUntil([&] { return body.passes == 1; });
    // A result of 0 means that 50 ms went by without the signal that a new pass would have set.
    EXPECT_EQ(entered.Wait(50), 0) << "a pass started while paused";
    EXPECT_EQ(body.passes, 1);

    thread.ResumeThread();
    entered.Wait();  // pass 2
    thread.PauseThread();
    proceed.Set();
    WaitUntil([&] { return body.passes == 2; });
    // The stop must wake the paused worker and end it without another pass. The count staying at 2
    // shows this, unlike a stop before the first pass, where one pass still runs.
    thread.StopThread();  // while paused: no further pass
    EXPECT_EQ(body.passes, 2);
    EXPECT_EQ(thread.IsThreadExit(), 1);
}

TEST_F(CBaseThreadTest, StartOnARunningThreadKeepsItsBodyValueAndName) {
    CBaseThread thread;
    CountingBody first;
    CountingBody second;
    ASSERT_EQ(thread.StartThread("first", &first, 7, 0, 0, 0), 1);
    HANDLE handle = thread.GetThreadHandle();
    WaitUntil([&] { return first.passes > 0; });
    EXPECT_EQ(thread.StartThread("second", &second, 9, 0, 0, 0), 1);
    EXPECT_STREQ(thread.GetThreadName(), "first");
    EXPECT_EQ(thread.GetThreadHandle(), handle);
    // Waiting for one more pass after the second start shows that the first body is still the one
    // being driven, not merely that it ran once.
    int before = first.passes;
    WaitUntil([&] { return first.passes > before; });
    thread.StopThread();
    EXPECT_EQ(second.passes, 0);
    EXPECT_EQ(first.value, 7u);
    int created = 0;
    for (const TraceLine& line : Lines())
        if (line.message.rfind("thread create success", 0) == 0) ++created;
    EXPECT_EQ(created, 1);
}

TEST_F(CBaseThreadTest, RestartsAfterAStopAndAfterTheBodyEnded) {
    CBaseThread thread;
    CountingBody body;
    ASSERT_EQ(thread.StartThread("again", &body, 1, 0, 0, 0), 1);
    WaitUntil([&] { return body.passes > 0; });
    thread.StopThread();

    ASSERT_EQ(thread.StartThread("again", &body, 2, 0, 0, 0), 1);
    // The same body serves all the starts and its pass count carries over, so the value is what
    // proves that the new thread has run.
    WaitUntil([&] { return body.value == 2u; });
    thread.StopThread();

    body.result = 0;
    ASSERT_EQ(thread.StartThread("again", &body, 3, 0, 0, 0), 1);
    WaitUntil([&] { return thread.IsThreadExit() == 1; });
    // Taken after the thread has ended, so the number is stable. The wait below needs both value 4
    // and a higher count, which means a complete pass of the last start.
    int passes = body.passes;
    body.result = 1;
    // The ended thread is joined by this start.
    ASSERT_EQ(thread.StartThread("again", &body, 4, 0, 0, 0), 1);
    WaitUntil([&] { return body.value == 4u && body.passes > passes; });
    EXPECT_EQ(thread.IsThreadExit(), 0);
    thread.StopThread();
    EXPECT_EQ(thread.IsThreadExit(), 1);
}

// Both threads share one body object, so the value handed to ThreadLoop is the only thing that
// tells them apart; the atomic counters let them run in parallel.
TEST_F(CBaseThreadTest, OneBodyDrivesTwoThreadsToldApartByValue) {
    struct Body : IThreadFuncInterface {
        std::atomic<int> seen[2] = {{0}, {0}};
        int ThreadLoop(uint64_t value) override {
            if (value < 2) ++seen[value];
            MS_Sleep(1);
            return 1;
        }
    } body;
    CBaseThread reader;
    CBaseThread writer;
    ASSERT_EQ(reader.StartThread("Source_Read", &body, 0, 0, 0x400000, 0), 1);
    ASSERT_EQ(writer.StartThread("Source_Write", &body, 1, 0, 0x400000, 0), 1);
    WaitUntil([&] { return body.seen[0] > 0 && body.seen[1] > 0; });
    reader.StopThread();
    writer.StopThread();
}

TEST_F(CBaseThreadTest, DestructorStopsAndJoinsARunningThread) {
    CountingBody body;
    auto* thread = new CBaseThread;
    ASSERT_EQ(thread->StartThread("joined", &body, 0, 0, 0, 0), 1);
    WaitUntil([&] { return body.passes > 0; });
    delete thread;
    // The destructor has to have joined by now. A pass lasts little more than 1 ms, so a thread
    // still alive would raise the count during the 20 ms sleep.
    int after = body.passes;
    MS_Sleep(20);
    EXPECT_EQ(body.passes, after);
    EXPECT_EQ(TaskCount(), mStartTasks);
}

// A thread cannot join itself, so both kinds of stop must return to the body. The pass then
// completes and is counted once, a warning is traced, and the handle stays open until another
// thread stops the object.
TEST_F(CBaseThreadTest, StopCalledByTheThreadItselfReturnsAndEndsAfterThePass) {
    for (bool immediate : {false, true}) {
        SCOPED_TRACE(immediate ? "StopThreadImmediate" : "StopThread");
        CBaseThread thread;
        CountingBody body;
        CountingBody other;
        std::atomic<int> startResult{-1};
        body.onPass = [&] {
            if (immediate)
                thread.StopThreadImmediate();
            else
                thread.StopThread();
            // Starting itself again changes nothing.
            startResult = thread.StartThread("other", &other, 5, 0, 0, 0);
        };
        ASSERT_EQ(thread.StartThread("selfstop", &body, 0, 0, 0, 0), 1);
        WaitUntil([&] { return thread.IsThreadExit() == 1; });
        EXPECT_EQ(body.passes, 1);
        // The nested start reports 1, as on any running thread, yet the other body gets no pass
        // and the name stays.
        EXPECT_EQ(startResult, 1);
        EXPECT_EQ(other.passes, 0);
        EXPECT_STREQ(thread.GetThreadName(), "selfstop");
        EXPECT_TRUE(HasWarningWith("name=selfstop"));
        thread.StopThread();  // joins the ended thread
        EXPECT_EQ(thread.GetThreadHandle(), nullptr);
    }
}

TEST_F(CBaseThreadTest, DestructorCalledByTheThreadItselfLetsTheThreadGo) {
    struct Owner : IThreadFuncInterface {
        // Created here and deleted by its own worker inside ThreadLoop, so the test must not use
        // this pointer once the thread has started.
        CBaseThread* thread = new CBaseThread;
        std::atomic<int> passes{0};
        std::atomic<uint32_t> tid{0};
        int ThreadLoop(uint64_t) override {
            tid = static_cast<uint32_t>(gettid());
            ++passes;
            delete thread;  // the thread must not touch the object afterwards
            thread = nullptr;
            // A result of 1 would normally ask for another pass. None may follow, since the object
            // that ran the loop is gone.
            return 1;
        }
    } owner;
    ASSERT_EQ(owner.thread->StartThread("selfdelete", &owner, 0, 0, 0, 0), 1);
    // Waits for the kernel thread to go as well: owner lives on this stack and must outlast the
    // worker, and the exit message is checked next.
    WaitUntil([&] { return owner.passes == 1 && TaskCount() == mStartTasks; });
    EXPECT_EQ(owner.passes, 1);
    EXPECT_TRUE(HasMessage(2, "thread exit, name=selfdelete, tid=" + TidText(owner.tid) + "\r\n"));
    EXPECT_TRUE(HasWarningWith("name=selfdelete"));
}

TEST_F(CBaseThreadTest, TraceLinesCarryNameHandleAndKernelId) {
    CBaseThread thread;
    CountingBody body;
    ASSERT_EQ(thread.StartThread("tracer", &body, 0, 0, 0, 0), 1);
    WaitUntil([&] { return body.passes > 0; });
    uint32_t tid = body.tid;
    thread.StopThread();

    std::vector<TraceLine> lines = Lines();
    // The handle's value is not known in advance, so any eight hex digits are accepted. The id is
    // given in decimal alone here, while the other messages carry the decimal and hex form.
    std::regex created("thread create success, thread handle=0x[0-9a-f]{8}, id=" + std::to_string(tid) +
                       ", name=tracer\r\n");
    bool sawCreated = false;
    for (const TraceLine& line : lines)
        if (line.level == 2 && std::regex_match(line.message, created)) sawCreated = true;
    EXPECT_TRUE(sawCreated);
    std::string ids = "name=tracer, tid=" + TidText(tid) + "\r\n";
    EXPECT_TRUE(HasMessage(2, "thread information, " + ids));
    EXPECT_TRUE(HasMessage(2, "thread exit, " + ids));
    EXPECT_TRUE(HasMessage(2, "prepare exit thread..., " + ids));
    EXPECT_TRUE(HasMessage(2, "thread exit over, " + ids));
    // The worker traces from its own kernel thread: the id it reports is the trace's lwp.
    for (const TraceLine& line : lines)
        if (line.message.rfind("thread information", 0) == 0) {
            EXPECT_EQ(line.lwp, std::to_string(tid));
        }
}

TEST_F(CBaseThreadTest, AutoDetachedThreadReleasesItsOwnHandle) {
    CBaseThread thread;
    CountingBody body;
    body.result = 0;
    ASSERT_EQ(thread.StartThread("detach", &body, 0, 0, 0, 1), 1);
    // Nobody joins an auto-detached thread, so the cleared handle is the sign that it has released
    // itself.
    WaitUntil([&] { return thread.GetThreadHandle() == nullptr; });
    uint32_t tid = body.tid;
    // The last message can come later than the cleared handle, so it is awaited separately before
    // the counts are checked.
    WaitUntil([&] { return CountMessages("thread auto detach exit over, name=detach, tid=" + TidText(tid) + "\r\n") == 1; });
    EXPECT_EQ(thread.IsThreadExit(), 1);
    thread.StopThread();  // nothing left to join
    EXPECT_EQ(CountMessages("prepare exit thread..., name=detach, tid=" + TidText(tid) + "\r\n"), 0);
    // Restart after an auto-detached end.
    ASSERT_EQ(thread.StartThread("detach", &body, 1, 0, 0, 1), 1);
    WaitUntil([&] { return thread.GetThreadHandle() == nullptr; });
}

TEST_F(CBaseThreadTest, NullBodyFailsWithTheTraceAndStaysIdle) {
    struct Case {
        const char* name;
        // The failure message shows "unknown" in place of a null name.
        const char* shown;
    } cases[] = {{"nobody", "nobody"}, {nullptr, "unknown"}};
    for (const Case& c : cases) {
        CBaseThread thread;
        EXPECT_EQ(thread.StartThread(c.name, nullptr, 0, 0, 0, 0), 0);
        EXPECT_EQ(thread.IsThreadExit(), 1);
        EXPECT_EQ(thread.GetThreadHandle(), nullptr);
        EXPECT_TRUE(HasMessage(2, std::string("thread create failed, thread name=") + c.shown + "\r\n"));
    }
}

TEST_F(CBaseThreadTest, LongNameIsKeptTo127CharactersAndTheOsSees15) {
    std::string name;
    for (int i = 0; i < 200; ++i) name += static_cast<char>('a' + i % 26);
    CBaseThread thread;
    // This event has to stay signalled after one Set: further passes wait on it, and so does the
    // second start below, which keeps the same hook.
    CBaseEvent release(nullptr, 1);
    CountingBody body;
    body.onPass = [&] { release.Wait(); };
    ASSERT_EQ(thread.StartThread(name.c_str(), &body, 0, 0, 0, 0), 1);
    EXPECT_EQ(std::string(thread.GetThreadName()), name.substr(0, 127));
    // The worker is held in its hook from here on, so its entry under /proc exists while the name
    // is read.
    WaitUntil([&] { return body.tid != 0u; });
    std::ifstream comm("/proc/self/task/" + std::to_string(body.tid.load()) + "/comm");
    std::string osName;
    std::getline(comm, osName);
    // Linux keeps a thread name in 16 bytes including the terminator, which leaves 15 characters.
    EXPECT_EQ(osName, name.substr(0, 15));
    release.Set();
    thread.StopThread();

    ASSERT_EQ(thread.StartThread(nullptr, &body, 0, 0, 0, 0), 1);
    EXPECT_STREQ(thread.GetThreadName(), "");
    thread.StopThread();
}

TEST_F(CBaseThreadTest, StackSizeIsRoundedUpToMinimumAndPages) {
    const size_t minimum = static_cast<size_t>(PTHREAD_STACK_MIN);
    // Covers no request (0), a negative one, one far below the minimum, one that is no multiple of
    // a 4096-byte page (100000), 4 MiB exactly, and 4 MiB plus one byte.
    for (int requested : {0, -1, 1, 100000, 0x400000, 0x400001}) {
        SCOPED_TRACE(requested);
        struct Body : IThreadFuncInterface {
            std::atomic<size_t> stack{0};
            int ThreadLoop(uint64_t) override {
                // Asks for the real stack from inside the thread. If the query fails the size
                // stays 0 and the minimum check below fails.
                pthread_attr_t attr;
                size_t size = 0;
                if (pthread_getattr_np(pthread_self(), &attr) == 0) {
                    pthread_attr_getstacksize(&attr, &size);
                    pthread_attr_destroy(&attr);
                }
                stack = size;
                return 0;
            }
        } body;
        CBaseThread thread;
        ASSERT_EQ(thread.StartThread("stack", &body, 0, 0, requested, 0), 1);
        WaitUntil([&] { return thread.IsThreadExit() == 1; });
        thread.StopThread();
        size_t size = body.stack;
        EXPECT_GE(size, minimum);
        if (requested > 0) {
            EXPECT_GE(size, static_cast<size_t>(requested));
        }
    }
}

TEST_F(CBaseThreadTest, NonZeroPriorityStillStarts) {
    CBaseThread thread;
    CountingBody body;
    body.result = 0;
    ASSERT_EQ(thread.StartThread("prio", &body, 0, 2, 0, 0), 1);
    WaitUntil([&] { return thread.IsThreadExit() == 1; });
    thread.StopThread();
    EXPECT_EQ(body.passes, 1);
}

TEST_F(CBaseThreadTest, StopOnAnIdleObjectReturnsAtOnce) {
    CBaseThread thread;
    thread.StopThread();
    thread.StopThreadImmediate();
    EXPECT_EQ(thread.IsThreadExit(), 1);
    EXPECT_EQ(thread.GetThreadHandle(), nullptr);
    // Stopping an object that was not started must not trace anything either.
    EXPECT_EQ(Lines().size(), 0u);
}

TEST_F(CBaseThreadTest, StopImmediateEndsAThreadBlockedInAWaitOrSleep) {
    for (bool sleeping : {false, true}) {
        SCOPED_TRACE(sleeping ? "sleep" : "event wait");
        CBaseThread thread;
        // Nothing sets this event, so a worker waiting on it can get out only by the immediate
        // stop.
        CBaseEvent never(nullptr, 1);
        std::atomic<bool> blocked{false};
        CountingBody body;
        body.onPass = [&] {
            blocked = true;
            if (sleeping)
                MS_Sleep(1000000);
            else
                never.Wait();
        };
        ASSERT_EQ(thread.StartThread("immediate", &body, 0, 0, 0, 0), 1);
        WaitUntil([&] { return blocked.load(); });
        thread.StopThreadImmediate();
        EXPECT_EQ(thread.IsThreadExit(), 1);
        EXPECT_EQ(thread.GetThreadHandle(), nullptr);
        // The hook did not return, so the pass was cut off in the middle and is not counted.
        EXPECT_EQ(body.passes, 0);
        WaitForTaskCount(mStartTasks);
        // The object is usable again.
        body.onPass = nullptr;
        ASSERT_EQ(thread.StartThread("immediate", &body, 0, 0, 0, 0), 1);
        WaitUntil([&] { return body.passes > 0; });
        thread.StopThread();
    }
}

// Reads one field of the thread's stat line, numbered from 1 as in proc, and converts clock ticks
// to milliseconds. The thread must still exist.
uint64_t ProcMs(uint32_t tid, int field) {
    std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The thread name stands in parentheses and may itself hold spaces or ')', so the split starts
    // after the last ')' and the space behind it.
    std::string rest = text.substr(text.rfind(')') + 2);
    // Three placeholders make the index equal the field number: the first text after the name
    // lands at index 3.
    std::vector<std::string> fields{"", "", ""};  // fields 1 and 2 precede the ')'
    size_t pos = 0;
    while (pos < rest.size()) {
        size_t end = rest.find(' ', pos);
        if (end == std::string::npos) end = rest.size();
        fields.push_back(rest.substr(pos, end - pos));
        pos = end + 1;
    }
    // Multiplies before dividing: at 100 ticks per second, 15 ticks give 15 * 1000 / 100 = 150 ms,
    // whereas dividing first would give 0.
    return std::stoull(fields[static_cast<size_t>(field)]) * 1000 / static_cast<uint64_t>(sysconf(_SC_CLK_TCK));
}

TEST_F(CBaseThreadTest, RunTimeAgreesWithProcWithinOneTick) {
    CBaseThread thread;
    CBaseEvent burned(nullptr, 1);
    CBaseEvent release(nullptr, 1);
    CountingBody body;
    body.onPass = [&] {
        timespec start, now;
        // The loop burns 150 ms measured on the thread's own CPU clock, so time spent waiting for
        // a processor does not count. At 100 ticks per second that is 15 ticks.
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
        do {
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        } while ((now.tv_sec - start.tv_sec) * 1000000000L + (now.tv_nsec - start.tv_nsec) < 150000000L);
        burned.Set();
        // Parks the worker so that its CPU time stands still between the two readings compared
        // below.
        release.Wait();
    };
    ASSERT_EQ(thread.StartThread("cpu", &body, 0, 0, 0, 0), 1);
    burned.Wait();
    uint64_t kernel = 99;
    uint64_t user = 99;
    ASSERT_EQ(GetThreadRunTimeInfoIn_Win32(thread.GetThreadHandle(), &kernel, &user), 1);
    const uint64_t tick = 1000 / static_cast<uint64_t>(sysconf(_SC_CLK_TCK));
    uint32_t tid = body.tid;
    // Field 14 is user time and field 15 system time. Both sources may round differently, hence
    // the margin of one tick, 10 ms at 100 ticks per second.
    EXPECT_NEAR(static_cast<double>(user), static_cast<double>(ProcMs(tid, 14)), static_cast<double>(tick));
    EXPECT_NEAR(static_cast<double>(kernel), static_cast<double>(ProcMs(tid, 15)), static_cast<double>(tick));
    EXPECT_GT(user + kernel, 0u);

    HANDLE old = thread.GetThreadHandle();
    release.Set();
    thread.StopThread();
    // Non-zero start values show that the failing call writes zeros itself instead of leaving the
    // outputs alone.
    kernel = user = 99;
    EXPECT_EQ(GetThreadRunTimeInfoIn_Win32(old, &kernel, &user), 0);  // closed handle
    EXPECT_EQ(kernel, 0u);
    EXPECT_EQ(user, 0u);
}

TEST_F(CBaseThreadTest, RunTimeOfAnInvalidOrEndedThreadIsZero) {
    int local = 0;
    // Tries null and the address of a plain int, which is no thread handle; both must be refused
    // with the outputs zeroed.
    for (HANDLE handle : {static_cast<HANDLE>(nullptr), static_cast<HANDLE>(&local)}) {
        uint64_t kernel = 5;
        uint64_t user = 5;
        EXPECT_EQ(GetThreadRunTimeInfoIn_Win32(handle, &kernel, &user), 0);
        EXPECT_EQ(kernel, 0u);
        EXPECT_EQ(user, 0u);
    }
    CBaseThread thread;
    CountingBody body;
    body.result = 0;
    ASSERT_EQ(thread.StartThread("ended", &body, 0, 0, 0, 0), 1);
    // Gone from the system, handle not yet closed: its id may already belong to another thread.
    WaitForTaskCount(mStartTasks);
    EXPECT_NE(thread.GetThreadHandle(), nullptr);
    uint64_t kernel = 5;
    uint64_t user = 5;
    EXPECT_EQ(GetThreadRunTimeInfoIn_Win32(thread.GetThreadHandle(), &kernel, &user), 0);
    EXPECT_EQ(kernel + user, 0u);
    thread.StopThread();
}

TEST_F(CBaseThreadTest, ManyStartsAndStopsLeaveNoThreadBehind) {
    CountingBody body;
    CBaseThread thread;
    for (int i = 0; i < 20; ++i) {
        // Mixes the ways to end: a body that returns 0, auto-detach when i % 5 is 4, and a stop on
        // even rounds. Round 5 leaves its thread running, and round 6 then sets the result to 0,
        // so that thread may end by itself just as the next start arrives.
        body.result = i % 3 == 0 ? 0 : 1;
        ASSERT_EQ(thread.StartThread("cycle", &body, static_cast<uint64_t>(i), 0, 0, i % 5 == 4 ? 1 : 0), 1);
        if (i % 2 == 0) thread.StopThread();
    }
    thread.StopThread();
    WaitForTaskCount(mStartTasks);
}
}  // namespace
