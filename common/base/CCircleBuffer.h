#pragma once
// Fixed-size byte ring: blocks are stored whole or not at all, bytes are read in order. No
// locking of its own; a producer and a consumer on two threads share it under their own lock.
#include "common/base/CBaseBuffer.h"
#include "common/platform/zolt_common_export.h"

class ZOLT_COMMON_API CCircleBuffer {
public:
    CCircleBuffer();
    virtual ~CCircleBuffer();
    CCircleBuffer(const CCircleBuffer&) = delete;
    CCircleBuffer& operator=(const CCircleBuffer&) = delete;

    // Discards any content and allocates size bytes; size <= 0 (or no memory) leaves no ring.
    void InitCircleBuffer(int size);
    void Free();
    void Reset();
    // 0 stored (also for null data or len <= 0, which store nothing); 1 when len exceeds the
    // whole ring; 2 when it exceeds the free space. With 1 or 2 nothing is stored.
    int AddBuffer(const unsigned char* data, int len);
    // Moves min(len, stored) bytes out; returns that count.
    int ReadBuffer(unsigned char* data, int len);
    // Takes every stored byte into out (grown as needed); returns the count.
    int ReadBuffer(CBaseBuffer* out);
    int GetBufferSize();
    int GetAvailSize();

private:
    unsigned char* mpBuffer;
    int mBufferSize;
    int mAvailSize;
    int mReadPos;
};
