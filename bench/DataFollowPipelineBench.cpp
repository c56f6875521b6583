// The push pipeline (root, three pass-through nodes, a null sink; four forward threads) next to
// a hand-off chain of equal depth built on std::mutex + std::condition_variable passing
// std::shared_ptr blocks (goal: items per second at least 0.5 of the chain), and memcpy of the
// same bytes (goal at 64 KiB: bytes per second above it, since no node copies a block).
#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "dataprocess/acquisition/CBaseDataFollowPushOutput.h"

namespace {

constexpr int kItemsPerRound = 256;

class PassNode : public CBaseDataFollowPushOutput {
public:
    explicit PassNode(const char* name) { SetName(name); }
    void ProcessData(tagDATAFOLLOWBUFFER* item) override { OutputData(item); }
};

class NullSink : public CBaseDataFollowPushOutput {
public:
    NullSink() { SetName("Sink"); }
    ~NullSink() override {
        if (GetState() != 0) {
            PrepareStop();
            FinishStop();
        }
    }
    void ProcessData(tagDATAFOLLOWBUFFER*) override {
        std::lock_guard<std::mutex> guard(mMutex);
        ++mCount;
        mDone.notify_one();
    }
    void WaitFor(int64_t count) {
        std::unique_lock<std::mutex> lock(mMutex);
        mDone.wait(lock, [&] { return mCount >= count; });
    }

private:
    std::mutex mMutex;
    std::condition_variable mDone;
    int64_t mCount = 0;
};

void BM_Pipeline(benchmark::State& state) {
    const uint32_t size = static_cast<uint32_t>(state.range(0));
    NullSink sink;
    PassNode p3("P3"), p2("P2"), p1("P1"), root("Root");
    p3.AddOutput(&sink);
    p2.AddOutput(&p3);
    p1.AddOutput(&p2);
    root.AddOutput(&p1);
    root.Start();
    // One frame index for all: the backlog rule never fires, nothing is dropped.
    std::vector<tagDATAFOLLOWBUFFER> items(kItemsPerRound);
    for (auto& item : items) {
        auto* buffer = new CBaseBuffer();
        if (!buffer->SetBufferSize(size)) {
            state.SkipWithError("no memory for the items");
            return;
        }
        buffer->SetAvailSize(size);
        buffer->MemSetBuffer(0x5A);
        item.data = CSmartPtr<CBaseBuffer>(buffer);
    }
    int64_t sent = 0;
    for (auto _ : state) {
        for (auto& item : items) root.PushData(&item, 0);
        sent += kItemsPerRound;
        sink.WaitFor(sent);
    }
    root.PrepareStop();
    root.FinishStop();
    state.SetItemsProcessed(sent);
    state.SetBytesProcessed(sent * size);
}

// One stage of the baseline chain: a locked queue drained by its own thread.
struct Stage {
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<std::shared_ptr<std::vector<uint8_t>>> queue;
    bool exit = false;
    void Put(std::shared_ptr<std::vector<uint8_t>> block) {
        {
            std::lock_guard<std::mutex> guard(mutex);
            queue.push_back(std::move(block));
        }
        ready.notify_one();
    }
    bool Take(std::shared_ptr<std::vector<uint8_t>>& out) {
        std::unique_lock<std::mutex> lock(mutex);
        ready.wait(lock, [&] { return exit || !queue.empty(); });
        if (queue.empty()) return false;
        out = std::move(queue.front());
        queue.pop_front();
        return true;
    }
    void Stop() {
        {
            std::lock_guard<std::mutex> guard(mutex);
            exit = true;
        }
        ready.notify_one();
    }
};

void BM_MutexConditionChain(benchmark::State& state) {
    const size_t size = static_cast<size_t>(state.range(0));
    constexpr int kStages = 4;
    Stage stages[kStages];
    std::mutex doneMutex;
    std::condition_variable done;
    int64_t received = 0;
    std::vector<std::thread> threads;
    for (int i = 0; i < kStages; ++i) {
        threads.emplace_back([&, i] {
            std::shared_ptr<std::vector<uint8_t>> block;
            while (stages[i].Take(block)) {
                if (i + 1 < kStages) {
                    stages[i + 1].Put(std::move(block));
                } else {
                    std::lock_guard<std::mutex> guard(doneMutex);
                    ++received;
                    done.notify_one();
                }
            }
        });
    }
    std::vector<std::shared_ptr<std::vector<uint8_t>>> blocks;
    for (int i = 0; i < kItemsPerRound; ++i)
        blocks.push_back(std::make_shared<std::vector<uint8_t>>(size, 0x5A));
    int64_t sent = 0;
    for (auto _ : state) {
        for (auto& block : blocks) stages[0].Put(block);
        sent += kItemsPerRound;
        std::unique_lock<std::mutex> lock(doneMutex);
        done.wait(lock, [&] { return received >= sent; });
    }
    for (Stage& stage : stages) stage.Stop();
    for (std::thread& thread : threads) thread.join();
    state.SetItemsProcessed(sent);
    state.SetBytesProcessed(sent * static_cast<int64_t>(size));
}

// Copies every block of a round once, as a pipeline that copied would (the pipeline's round
// sends kItemsPerRound distinct blocks too).
void BM_Memcpy(benchmark::State& state) {
    const size_t size = static_cast<size_t>(state.range(0));
    std::vector<std::vector<uint8_t>> from(kItemsPerRound, std::vector<uint8_t>(size, 0x5A));
    std::vector<std::vector<uint8_t>> to(kItemsPerRound, std::vector<uint8_t>(size));
    int64_t copied = 0;
    for (auto _ : state) {
        for (int i = 0; i < kItemsPerRound; ++i) {
            std::memcpy(to[i].data(), from[i].data(), size);
            benchmark::ClobberMemory();
        }
        copied += kItemsPerRound;
    }
    state.SetItemsProcessed(copied);
    state.SetBytesProcessed(copied * static_cast<int64_t>(size));
}

BENCHMARK(BM_Pipeline)->RangeMultiplier(4)->Range(4096, 65536)->UseRealTime();
BENCHMARK(BM_MutexConditionChain)->RangeMultiplier(4)->Range(4096, 65536)->UseRealTime();
BENCHMARK(BM_Memcpy)->Arg(65536);

}  // namespace
