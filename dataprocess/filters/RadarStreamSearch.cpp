/*
 * Finds where a byte pattern starts by comparing its first two bytes at many positions at once and
 * checking the rest only where both match. The exported entry picks an AVX2 or SSE2 search on
 * first use and keeps that choice. The AVX2 search hands the last positions, fewer than 64, to the
 * SSE2 one, which hands its own last ones, fewer than 16, to a byte loop. Positions are thus
 * tested in ascending order and the first match wins.
 */
#include "dataprocess/filters/RadarStreamSearch.h"

#include <immintrin.h>

#include <cstring>

namespace {

using Finder = int64_t (*)(const unsigned char*, uint64_t, uint64_t, const unsigned char*, uint32_t);

// Compares from the third byte on, so the caller must have matched the first two already. With
// patternBytes 2 the length is 0 and memcmp reports a match.
bool IsPatternAt(const unsigned char* data, uint64_t at, const unsigned char* pattern, uint32_t patternBytes) {
    return std::memcmp(data + at + 2, pattern + 2, patternBytes - 2) == 0;
}

// The candidates of a 16- or 64-position step, first to last; -1 when none holds the pattern.
int64_t CheckHits(const unsigned char* data, uint64_t pos, uint64_t hits, const unsigned char* pattern,
                  uint32_t patternBytes) {
    while (hits != 0) {
        const uint64_t at = pos + static_cast<unsigned>(__builtin_ctzll(hits));
        if (IsPatternAt(data, at, pattern, patternBytes)) return static_cast<int64_t>(at);
        // Clears the lowest set bit, so candidates come in ascending order: hits 0b10100 tries pos
        // + 2, then pos + 4.
        hits &= hits - 1;
    }
    return -1;
}

int64_t FindTail(const unsigned char* data, uint64_t pos, uint64_t limit, const unsigned char* pattern,
                 uint32_t patternBytes) {
    for (; pos < limit; ++pos) {
        if (data[pos] == pattern[0] && data[pos + 1] == pattern[1] && IsPatternAt(data, pos, pattern, patternBytes))
            return static_cast<int64_t>(pos);
    }
    return -1;
}

// 16 candidates a step: the loads reach pos + 17 <= limit + 1, inside what may be read.
int64_t FindSSE2(const unsigned char* data, uint64_t pos, uint64_t limit, const unsigned char* pattern,
                 uint32_t patternBytes) {
    const __m128i first = _mm_set1_epi8(static_cast<char>(pattern[0]));
    const __m128i second = _mm_set1_epi8(static_cast<char>(pattern[1]));
    for (; pos + 16 <= limit; pos += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + pos));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + pos + 1));
        const auto hits = static_cast<uint32_t>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, second))));
        if (hits == 0) continue;
        const int64_t at = CheckHits(data, pos, hits, pattern, patternBytes);
        if (at >= 0) return at;
    }
    return FindTail(data, pos, limit, pattern, patternBytes);
}

// 64 candidates a step, one test for all of them (a long record between syncs is mostly data).
__attribute__((target("avx2"))) int64_t FindAVX2(const unsigned char* data, uint64_t pos, uint64_t limit,
                                                 const unsigned char* pattern, uint32_t patternBytes) {
    const __m256i first = _mm256_set1_epi8(static_cast<char>(pattern[0]));
    const __m256i second = _mm256_set1_epi8(static_cast<char>(pattern[1]));
    // Adding to pos keeps the test right for a limit below 64, where the unsigned limit - 64 would
    // wrap. The last byte loaded is data[pos + 64], at most data[limit], which a pattern of two
    // bytes or more makes readable.
    for (; pos + 64 <= limit; pos += 64) {
        const unsigned char* p = data + pos;
        const __m256i h0 =
            _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), first),
                             _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 1)), second));
        const __m256i h1 =
            _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32)), first),
                             _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 33)), second));
        if (_mm256_testz_si256(_mm256_or_si256(h0, h1), _mm256_or_si256(h0, h1)) != 0) continue;
        // Each mask passes through uint32_t first: a match at position 31 makes the int negative,
        // and widening it directly would set bits 32 to 63 as false candidates.
        const uint64_t hits = static_cast<uint32_t>(_mm256_movemask_epi8(h0)) |
                              static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(h1))) << 32;
        const int64_t at = CheckHits(data, pos, hits, pattern, patternBytes);
        if (at >= 0) return at;
    }
    return FindSSE2(data, pos, limit, pattern, patternBytes);
}

Finder ChooseFinder() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0 ? FindAVX2 : FindSSE2;
}

}  // namespace

int64_t RadarStream_FindPattern(const unsigned char* data, uint64_t from, uint64_t limit, const unsigned char* pattern,
                                uint32_t patternBytes) {
    static const Finder find = ChooseFinder();
    // The searches read pattern[0] and pattern[1] and subtract 2 from the length unchecked, so
    // shorter patterns must stop here. A from at or past limit needs no test: the loops do not run
    // and the result is -1.
    if (data == nullptr || pattern == nullptr || patternBytes < 2) return -1;
    return find(data, from, limit, pattern, patternBytes);
}
