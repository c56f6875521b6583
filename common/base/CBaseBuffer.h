#pragma once
// Byte buffer with a capacity and a valid length that owns its memory or is bound to the
// caller's. Growth allocates exactly what is needed.
#include <cstdint>

#include "common/platform/zolt_common_export.h"

class ZOLT_COMMON_API CBaseBuffer {
public:
    CBaseBuffer();
    // bind non-zero: share src's valid bytes without owning them; 0: own a private copy.
    CBaseBuffer(CBaseBuffer* src, int bind);
    virtual ~CBaseBuffer();
    CBaseBuffer(const CBaseBuffer&) = delete;
    CBaseBuffer& operator=(const CBaseBuffer&) = delete;

    // Grows the capacity to exactly size when it is below (valid bytes kept); never shrinks.
    // 1 when the capacity is now at least size; 0 when the memory could not be had, and the
    // buffer is then as it was. A caller that goes on to fill size bytes must look at it.
    [[nodiscard]] int SetBufferSize(uint32_t size);
    void BindBuffer(const void* memory, uint32_t length);
    void BindBuffer(CBaseBuffer* src);
    // SetBuffer and the appends leave the buffer as it was when the memory for the result cannot
    // be had: GetAvailSize tells whether they took the bytes.
    void SetBuffer(const void* data, uint32_t length);
    void SetBuffer(CBaseBuffer* src);
    void AppendBuffer(const void* data, uint32_t length);
    void AppendBuffer(CBaseBuffer* src);
    void AppendByte(uint8_t value);
    void AppendUint16(uint16_t value);
    void AppendUint32(uint32_t value);
    void MemSetBuffer(unsigned char value);
    void MemSetBuffer(unsigned char value, uint32_t offset, uint32_t count);
    void Delete();

    const unsigned char* GetBuffer() const;
    // For filling the buffer in place (reads into a block, frames built where they go). On a bound
    // buffer this writes the caller's memory.
    unsigned char* GetBuffer();
    uint32_t GetAvailSize() const;
    uint32_t SetAvailSize(uint32_t length);
    uint32_t GetLeftSize() const;
    uint32_t GetBufSize() const;
    int IsBindBuffer() const;

private:
    bool GrowTo(uint32_t size);

    unsigned char* mpBuffer;
    uint32_t mBufferSize;
    uint32_t mAvailSize;
    int mIsBind;
};
