// The stream scanner (header words and sync patterns through one vector scan) against the two
// scans it replaced, kept here as the baseline: every match of 1 MiB of stream, found the way a
// decoder finds them (from one past the last match to the end).
#include <benchmark/benchmark.h>

#include <immintrin.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "dataprocess/filters/RadarStreamScan.h"

namespace {

namespace baseline {

// Joins four bytes big-endian, the first stream byte highest, and compares the masked bits. value
// must have no bit outside mask, or nothing can match. With mask 0xFF0007FF and value 0xAA000401
// the bytes AA 12 FC 01 match: 0xAA12FC01 masked is 0xAA000401.
bool Matches(const unsigned char* p, uint32_t mask, uint32_t value) {
    const uint32_t word = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    return (word & mask) == value;
}

// Tries one start at a time. last is itself an allowed start, so the buffer must hold three more
// bytes after it. last + 1 means no match, which callers test with pos <= last.
uint64_t FindHeaderTail(const unsigned char* data, uint64_t from, uint64_t last, uint32_t mask, uint32_t value) {
    for (uint64_t pos = from; pos <= last; ++pos) {
        if (Matches(data + pos, mask, value)) return pos;
    }
    return last + 1;
}

// Tests 16 starts at once. Loading at pos + k puts byte k of the word starting at pos + i into
// lane i, so ANDing the four compares leaves lane i set only where all four bytes fit. Starts left
// over go to FindHeaderTail.
uint64_t FindHeaderSSE2(const unsigned char* data, uint64_t from, uint64_t last, uint32_t mask, uint32_t value) {
    __m128i masks[4];
    __m128i values[4];
    for (int k = 0; k < 4; ++k) {
        // Splits mask and value into bytes, highest first: 0xFF0007FF gives FF, 00, 07, FF. A byte
        // masked with 00 compares 0 with 0 and hits everywhere.
        masks[k] = _mm_set1_epi8(static_cast<char>(mask >> (24 - 8 * k)));
        values[k] = _mm_set1_epi8(static_cast<char>(value >> (24 - 8 * k)));
    }
    uint64_t pos = from;
    // The sixteenth start, pos + 15, must still be allowed; the load at k = 3 then ends at pos +
    // 18, no further than last + 3. Adding to pos instead of subtracting from last avoids an
    // unsigned wrap when last is below 15.
    for (; pos + 15 <= last; pos += 16) {
        __m128i hit = _mm_set1_epi8(-1);
        for (int k = 0; k < 4; ++k) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + pos + k));
            hit = _mm_and_si128(hit, _mm_cmpeq_epi8(_mm_and_si128(bytes, masks[k]), values[k]));
        }
        const unsigned bits = static_cast<unsigned>(_mm_movemask_epi8(hit));
        // Bit i stands for start pos + i, so the lowest set bit is the earliest match.
        if (bits != 0) return pos + static_cast<uint64_t>(__builtin_ctz(bits));
    }
    return FindHeaderTail(data, pos, last, mask, value);
}

// Works as FindHeaderSSE2 does, with 32 lanes. The target attribute lets this one function use
// AVX2 in a build without it, so it may run only after HasAVX2 has returned true. Up to 31
// leftover starts go straight to the byte-by-byte tail.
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

bool HasAVX2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}

uint64_t FindHeader(const unsigned char* data, uint64_t from, uint64_t last, uint32_t mask, uint32_t value) {
    // Chosen on the first call and kept, so later calls pay for an indirect call but not for a CPU
    // query.
    static const auto find = HasAVX2() ? FindHeaderAVX2 : FindHeaderSSE2;
    // A search resumed after a match at last begins at last + 1; this answers "not found" without
    // reading the data.
    if (from > last) return last + 1;
    return find(data, from, last, mask, value);
}

using Finder = int64_t (*)(const unsigned char*, uint64_t, uint64_t, const unsigned char*, uint32_t);

// Starts at the third byte because the callers have already matched the first two. A two-byte
// pattern compares nothing and passes; a shorter one would wrap patternBytes - 2, which
// FindPattern rules out.
bool IsPatternAt(const unsigned char* data, uint64_t at, const unsigned char* pattern, uint32_t patternBytes) {
    return std::memcmp(data + at + 2, pattern + 2, patternBytes - 2) == 0;
}

// Bit i of hits marks start pos + i as holding the pattern's first two bytes. Candidates are taken
// lowest first, so the first full match is the earliest; -1 sends the caller on to its next block.
int64_t CheckHits(const unsigned char* data, uint64_t pos, uint64_t hits, const unsigned char* pattern,
                  uint32_t patternBytes) {
    while (hits != 0) {
        const uint64_t at = pos + static_cast<unsigned>(__builtin_ctzll(hits));
        if (IsPatternAt(data, at, pattern, patternBytes)) return static_cast<int64_t>(at);
        // Clears the lowest set bit: 0b10100 becomes 0b10000.
        hits &= hits - 1;
    }
    return -1;
}

// limit is the first start not allowed, unlike last in the header scans. A match may run past it,
// so the buffer must reach patternBytes - 1 bytes beyond limit.
int64_t FindTail(const unsigned char* data, uint64_t pos, uint64_t limit, const unsigned char* pattern,
                 uint32_t patternBytes) {
    for (; pos < limit; ++pos) {
        if (data[pos] == pattern[0] && data[pos + 1] == pattern[1] && IsPatternAt(data, pos, pattern, patternBytes))
            return static_cast<int64_t>(pos);
    }
    return -1;
}

// Filters 16 starts by the pattern's first two bytes, with one load at pos and one a byte later,
// and leaves the full compare to CheckHits. The second load reaches data[pos + 16], at most
// data[limit].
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

// Handles 64 starts a round in two halves. Fewer than 64 left go to FindSSE2, and fewer than 16
// left there go to FindTail, so limit keeps its meaning all the way down.
__attribute__((target("avx2"))) int64_t FindAVX2(const unsigned char* data, uint64_t pos, uint64_t limit,
                                                 const unsigned char* pattern, uint32_t patternBytes) {
    const __m256i first = _mm256_set1_epi8(static_cast<char>(pattern[0]));
    const __m256i second = _mm256_set1_epi8(static_cast<char>(pattern[1]));
    for (; pos + 64 <= limit; pos += 64) {
        const unsigned char* p = data + pos;
        const __m256i h0 =
            _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), first),
                             _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 1)), second));
        const __m256i h1 =
            _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32)), first),
                             _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 33)), second));
        // testz gives 1 when both halves are all zero, so a block without candidates skips the
        // movemasks.
        if (_mm256_testz_si256(_mm256_or_si256(h0, h1), _mm256_or_si256(h0, h1)) != 0) continue;
        // The cast to uint32_t comes before widening: a hit in lane 31 makes the movemask a
        // negative int, which widened directly would set bits 32 to 63 too.
        const uint64_t hits = static_cast<uint32_t>(_mm256_movemask_epi8(h0)) |
                              static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(h1))) << 32;
        const int64_t at = CheckHits(data, pos, hits, pattern, patternBytes);
        if (at >= 0) return at;
    }
    return FindSSE2(data, pos, limit, pattern, patternBytes);
}

int64_t FindPattern(const unsigned char* data, uint64_t from, uint64_t limit, const unsigned char* pattern,
                    uint32_t patternBytes) {
    static const Finder find = HasAVX2() ? FindAVX2 : FindSSE2;
    // The scans read pattern[0] and pattern[1], hence the minimum of two. An empty range needs no
    // test here: with from >= limit no loop runs and the result is -1.
    if (data == nullptr || pattern == nullptr || patternBytes < 2) return -1;
    return find(data, from, limit, pattern, patternBytes);
}

}  // namespace baseline

// The number of starts searched per pass, not the buffer size: both streams add bytes after it so
// that a match at the last start can be read whole.
constexpr size_t kStreamBytes = 1 << 20;

struct HeaderCase {
    uint32_t mask;
    uint32_t value;
    // Header-like bytes make partial matches common; without them the scan meets none.
    bool tagRich;
};

// Quillet maps in the new and the old format, VornV chirps, each in clean data and among tags.
const HeaderCase kHeaderCases[] = {
    {0xFF0007FFu, 0xAA000401u, false}, {0xFF000000u, 0xAA000000u, false}, {0xFF3007FFu, 0xAA20003Fu, false},
    {0xFF0007FFu, 0xAA000401u, true},  {0xFF000000u, 0xAA000000u, true},  {0xFF3007FFu, 0xAA20003Fu, true},
};

// The fixed seed gives the same bytes on every run. In the rich stream a quarter of the bytes are
// drawn from the seven common ones, which makes 0xAA about one byte in 26 instead of one in 256.
std::vector<unsigned char> HeaderStream(bool tagRich) {
    std::mt19937 rng(11);
    std::vector<unsigned char> d(kStreamBytes + 4);
    const unsigned char common[] = {0xAA, 0x04, 0x01, 0x55, 0x20, 0x3F, 0x00};
    for (unsigned char& b : d) {
        b = static_cast<unsigned char>(rng());
        if (tagRich && rng() % 4 == 0) b = common[rng() % sizeof common];
        if (!tagRich && b == 0xAA) b = 0xAB;  // no tag: every search runs to the end
    }
    return d;
}

template <uint64_t (*Find)(const unsigned char*, uint64_t, uint64_t, uint32_t, uint32_t)>
void BM_Header(benchmark::State& state) {
    const HeaderCase& c = kHeaderCases[state.range(0)];
    // Built before the timed loop, once per instantiation; the fixed seed gives both finders
    // identical bytes.
    static const std::vector<unsigned char> clean = HeaderStream(false);
    static const std::vector<unsigned char> rich = HeaderStream(true);
    const std::vector<unsigned char>& d = c.tagRich ? rich : clean;
    const uint64_t last = kStreamBytes - 1;
    uint64_t found = 0;
    for (auto _ : state) {
        // Resuming at pos + 1, not behind the matched word, also counts matches that overlap.
        for (uint64_t pos = Find(d.data(), 0, last, c.mask, c.value); pos <= last;
             pos = Find(d.data(), pos + 1, last, c.mask, c.value))
            ++found;
        benchmark::DoNotOptimize(found);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kStreamBytes));
}

struct PatternCase {
    const unsigned char* sync;
    uint32_t bytes;
};

// The Vorn record sync, and the raw record sync among samples at full scale (whose bytes make
// the sync's first two often).
constexpr unsigned char kVornSync[6] = {0xAA, 0x55, 0xBB, 0x66, 0xCC, 0x77};
constexpr unsigned char kRawSync[16] = {0xFF, 0x7F, 0xFF, 0x7F, 0xFF, 0x7F, 0xFF, 0x7F,
                                        0x01, 0x80, 0x01, 0x80, 0x01, 0x80, 0x01, 0x80};
const PatternCase kPatternCases[] = {{kVornSync, sizeof kVornSync}, {kRawSync, sizeof kRawSync}};

// A sync every 4 KiB; between them random bytes, or for the raw sync, samples of which one in
// four is at full scale.
std::vector<unsigned char> PatternStream(const PatternCase& c) {
    std::mt19937 rng(5);
    std::vector<unsigned char> d(kStreamBytes + c.bytes);
    for (size_t k = 0; k + 1 < d.size(); k += 2) {
        // Compared by address, so a case must point at kRawSync itself to get full-scale samples.
        const bool full = c.sync == kRawSync && rng() % 4 == 0;
        d[k] = full ? 0xFF : static_cast<unsigned char>(rng());
        d[k + 1] = full ? 0x7F : static_cast<unsigned char>(rng());
    }
    // Plants 255 syncs, the first at 4096 and the last 4096 bytes before the end; one more would
    // start at kStreamBytes and not fit.
    for (size_t at = 4096; at + c.bytes <= kStreamBytes; at += 4096) std::memcpy(&d[at], c.sync, c.bytes);
    return d;
}

template <int64_t (*Find)(const unsigned char*, uint64_t, uint64_t, const unsigned char*, uint32_t)>
void BM_Pattern(benchmark::State& state) {
    const PatternCase& c = kPatternCases[state.range(0)];
    static const std::vector<unsigned char> vorn = PatternStream(kPatternCases[0]);
    static const std::vector<unsigned char> raw = PatternStream(kPatternCases[1]);
    const std::vector<unsigned char>& d = state.range(0) == 0 ? vorn : raw;
    uint64_t found = 0;
    for (auto _ : state) {
        for (int64_t pos = Find(d.data(), 0, kStreamBytes, c.sync, c.bytes); pos >= 0;
             pos = Find(d.data(), static_cast<uint64_t>(pos) + 1, kStreamBytes, c.sync, c.bytes))
            ++found;
        benchmark::DoNotOptimize(found);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kStreamBytes));
}

}  // namespace

// Header cases 0..2: no tag in the data; 3..5: among tags and count bytes.
BENCHMARK(BM_Header<RadarStream_FindHeader>)->Name("BM_FindHeader")->DenseRange(0, 5);
// Both ends are included, and each argument indexes kHeaderCases, so the range must stay within
// its six entries.
BENCHMARK(BM_Header<baseline::FindHeader>)->Name("BM_FindHeader_Baseline")->DenseRange(0, 5);
// Pattern case 0: the Vorn sync; 1: the raw sync among full-scale samples.
BENCHMARK(BM_Pattern<RadarStream_FindPattern>)->Name("BM_FindPattern")->DenseRange(0, 1);
// The argument picks both the kPatternCases entry and the stream, so a third case would also need
// its own stream in BM_Pattern.
BENCHMARK(BM_Pattern<baseline::FindPattern>)->Name("BM_FindPattern_Baseline")->DenseRange(0, 1);
