/*
 * Stores byte blocks in one fixed allocation and gives the bytes back in the order they came. Only
 * the read position and the number of stored bytes are kept; AddBuffer works out the write
 * position from them. While a ring exists, mReadPos stays between 0 and mBufferSize - 1 and
 * mAvailSize between 0 and mBufferSize. InitCircleBuffer has to come before any storing.
 */
#include "common/base/CCircleBuffer.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

CCircleBuffer::CCircleBuffer() : mpBuffer(nullptr), mBufferSize(0), mAvailSize(0), mReadPos(0) {}

CCircleBuffer::~CCircleBuffer() { Free(); }

void CCircleBuffer::InitCircleBuffer(int size) {
    Free();
    if (size <= 0) return;
    mpBuffer = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(size)));
    if (mpBuffer != nullptr) mBufferSize = size;
}

void CCircleBuffer::Free() {
    std::free(mpBuffer);
    mpBuffer = nullptr;
    mBufferSize = 0;
    mAvailSize = 0;
    mReadPos = 0;
}

void CCircleBuffer::Reset() {
    mAvailSize = 0;
    mReadPos = 0;
}

int CCircleBuffer::AddBuffer(const unsigned char* data, int len) {
    if (data == nullptr || len <= 0) return 0;
    // Without a ring mBufferSize is 0, so every non-empty block ends here with 1 and the modulo
    // below never divides by zero.
    if (len > mBufferSize) return 1;
    // 64-bit sums: near 2^31 an int sum would wrap and let an oversized block through.
    if (static_cast<int64_t>(mAvailSize) + len > mBufferSize) return 2;
    // Size 8, read position 6 and 1 stored byte give write 7 and first 1: a 3-byte block puts one
    // byte at 7 and two at 0.
    int64_t write = (static_cast<int64_t>(mReadPos) + mAvailSize) % mBufferSize;
    int64_t first = mBufferSize - write;
    if (len <= first) {
        std::memcpy(mpBuffer + write, data, static_cast<size_t>(len));
    } else {
        std::memcpy(mpBuffer + write, data, static_cast<size_t>(first));
        std::memcpy(mpBuffer, data + first, static_cast<size_t>(len - first));
    }
    mAvailSize += len;
    return 0;
}

int CCircleBuffer::ReadBuffer(unsigned char* data, int len) {
    if (data == nullptr || len <= 0 || mAvailSize == 0) return 0;
    if (len > mAvailSize) len = mAvailSize;
    int64_t first = static_cast<int64_t>(mBufferSize) - mReadPos;
    // Strictly less: a read that stops exactly at the end takes the else branch, copies an empty
    // second part and sets mReadPos to 0 rather than to mBufferSize.
    if (len < first) {
        std::memcpy(data, mpBuffer + mReadPos, static_cast<size_t>(len));
        mReadPos += len;
    } else {
        std::memcpy(data, mpBuffer + mReadPos, static_cast<size_t>(first));
        std::memcpy(data + first, mpBuffer, static_cast<size_t>(len - first));
        mReadPos = static_cast<int>(len - first);
    }
    mAvailSize -= len;
    return len;
}

int CCircleBuffer::ReadBuffer(CBaseBuffer* out) {
    if (out == nullptr) return 0;
    const uint32_t stored = static_cast<uint32_t>(mAvailSize);
    if (!out->SetBufferSize(stored)) return 0;  // could not grow: keep the bytes
    out->SetAvailSize(stored);
    if (stored == 0) return 0;
    // Writing through GetBuffer is how a bound buffer with room is filled in place.
    return ReadBuffer(const_cast<unsigned char*>(out->GetBuffer()), mAvailSize);
}

int CCircleBuffer::GetBufferSize() { return mBufferSize; }
int CCircleBuffer::GetAvailSize() { return mAvailSize; }
