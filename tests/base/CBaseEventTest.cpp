#include "common/base/CBaseEvent.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/ThreadState.h"

namespace {

using namespace std::chrono_literals;

// Threads that each run one wait. AllAsleep tells when every one has started its wait and sleeps
// in it, seen twice a little apart (within 10 s): a Set after it finds all of them waiting.
class WaitingThreads {
public:
    ~WaitingThreads() { Join(); }
    void Start(std::function<void()> wait) {
        mTids.push_back(std::make_unique<std::atomic<pid_t>>(0));
        std::atomic<pid_t>* tid = mTids.back().get();
        mThreads.emplace_back([tid, wait] {
            *tid = zolt_test::CurrentThreadId();
            wait();
        });
    }
    bool AllAsleep() const {
        return zolt_test::WaitUntilSeenAsleep([this] {
            bool all = true;
            for (const auto& tid : mTids) all = all && zolt_test::ThreadSleeps(tid->load());
            return all;
        });
    }
    void Join() {
        for (std::thread& t : mThreads)
            if (t.joinable()) t.join();
    }

private:
    std::vector<std::unique_ptr<std::atomic<pid_t>>> mTids;
    std::vector<std::thread> mThreads;
};

TEST(CBaseEvent, WaitsTimeOutWhenNotSignalled) {
    CBaseEvent e;
    EXPECT_EQ(e.Wait(uint64_t{0}), 0);
    EXPECT_EQ(e.Wait(uint64_t{20}), 0);
    EXPECT_EQ(e.WaitUS(999), 0);
    CBaseEvent* list[] = {&e};
    EXPECT_EQ(WaitMultiEvent(1, list, 0, 10), WAIT_TIMEOUT);
}

TEST(CBaseEvent, AutoResetReleasesOneWaitPerSet) {
    CBaseEvent e;
    e.Set();
    e.Set();
    EXPECT_EQ(e.Wait(uint64_t{0}), 1);
    EXPECT_EQ(e.Wait(uint64_t{0}), 0);
}

TEST(CBaseEvent, ManualResetStaysSignalledUntilReset) {
    CBaseEvent e(nullptr, 1);
    e.Set();
    EXPECT_EQ(e.Wait(uint64_t{0}), 1);
    EXPECT_EQ(e.Wait(uint64_t{0}), 1);
    e.Reset();
    EXPECT_EQ(e.Wait(uint64_t{0}), 0);
}

TEST(CBaseEvent, SetFromAnotherThreadReleasesUnlimitedWaits) {
    for (int manual = 0; manual <= 1; ++manual) {
        CBaseLock shared;
        CBaseEvent e(&shared, manual);
        std::atomic<int> released{0};
        std::thread waiter([&] {
            // 2^32 ms and more must mean "no limit", not a poll of the low bits.
            released += e.WaitUS(uint64_t{0x100000000} * 1000);
            released += e.Wait(uint64_t{0xFFFFFFFF});
        });
        while (!e.IsWaiting()) std::this_thread::sleep_for(1ms);
        e.Set();
        if (!manual) {
            while (released.load() < 1) std::this_thread::sleep_for(1ms);
            while (!e.IsWaiting()) std::this_thread::sleep_for(1ms);
            e.Set();
        }
        waiter.join();
        EXPECT_EQ(released, 2);
        EXPECT_EQ(e.IsWaiting(), 0);
    }
}

TEST(CBaseEvent, WaitMultiEventAnyAndAll) {
    CBaseEvent a, b, c(nullptr, 1);
    CBaseEvent* list[] = {&a, &b, &c};
    b.Set();
    EXPECT_EQ(WaitMultiEvent(3, list, 0, 0), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(WaitMultiEvent(3, list, 0, 0), WAIT_TIMEOUT);  // auto reset consumed it
    a.Set();
    c.Set();
    EXPECT_EQ(WaitMultiEvent(3, list, 1, 10), WAIT_TIMEOUT);  // b is missing
    std::thread setter([&] {
        std::this_thread::sleep_for(20ms);
        b.Set();
    });
    EXPECT_EQ(WaitMultiEvent(3, list, 1, INFINITE), WAIT_OBJECT_0);
    setter.join();
    EXPECT_EQ(a.Wait(uint64_t{0}), 0);  // consumed by the wait for all
    EXPECT_EQ(c.Wait(uint64_t{0}), 1);  // manual reset stays signalled
    EXPECT_EQ(WaitMultiEvent(0, list, 0, 0), WAIT_FAILED);
}

// A gate opened and closed again at once (Resume then Pause) must still let through every thread
// that waited at it when it opened; only a thread arriving after the close stays.
TEST(CBaseEvent, ManualResetReleasesEveryWaiterEvenWhenResetAtOnce) {
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        CBaseEvent gate(nullptr, 1);
        CBaseEvent other;
        std::atomic<int> released{0};
        std::atomic<int> any{-1};
        WaitingThreads waiters;
        for (int i = 0; i < 2; ++i) waiters.Start([&] { released += gate.Wait(uint64_t{5000}); });
        waiters.Start([&] {
            CBaseEvent* list[] = {&other, &gate};
            any = static_cast<int>(WaitMultiEvent(2, list, 0, 5000));
        });
        EXPECT_TRUE(waiters.AllAsleep());
        gate.Set();
        gate.Reset();
        waiters.Join();
        EXPECT_EQ(released, 2);
        EXPECT_EQ(any, static_cast<int>(WAIT_OBJECT_0 + 1));
        EXPECT_EQ(gate.Wait(uint64_t{0}), 0);
        if (::testing::Test::HasFailure()) break;
    }
}

// An auto-reset signal releases exactly one of several waiters and is used up by it; two Sets in
// a row release two, even before either released thread has run.
TEST(CBaseEvent, AutoResetSetReleasesOneOfSeveralWaiters) {
    CBaseEvent e;
    std::atomic<int> released{0};
    WaitingThreads waiters;
    for (int i = 0; i < 3; ++i) waiters.Start([&] { released += e.Wait(uint64_t{20000}); });
    EXPECT_TRUE(waiters.AllAsleep());
    e.Set();
    for (int i = 0; i < 5000 && released == 0; ++i) std::this_thread::sleep_for(2ms);
    std::this_thread::sleep_for(50ms);  // time for a wrong second release to show
    EXPECT_EQ(released, 1);
    EXPECT_EQ(e.Wait(uint64_t{0}), 0);  // used up by the waiter it released
    e.Set();
    e.Set();
    waiters.Join();
    EXPECT_EQ(released, 3);
}

TEST(CAutoBaseLock, NullLockIsIgnoredAndRecursionWorks) {
    { CAutoBaseLock none(nullptr); }
    CBaseLock lock;
    CAutoBaseLock outer(&lock);
    CAutoBaseLock inner(&lock);
    std::atomic<bool> acquired{false};
    std::thread other([&] {
        lock.Lock();
        acquired = true;
        lock.Unlock();
    });
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(acquired);
    lock.Unlock();
    lock.Unlock();
    other.join();
    lock.Lock();
    lock.Lock();  // balance the two guards' unlocks
    EXPECT_TRUE(acquired);
}

}  // namespace
