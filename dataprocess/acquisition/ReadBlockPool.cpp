#include "dataprocess/acquisition/ReadBlockPool_internal.h"

#include <cstdlib>
#include <new>
#include <thread>
#include <utility>

namespace {
// Idle memory kept for the next reads: enough for a burst, bounded for large device blocks.
constexpr size_t kIdleBytes = 16u << 20;
constexpr size_t kMinIdleBlocks = 4;
// A node that grew a block far past a read (appending to it) does not set the read size.
constexpr uint32_t kLargestLearnedSize = 64u << 20;
// Offsets inside a chunk keep the alignment malloc gives.
constexpr size_t kAlign = alignof(std::max_align_t);
constexpr size_t RoundUp(size_t n) { return (n + kAlign - 1) / kAlign * kAlign; }
// The list of given-back chunks is one word: the head's address below bit 48 (user addresses on
// x86-64 Linux stay below 2^47) and the list's length above it, so a giver learns the length
// without reading a chunk another thread may be freeing.
static_assert(sizeof(void*) == 8, "a chunk address and a count share one 64-bit word");
constexpr int kCountShift = 48;
constexpr uint64_t kAddressMask = (uint64_t{1} << kCountShift) - 1;
constexpr size_t kMaxCount = 0xFFFF;
ReadBlockPool::Chunk* HeadOf(uint64_t list) { return reinterpret_cast<ReadBlockPool::Chunk*>(list & kAddressMask); }
size_t CountOf(uint64_t list) { return static_cast<size_t>(list >> kCountShift); }
}  // namespace

struct ReadBlockPool::Chunk {
    Chunk* next;
    uint32_t size;
    // The pool, carried from the block's destructor to its deallocation (the block's own
    // reference is gone by then).
    std::shared_ptr<ReadBlockPool> owner;
};

// A block bound to pool memory; when deleted it hands itself back with its memory. When a read
// or a node grew it past that memory, the buffer owns a heap copy and the pool memory returns
// unused.
class RecycledReadBlock : public CBaseBuffer {
public:
    static constexpr size_t kObjectOffset = RoundUp(sizeof(ReadBlockPool::Chunk));
    static constexpr size_t kMemoryOffset = kObjectOffset + RoundUp(sizeof(CBaseBuffer) + sizeof(void*) * 4);

    static ReadBlockPool::Chunk* ChunkOf(void* object) {
        return reinterpret_cast<ReadBlockPool::Chunk*>(static_cast<unsigned char*>(object) - kObjectOffset);
    }
    static unsigned char* MemoryOf(ReadBlockPool::Chunk* chunk) {
        return reinterpret_cast<unsigned char*>(chunk) + kMemoryOffset;
    }

    // Allocates a chunk with size bytes of memory (null when memory runs out).
    static ReadBlockPool::Chunk* NewChunk(uint32_t size) {
        void* raw = std::malloc(kMemoryOffset + size);
        if (raw == nullptr) return nullptr;
        return ::new (raw) ReadBlockPool::Chunk{nullptr, size, nullptr};
    }
    static void FreeChunk(ReadBlockPool::Chunk* chunk) {
        chunk->~Chunk();
        std::free(chunk);
    }

    static RecycledReadBlock* Build(ReadBlockPool::Chunk* chunk, std::shared_ptr<ReadBlockPool> pool) {
        unsigned char* memory = chunk->size > 0 ? MemoryOf(chunk) : nullptr;
        void* place = reinterpret_cast<unsigned char*>(chunk) + kObjectOffset;
        return ::new (place) RecycledReadBlock(std::move(pool), memory, chunk->size);
    }

    ~RecycledReadBlock() override {
        const bool grown = GetBuffer() != mMemory;
        if (grown) mPool->LearnSize(GetBufSize());
        ChunkOf(this)->owner = std::move(mPool);
    }

    // After the whole object is gone the chunk is free for the next block.
    static void operator delete(void* object) {
        ReadBlockPool::Chunk* chunk = ChunkOf(object);
        std::shared_ptr<ReadBlockPool> pool = std::move(chunk->owner);
        pool->GiveBack(chunk);
    }
    static void* operator new(size_t) = delete;

    bool HoldsOwnMemory(const ReadBlockPool* pool, uint32_t size) const {
        return mPool.get() == pool && mMemory != nullptr && mSize == size && GetBuffer() == mMemory &&
               GetBufSize() == mSize && IsBindBuffer();
    }

private:
    RecycledReadBlock(std::shared_ptr<ReadBlockPool> pool, unsigned char* memory, uint32_t size)
        : mPool(std::move(pool)), mMemory(memory), mSize(size) {
        if (mMemory != nullptr) {
            BindBuffer(mMemory, mSize);
            SetAvailSize(0);
        }
    }

    std::shared_ptr<ReadBlockPool> mPool;
    unsigned char* mMemory;
    uint32_t mSize;
};

static_assert(sizeof(RecycledReadBlock) <= RecycledReadBlock::kMemoryOffset - RecycledReadBlock::kObjectOffset,
              "the block object fits its place in the chunk");

std::shared_ptr<ReadBlockPool> ReadBlockPool::Create() { return std::shared_ptr<ReadBlockPool>(new ReadBlockPool()); }

ReadBlockPool::~ReadBlockPool() {
    FreeList(HeadOf(mGiven.exchange(0, std::memory_order_acquire)));
    FreeList(mTaken);
}

void ReadBlockPool::FreeList(Chunk* chunk) {
    while (chunk != nullptr) {
        Chunk* next = chunk->next;
        RecycledReadBlock::FreeChunk(chunk);
        chunk = next;
    }
}

ReadBlockPool::Chunk* ReadBlockPool::TakeIdle(uint32_t size) {
    if (mTaken == nullptr) {
        const uint64_t given = mGiven.exchange(0, std::memory_order_acquire);
        mTaken = HeadOf(given);
        mTakenCount = CountOf(given);
    }
    while (mTaken != nullptr) {
        Chunk* chunk = mTaken;
        mTaken = chunk->next;
        --mTakenCount;
        if (chunk->size == size) return chunk;
        RecycledReadBlock::FreeChunk(chunk);  // left from before the read size grew
    }
    return nullptr;
}

CBaseBuffer* ReadBlockPool::NewBlock() {
    const uint32_t size = mBlockSize.load(std::memory_order_relaxed);
    Chunk* chunk = nullptr;
    if (!mTaking.test_and_set(std::memory_order_acquire)) {
        chunk = TakeIdle(size);
        mTaking.clear(std::memory_order_release);
    }
    if (chunk == nullptr) chunk = RecycledReadBlock::NewChunk(size);
    // Without room for the memory, an empty block that grows on the heap like any buffer.
    if (chunk == nullptr && size > 0) chunk = RecycledReadBlock::NewChunk(0);
    if (chunk == nullptr) throw std::bad_alloc();
    return RecycledReadBlock::Build(chunk, shared_from_this());
}

bool ReadBlockPool::Reuse(CBaseBuffer* block) {
    auto* recycled = dynamic_cast<RecycledReadBlock*>(block);
    if (recycled == nullptr || !recycled->HoldsOwnMemory(this, mBlockSize.load())) return false;
    recycled->SetAvailSize(0);
    return true;
}

uint32_t ReadBlockPool::GetBlockSize() { return mBlockSize.load(); }

size_t ReadBlockPool::GetIdleCount() {
    while (mTaking.test_and_set(std::memory_order_acquire)) std::this_thread::yield();
    const size_t taken = mTakenCount;
    mTaking.clear(std::memory_order_release);
    return taken + CountOf(mGiven.load(std::memory_order_acquire));
}

size_t ReadBlockPool::IdleLimit() const {
    const uint32_t size = mBlockSize.load(std::memory_order_relaxed);
    const size_t byBytes = size > 0 ? kIdleBytes / size : 0;
    return byBytes > kMaxCount ? kMaxCount : byBytes > kMinIdleBlocks ? byBytes : kMinIdleBlocks;
}

void ReadBlockPool::GiveBack(Chunk* chunk) {
    const uint64_t address = reinterpret_cast<uint64_t>(chunk);
    if (chunk->size != mBlockSize.load(std::memory_order_relaxed) || (address & ~kAddressMask) != 0) {
        RecycledReadBlock::FreeChunk(chunk);
        return;
    }
    const size_t limit = IdleLimit();
    uint64_t list = mGiven.load(std::memory_order_relaxed);
    do {
        // Counting only the given list: the taker's share is bounded by what it took.
        if (CountOf(list) >= limit) {
            RecycledReadBlock::FreeChunk(chunk);
            return;
        }
        chunk->next = HeadOf(list);
    } while (!mGiven.compare_exchange_weak(list, address | static_cast<uint64_t>(CountOf(list) + 1) << kCountShift,
                                           std::memory_order_release, std::memory_order_relaxed));
}

void ReadBlockPool::LearnSize(uint32_t size) {
    if (size == 0 || size > kLargestLearnedSize) return;
    uint32_t known = mBlockSize.load();
    do {
        if (size <= known) return;
    } while (!mBlockSize.compare_exchange_weak(known, size));
    // The idle memory is too small for the new reads.
    FreeList(HeadOf(mGiven.exchange(0, std::memory_order_acquire)));
    if (!mTaking.test_and_set(std::memory_order_acquire)) {
        FreeList(mTaken);
        mTaken = nullptr;
        mTakenCount = 0;
        mTaking.clear(std::memory_order_release);
    }
}
