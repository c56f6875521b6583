/*
 * Splits big-endian samples and cells into separate rows of 16-bit values, and can report in the
 * same pass whether the bytes may hold a sync word. Each exported function settles once on an AVX2
 * or a plain version, handles empty input itself and passes the rest on. The AVX2 versions work in
 * steps of 16 elements and leave the remainder to the same scalar tail that the plain versions use
 * for the whole run. For cells, that tail also decides exactly where the expected order ends.
 */
#include "dataprocess/filters/RadarVornPayload.h"

#include <immintrin.h>

#include "dataprocess/filters/RadarStreamBytes.h"

namespace {

constexpr int kSampleBytes = 6;
constexpr int kCellBytes = 16;
constexpr int kCellWords = 6;  // I, Q of three channels; the two index words are not stored

// The byte pairs one of which a sync word holds at an even offset, as little-endian 16-bit
// words (the raw loads) and big-endian ones (the byte-swapped loads).
constexpr uint16_t kSyncPairEvenLE = 0x55AA;
constexpr uint16_t kSyncPairOddLE = 0xBB55;
constexpr uint16_t kSyncPairEvenBE = 0xAA55;
constexpr uint16_t kSyncPairOddBE = 0x55BB;

// Even offsets are enough: a sync word starting at offset 3 puts 55 BB at offset 4. True only
// means that a sync is possible, since a lone pair within ordinary data also counts.
bool HasSyncPair(const unsigned char* p, size_t bytes) {
    for (size_t o = 0; o + 1 < bytes; o += 2) {
        const unsigned pair = static_cast<unsigned>(p[o]) << 8 | p[o + 1];
        if (pair == kSyncPairEvenBE || pair == kSyncPairOddBE) return true;
    }
    return false;
}

void SplitSamplesTail(const unsigned char* src, int from, int count, int16_t* const outs[3], int16_t* const zeros[3]) {
    for (int k = 0; k < 3; ++k) {
        if (outs[k] != nullptr) {
            // src is the start of the whole run, not of the tail; from is applied here to the
            // source and below to the row index.
            const unsigned char* p = src + static_cast<size_t>(from) * kSampleBytes + 2 * k;
            for (int n = from; n < count; ++n, p += kSampleBytes) outs[k][n] = RadarStream_ReadBE16Signed(p);
        }
        if (zeros[k] != nullptr) {
            for (int n = from; n < count; ++n) zeros[k][n] = 0;
        }
    }
}

void SplitSamplesPlain(const unsigned char* src, int count, int16_t* const outs[3], int16_t* const zeros[3],
                       bool* syncFree) {
    SplitSamplesTail(src, 0, count, outs, zeros);
    if (syncFree != nullptr) *syncFree = !HasSyncPair(src, static_cast<size_t>(count) * kSampleBytes);
}

// Per row k and source vector s, the byte shuffle that picks the (swapped) bytes of word k of
// the 8 samples whose 48 bytes the three vectors hold; both 128-bit lanes alike.
struct SampleMasks {
    // The alignment is required by the aligned loads that read these masks.
    alignas(32) int8_t mask[3][3][32];
    SampleMasks() {
        for (int k = 0; k < 3; ++k) {
            for (int s = 0; s < 3; ++s) {
                for (int n = 0; n < 8; ++n) {
                    // Offset of word k of sample n within 48 bytes. Word 1 of sample 5 is at 6 * 5
                    // + 2 = 32, so vector 2 supplies it from its bytes 0 and 1. As b is even, a
                    // word never straddles two vectors.
                    const int b = kSampleBytes * n + 2 * k;
                    const bool here = b / 16 == s;
                    for (int lane = 0; lane < 2; ++lane) {
                        // The second byte of the big-endian word goes first, which swaps it to
                        // little-endian. An index of -1 has its top bit set, so the shuffle writes
                        // 0 there.
                        mask[k][s][16 * lane + 2 * n] = static_cast<int8_t>(here ? (b + 1) % 16 : -1);
                        mask[k][s][16 * lane + 2 * n + 1] = static_cast<int8_t>(here ? b % 16 : -1);
                    }
                }
            }
        }
    }
};

// The AVX2 byte shuffle cannot move bytes across 128-bit lanes, so each lane is loaded from its
// own group of elements.
__attribute__((target("avx2"))) __m256i LoadLanes(const unsigned char* low, const unsigned char* high) {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(low))),
                                   _mm_loadu_si128(reinterpret_cast<const __m128i*>(high)), 1);
}

// 16 samples a step: the low lanes take samples 0-7, the high lanes 8-15, so one 256-bit store
// writes 16 consecutive values of a row.
__attribute__((target("avx2"))) __m256i SyncPairs(__m256i v, __m256i even, __m256i odd) {
    return _mm256_or_si256(_mm256_cmpeq_epi16(v, even), _mm256_cmpeq_epi16(v, odd));
}

// The flag is fixed at compile time, so a caller without syncFree pays nothing for the pair tests
// in the loop, and the null pointer is never written through.
template <bool kFindSync>
__attribute__((target("avx2"))) void SplitSamplesAVX2(const unsigned char* src, int count, int16_t* const outs[3],
                                                      int16_t* const zeros[3], bool* syncFree) {
    static const SampleMasks masks;
    const __m256i zero = _mm256_setzero_si256();
    const __m256i even = _mm256_set1_epi16(static_cast<int16_t>(kSyncPairEvenLE));
    const __m256i odd = _mm256_set1_epi16(static_cast<int16_t>(kSyncPairOddLE));
    __m256i pairs = _mm256_setzero_si256();
    int n = 0;
    for (; n + 16 <= count; n += 16, src += 16 * kSampleBytes) {
        // The step's 96 bytes are two groups of 48, one per lane, each cut into three 16-byte
        // pieces: v1 holds bytes 16-31 and 64-79.
        const __m256i v0 = LoadLanes(src, src + 48);
        const __m256i v1 = LoadLanes(src + 16, src + 64);
        const __m256i v2 = LoadLanes(src + 32, src + 80);
        if (kFindSync)
            pairs = _mm256_or_si256(pairs, _mm256_or_si256(SyncPairs(v0, even, odd),
                                                           _mm256_or_si256(SyncPairs(v1, even, odd), SyncPairs(v2, even, odd))));
        for (int k = 0; k < 3; ++k) {
            if (outs[k] != nullptr) {
                const auto* m = reinterpret_cast<const __m256i*>(masks.mask[k]);
                // Each result byte is picked from one vector and is 0 in the other two, so OR
                // joins them without loss.
                const __m256i row = _mm256_or_si256(_mm256_or_si256(_mm256_shuffle_epi8(v0, _mm256_load_si256(m)),
                                                                    _mm256_shuffle_epi8(v1, _mm256_load_si256(m + 1))),
                                                    _mm256_shuffle_epi8(v2, _mm256_load_si256(m + 2)));
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(outs[k] + n), row);
            }
            if (zeros[k] != nullptr) _mm256_storeu_si256(reinterpret_cast<__m256i*>(zeros[k] + n), zero);
        }
    }
    // The loop moved src forward by n samples, and the tail adds that offset again, so src is
    // wound back to the start first.
    SplitSamplesTail(src - static_cast<size_t>(n) * kSampleBytes, n, count, outs, zeros);
    if (kFindSync)
        *syncFree = _mm256_testz_si256(pairs, pairs) != 0 &&
                    !HasSyncPair(src, static_cast<size_t>(count - n) * kSampleBytes);
}

void SplitSamplesDispatchAVX2(const unsigned char* src, int count, int16_t* const outs[3], int16_t* const zeros[3],
                              bool* syncFree) {
    if (syncFree != nullptr)
        SplitSamplesAVX2<true>(src, count, outs, zeros, syncFree);
    else
        SplitSamplesAVX2<false>(src, count, outs, zeros, nullptr);
}

// The in-order prefix cell by cell from cell e, whose place is (doppler, range).
int64_t SplitCellsTail(const unsigned char* cells, int64_t e, int64_t count, int bins, int64_t doppler, int range,
                       uint16_t dopplerFrom, uint16_t rangeFrom, bool checkDoppler, int16_t* const outs[6]) {
    for (; e < count; ++e) {
        const unsigned char* cell = cells + e * kCellBytes;
        // The difference is cut to 16 bits, so indices may wrap: with rangeFrom 65535, a range
        // word of 0 counts as place 1. The place itself is not cut, so one above 65535 never
        // matches.
        if (static_cast<uint16_t>(RadarStream_ReadBE16(cell + 14) - rangeFrom) != range) break;
        if (checkDoppler && static_cast<uint16_t>(RadarStream_ReadBE16(cell + 12) - dopplerFrom) != doppler) break;
        for (int k = 0; k < kCellWords; ++k) {
            if (outs[k] != nullptr) outs[k][e] = RadarStream_ReadBE16Signed(cell + 2 * k);
        }
        // With bins 4, cell 5 is thus expected at range 1 of Doppler row 1.
        if (++range == bins) {
            range = 0;
            ++doppler;
        }
    }
    return e;
}

int64_t SplitCellsPlain(const unsigned char* cells, int64_t count, int bins, uint16_t dopplerFrom, uint16_t rangeFrom,
                        bool checkDoppler, int16_t* const outs[6], bool* syncFree) {
    const int64_t stored = SplitCellsTail(cells, 0, count, bins, 0, 0, dopplerFrom, rangeFrom, checkDoppler, outs);
    if (syncFree != nullptr)
        *syncFree = stored == count && !HasSyncPair(cells, static_cast<size_t>(count) * kCellBytes);
    return stored;
}

// 16 cells a step: cell k in the low lane of vector k, cell k + 8 in its high lane; the usual
// 8 x 8 transpose within the lanes gives each word's 16 values in order. A step is stored only
// once its index words match the places, so a cell out of order is never written; the tail
// then finds it exactly.
template <bool kFindSync>
__attribute__((target("avx2"))) int64_t SplitCellsAVX2(const unsigned char* cells, int64_t count, int bins,
                                                       uint16_t dopplerFrom, uint16_t rangeFrom, bool checkDoppler,
                                                       int16_t* const outs[6], bool* syncFree) {
    // The cells are byte-swapped before the pair test, so the big-endian constants apply here; the
    // sample split tests its raw loads with the little-endian ones.
    const __m256i even = _mm256_set1_epi16(static_cast<int16_t>(kSyncPairEvenBE));
    const __m256i odd = _mm256_set1_epi16(static_cast<int16_t>(kSyncPairOddBE));
    __m256i pairs = _mm256_setzero_si256();
    const __m256i swap = _mm256_setr_epi8(1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14,  //
                                          1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14);
    const __m256i iota = _mm256_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    int64_t e = 0;
    int64_t doppler = 0;
    int range = 0;
    // The 16-bit compares stand for the wider ones of the tail while the places fit 16 bits.
    const int64_t dopplerLimit = checkDoppler ? 65536 - 16 : INT64_MAX;
    // With bins 1, a step spans 16 Doppler rows. The highest start allowed is 65519, whose last
    // row 65534 still fits 16 bits; beyond that, a wrapped compare could accept a cell that the
    // tail refuses.
    for (; e + 16 <= count && bins <= 65536 && doppler < dopplerLimit; e += 16) {
        const unsigned char* p = cells + e * kCellBytes;
        __m256i v[8];
        for (int k = 0; k < 8; ++k) v[k] = _mm256_shuffle_epi8(LoadLanes(p + kCellBytes * k, p + kCellBytes * (k + 8)), swap);
        // Read before the order check: a step out of order ends the vector loop, and the
        // answer is then no longer asked for.
        if (kFindSync) {
            for (int k = 0; k < 8; k += 2)
                pairs = _mm256_or_si256(pairs, _mm256_or_si256(SyncPairs(v[k], even, odd), SyncPairs(v[k + 1], even, odd)));
        }
        __m256i s[8];
        // Traced for the low lane: s[0] interleaves words 0-3 of cells 0 and 1, s[2] those of
        // cells 2 and 3. r[0] then holds word 0 of cells 0-3 followed by their word 1, and r[4]
        // the same for cells 4-7. Joining the lower halves of r[0] and r[4] gives word 0 of cells
        // 0-7; the high lane does the same for cells 8-15.
        for (int k = 0; k < 8; k += 2) {
            s[k] = _mm256_unpacklo_epi16(v[k], v[k + 1]);      // words 0-3 of cells k, k + 1
            s[k + 1] = _mm256_unpackhi_epi16(v[k], v[k + 1]);  // words 4-7
        }
        __m256i r[8];
        for (int h = 0; h < 2; ++h) {
            r[4 * h + 0] = _mm256_unpacklo_epi32(s[4 * h + 0], s[4 * h + 2]);  // w0 | w1
            r[4 * h + 1] = _mm256_unpackhi_epi32(s[4 * h + 0], s[4 * h + 2]);  // w2 | w3
            r[4 * h + 2] = _mm256_unpacklo_epi32(s[4 * h + 1], s[4 * h + 3]);  // w4 | w5
            r[4 * h + 3] = _mm256_unpackhi_epi32(s[4 * h + 1], s[4 * h + 3]);  // w6 | w7
        }
        // Word 7, the upper half of r[3] and r[7], is the range index; word 6, the lower half, is
        // the Doppler index.
        const __m256i rangeWords = _mm256_unpackhi_epi64(r[3], r[7]);
        __m256i wantRange;
        __m256i wantDoppler;
        if (range + 16 <= bins) {
            wantRange = _mm256_add_epi16(_mm256_set1_epi16(static_cast<int16_t>(rangeFrom + range)), iota);
            wantDoppler = _mm256_set1_epi16(static_cast<int16_t>(dopplerFrom + doppler));
        } else {
            // The step crosses a row end, so its places are counted out one by one. With bins 10
            // and range 8, the ranges are 8, 9, then 0-9, then 0-3, over three Doppler rows.
            alignas(32) uint16_t ranges[16];
            alignas(32) uint16_t dopplers[16];
            int rr = range;
            int64_t dd = doppler;
            for (int k = 0; k < 16; ++k) {
                ranges[k] = static_cast<uint16_t>(rangeFrom + rr);
                dopplers[k] = static_cast<uint16_t>(dopplerFrom + dd);
                if (++rr == bins) {
                    rr = 0;
                    ++dd;
                }
            }
            wantRange = _mm256_load_si256(reinterpret_cast<const __m256i*>(ranges));
            wantDoppler = _mm256_load_si256(reinterpret_cast<const __m256i*>(dopplers));
        }
        __m256i match = _mm256_cmpeq_epi16(rangeWords, wantRange);
        if (checkDoppler) match = _mm256_and_si256(match, _mm256_cmpeq_epi16(_mm256_unpacklo_epi64(r[3], r[7]), wantDoppler));
        // All 32 byte flags must be set. On a mismatch e, range and doppler still describe the
        // start of this step, so the tail can store the good cells before the first wrong one.
        if (_mm256_movemask_epi8(match) != -1) break;
        for (int k = 0; k < 3; ++k) {
            if (outs[2 * k] != nullptr)
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(outs[2 * k] + e), _mm256_unpacklo_epi64(r[k], r[k + 4]));
            if (outs[2 * k + 1] != nullptr)
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(outs[2 * k + 1] + e), _mm256_unpackhi_epi64(r[k], r[k + 4]));
        }
        range += 16;
        // A loop, because a step may pass several short rows: with bins 10, range 8 becomes 24,
        // then 4, two rows further on.
        while (range >= bins) {
            range -= bins;
            ++doppler;
        }
    }
    // Marks where pairs stops covering the bytes. The tail gets e by value and checks only order,
    // so the bytes from here on need their own pair search.
    const int64_t vectorEnd = e;
    const int64_t stored = SplitCellsTail(cells, e, count, bins, doppler, range, dopplerFrom, rangeFrom, checkDoppler, outs);
    if (kFindSync)
        *syncFree = stored == count && _mm256_testz_si256(pairs, pairs) != 0 &&
                    !HasSyncPair(cells + vectorEnd * kCellBytes, static_cast<size_t>(count - vectorEnd) * kCellBytes);
    return stored;
}

int64_t SplitCellsDispatchAVX2(const unsigned char* cells, int64_t count, int bins, uint16_t dopplerFrom,
                               uint16_t rangeFrom, bool checkDoppler, int16_t* const outs[6], bool* syncFree) {
    if (syncFree != nullptr)
        return SplitCellsAVX2<true>(cells, count, bins, dopplerFrom, rangeFrom, checkDoppler, outs, syncFree);
    return SplitCellsAVX2<false>(cells, count, bins, dopplerFrom, rangeFrom, checkDoppler, outs, nullptr);
}

bool HasAVX2() {
    // Must run before the feature query, whose data may not be filled in yet if the call comes
    // from a static initialiser.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}

}  // namespace

void RadarVorn_SplitSamples(const unsigned char* src, int count, int16_t* const outs[3], int16_t* const zeros[3],
                            bool* syncFree) {
    // Set on the first call and kept. The AVX2 version may only be chosen after the test, as its
    // instructions fault on a processor without them.
    static const auto split = HasAVX2() ? SplitSamplesDispatchAVX2 : SplitSamplesPlain;
    // Set before the guard, so null or empty input reports true.
    if (syncFree != nullptr) *syncFree = true;
    if (src != nullptr && count > 0) split(src, count, outs, zeros, syncFree);
}

int64_t RadarVorn_SplitCellsInOrder(const unsigned char* cells, int64_t count, int bins, uint16_t dopplerFrom,
                                    uint16_t rangeFrom, bool checkDoppler, int16_t* const outs[6], bool* syncFree) {
    static const auto split = HasAVX2() ? SplitCellsDispatchAVX2 : SplitCellsPlain;
    // No cells means no sync, but null cells with a positive count report false.
    if (syncFree != nullptr) *syncFree = count <= 0;
    // The cell loops rely on bins being at least 1: with 0, the loop that takes bins off range
    // would never end.
    if (cells == nullptr || count <= 0 || bins < 1) return 0;
    return split(cells, count, bins, dopplerFrom, rangeFrom, checkDoppler, outs, syncFree);
}
