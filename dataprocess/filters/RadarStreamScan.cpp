#include "dataprocess/filters/RadarStreamScan.h"

#include <immintrin.h>

#include <cstring>

namespace {

// What a position must start with: up to four bytes (at their offsets) equal to value under
// mask, compared many positions a step, then restBytes of rest from restOffset on, compared
// where the lead matched. A masked header word leads with its bytes whose mask is not zero. A
// sync pattern leads with its first and last bytes and compares those between: a sync's first
// bytes stand often in data (full-scale samples repeat the raw sync's FF 7F), its first and
// last at the sync's distance seldom.
struct ScanLead {
    int count = 0;
    bool masked = false;
    int offset[4] = {};
    unsigned char mask[4] = {};
    unsigned char value[4] = {};
    const unsigned char* rest = nullptr;
    uint32_t restOffset = 0;
    uint32_t restBytes = 0;
};

inline bool LeadMatches(const unsigned char* p, const ScanLead& lead) {
    for (int k = 0; k < lead.count; ++k) {
        if ((p[lead.offset[k]] & lead.mask[k]) != lead.value[k]) return false;
    }
    return true;
}

using FindLeadFn = uint64_t (*)(const unsigned char*, uint64_t, uint64_t, const ScanLead&);
using FindOtherFn = uint64_t (*)(const unsigned char*, uint64_t, uint64_t, unsigned char);

struct ScanKernels {
    FindLeadFn findLead[4][2];  // [lead bytes - 1][masked]
    FindOtherFn findOther;
};

// Every function of a kernel carries its instruction set as an attribute, which g++ and clang
// both honour (clang ignores a target pragma). The SSE2 kernel needs none: x86-64 has it.
#define ZOLT_SCAN_TARGET
namespace sse2 {
struct Vec {
    using Reg = __m128i;
    static constexpr int kLanes = 16;
    static constexpr uint32_t kAllLanes = 0xFFFFu;
    static Reg Load(const unsigned char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    static Reg Set1(unsigned char b) { return _mm_set1_epi8(static_cast<char>(b)); }
    static Reg And(Reg a, Reg b) { return _mm_and_si128(a, b); }
    static Reg Or(Reg a, Reg b) { return _mm_or_si128(a, b); }
    static Reg CmpEq(Reg a, Reg b) { return _mm_cmpeq_epi8(a, b); }
    template <bool kMasked>
    static Reg Masked(Reg a, Reg mask) { return kMasked ? _mm_and_si128(a, mask) : a; }
    static bool IsZero(Reg a) { return _mm_movemask_epi8(a) == 0; }
    static uint32_t MoveMask(Reg a) { return static_cast<uint32_t>(_mm_movemask_epi8(a)); }
};
#include "dataprocess/filters/RadarStreamScanKernel_internal.h"
}  // namespace sse2
#undef ZOLT_SCAN_TARGET

#define ZOLT_SCAN_TARGET __attribute__((target("avx2")))
namespace avx2 {
struct Vec {
    using Reg = __m256i;
    static constexpr int kLanes = 32;
    static constexpr uint32_t kAllLanes = 0xFFFFFFFFu;
    ZOLT_SCAN_TARGET static Reg Load(const unsigned char* p) {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    }
    ZOLT_SCAN_TARGET static Reg Set1(unsigned char b) { return _mm256_set1_epi8(static_cast<char>(b)); }
    ZOLT_SCAN_TARGET static Reg And(Reg a, Reg b) { return _mm256_and_si256(a, b); }
    ZOLT_SCAN_TARGET static Reg Or(Reg a, Reg b) { return _mm256_or_si256(a, b); }
    ZOLT_SCAN_TARGET static Reg CmpEq(Reg a, Reg b) { return _mm256_cmpeq_epi8(a, b); }
    template <bool kMasked>
    ZOLT_SCAN_TARGET static Reg Masked(Reg a, Reg mask) {
        return kMasked ? _mm256_and_si256(a, mask) : a;
    }
    ZOLT_SCAN_TARGET static bool IsZero(Reg a) { return _mm256_testz_si256(a, a) != 0; }
    ZOLT_SCAN_TARGET static uint32_t MoveMask(Reg a) { return static_cast<uint32_t>(_mm256_movemask_epi8(a)); }
};
#include "dataprocess/filters/RadarStreamScanKernel_internal.h"
}  // namespace avx2
#undef ZOLT_SCAN_TARGET

// The one place the instruction set is chosen.
const ScanKernels& Kernels() {
    static const ScanKernels kernels = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0 ? avx2::MakeKernels() : sse2::MakeKernels();
    }();
    return kernels;
}

uint64_t FindLead(const unsigned char* data, uint64_t from, uint64_t last, const ScanLead& lead) {
    if (from > last) return last + 1;
    return Kernels().findLead[lead.count - 1][lead.masked ? 1 : 0](data, from, last, lead);
}

}  // namespace

uint64_t RadarStream_FindHeader(const unsigned char* data, uint64_t from, uint64_t last, uint32_t mask,
                                uint32_t value) {
    // A bit the mask drops can never be set in a masked word.
    if (from > last || (value & ~mask) != 0) return last + 1;
    ScanLead lead;
    for (int k = 0; k < 4; ++k) {
        const auto byteMask = static_cast<unsigned char>(mask >> (24 - 8 * k));
        if (byteMask == 0) continue;
        lead.offset[lead.count] = k;
        lead.mask[lead.count] = byteMask;
        lead.value[lead.count] = static_cast<unsigned char>(value >> (24 - 8 * k));
        lead.masked = lead.masked || byteMask != 0xFF;
        ++lead.count;
    }
    if (lead.count == 0) return from;  // every word matches an empty mask
    return FindLead(data, from, last, lead);
}

int64_t RadarStream_FindPattern(const unsigned char* data, uint64_t from, uint64_t limit, const unsigned char* pattern,
                                uint32_t patternBytes) {
    if (data == nullptr || pattern == nullptr || patternBytes < 2 || from >= limit) return -1;
    ScanLead lead;
    lead.count = 2;
    const uint32_t lastByte = patternBytes - 1;
    lead.offset[0] = 0;
    lead.offset[1] = static_cast<int>(lastByte);
    for (int k = 0; k < 2; ++k) {
        lead.mask[k] = 0xFF;
        lead.value[k] = pattern[lead.offset[k]];
    }
    lead.rest = pattern + 1;
    lead.restOffset = 1;
    lead.restBytes = patternBytes - 2;
    const uint64_t found = FindLead(data, from, limit - 1, lead);
    return found < limit ? static_cast<int64_t>(found) : -1;
}

uint64_t RadarStream_FindOtherByte(const unsigned char* data, uint64_t from, uint64_t end, unsigned char value) {
    if (from >= end) return end;
    return Kernels().findOther(data, from, end, value);
}

uint32_t RadarStream_LeaveOff(const unsigned char* data, uint32_t last, uint32_t length, unsigned char tag) {
    if (data[last] == tag) return last + 1;
    const void* next = std::memchr(data + last + 1, tag, length - last - 1);
    return next != nullptr ? static_cast<uint32_t>(static_cast<const unsigned char*>(next) - data) : length;
}
