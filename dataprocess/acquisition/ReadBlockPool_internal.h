#pragma once
// Memory for the source's read blocks (and the decoders' plane blocks), recycled. A block
// dropped anywhere in the tree (by the last node holding it) hands its memory back, so steady
// streaming reads into pages that are already mapped; a fresh heap block per read made the
// allocator trim the heap and fault the same pages in again on every read.
//
// A block and its memory are one allocation that comes back whole, and the idle list takes
// blocks from any thread without a lock: a decoder emitting many small planes per frame paid
// more for the allocations and the pool's lock than for its samples.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "common/base/CBaseBuffer.h"

class ReadBlockPool : public std::enable_shared_from_this<ReadBlockPool> {
public:
    static std::shared_ptr<ReadBlockPool> Create();
    ~ReadBlockPool();
    ReadBlockPool(const ReadBlockPool&) = delete;
    ReadBlockPool& operator=(const ReadBlockPool&) = delete;

    // An empty block for one read, deleted like any block. Once a read has shown how big it is,
    // blocks come with that much recycled memory; a read that needs more grows its block on the
    // heap and the pool's size follows.
    CBaseBuffer* NewBlock();

    // Makes a block of this pool empty for another read when it still holds its own memory of
    // the current read size; false otherwise (the caller deletes it then).
    bool Reuse(CBaseBuffer* block);

    uint32_t GetBlockSize();
    size_t GetIdleCount();

    // One allocation: this header, the block object, then the block's memory.
    struct Chunk;

private:
    friend class RecycledReadBlock;
    ReadBlockPool() = default;
    void GiveBack(Chunk* chunk);
    void LearnSize(uint32_t size);
    size_t IdleLimit() const;
    // The caller holds mTaking.
    Chunk* TakeIdle(uint32_t size);
    void FreeList(Chunk* chunk);

    // Blocks given back push here from any thread; a taker swaps the whole list out into
    // mTaken, which only the holder of mTaking touches (a second taker at the same moment
    // allocates instead of waiting).
    std::atomic<uint64_t> mGiven{0};  // head address and count, see ReadBlockPool.cpp
    std::atomic_flag mTaking = ATOMIC_FLAG_INIT;
    Chunk* mTaken = nullptr;
    size_t mTakenCount = 0;
    std::atomic<uint32_t> mBlockSize{0};
};
