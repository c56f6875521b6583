#pragma once
// RFC 1321 message digest. digest() may be called at any point: it finalises a copy, so more
// data may follow. Copies are member-wise; one object belongs to one thread at a time.
#include <cstddef>
#include <cstdint>

#include "common/platform/zolt_common_export.h"

class ZOLT_COMMON_API MD5 {
public:
    static constexpr uint64_t BUFFER_SIZE = 1024;
    // For rendering digests as lower-case hexadecimal.
    static constexpr char HEX[] = "0123456789abcdef";
    static constexpr unsigned char PADDING[64] = {0x80};

    MD5();
    MD5(const unsigned char* data, uint64_t length);

    void reset();
    // A null pointer feeds nothing.
    void update(const unsigned char* data, uint64_t length);
    // The 16-byte digest of everything given so far, kept inside the object.
    const unsigned char* digest();

private:
    void final();
    void transform(const unsigned char block[64]);
    static void encode(const uint32_t* input, unsigned char* output, size_t length);
    static void decode(const unsigned char* input, uint32_t* output, size_t length);

    uint32_t mState[4];
    uint32_t mCount[2];  // bit count, low word first
    unsigned char mBuffer[64];
    unsigned char mDigest[16];
};
