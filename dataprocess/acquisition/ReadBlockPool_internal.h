#pragma once
// Memory for the source's read blocks (and the decoders' plane blocks), recycled. A block
// dropped anywhere in the tree (by the last node holding it) hands its memory back, so steady
// streaming reads into pages that are already mapped; a fresh heap block per read made the
// allocator trim the heap and fault the same pages in again on every read.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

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

private:
    friend class RecycledReadBlock;
    ReadBlockPool() = default;
    void GiveBack(unsigned char* memory, uint32_t size);
    void LearnSize(uint32_t size);
    size_t IdleLimitLocked() const;

    std::mutex mLock;
    std::vector<unsigned char*> mIdle;
    // Written under the lock; read without it by Reuse.
    std::atomic<uint32_t> mBlockSize{0};
};
