#include "dataprocess/filters/RadarStreamScan.h"

#include <immintrin.h>

#include <cstring>

#include "dataprocess/filters/RadarStreamBytes.h"

namespace {

bool Matches(const unsigned char* p, uint32_t mask, uint32_t value) { return (RadarStream_ReadBE32(p) & mask) == value; }

uint64_t FindHeaderTail(const unsigned char* data, uint64_t from, uint64_t last, uint32_t mask, uint32_t value) {
    for (uint64_t pos = from; pos <= last; ++pos) {
        if (Matches(data + pos, mask, value)) return pos;
    }
    return last + 1;
}

// 16 positions a step: byte k of each position's header is the byte k further on.
uint64_t FindHeaderSSE2(const unsigned char* data, uint64_t from, uint64_t last, uint32_t mask, uint32_t value) {
    __m128i masks[4];
    __m128i values[4];
    for (int k = 0; k < 4; ++k) {
        masks[k] = _mm_set1_epi8(static_cast<char>(mask >> (24 - 8 * k)));
        values[k] = _mm_set1_epi8(static_cast<char>(value >> (24 - 8 * k)));
    }
    uint64_t pos = from;
    for (; pos + 15 <= last; pos += 16) {
        __m128i hit = _mm_set1_epi8(-1);
        for (int k = 0; k < 4; ++k) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + pos + k));
            hit = _mm_and_si128(hit, _mm_cmpeq_epi8(_mm_and_si128(bytes, masks[k]), values[k]));
        }
        const unsigned bits = static_cast<unsigned>(_mm_movemask_epi8(hit));
        if (bits != 0) return pos + static_cast<uint64_t>(__builtin_ctz(bits));
    }
    return FindHeaderTail(data, pos, last, mask, value);
}

__attribute__((target("avx2"))) uint64_t FindHeaderAVX2(const unsigned char* data, uint64_t from, uint64_t last,
                                                         uint32_t mask, uint32_t value) {
    __m256i masks[4];
    __m256i values[4];
    for (int k = 0; k < 4; ++k) {
        masks[k] = _mm256_set1_epi8(static_cast<char>(mask >> (24 - 8 * k)));
        values[k] = _mm256_set1_epi8(static_cast<char>(value >> (24 - 8 * k)));
    }
    uint64_t pos = from;
    for (; pos + 31 <= last; pos += 32) {
        __m256i hit = _mm256_set1_epi8(-1);
        for (int k = 0; k < 4; ++k) {
            const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + pos + k));
            hit = _mm256_and_si256(hit, _mm256_cmpeq_epi8(_mm256_and_si256(bytes, masks[k]), values[k]));
        }
        const unsigned bits = static_cast<unsigned>(_mm256_movemask_epi8(hit));
        if (bits != 0) return pos + static_cast<uint64_t>(__builtin_ctz(bits));
    }
    return FindHeaderTail(data, pos, last, mask, value);
}

uint64_t FindOtherByteSSE2(const unsigned char* data, uint64_t from, uint64_t end, unsigned char value) {
    const __m128i wanted = _mm_set1_epi8(static_cast<char>(value));
    uint64_t pos = from;
    for (; pos + 16 <= end; pos += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + pos));
        const unsigned same = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, wanted)));
        if (same != 0xFFFFu) return pos + static_cast<uint64_t>(__builtin_ctz(~same));
    }
    for (; pos < end; ++pos) {
        if (data[pos] != value) return pos;
    }
    return end;
}

__attribute__((target("avx2"))) uint64_t FindOtherByteAVX2(const unsigned char* data, uint64_t from, uint64_t end,
                                                            unsigned char value) {
    const __m256i wanted = _mm256_set1_epi8(static_cast<char>(value));
    uint64_t pos = from;
    for (; pos + 32 <= end; pos += 32) {
        const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + pos));
        const unsigned same = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, wanted)));
        if (same != 0xFFFFFFFFu) return pos + static_cast<uint64_t>(__builtin_ctz(~same));
    }
    return FindOtherByteSSE2(data, pos, end, value);
}

bool HasAVX2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}

}  // namespace

uint64_t RadarStream_FindHeader(const unsigned char* data, uint64_t from, uint64_t last, uint32_t mask,
                                uint32_t value) {
    static const auto find = HasAVX2() ? FindHeaderAVX2 : FindHeaderSSE2;
    if (from > last) return last + 1;
    return find(data, from, last, mask, value);
}

uint64_t RadarStream_FindOtherByte(const unsigned char* data, uint64_t from, uint64_t end, unsigned char value) {
    static const auto find = HasAVX2() ? FindOtherByteAVX2 : FindOtherByteSSE2;
    if (from >= end) return end;
    return find(data, from, end, value);
}

uint32_t RadarStream_LeaveOff(const unsigned char* data, uint32_t last, uint32_t length, unsigned char tag) {
    if (data[last] == tag) return last + 1;
    const void* next = std::memchr(data + last + 1, tag, length - last - 1);
    return next != nullptr ? static_cast<uint32_t>(static_cast<const unsigned char*>(next) - data) : length;
}
