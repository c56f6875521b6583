/*
 * Computes an MD5 digest over data given in pieces of any size. update() counts the bits, collects
 * bytes in mBuffer and runs transform() on each full 64-byte block, which folds the block into
 * mState. digest() does the padding on a copy of the object, so the running state stays open for
 * more data. reset() starts a new message, and the constructors call it before anything else.
 */
#include "common/base/MD5.h"

#include <cstring>

#include "common/base/little_endian_internal.h"

namespace {

// n must lie in 1..31, since a shift by 32 is undefined; the rounds use 4 to 23.
inline uint32_t RotateLeft(uint32_t x, int n) {
    return (x << n) | (x >> (32 - n));
}

// Each bit of x picks the bit of y (1) or z (0): F(0xFF00, 0x1234, 0xABCD) is 0x12CD.
inline uint32_t F(uint32_t x, uint32_t y, uint32_t z) { return (x & y) | (~x & z); }
// The same choice as F, but with z picking between x and y.
inline uint32_t G(uint32_t x, uint32_t y, uint32_t z) { return (x & z) | (y & ~z); }
inline uint32_t H(uint32_t x, uint32_t y, uint32_t z) { return x ^ y ^ z; }
inline uint32_t I(uint32_t x, uint32_t y, uint32_t z) { return y ^ (x | ~z); }

// Sine-derived constants: floor(abs(sin(i + 1)) * 2^32).
constexpr uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

// One step of each round: a := b + ((a + f(b, c, d) + word + constant) <<< shift).
inline void FF(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t word, int shift, uint32_t k) {
    a = b + RotateLeft(a + F(b, c, d) + word + k, shift);
}
inline void GG(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t word, int shift, uint32_t k) {
    a = b + RotateLeft(a + G(b, c, d) + word + k, shift);
}
inline void HH(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t word, int shift, uint32_t k) {
    a = b + RotateLeft(a + H(b, c, d) + word + k, shift);
}
inline void II(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t word, int shift, uint32_t k) {
    a = b + RotateLeft(a + I(b, c, d) + word + k, shift);
}

}  // namespace

MD5::MD5() {
    reset();
}

MD5::MD5(const unsigned char* data, uint64_t length) {
    reset();
    update(data, length);
}

void MD5::reset() {
    // These starting words are fixed by the standard; another value would change every digest.
    mState[0] = 0x67452301;
    mState[1] = 0xefcdab89;
    mState[2] = 0x98badcfe;
    mState[3] = 0x10325476;
    mCount[0] = 0;
    mCount[1] = 0;
    std::memset(mBuffer, 0, sizeof(mBuffer));
    std::memset(mDigest, 0, sizeof(mDigest));
}

void MD5::update(const unsigned char* data, uint64_t length) {
    if (!data || length == 0) {
        return;
    }
    // Bytes waiting in mBuffer, taken from the old count, so this must come before mCount is
    // updated. It is always below 64, because a full block is transformed at once.
    const size_t buffered = (mCount[0] >> 3) & 0x3F;
    // The bit count is kept modulo 2^64, as the padding carries it.
    const uint64_t bits = ((static_cast<uint64_t>(mCount[1]) << 32) | mCount[0]) + (length << 3);
    mCount[0] = static_cast<uint32_t>(bits);
    mCount[1] = static_cast<uint32_t>(bits >> 32);

    const size_t room = 64 - buffered;
    uint64_t used = 0;
    // With 6 bytes waiting, 100 new ones split into 58 that complete the block and 42 that stay in
    // mBuffer; the count of 106 bytes again gives 42 modulo 64.
    if (length >= room) {
        std::memcpy(mBuffer + buffered, data, room);
        transform(mBuffer);
        for (used = room; used + 64 <= length; used += 64) {
            // Whole blocks are read straight from the caller's data without passing through
            // mBuffer.
            transform(data + used);
        }
        std::memcpy(mBuffer, data + used, static_cast<size_t>(length - used));
    } else {
        std::memcpy(mBuffer + buffered, data, static_cast<size_t>(length));
    }
}

// The pointer stays valid as long as the object does. A later update() leaves the bytes alone,
// while the next digest() or reset() overwrites them.
const unsigned char* MD5::digest() {
    MD5 finished(*this);
    finished.final();
    std::memcpy(mDigest, finished.mDigest, sizeof(mDigest));
    return mDigest;
}

// Padding goes through update() and so changes mState, mCount and mBuffer; the object can't take
// more message data afterwards. digest() therefore calls this on a copy.
void MD5::final() {
    unsigned char bitCount[8];
    // The length must be saved before the padding, because update() counts the padding bytes too.
    encode(mCount, bitCount, sizeof(bitCount));
    const size_t buffered = (mCount[0] >> 3) & 0x3F;
    // Pads to 56 modulo 64, leaving 8 bytes for the length. With 3 bytes waiting it adds 53; with
    // 60 it adds 60 and spills into a second block. At least one byte is added and at most 64, the
    // size of PADDING.
    const size_t padLength = buffered < 56 ? 56 - buffered : 120 - buffered;
    update(PADDING, padLength);
    update(bitCount, sizeof(bitCount));
    encode(mState, mDigest, sizeof(mDigest));
}

// Works on copies of the four state words and adds them back at the end. The block may be mBuffer
// or any place in the caller's data, so it is first decoded into words.
void MD5::transform(const unsigned char block[64]) {
    uint32_t x[16];
    decode(block, x, 64);
    uint32_t a = mState[0];
    uint32_t b = mState[1];
    uint32_t c = mState[2];
    uint32_t d = mState[3];
    // The variables never move; the argument order rotates instead, so each step rewrites one of
    // them in the order a, d, c, b. The steps depend on each other and can't be reordered.
    FF(a, b, c, d, x[0], 7, kSine[0]);
    FF(d, a, b, c, x[1], 12, kSine[1]);
    FF(c, d, a, b, x[2], 17, kSine[2]);
    FF(b, c, d, a, x[3], 22, kSine[3]);
    FF(a, b, c, d, x[4], 7, kSine[4]);
    FF(d, a, b, c, x[5], 12, kSine[5]);
    FF(c, d, a, b, x[6], 17, kSine[6]);
    FF(b, c, d, a, x[7], 22, kSine[7]);
    FF(a, b, c, d, x[8], 7, kSine[8]);
    FF(d, a, b, c, x[9], 12, kSine[9]);
    FF(c, d, a, b, x[10], 17, kSine[10]);
    FF(b, c, d, a, x[11], 22, kSine[11]);
    FF(a, b, c, d, x[12], 7, kSine[12]);
    FF(d, a, b, c, x[13], 12, kSine[13]);
    FF(c, d, a, b, x[14], 17, kSine[14]);
    FF(b, c, d, a, x[15], 22, kSine[15]);
    // From here the words are taken in another order per round: the index grows by 5 from 1, then
    // by 3 from 5, then by 7 from 0, each modulo 16.
    GG(a, b, c, d, x[1], 5, kSine[16]);
    GG(d, a, b, c, x[6], 9, kSine[17]);
    GG(c, d, a, b, x[11], 14, kSine[18]);
    GG(b, c, d, a, x[0], 20, kSine[19]);
    GG(a, b, c, d, x[5], 5, kSine[20]);
    GG(d, a, b, c, x[10], 9, kSine[21]);
    GG(c, d, a, b, x[15], 14, kSine[22]);
    GG(b, c, d, a, x[4], 20, kSine[23]);
    GG(a, b, c, d, x[9], 5, kSine[24]);
    GG(d, a, b, c, x[14], 9, kSine[25]);
    GG(c, d, a, b, x[3], 14, kSine[26]);
    GG(b, c, d, a, x[8], 20, kSine[27]);
    GG(a, b, c, d, x[13], 5, kSine[28]);
    GG(d, a, b, c, x[2], 9, kSine[29]);
    GG(c, d, a, b, x[7], 14, kSine[30]);
    GG(b, c, d, a, x[12], 20, kSine[31]);
    HH(a, b, c, d, x[5], 4, kSine[32]);
    HH(d, a, b, c, x[8], 11, kSine[33]);
    HH(c, d, a, b, x[11], 16, kSine[34]);
    HH(b, c, d, a, x[14], 23, kSine[35]);
    HH(a, b, c, d, x[1], 4, kSine[36]);
    HH(d, a, b, c, x[4], 11, kSine[37]);
    HH(c, d, a, b, x[7], 16, kSine[38]);
    HH(b, c, d, a, x[10], 23, kSine[39]);
    HH(a, b, c, d, x[13], 4, kSine[40]);
    HH(d, a, b, c, x[0], 11, kSine[41]);
    HH(c, d, a, b, x[3], 16, kSine[42]);
    HH(b, c, d, a, x[6], 23, kSine[43]);
    HH(a, b, c, d, x[9], 4, kSine[44]);
    HH(d, a, b, c, x[12], 11, kSine[45]);
    HH(c, d, a, b, x[15], 16, kSine[46]);
    HH(b, c, d, a, x[2], 23, kSine[47]);
    II(a, b, c, d, x[0], 6, kSine[48]);
    II(d, a, b, c, x[7], 10, kSine[49]);
    II(c, d, a, b, x[14], 15, kSine[50]);
    II(b, c, d, a, x[5], 21, kSine[51]);
    II(a, b, c, d, x[12], 6, kSine[52]);
    II(d, a, b, c, x[3], 10, kSine[53]);
    II(c, d, a, b, x[10], 15, kSine[54]);
    II(b, c, d, a, x[1], 21, kSine[55]);
    II(a, b, c, d, x[8], 6, kSine[56]);
    II(d, a, b, c, x[15], 10, kSine[57]);
    II(c, d, a, b, x[6], 15, kSine[58]);
    II(b, c, d, a, x[13], 21, kSine[59]);
    II(a, b, c, d, x[4], 6, kSine[60]);
    II(d, a, b, c, x[11], 10, kSine[61]);
    II(c, d, a, b, x[2], 15, kSine[62]);
    II(b, c, d, a, x[9], 21, kSine[63]);
    // Adding to the previous state, modulo 2^32, chains the blocks, so each one affects all that
    // follow.
    mState[0] += a;
    mState[1] += b;
    mState[2] += c;
    mState[3] += d;
}

// length counts bytes, not words, and must be a multiple of 4: 16 writes the four words of mState,
// 8 the two of mCount.
void MD5::encode(const uint32_t* input, unsigned char* output, size_t length) {
    for (size_t i = 0, j = 0; j < length; ++i, j += 4) PutLE32(output + j, input[i]);
}

void MD5::decode(const unsigned char* input, uint32_t* output, size_t length) {
    for (size_t i = 0, j = 0; j < length; ++i, j += 4) output[i] = GetLE32(input + j);
}
