#include "dataprocess/acquisition/ReadBlockPool_internal.h"

#include <cstdlib>
#include <utility>

namespace {
// Idle memory kept for the next reads: enough for a burst, bounded for large device blocks.
constexpr size_t kIdleBytes = 16u << 20;
constexpr size_t kMinIdleBlocks = 4;
// A node that grew a block far past a read (appending to it) does not set the read size.
constexpr uint32_t kLargestLearnedSize = 64u << 20;
}  // namespace

// A block bound to pool memory; its destructor hands the memory back. When a read or a node
// grew it past that memory, the buffer owns a heap copy and the pool memory returns unused.
class RecycledReadBlock : public CBaseBuffer {
public:
    RecycledReadBlock(std::shared_ptr<ReadBlockPool> pool, unsigned char* memory, uint32_t size)
        : mPool(std::move(pool)), mMemory(memory), mSize(size) {
        if (mMemory != nullptr) {
            BindBuffer(mMemory, mSize);
            SetAvailSize(0);
        }
    }

    ~RecycledReadBlock() override {
        const bool grown = GetBuffer() != mMemory;
        if (grown) mPool->LearnSize(GetBufSize());
        if (mMemory != nullptr) mPool->GiveBack(mMemory, mSize);
    }

    bool HoldsOwnMemory(const ReadBlockPool* pool, uint32_t size) const {
        return mPool.get() == pool && mMemory != nullptr && mSize == size && GetBuffer() == mMemory &&
               GetBufSize() == mSize && IsBindBuffer();
    }

private:
    std::shared_ptr<ReadBlockPool> mPool;
    unsigned char* mMemory;
    uint32_t mSize;
};

std::shared_ptr<ReadBlockPool> ReadBlockPool::Create() { return std::shared_ptr<ReadBlockPool>(new ReadBlockPool()); }

ReadBlockPool::~ReadBlockPool() {
    for (unsigned char* memory : mIdle) std::free(memory);
}

CBaseBuffer* ReadBlockPool::NewBlock() {
    unsigned char* memory = nullptr;
    uint32_t size = 0;
    {
        std::lock_guard<std::mutex> guard(mLock);
        size = mBlockSize;
        if (!mIdle.empty()) {
            memory = mIdle.back();
            mIdle.pop_back();
        }
    }
    if (memory == nullptr && size > 0) memory = static_cast<unsigned char*>(std::malloc(size));
    if (memory == nullptr) size = 0;
    return new RecycledReadBlock(shared_from_this(), memory, size);
}

bool ReadBlockPool::Reuse(CBaseBuffer* block) {
    auto* recycled = dynamic_cast<RecycledReadBlock*>(block);
    if (recycled == nullptr || !recycled->HoldsOwnMemory(this, mBlockSize.load())) return false;
    recycled->SetAvailSize(0);
    return true;
}

uint32_t ReadBlockPool::GetBlockSize() {
    std::lock_guard<std::mutex> guard(mLock);
    return mBlockSize;
}

size_t ReadBlockPool::GetIdleCount() {
    std::lock_guard<std::mutex> guard(mLock);
    return mIdle.size();
}

size_t ReadBlockPool::IdleLimitLocked() const {
    const size_t byBytes = mBlockSize > 0 ? kIdleBytes / mBlockSize : 0;
    return byBytes > kMinIdleBlocks ? byBytes : kMinIdleBlocks;
}

void ReadBlockPool::GiveBack(unsigned char* memory, uint32_t size) {
    {
        std::lock_guard<std::mutex> guard(mLock);
        if (size == mBlockSize && mIdle.size() < IdleLimitLocked()) {
            mIdle.push_back(memory);
            return;
        }
    }
    std::free(memory);
}

void ReadBlockPool::LearnSize(uint32_t size) {
    if (size == 0 || size > kLargestLearnedSize) return;
    std::vector<unsigned char*> stale;
    {
        std::lock_guard<std::mutex> guard(mLock);
        if (size <= mBlockSize) return;
        mBlockSize = size;
        stale.swap(mIdle);
    }
    for (unsigned char* memory : stale) std::free(memory);
}
