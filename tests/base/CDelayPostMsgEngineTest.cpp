/*
 * Tests an engine that holds window messages for a delay and then posts them from its own worker
 * thread, telling an optional callback about each one. The test thread queues messages, waits for
 * the callbacks and drains the target window, comparing order, values and times.
 * UpdateNextPostTime serves as a probe of the queue, since it returns 0xFFFFFFFF when nothing is
 * queued. Further tests cover removal, stopping and restarting, and calls made from inside a
 * callback. The last one starts this program again with a shifted tick, to cross the point where
 * the 32-bit tick wraps to zero.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/base/CDelayPostMsgEngine.h"
#include "common/base/CQueuedWindowTarget.h"
#include "common/base/DbgOutput.h"
#include "common/base/MSTime.h"
#include "common/base/SysCmd.h"
#include "common/base/WindowMessage.h"
#include "tests/support/TickWrap.h"

namespace {
// Given as the message number in a removal, this matches all numbers.
constexpr unsigned int kAny = 0xFFFFFFFFu;
// The engine merely compares and hands back owners in these tests, so any distinct value will do.
HWND Owner(uintptr_t n) { return reinterpret_cast<HWND>(n); }

// A 64-bit clock of the test's own, so elapsed times do not suffer from the wrap of the engine's
// 32-bit tick.
uint64_t SteadyMs() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

// Records every callback with the tick and thread it ran on.
class RecordingCallback : public IDelayMSGPostCallback {
public:
    struct Posted {
        HWND owner;
        HWND target;
        unsigned int message;
        uint64_t wParam;
        int64_t lParam;
        uint64_t userData;
        uint64_t steadyMs;
        std::thread::id thread;
    };
    void OnDelayMsgPosted(HWND owner, HWND target, unsigned int message, uint64_t wParam, int64_t lParam,
                          uint64_t userData) override {
        std::lock_guard<std::mutex> guard(mLock);
        mPosted.push_back(
            Posted{owner, target, message, wParam, lParam, userData, SteadyMs(), std::this_thread::get_id()});
    }
    // Returns a copy, so the caller can go through it without holding the lock while the worker
    // goes on recording.
    std::vector<Posted> Snapshot() {
        std::lock_guard<std::mutex> guard(mLock);
        return mPosted;
    }
    // Waits until count callbacks ran; false after a generous time-out.
    bool WaitCount(size_t count, int timeoutMs = 5000) {
        // The time-out adds up the 5 ms sleeps and not real time, so the actual wait can be
        // somewhat longer than timeoutMs.
        for (int waited = 0; waited < timeoutMs; waited += 5) {
            if (Snapshot().size() >= count) return true;
            MS_Sleep(5);
        }
        return false;
    }

private:
    std::mutex mLock;
    std::vector<Posted> mPosted;
};

// Ends when waitMs passes without a message, so the argument is the quiet time at the end and not
// a limit on the whole call.
std::vector<unsigned int> Drain(CQueuedWindowTarget& window, uint32_t waitMs) {
    std::vector<unsigned int> messages;
    MSG msg;
    while (window.WaitMessage(waitMs, &msg)) messages.push_back(msg.message);
    return messages;
}
}  // namespace

TEST(WindowMessage, UnknownHandlesAndForeignOwnersAreRefused) {
    CQueuedWindowTarget window;
    ASSERT_NE(window.GetHwnd(), nullptr);
    EXPECT_EQ(PostMessageW(Owner(0x1234), 1, 0, 0), FALSE);
    EXPECT_EQ(PostMessageW(window.GetHwnd(), 7, 1, -1), TRUE);
    EXPECT_EQ(PostMessageW(window.GetHwnd(), 8, 2, -2), TRUE);
    MSG msg{};
    // Another thread does not own the window: nothing taken.
    std::thread([&] { EXPECT_EQ(PeekMessageW(&msg, window.GetHwnd(), 7, 7, PM_REMOVE), FALSE); }).join();
    EXPECT_EQ(PeekMessageW(&msg, window.GetHwnd(), 7, 8, PM_REMOVE), FALSE);  // one number only
    // A null window covers the windows of the calling thread, and message 8 is taken although 7
    // was posted before it.
    EXPECT_EQ(PeekMessageW(&msg, nullptr, 8, 8, PM_REMOVE), TRUE);
    EXPECT_EQ(msg.hwnd, window.GetHwnd());
    EXPECT_EQ(msg.message, 8u);
    EXPECT_EQ(msg.wParam, 2u);
    EXPECT_EQ(msg.lParam, -2);
    // Message 7 is still there, so neither refused call removed anything.
    EXPECT_EQ(window.GetCount(), 1);
    // The handle is kept beyond the life of its window to show that it stops being valid when the
    // window is destroyed.
    HWND stale;
    {
        CQueuedWindowTarget gone;
        stale = gone.GetHwnd();
        EXPECT_EQ(IsWindow(stale), TRUE);
    }
    EXPECT_EQ(IsWindow(stale), FALSE);
    EXPECT_EQ(PostMessageW(stale, 1, 0, 0), FALSE);
}

TEST(CDelayPostMsgEngine, PostsInDueOrderNeverEarlyOnTheWorker) {
    // Window and callback are declared before the engine, so they are destroyed after it and
    // outlive its worker.
    CQueuedWindowTarget window;
    RecordingCallback callback;
    CDelayPostMsgEngine engine;
    EXPECT_EQ(engine.UpdateNextPostTime(), 0xFFFFFFFFu);
    engine.Start();
    // Taken before the first message is queued, so the measured time can never be shorter than the
    // real delay.
    const uint64_t queued = SteadyMs();
    // The number of each message equals its delay, and the other values follow from it: 300 gives
    // wParam 3, lParam -3 and user data 33. The loop below can thus check them all from the number
    // alone. They are queued out of order on purpose.
    engine.DelayPostMsg(300, Owner(1), window.GetHwnd(), 300, 3, -3, &callback, 33);
    engine.DelayPostMsg(100, Owner(1), window.GetHwnd(), 100, 1, -1, &callback, 11);
    engine.DelayPostMsg(200, Owner(1), window.GetHwnd(), 200, 2, -2, &callback, 22);
    engine.DelayPostMsg(0, Owner(1), window.GetHwnd(), 0, 0, 0, &callback, 0);
    ASSERT_TRUE(callback.WaitCount(4));
    EXPECT_EQ(Drain(window, 100), (std::vector<unsigned int>{0, 100, 200, 300}));
    std::vector<RecordingCallback::Posted> posted = callback.Snapshot();
    ASSERT_EQ(posted.size(), 4u);
    for (const auto& p : posted) {
        EXPECT_GE(p.steadyMs - queued, p.message) << "message " << p.message << " posted early";
        EXPECT_EQ(p.userData, p.message / 100 * 11);
        EXPECT_EQ(p.wParam, p.message / 100);
        EXPECT_EQ(p.lParam, -static_cast<int64_t>(p.message / 100));
        EXPECT_EQ(p.target, window.GetHwnd());
        EXPECT_EQ(p.owner, Owner(1));
        EXPECT_NE(p.thread, std::this_thread::get_id());
        // All callbacks must come from one and the same worker, not just from some thread other
        // than the test's.
        EXPECT_EQ(p.thread, posted[0].thread);
    }
    engine.Stop();
}

TEST(CDelayPostMsgEngine, QueuedBeforeStartPostsAfterIt) {
    CQueuedWindowTarget window;
    CDelayPostMsgEngine engine;
    engine.DelayPostMsg(0, Owner(1), window.GetHwnd(), 5, 0, 0, nullptr, 0);
    EXPECT_NE(engine.UpdateNextPostTime(), 0xFFFFFFFFu);
    MSG msg;
    // Although the message is due at once, nothing may arrive while no worker is running.
    EXPECT_FALSE(window.WaitMessage(100, &msg));
    engine.Start();
    ASSERT_TRUE(window.WaitMessage(5000, &msg));
    EXPECT_EQ(msg.message, 5u);
    engine.Stop();
}

TEST(CDelayPostMsgEngine, StopDiscardsTheQueueAndStartRunsAgain) {
    CQueuedWindowTarget window;
    CDelayPostMsgEngine engine;
    engine.Start();
    for (unsigned int i = 0; i < 5; ++i)
        engine.DelayPostMsg(150, Owner(1), window.GetHwnd(), i, 0, 0, nullptr, 0);
    // Stop comes well within the 150 ms delay, so the five messages are meant to be still queued
    // at this point.
    engine.Stop();
    EXPECT_EQ(engine.UpdateNextPostTime(), 0xFFFFFFFFu);
    // Waiting 300 ms goes past the time at which the discarded messages would have been due.
    EXPECT_TRUE(Drain(window, 300).empty());
    engine.Start();
    engine.DelayPostMsg(0, Owner(1), window.GetHwnd(), 9, 0, 0, nullptr, 0);
    EXPECT_EQ(Drain(window, 300), std::vector<unsigned int>{9});
}

TEST(CDelayPostMsgEngine, RemovalMatchesOwnerTargetAndNumber) {
    struct Case {
        const char* name;
        // The lambdas in the table capture nothing, so they convert to plain function pointers.
        void (*remove)(CDelayPostMsgEngine&, HWND window, HWND other);
        std::vector<unsigned int> left;
    };
    // Queued: (owner 1, window, 1), (owner 1, window, 2), (owner 2, window, 1), (owner 1, other, 1 as 4).
    const Case cases[] = {
        {"every number of one pair",
         [](CDelayPostMsgEngine& e, HWND w, HWND) { e.RemoveDelayPostMsg(Owner(1), w, kAny, 0); },
         {1, 4}},
        {"one number of one pair",
         [](CDelayPostMsgEngine& e, HWND w, HWND) { e.RemoveDelayPostMsg(Owner(1), w, 2, 0); },
         {1, 1, 4}},
        {"another owner only",
         [](CDelayPostMsgEngine& e, HWND w, HWND) { e.RemoveDelayPostMsg(Owner(2), w, 1, 0); },
         {1, 2, 4}},
        {"all of one number",
         [](CDelayPostMsgEngine& e, HWND, HWND) { e.RemoveAllDelayPostMsg(1, 0); },
         {2, 4}},
        {"all", [](CDelayPostMsgEngine& e, HWND, HWND) { e.RemoveAllDelayPostMsg(kAny, 0); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CQueuedWindowTarget window;
        CQueuedWindowTarget other;
        CDelayPostMsgEngine engine;
        engine.DelayPostMsg(0, Owner(1), window.GetHwnd(), 1, 0, 0, nullptr, 0);
        engine.DelayPostMsg(0, Owner(1), window.GetHwnd(), 2, 0, 0, nullptr, 0);
        engine.DelayPostMsg(0, Owner(2), window.GetHwnd(), 1, 0, 0, nullptr, 0);
        // This message has the same owner but another target, so a removal that ignored the target
        // would take it too.
        engine.DelayPostMsg(0, Owner(1), other.GetHwnd(), 4, 0, 0, nullptr, 0);
        // The removal runs before Start, so no message can slip out to a window first.
        c.remove(engine, window.GetHwnd(), other.GetHwnd());
        engine.Start();
        std::vector<unsigned int> got = Drain(window, 200);
        // The second window is appended after the first, which is why 4 stands last in the
        // expected lists.
        for (unsigned int m : Drain(other, 50)) got.push_back(m);
        EXPECT_EQ(got, c.left);
        engine.Stop();
    }
}

TEST(CDelayPostMsgEngine, PurgeTakesPostedCopiesFromTheCallersTargetsOnly) {
    CQueuedWindowTarget window;
    RecordingCallback callback;
    CDelayPostMsgEngine engine;
    engine.Start();
    engine.DelayPostMsg(0, Owner(1), window.GetHwnd(), 3, 0, 0, &callback, 0);
    engine.DelayPostMsg(0, Owner(1), window.GetHwnd(), 3, 0, 0, &callback, 0);
    // Both callbacks having run means that the two copies have been posted to the window, where
    // the purge has to find them.
    ASSERT_TRUE(callback.WaitCount(2));
    // A queued one of the same pair triggers the purge of the copies already posted.
    engine.DelayPostMsg(60000, Owner(1), window.GetHwnd(), 3, 0, 0, &callback, 0);
    // The last argument 1 asks for the purge. The queued message is removed from any thread, but
    // the posted copies can be taken out just by the thread that owns the window.
    std::thread([&] { engine.RemoveDelayPostMsg(Owner(1), window.GetHwnd(), 3, 1); }).join();
    EXPECT_EQ(window.GetCount(), 2);  // another thread's purge leaves the owner's queue alone
    // The first removal took the queued message, so a new one is needed to trigger the purge
    // again, this time on the owner's thread.
    engine.DelayPostMsg(60000, Owner(1), window.GetHwnd(), 3, 0, 0, &callback, 0);
    engine.RemoveDelayPostMsg(Owner(1), window.GetHwnd(), 3, 1);
    EXPECT_EQ(window.GetCount(), 0);
    EXPECT_EQ(engine.UpdateNextPostTime(), 0xFFFFFFFFu);
    engine.Stop();
}

TEST(CDelayPostMsgEngine, PostToAnUnknownWindowIsDroppedAndTold) {
    RecordingCallback callback;
    CDelayPostMsgEngine engine;
    engine.Start();
    HWND stale;
    {
        CQueuedWindowTarget gone;
        stale = gone.GetHwnd();
    }
    // One handle was valid once and the other never was. In both cases the callback must still
    // run, so that a caller can release what it tied to the user data.
    engine.DelayPostMsg(0, Owner(1), stale, 1, 0, 0, &callback, 5);
    engine.DelayPostMsg(0, Owner(1), Owner(0xDEAD), 2, 0, 0, &callback, 6);
    ASSERT_TRUE(callback.WaitCount(2));
    EXPECT_EQ(callback.Snapshot()[0].userData, 5u);
    EXPECT_EQ(callback.Snapshot()[1].userData, 6u);
    engine.Stop();
}

namespace {
// A callback that queues, removes and stops the engine from the worker thread.
class MeddlingCallback : public IDelayMSGPostCallback {
public:
    CDelayPostMsgEngine* engine = nullptr;
    HWND window = nullptr;
    std::atomic<int> calls{0};
    void OnDelayMsgPosted(HWND, HWND, unsigned int message, uint64_t, int64_t, uint64_t) override {
        // The count rises before the other calls, so the test thread can see 2 while this callback
        // is still at work.
        ++calls;
        if (message == 1) {
            engine->DelayPostMsg(0, Owner(1), window, 2, 0, 0, this, 0);  // due at once, same pass
            engine->RemoveAllDelayPostMsg(3, 0);                          // a queued one, not due yet
        } else if (message == 2) {
            engine->Stop();
        }
    }
};
}  // namespace

TEST(CDelayPostMsgEngine, CallbacksMayQueueRemoveAndStop) {
    CQueuedWindowTarget window;
    CDelayPostMsgEngine engine;
    MeddlingCallback callback;
    callback.engine = &engine;
    callback.window = window.GetHwnd();
    std::vector<std::pair<int, std::string>> lines;
    std::mutex linesLock;
    // The collector captures nothing and gets its lock and list through self. The text is built
    // from the given length and does not depend on a terminator.
    auto collect = [](void* self, int level, const char* line, int length) {
        auto* sink = static_cast<std::pair<std::mutex*, std::vector<std::pair<int, std::string>>*>*>(self);
        std::lock_guard<std::mutex> guard(*sink->first);
        sink->second->emplace_back(level, std::string(line, static_cast<size_t>(length)));
    };
    std::pair<std::mutex*, std::vector<std::pair<int, std::string>>*> sink{&linesLock, &lines};
    DbgOutputAddCallback(collect, &sink);
    // Messages 3 and 4 are due much later than the test needs: 3 is removed by the callback and 4
    // is thrown away by Stop, so neither may reach the window.
    engine.DelayPostMsg(5000, Owner(1), window.GetHwnd(), 3, 0, 0, &callback, 0);
    engine.DelayPostMsg(5000, Owner(1), window.GetHwnd(), 4, 0, 0, &callback, 0);
    engine.DelayPostMsg(0, Owner(1), window.GetHwnd(), 1, 0, 0, &callback, 0);
    engine.Start();
    for (int waited = 0; callback.calls.load() < 2 && waited < 5000; waited += 5) MS_Sleep(5);
    engine.Stop();  // joins the worker that was told to stop from its callback
    DbgOutputDelCallback(collect);
    EXPECT_EQ(callback.calls.load(), 2);
    EXPECT_EQ(Drain(window, 50), (std::vector<unsigned int>{1, 2}));
    EXPECT_EQ(engine.UpdateNextPostTime(), 0xFFFFFFFFu);
    int refusals = 0;
    // The list is read without linesLock, since the worker has been joined and the collector
    // unregistered by now.
    for (const auto& [level, line] : lines)
        if (line.find("CDelayPostMsgEngine::Stop called on the DelayMsg thread") != std::string::npos) {
            EXPECT_EQ(level, DBG_LEVEL_WARNING);
            ++refusals;
        }
    // One warning belongs to the call from the callback. The second Stop, made by the test thread,
    // must not add another.
    EXPECT_EQ(refusals, 1);
    // Runs again afterwards.
    engine.Start();
    engine.DelayPostMsg(0, Owner(1), window.GetHwnd(), 6, 0, 0, nullptr, 0);
    EXPECT_EQ(Drain(window, 300), std::vector<unsigned int>{6});
}

// Runs in a child whose tick starts some seconds before the wrap; see the next test.
TEST(CDelayPostMsgEngineChild, DISABLED_DelaysAcrossTheWrap) {
    ASSERT_NE(std::getenv("ZOLT_TICK_OFFSET_MS"), nullptr);
    // This is 0xFFFFFF6A, which lies exactly 150 below the wrap.
    const uint32_t mark = 0xFFFFFFFFu - 150u + 1u;  // 150 ms before the wrap
    // A sleep that overshot the wrap (a busy machine) places it again and tries once more.
    uint32_t start = 0;
    for (int attempt = 0; attempt < 5 && start < mark; ++attempt) {
        zolt_test::KeepTickWrapAhead(500, 1000);
        while (static_cast<int32_t>(MS_GetTime() - mark) < 0) MS_Sleep(1);
        // A tick read after the wrap is a small number below mark, which sends the loop round
        // again.
        start = MS_GetTime();
    }
    ASSERT_GE(start, mark) << "no try saw the tick in the last 150 ms before the wrap";
    CQueuedWindowTarget window;
    RecordingCallback callback;
    CDelayPostMsgEngine engine;
    EXPECT_EQ(engine.UpdateNextPostTime(), 0xFFFFFFFFu);
    engine.Start();
    const uint64_t queued = SteadyMs();
    engine.DelayPostMsg(300, Owner(1), window.GetHwnd(), 300, 0, 0, &callback, 0);  // due after the wrap
    // With start at 0xFFFFFF6A this one is due at 0xFFFFFFCE and the 300 ms one at 150, so
    // comparing the ticks as plain numbers would reverse the order.
    engine.DelayPostMsg(100, Owner(1), window.GetHwnd(), 100, 0, 0, &callback, 0);
    // The earliest is the one due before the wrap, though the other's tick is the smaller number.
    EXPECT_LT(static_cast<uint32_t>(engine.UpdateNextPostTime() - start), 250u);
    ASSERT_TRUE(callback.WaitCount(2));
    std::vector<RecordingCallback::Posted> posted = callback.Snapshot();
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0].message, 100u);
    EXPECT_EQ(posted[1].message, 300u);
    for (const auto& p : posted) EXPECT_GE(p.steadyMs - queued, p.message) << "message " << p.message;
    // The tick was at least mark before, so a smaller value now can only come from passing zero.
    EXPECT_LT(MS_GetTime(), start);  // the tick did wrap meanwhile
    engine.Stop();
}

// The offset makes up the gap between the clock and 3000 ms before the wrap. With the clock at
// 5000 it is 4294967296 - 3000 - 5000 = 4294959296, and the two add up to 4294964296.
TEST(CDelayPostMsgEngine, DelaysAcrossTheTickWrap) {
    // steady_clock is CLOCK_MONOTONIC, the tick's own clock: the child starts 3 s before the wrap.
    const uint32_t offset = static_cast<uint32_t>(0x100000000ull - 3000u - (SteadyMs() & 0xFFFFFFFFu));
    int exitCode = -1;
    // The command runs this same program through its process number, because /proc/self would mean
    // the process that looks it up. The variable is set for the child alone, so the tick here is
    // not shifted.
    ASSERT_EQ(do_syscmd(nullptr, 0, &exitCode,
                        "ZOLT_TICK_OFFSET_MS=%u /proc/%d/exe --gtest_also_run_disabled_tests "
                        "--gtest_filter=CDelayPostMsgEngineChild.DISABLED_DelaysAcrossTheWrap",
                        offset, static_cast<int>(getpid())),
              1);
    // The child exits with 0 when its test passed, so failures over there are reported here as
    // well.
    EXPECT_EQ(exitCode, 0);
}
