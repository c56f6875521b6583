#pragma once
// Memory for the source's read blocks (and the decoders' plane blocks), recycled. A block
// dropped anywhere in the tree (by the last node holding it) hands its memory back, so steady
// streaming reads into pages that are already mapped; a fresh heap block per read made the
// allocator trim the heap and fault the same pages in again on every read.
//
// A block and its memory are one allocation that comes back whole, and the idle list takes
// blocks from any thread without a lock: a decoder emitting many small planes per frame paid
// more for the allocations and the pool's lock than for its samples.
//
// Blocks may outlive the pool's owner (a listener keeps one after the decoder is gone): the
// owner's handle and every chunk of memory, out or idle, hold one reference on the pool, so a
// block going out or coming back costs no step on the count; when the owner lets go the idle
// chunks are freed and the pool is closed, so a chunk coming back after that frees itself, and
// the last one frees the pool.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "common/base/CBaseBuffer.h"

class ReadBlockPool {
public:
    // The owner's handle: dropping it frees the pool once no block is out.
    static std::shared_ptr<ReadBlockPool> Create();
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
    ~ReadBlockPool();
    // The owner's handle lets go.
    void Close();
    void Release(uint64_t references);
    Chunk* NewChunk(uint32_t size);
    // Frees a chunk with its reference; the pool may be gone afterwards.
    void FreeChunk(Chunk* chunk);
    // Frees a list of chunks and says how many; their references go when the caller holds another.
    size_t FreeList(Chunk* chunk);
    void GiveBack(Chunk* chunk);
    void LearnSize(uint32_t size);
    size_t IdleLimit() const;
    // The caller holds mTaking.
    Chunk* TakeIdle(uint32_t size);

    // Blocks given back push here from any thread; a taker swaps the whole list out into
    // mTaken, which only the holder of mTaking touches (a second taker at the same moment
    // allocates instead of waiting).
    // mGiven holds plain addresses, a closed mark once the owner let go; mIdleCount counts the
    // chunks of both lists.
    std::atomic<Chunk*> mGiven{nullptr};
    std::atomic<size_t> mIdleCount{0};
    std::atomic_flag mTaking = ATOMIC_FLAG_INIT;
    Chunk* mTaken = nullptr;
    std::atomic<uint32_t> mBlockSize{0};
    // The owner's handle and the chunks alive.
    std::atomic<uint64_t> mReferences{1};
};
