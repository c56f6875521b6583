/*
 * Keeps one block with a capacity (mBufferSize) and a count of valid bytes (mAvailSize) that stays
 * at or below it. Sets and appends write in place while the result fits and otherwise move to a
 * new malloc block. mIsBind tells who frees the block: a bound one belongs to the caller and is
 * left alone, and a move to a new block makes the buffer an owner again. Paths that allocate get
 * the new block before touching any field, so a failed malloc changes nothing.
 */
#include "common/base/CBaseBuffer.h"

#include <cstdlib>
#include <cstring>

CBaseBuffer::CBaseBuffer() : mpBuffer(nullptr), mBufferSize(0), mAvailSize(0), mIsBind(0) {}

CBaseBuffer::CBaseBuffer(CBaseBuffer* src, int bind) : CBaseBuffer() {
    if (src == nullptr) return;
    if (bind)
        BindBuffer(src);
    else
        SetBuffer(src);
}

CBaseBuffer::~CBaseBuffer() { Delete(); }

// A new owned block of exactly `size` bytes holding the valid bytes.
bool CBaseBuffer::GrowTo(uint32_t size) {
    // malloc(0) may return null, which would look like a failure, so at least one byte is
    // requested.
    auto* block = static_cast<unsigned char*>(std::malloc(size == 0 ? 1 : size));
    if (block == nullptr) return false;
    if (mpBuffer != nullptr && mAvailSize > 0) std::memcpy(block, mpBuffer, mAvailSize);
    if (!mIsBind) std::free(mpBuffer);
    mpBuffer = block;
    mBufferSize = size;
    mIsBind = 0;
    return true;
}

int CBaseBuffer::SetBufferSize(uint32_t size) {
    if (mBufferSize >= size) return 1;
    return GrowTo(size) ? 1 : 0;
}

void CBaseBuffer::BindBuffer(const void* memory, uint32_t length) {
    if (memory != nullptr && memory == mpBuffer) {
        // Binding the buffer to its own memory would free what it adopts: only set the lengths.
        if (length > mBufferSize) length = mBufferSize;
        mAvailSize = length;
        return;
    }
    if (!mIsBind) std::free(mpBuffer);
    mpBuffer = static_cast<unsigned char*>(const_cast<void*>(memory));
    mBufferSize = memory != nullptr ? length : 0;
    mAvailSize = mBufferSize;
    mIsBind = memory != nullptr ? 1 : 0;
}

// Shares the bytes without copying: src must keep its block alive while this buffer uses it. The
// capacity here becomes src's valid length, not its capacity.
void CBaseBuffer::BindBuffer(CBaseBuffer* src) {
    if (src == nullptr) return;
    BindBuffer(src->mpBuffer, src->mAvailSize);
}

void CBaseBuffer::SetBuffer(const void* data, uint32_t length) {
    if (data == nullptr) return;
    // When the bytes fit, a bound buffer stays bound and the caller's memory is overwritten.
    if (mBufferSize >= length) {
        // The source may lie inside these bytes (decoders drop bytes from the front this way).
        if (data != mpBuffer && length > 0) std::memmove(mpBuffer, data, length);
        mAvailSize = length;
        return;
    }
    auto* block = static_cast<unsigned char*>(std::malloc(length));
    if (block == nullptr) return;
    std::memcpy(block, data, length);
    // Freed only after the copy, because data may point into the old block.
    if (!mIsBind) std::free(mpBuffer);
    mpBuffer = block;
    mBufferSize = length;
    mAvailSize = length;
    mIsBind = 0;
}

void CBaseBuffer::SetBuffer(CBaseBuffer* src) {
    if (src == nullptr) return;
    SetBuffer(src->mpBuffer, src->mAvailSize);
}

void CBaseBuffer::AppendBuffer(const void* data, uint32_t length) {
    if (data == nullptr || length == 0) return;
    // Lengths are 32-bit: a total of 4 GiB or more is refused rather than wrapped.
    if (static_cast<uint64_t>(mAvailSize) + length > UINT32_MAX) return;
    uint32_t total = mAvailSize + length;
    // With 10 valid bytes and a capacity of 16, appending 4 stays in place, while appending 8
    // allocates a block of exactly 18. Repeated small appends to a full buffer therefore copy
    // everything each time.
    if (total > mBufferSize) {
        // Appending a part of our own bytes: keep them readable across the move.
        bool inside = mpBuffer != nullptr && static_cast<const unsigned char*>(data) >= mpBuffer &&
                      static_cast<const unsigned char*>(data) < mpBuffer + mBufferSize;
        size_t offset = inside ? static_cast<size_t>(static_cast<const unsigned char*>(data) - mpBuffer) : 0;
        unsigned char* old = mpBuffer;
        int oldIsBind = mIsBind;
        auto* block = static_cast<unsigned char*>(std::malloc(total));
        if (block == nullptr) return;
        if (old != nullptr && mAvailSize > 0) std::memcpy(block, old, mAvailSize);
        std::memcpy(block + mAvailSize, inside ? block + offset : data, length);
        if (!oldIsBind) std::free(old);
        mpBuffer = block;
        mBufferSize = total;
        mIsBind = 0;
    } else {
        std::memmove(mpBuffer + mAvailSize, data, length);
    }
    mAvailSize = total;
}

void CBaseBuffer::AppendBuffer(CBaseBuffer* src) {
    if (src == nullptr) return;
    AppendBuffer(src->mpBuffer, src->mAvailSize);
}

void CBaseBuffer::AppendByte(uint8_t value) { AppendBuffer(&value, 1); }

void CBaseBuffer::AppendUint16(uint16_t value) {
    // The low byte goes first whatever the host's byte order: 0x1234 is stored as 0x34, 0x12.
    const uint8_t bytes[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
    AppendBuffer(bytes, 2);
}

void CBaseBuffer::AppendUint32(uint32_t value) {
    const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                              static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    AppendBuffer(bytes, 4);
}

// Fills the whole capacity, not just the valid bytes, and leaves mAvailSize alone.
void CBaseBuffer::MemSetBuffer(unsigned char value) {
    if (mpBuffer != nullptr) std::memset(mpBuffer, value, mBufferSize);
}

void CBaseBuffer::MemSetBuffer(unsigned char value, uint32_t offset, uint32_t count) {
    if (mpBuffer == nullptr || offset >= mBufferSize) return;
    // Comparing count with the room left avoids a 32-bit overflow of offset + count. Offset 6 and
    // count 5 in a capacity of 8 fill 2 bytes.
    uint32_t room = mBufferSize - offset;
    std::memset(mpBuffer + offset, value, count < room ? count : room);
}

// Returns to the state of a new buffer, so it can be filled again or deleted twice.
void CBaseBuffer::Delete() {
    if (!mIsBind) std::free(mpBuffer);
    mpBuffer = nullptr;
    mBufferSize = 0;
    mAvailSize = 0;
    mIsBind = 0;
}

const unsigned char* CBaseBuffer::GetBuffer() const { return mpBuffer; }
unsigned char* CBaseBuffer::GetBuffer() { return mpBuffer; }
uint32_t CBaseBuffer::GetAvailSize() const { return mAvailSize; }

// Raising the length exposes whatever the block already holds there; nothing is cleared. The
// return value is the length after clamping.
uint32_t CBaseBuffer::SetAvailSize(uint32_t length) {
    mAvailSize = length < mBufferSize ? length : mBufferSize;
    return mAvailSize;
}

uint32_t CBaseBuffer::GetLeftSize() const { return mAvailSize < mBufferSize ? mBufferSize - mAvailSize : 0; }
uint32_t CBaseBuffer::GetBufSize() const { return mBufferSize; }
int CBaseBuffer::IsBindBuffer() const { return mIsBind; }
