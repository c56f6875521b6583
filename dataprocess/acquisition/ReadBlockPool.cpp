#include "dataprocess/acquisition/ReadBlockPool_internal.h"

#include <cstdlib>
#include <new>
#include <thread>
#include <utility>

namespace {
// Idle memory kept for the next reads: enough for a burst, bounded for large device blocks.
constexpr size_t kIdleBytes = 16u << 20;
constexpr size_t kMinIdleBlocks = 4;
constexpr size_t kMaxIdleBlocks = 0x7FFF;
// A node that grew a block far past a read (appending to it) does not set the read size.
constexpr uint32_t kLargestLearnedSize = 64u << 20;
// Offsets inside a chunk keep the alignment malloc gives.
constexpr size_t kAlign = alignof(std::max_align_t);
constexpr size_t RoundUp(size_t n) { return (n + kAlign - 1) / kAlign * kAlign; }
}  // namespace

struct ReadBlockPool::Chunk {
    Chunk* next;
    uint32_t size;
    // The pool that made it, read when the block's object is already gone.
    ReadBlockPool* owner;
};

namespace {
// The head of the given-back list once the owner let go. The list stays plain pointers (a host's
// leak checker must see the idle memory the process keeps).
ReadBlockPool::Chunk gClosedMark{nullptr, 0, nullptr};
ReadBlockPool::Chunk* const kClosed = &gClosedMark;
}  // namespace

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

    static RecycledReadBlock* Build(ReadBlockPool::Chunk* chunk, ReadBlockPool* pool) {
        unsigned char* memory = chunk->size > 0 ? MemoryOf(chunk) : nullptr;
        void* place = reinterpret_cast<unsigned char*>(chunk) + kObjectOffset;
        return ::new (place) RecycledReadBlock(pool, memory, chunk->size);
    }

    ~RecycledReadBlock() override {
        const bool grown = GetBuffer() != mMemory;
        if (grown) mPool->LearnSize(GetBufSize());
    }

    // After the whole object is gone the chunk is free for the next block.
    static void operator delete(void* object) {
        ReadBlockPool::Chunk* chunk = ChunkOf(object);
        chunk->owner->GiveBack(chunk);
    }
    static void* operator new(size_t) = delete;

    bool HoldsOwnMemory(const ReadBlockPool* pool, uint32_t size) const {
        return mPool == pool && mMemory != nullptr && mSize == size && GetBuffer() == mMemory &&
               GetBufSize() == mSize && IsBindBuffer();
    }

private:
    RecycledReadBlock(ReadBlockPool* pool, unsigned char* memory, uint32_t size)
        : mPool(pool), mMemory(memory), mSize(size) {
        if (mMemory != nullptr) {
            BindBuffer(mMemory, mSize);
            SetAvailSize(0);
        }
    }

    ReadBlockPool* mPool;
    unsigned char* mMemory;
    uint32_t mSize;
};

static_assert(sizeof(RecycledReadBlock) <= RecycledReadBlock::kMemoryOffset - RecycledReadBlock::kObjectOffset,
              "the block object fits its place in the chunk");

std::shared_ptr<ReadBlockPool> ReadBlockPool::Create() {
    return std::shared_ptr<ReadBlockPool>(new ReadBlockPool(), [](ReadBlockPool* pool) { pool->Close(); });
}

// Every chunk has been freed by now: each held a reference.
ReadBlockPool::~ReadBlockPool() = default;

void ReadBlockPool::Close() {
    // From here on a chunk coming back frees itself.
    Chunk* idle = mGiven.exchange(kClosed, std::memory_order_acquire);
    while (mTaking.test_and_set(std::memory_order_acquire)) std::this_thread::yield();
    Chunk* taken = mTaken;
    mTaken = nullptr;
    mTaking.clear(std::memory_order_release);
    FreeList(idle);
    FreeList(taken);
    Release(1);
}

void ReadBlockPool::Release(uint64_t references) {
    // The acq_rel step orders every holder's last use before the delete.
    if (mReferences.fetch_sub(references, std::memory_order_acq_rel) == references) delete this;
}

ReadBlockPool::Chunk* ReadBlockPool::NewChunk(uint32_t size) {
    void* raw = std::malloc(RecycledReadBlock::kMemoryOffset + size);
    if (raw == nullptr) return nullptr;
    // The caller holds the owner's handle, so the count is above zero here.
    mReferences.fetch_add(1, std::memory_order_relaxed);
    return ::new (raw) Chunk{nullptr, size, this};
}

void ReadBlockPool::FreeChunk(Chunk* chunk) {
    chunk->~Chunk();
    std::free(chunk);
    Release(1);
}

size_t ReadBlockPool::FreeList(Chunk* chunk) {
    uint64_t freed = 0;
    while (chunk != nullptr) {
        Chunk* next = chunk->next;
        chunk->~Chunk();
        std::free(chunk);
        ++freed;
        chunk = next;
    }
    if (freed > 0) mReferences.fetch_sub(freed, std::memory_order_acq_rel);
    return static_cast<size_t>(freed);
}

ReadBlockPool::Chunk* ReadBlockPool::TakeIdle(uint32_t size) {
    if (mTaken == nullptr) {
        // The owner is taking, so the pool is open: the word holds no closed mark to keep.
        mTaken = mGiven.exchange(nullptr, std::memory_order_acquire);
    }
    while (mTaken != nullptr) {
        Chunk* chunk = mTaken;
        mTaken = chunk->next;
        mIdleCount.fetch_sub(1, std::memory_order_relaxed);
        if (chunk->size == size) return chunk;
        // Left from before the read size grew; the owner's reference keeps the pool.
        chunk->next = nullptr;
        FreeList(chunk);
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
    if (chunk == nullptr) chunk = NewChunk(size);
    // Without room for the memory, an empty block that grows on the heap like any buffer.
    if (chunk == nullptr && size > 0) chunk = NewChunk(0);
    if (chunk == nullptr) throw std::bad_alloc();
    return RecycledReadBlock::Build(chunk, this);
}

bool ReadBlockPool::Reuse(CBaseBuffer* block) {
    auto* recycled = dynamic_cast<RecycledReadBlock*>(block);
    if (recycled == nullptr || !recycled->HoldsOwnMemory(this, mBlockSize.load())) return false;
    recycled->SetAvailSize(0);
    return true;
}

uint32_t ReadBlockPool::GetBlockSize() { return mBlockSize.load(); }

size_t ReadBlockPool::GetIdleCount() { return mIdleCount.load(std::memory_order_acquire); }

size_t ReadBlockPool::IdleLimit() const {
    const uint32_t size = mBlockSize.load(std::memory_order_relaxed);
    const size_t byBytes = size > 0 ? kIdleBytes / size : 0;
    return byBytes > kMaxIdleBlocks ? kMaxIdleBlocks : byBytes > kMinIdleBlocks ? byBytes : kMinIdleBlocks;
}

// Once the chunk is in the list the pool may be gone (the owner closing it frees the chunk and
// its reference): nothing here touches the pool after the exchange. A giver counts its chunk
// before pushing it, so the count never falls short of the idle list.
void ReadBlockPool::GiveBack(Chunk* chunk) {
    if (chunk->size != mBlockSize.load(std::memory_order_relaxed)) {
        FreeChunk(chunk);
        return;
    }
    if (mIdleCount.fetch_add(1, std::memory_order_relaxed) >= IdleLimit()) {
        mIdleCount.fetch_sub(1, std::memory_order_relaxed);
        FreeChunk(chunk);
        return;
    }
    Chunk* head = mGiven.load(std::memory_order_relaxed);
    do {
        if (head == kClosed) {
            mIdleCount.fetch_sub(1, std::memory_order_relaxed);
            FreeChunk(chunk);
            return;
        }
        chunk->next = head;
    } while (!mGiven.compare_exchange_weak(head, chunk, std::memory_order_release, std::memory_order_relaxed));
}

void ReadBlockPool::LearnSize(uint32_t size) {
    if (size == 0 || size > kLargestLearnedSize) return;
    uint32_t known = mBlockSize.load();
    do {
        if (size <= known) return;
    } while (!mBlockSize.compare_exchange_weak(known, size));
    // The idle memory is too small for the new reads. A block being deleted calls this, and its
    // chunk keeps the pool alive; a closed pool has no idle list left and stays closed.
    Chunk* head = mGiven.load(std::memory_order_relaxed);
    do {
        if (head == kClosed) return;
    } while (!mGiven.compare_exchange_weak(head, nullptr, std::memory_order_acquire, std::memory_order_relaxed));
    mIdleCount.fetch_sub(FreeList(head), std::memory_order_relaxed);
    if (!mTaking.test_and_set(std::memory_order_acquire)) {
        mIdleCount.fetch_sub(FreeList(mTaken), std::memory_order_relaxed);
        mTaken = nullptr;
        mTaking.clear(std::memory_order_release);
    }
}
