// How late a delayed message is posted after its due tick, beside a plain timed wait on a
// condition variable to the same deadline (the best a sleeping worker can do). Goal: within
// 1 ms of the plain wait. Counters: mean lateness in microseconds.
#include <benchmark/benchmark.h>
#include <pthread.h>

#include <atomic>
#include <ctime>

#include "common/base/CDelayPostMsgEngine.h"
#include "common/base/CQueuedWindowTarget.h"
#include "common/base/MSTime.h"

namespace {
constexpr unsigned int kDelayMs = 5;

uint64_t MonotonicUs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000u + static_cast<uint64_t>(ts.tv_nsec) / 1000u;
}

class PostClock : public IDelayMSGPostCallback {
public:
    std::atomic<uint64_t> postedUs{0};
    std::atomic<uint64_t> count{0};
    void OnDelayMsgPosted(HWND, HWND, unsigned int, uint64_t, int64_t, uint64_t) override {
        postedUs = MonotonicUs();
        ++count;
    }
};

void BM_DelayPostMsgLateness(benchmark::State& state) {
    CQueuedWindowTarget window;
    PostClock clock;
    CDelayPostMsgEngine engine;
    engine.Start();
    double totalLateUs = 0;
    for (auto _ : state) {
        // The due tick begins at (tick + delay) ms of the monotonic clock (no tick offset here).
        const uint64_t nowUs = MonotonicUs();
        const uint64_t dueUs = (nowUs / 1000u + kDelayMs) * 1000u;
        engine.DelayPostMsg(kDelayMs, nullptr, window.GetHwnd(), 1, 0, 0, &clock, 0);
        const uint64_t before = clock.count.load();
        MSG msg;
        window.WaitMessage(1000, &msg);
        while (clock.count.load() == before) {
        }  // the callback follows the post
        totalLateUs += static_cast<double>(static_cast<int64_t>(clock.postedUs.load() - dueUs));
    }
    engine.Stop();
    state.counters["lateness_us"] = totalLateUs / static_cast<double>(state.iterations());
}

void BM_CondTimedwaitLateness(benchmark::State& state) {
    pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
    pthread_condattr_t attr;
    pthread_condattr_init(&attr);
    pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
    pthread_cond_t cond;
    pthread_cond_init(&cond, &attr);
    double totalLateUs = 0;
    for (auto _ : state) {
        const uint64_t dueUs = (MonotonicUs() / 1000u + kDelayMs) * 1000u;
        timespec deadline{static_cast<time_t>(dueUs / 1000000u), static_cast<long>(dueUs % 1000000u) * 1000};
        pthread_mutex_lock(&mutex);
        while (pthread_cond_timedwait(&cond, &mutex, &deadline) == 0) {
        }
        pthread_mutex_unlock(&mutex);
        totalLateUs += static_cast<double>(static_cast<int64_t>(MonotonicUs() - dueUs));
    }
    pthread_cond_destroy(&cond);
    pthread_condattr_destroy(&attr);
    state.counters["lateness_us"] = totalLateUs / static_cast<double>(state.iterations());
}
}  // namespace

BENCHMARK(BM_DelayPostMsgLateness)->Iterations(200)->UseRealTime();
BENCHMARK(BM_CondTimedwaitLateness)->Iterations(200)->UseRealTime();
