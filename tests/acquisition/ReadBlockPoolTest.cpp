// Read blocks recycle their memory only once the last holder drops them, follow the read size,
// and keep a bounded amount idle.
#include "dataprocess/acquisition/ReadBlockPool_internal.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// The first read of a pool grows its block on the heap: that shows the pool the read size.
void ReadOnce(ReadBlockPool* pool, uint32_t size) {
    CBaseBuffer* block = pool->NewBlock();
    ASSERT_EQ(block->SetBufferSize(size), 1);
    block->SetAvailSize(size);
    delete block;
}

TEST(ReadBlockPool, RecyclesTheMemoryOfDroppedBlocksOnly) {
    auto pool = ReadBlockPool::Create();
    ReadOnce(pool.get(), 4096);
    ASSERT_EQ(pool->GetBlockSize(), 4096u);

    CBaseBuffer* held = pool->NewBlock();
    EXPECT_EQ(held->GetBufSize(), 4096u);
    EXPECT_EQ(held->GetAvailSize(), 0u);
    std::memset(held->GetBuffer(), 0xA5, 4096);
    held->SetAvailSize(4096);
    unsigned char* heldMemory = held->GetBuffer();

    CBaseBuffer* next = pool->NewBlock();
    EXPECT_NE(next->GetBuffer(), heldMemory);
    std::memset(next->GetBuffer(), 0x11, 4096);
    for (uint32_t i = 0; i < 4096; ++i) ASSERT_EQ(held->GetBuffer()[i], 0xA5);

    delete held;
    CBaseBuffer* reused = pool->NewBlock();
    EXPECT_EQ(reused->GetBuffer(), heldMemory);
    delete reused;
    delete next;
}

TEST(ReadBlockPool, BlocksOutliveThePoolsOwner) {
    auto pool = ReadBlockPool::Create();
    ReadOnce(pool.get(), 1024);
    CBaseBuffer* block = pool->NewBlock();
    block->AppendBuffer("abc", 3);
    pool.reset();
    EXPECT_EQ(std::memcmp(block->GetBuffer(), "abc", 3), 0);
    delete block;  // hands the memory to the pool it keeps alive, which then frees it
}

// The owner lets go while other threads still hold and drop blocks: the last of them frees the
// pool, whichever it is (ASan reports a use after free or a leak, ThreadSanitizer a race).
TEST(ReadBlockPool, TheOwnerMayLetGoWhileOtherThreadsDropBlocks) {
    for (int round = 0; round < 50; ++round) {
        auto pool = ReadBlockPool::Create();
        ReadOnce(pool.get(), 512);
        std::vector<std::thread> holders;
        for (int t = 0; t < 3; ++t) {
            std::vector<CBaseBuffer*> blocks;
            for (int i = 0; i < 8; ++i) {
                blocks.push_back(pool->NewBlock());
                std::memset(blocks.back()->GetBuffer(), t, 512);
            }
            if (t == 2) EXPECT_EQ(blocks.back()->SetBufferSize(4096), 1);  // grown: teaches the size as it goes
            holders.emplace_back([blocks] {
                for (CBaseBuffer* block : blocks) {
                    std::this_thread::yield();
                    delete block;
                }
            });
        }
        pool.reset();
        for (std::thread& holder : holders) holder.join();
    }
}

TEST(ReadBlockPool, ALargerReadReplacesTheIdleMemory) {
    auto pool = ReadBlockPool::Create();
    ReadOnce(pool.get(), 4096);
    delete pool->NewBlock();
    ASSERT_EQ(pool->GetIdleCount(), 1u);

    ReadOnce(pool.get(), 8192);
    EXPECT_EQ(pool->GetBlockSize(), 8192u);
    EXPECT_EQ(pool->GetIdleCount(), 0u);
    CBaseBuffer* block = pool->NewBlock();
    EXPECT_EQ(block->GetBufSize(), 8192u);
    delete block;

    ReadOnce(pool.get(), 100);  // a smaller read fits the memory it gets
    EXPECT_EQ(pool->GetBlockSize(), 8192u);
}

TEST(ReadBlockPool, KeepsABoundedAmountIdle) {
    auto pool = ReadBlockPool::Create();
    ReadOnce(pool.get(), 8u << 20);
    std::vector<CBaseBuffer*> burst;
    for (int i = 0; i < 10; ++i) burst.push_back(pool->NewBlock());
    for (CBaseBuffer* block : burst) delete block;
    EXPECT_EQ(pool->GetIdleCount(), 4u);  // 16 MiB of idle memory, at least four blocks
}

// Blocks filled on one thread and dropped on others come back without a lock: a block handed out
// again while another thread still read it would show another block's bytes.
TEST(ReadBlockPool, BlocksDroppedOnOtherThreadsComeBackWhole) {
    constexpr uint32_t kSize = 256;
    constexpr int kBlocks = 20000;
    constexpr int kReaders = 3;
    auto pool = ReadBlockPool::Create();
    ReadOnce(pool.get(), kSize);

    std::mutex lock;
    std::condition_variable ready;
    std::deque<CBaseBuffer*> queue;
    bool done = false;
    std::vector<int> bad(kReaders, 0);
    std::vector<std::thread> readers;
    for (int r = 0; r < kReaders; ++r) {
        readers.emplace_back([&, r] {
            for (;;) {
                CBaseBuffer* block;
                {
                    std::unique_lock<std::mutex> guard(lock);
                    ready.wait(guard, [&] { return done || !queue.empty(); });
                    if (queue.empty()) return;
                    block = queue.front();
                    queue.pop_front();
                }
                const unsigned char mark = block->GetBuffer()[0];
                for (uint32_t i = 0; i < kSize; ++i) bad[r] += block->GetBuffer()[i] != mark;
                std::this_thread::yield();
                for (uint32_t i = 0; i < kSize; ++i) bad[r] += block->GetBuffer()[i] != mark;
                delete block;
            }
        });
    }
    for (int k = 0; k < kBlocks; ++k) {
        CBaseBuffer* block = pool->NewBlock();
        ASSERT_EQ(block->GetBufSize(), kSize);
        std::memset(block->GetBuffer(), k & 0xFF, kSize);
        block->SetAvailSize(kSize);
        std::lock_guard<std::mutex> guard(lock);
        queue.push_back(block);
        ready.notify_one();
    }
    {
        std::lock_guard<std::mutex> guard(lock);
        done = true;
    }
    ready.notify_all();
    for (std::thread& reader : readers) reader.join();
    for (int r = 0; r < kReaders; ++r) EXPECT_EQ(bad[r], 0) << "reader " << r;
    EXPECT_GE(pool->GetIdleCount(), 1u);  // the dropped blocks wait for the next reads
}

// Idle memory the pool keeps for the process must stay visible to a host's leak checker, which
// runs before the library's objects are destroyed: the pool, held from a global here as from the
// library's own objects there, reaches every idle chunk through plain pointers.
#if defined(__SANITIZE_ADDRESS__)
std::shared_ptr<ReadBlockPool>* gPoolOfTheProcess = nullptr;

TEST(ReadBlockPool, IdleMemoryStaysVisibleToTheLeakChecker) {
    gPoolOfTheProcess = new std::shared_ptr<ReadBlockPool>(ReadBlockPool::Create());
    // Made and dropped on a thread that is gone before the check, so no stale copy of a chunk's
    // address on a stack keeps it reachable.
    std::thread([] {
        ReadBlockPool* pool = gPoolOfTheProcess->get();
        ReadOnce(pool, 4096);
        std::vector<CBaseBuffer*> blocks;
        for (int i = 0; i < 3; ++i) blocks.push_back(pool->NewBlock());
        for (CBaseBuffer* block : blocks) delete block;
    }).join();
    ASSERT_EQ((*gPoolOfTheProcess)->GetIdleCount(), 3u);
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
    delete gPoolOfTheProcess;
    gPoolOfTheProcess = nullptr;
}
#endif

}  // namespace
