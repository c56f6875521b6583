/*
 * Splits interleaved 16-bit sensor words into separate int16 arrays, using vector code the
 * processor supports. The exported functions ask for the processor's features once, through
 * function-local statics, and use the answer for each later block. Vector loops take whole steps;
 * what remains goes to a scalar tail or is decoded again as a last step that overlaps the one
 * before. The big-endian I/Q decoders also return the wrapping 16-bit sum of the values, which has
 * to come out the same on each path. Sources need no alignment, and outputs must not overlap them.
 */
#include "dataprocess/filters/RadarStreamSamples.h"

#include <immintrin.h>

#include <algorithm>

#include "dataprocess/filters/RadarStreamBytes.h"

namespace {

// Continues the sum that the vector steps have reached. It adds the unsigned readings, but the low
// 16 bits are the same for signed ones, so the result agrees with the vector lanes: 0xFFFF +
// 0x0002 gives 0x0001 either way.
uint16_t DecodeTail(const unsigned char* src, int count, int16_t* i, int16_t* q, uint16_t sum) {
    for (int k = 0; k < count; ++k, src += 4) {
        i[k] = RadarStream_ReadBE16Signed(src);
        q[k] = RadarStream_ReadBE16Signed(src + 2);
        sum = static_cast<uint16_t>(sum + RadarStream_ReadBE16(src) + RadarStream_ReadBE16(src + 2));
    }
    return sum;
}

// Addition modulo 65536 gives the same result in any order, which is why the lanes may wrap on
// their own during the loops and be joined only here.
uint16_t HorizontalSum16(__m128i v) {
    alignas(16) uint16_t lanes[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), v);
    uint16_t sum = 0;
    for (uint16_t lane : lanes) sum = static_cast<uint16_t>(sum + lane);
    return sum;
}

// 8 samples a step: swap the bytes of each 16-bit lane, then split the (I, Q) 32-bit lanes.
uint16_t DecodeSSE2(const unsigned char* src, int count, int16_t* i, int16_t* q) {
    __m128i sum = _mm_setzero_si128();
    int k = 0;
    for (; k + 8 <= count; k += 8, src += 32) {
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 16));
        // SSE2 has no byte shuffle, so two shifts do the swap: 0x3412 gives 0x1200 | 0x0034 =
        // 0x1234.
        a = _mm_or_si128(_mm_slli_epi16(a, 8), _mm_srli_epi16(a, 8));
        b = _mm_or_si128(_mm_slli_epi16(b, 8), _mm_srli_epi16(b, 8));
        sum = _mm_add_epi16(sum, _mm_add_epi16(a, b));
        const __m128i iA = _mm_srai_epi32(_mm_slli_epi32(a, 16), 16);
        const __m128i iB = _mm_srai_epi32(_mm_slli_epi32(b, 16), 16);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(i + k), _mm_packs_epi32(iA, iB));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(q + k), _mm_packs_epi32(_mm_srai_epi32(a, 16), _mm_srai_epi32(b, 16)));
    }
    // At most 7 samples are left. The loop has advanced src but not the outputs, hence the + k on
    // those alone.
    return DecodeTail(src, count - k, i + k, q + k, HorizontalSum16(sum));
}

// 16 samples a step: byte shuffles swap each value's bytes and put a 128-bit lane's four I
// before its four Q in the first 32 bytes, after them in the next 32; a dword blend then takes
// I from both and Q from both, and one cross-lane permute each puts them in order, stored
// whole. The checksum lanes stay in a register across the rows of a window.
struct IQOrder {
    __m256i first;
    __m256i second;
};

// Each index pair names the second byte of a value first, which turns big-endian into host order.
// The pattern is written twice because the shuffle works inside each 128-bit lane.
__attribute__((target("avx2"))) inline IQOrder OrderBE() {
    return {_mm256_setr_epi8(1, 0, 5, 4, 9, 8, 13, 12, 3, 2, 7, 6, 11, 10, 15, 14,  //
                             1, 0, 5, 4, 9, 8, 13, 12, 3, 2, 7, 6, 11, 10, 15, 14),
            _mm256_setr_epi8(3, 2, 7, 6, 11, 10, 15, 14, 1, 0, 5, 4, 9, 8, 13, 12,  //
                             3, 2, 7, 6, 11, 10, 15, 14, 1, 0, 5, 4, 9, 8, 13, 12)};
}

// Reads 64 bytes, which must all lie inside the source. The byte order is carried by the order
// argument alone, so the little-endian decoder uses this too. Blend 0xCC takes dwords 2, 3, 6 and
// 7 from b, and permute 0xD8 swaps the middle two 64-bit parts to give I0-15. For Q the parts
// start as 8-11, 0-3, 12-15, 4-7, and 0x8D picks parts 1, 3, 0, 2 to put them in order.
__attribute__((target("avx2"))) inline void SplitIQ16(const unsigned char* src, const IQOrder& order,
                                                      __m256i* iv, __m256i* qv) {
    // 64-bit parts: a = I0-3 Q0-3 I4-7 Q4-7, b = Q8-11 I8-11 Q12-15 I12-15.
    const __m256i a =
        _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(src)), order.first);
    const __m256i b =
        _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 32)), order.second);
    *iv = _mm256_permute4x64_epi64(_mm256_blend_epi32(a, b, 0xCC), 0xD8);  // blend: I0-3 I8-11 I4-7 I12-15
    *qv = _mm256_permute4x64_epi64(_mm256_blend_epi32(a, b, 0x33), 0x8D);  // blend: Q8-11 Q0-3 Q12-15 Q4-7
}

// One row of count samples; adds its values to sum's lanes. A remainder after the vector steps
// is decoded again as the row's last 16 samples, its values already counted masked off the sum.
__attribute__((target("avx2"))) inline void DecodeRowAVX2(const unsigned char* src, int count, int16_t* i,
                                                          int16_t* q, const IQOrder& order, __m256i* sum) {
    int k = 0;
    for (; k + 16 <= count; k += 16) {
        __m256i iv, qv;
        SplitIQ16(src + 4 * k, order, &iv, &qv);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(i + k), iv);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(q + k), qv);
        *sum = _mm256_add_epi16(*sum, _mm256_add_epi16(iv, qv));
    }
    if (k == count) return;
    // A row this short has no 16 samples to step back over: the overlapping read below would start
    // before the row. The values are decoded singly and their sums placed in lanes, so that they
    // join the same running register.
    if (count < 16) {
        alignas(32) int16_t lanes[16] = {};
        for (int n = 0; n < count; ++n) {
            i[n] = RadarStream_ReadBE16Signed(src + 4 * n);
            q[n] = RadarStream_ReadBE16Signed(src + 4 * n + 2);
            lanes[n] = static_cast<int16_t>(i[n] + q[n]);
        }
        *sum = _mm256_add_epi16(*sum, _mm256_load_si256(reinterpret_cast<const __m256i*>(lanes)));
        return;
    }
    // With count 40 the steps cover samples 0..31, so k = 32 and from = 24: samples 24..31 are
    // stored a second time with the same values and 32..39 are new.
    const int from = count - 16;
    __m256i iv, qv;
    SplitIQ16(src + 4 * from, order, &iv, &qv);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(i + from), iv);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(q + from), qv);
    // Lane n is new when from + n >= k.
    const __m256i lane = _mm256_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    // In the example of 40 samples the threshold is 32 - 24 - 1 = 7, so lanes 8..15 count and
    // lanes 0..7 are masked off. Without the mask samples 24..31 would enter the checksum twice.
    const __m256i fresh = _mm256_cmpgt_epi16(lane, _mm256_set1_epi16(static_cast<int16_t>(k - from - 1)));
    *sum = _mm256_add_epi16(*sum, _mm256_and_si256(fresh, _mm256_add_epi16(iv, qv)));
}

// The gaps beside a window row are short: a call to memset (which the compiler would make of
// this loop, also where it is inlined) costs more than the stores.
__attribute__((optimize("no-tree-loop-distribute-patterns"), target("avx2"))) inline void ZeroAVX2(
    int16_t* values, int64_t count) {
    const __m256i zero = _mm256_setzero_si256();
    // Overlapping stores clear the remainder without writing past the gap: a count of 20 clears
    // 0..15 and then 4..19.
    if (count >= 16) {
        int64_t k = 0;
        for (; k + 16 <= count; k += 16) _mm256_storeu_si256(reinterpret_cast<__m256i*>(values + k), zero);
        if (k < count) _mm256_storeu_si256(reinterpret_cast<__m256i*>(values + count - 16), zero);
    } else if (count >= 8) {
        // The same idea with half registers for 8 to 15 values: a count of 10 clears 0..7 and
        // 2..9.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(values), _mm256_castsi256_si128(zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(values + count - 8), _mm256_castsi256_si128(zero));
    } else {
        // A gap of length 0, when the stride equals the row's count, also ends up here and writes
        // nothing.
        for (int64_t k = 0; k < count; ++k) values[k] = 0;
    }
}

// Adds the upper 128-bit half onto the lower one, then leaves the last eight lanes to
// HorizontalSum16.
__attribute__((target("avx2"))) uint16_t SumLanesAVX2(__m256i sum) {
    return HorizontalSum16(_mm_add_epi16(_mm256_castsi256_si128(sum), _mm256_extracti128_si256(sum, 1)));
}

// A single row with its own sum. The shuffle constants are set up on each call, whereas
// DecodeRowsAVX2 sets them up once for the whole window.
__attribute__((target("avx2"))) uint16_t DecodeAVX2(const unsigned char* src, int count, int16_t* i,
                                                    int16_t* q) {
    __m256i sum = _mm256_setzero_si256();
    DecodeRowAVX2(src, count, i, q, OrderBE(), &sum);
    return SumLanesAVX2(sum);
}

// Source rows lie back to back, 4 x count bytes each, while output rows start stride values apart.
// One sum register runs through all the rows and is folded only at the end, so the result is the
// checksum of the window, not of a row.
__attribute__((optimize("no-tree-loop-distribute-patterns"), target("avx2"))) uint16_t DecodeRowsAVX2(
    const unsigned char* src, int rows, int count, int64_t stride, bool zeroGaps, int16_t* i, int16_t* q) {
    const IQOrder order = OrderBE();
    __m256i sum = _mm256_setzero_si256();
    const size_t rowBytes = 4 * static_cast<size_t>(count);
    for (int r = 0; r < rows; ++r, src += rowBytes, i += stride, q += stride) {
        DecodeRowAVX2(src, count, i, q, order, &sum);
        // The space after the last row is left alone, so the outputs need only (rows - 1) x stride
        // + count values: 3 rows of 100 at stride 128 reach value 356.
        if (zeroGaps && r + 1 < rows) {
            ZeroAVX2(i + count, stride - count);
            ZeroAVX2(q + count, stride - count);
        }
    }
    return SumLanesAVX2(sum);
}

// Gives the same outputs and sum as DecodeRowsAVX2. Folding each row's sum and adding it here,
// modulo 65536, equals one sum carried through all the rows.
uint16_t DecodeRowsSSE2(const unsigned char* src, int rows, int count, int64_t stride, bool zeroGaps,
                        int16_t* i, int16_t* q) {
    uint16_t sum = 0;
    const size_t rowBytes = 4 * static_cast<size_t>(count);
    for (int r = 0; r < rows; ++r, src += rowBytes, i += stride, q += stride) {
        sum = static_cast<uint16_t>(sum + DecodeSSE2(src, count, i, q));
        if (zeroGaps && r + 1 < rows) {
            std::fill(i + count, i + stride, 0);
            std::fill(q + count, q + stride, 0);
        }
    }
    return sum;
}

void DecodeLETail(const unsigned char* src, int count, int16_t* i, int16_t* q) {
    for (int k = 0; k < count; ++k, src += 4) {
        i[k] = RadarStream_ReadLE16Signed(src);
        q[k] = RadarStream_ReadLE16Signed(src + 2);
    }
}

// Follows DecodeSSE2 without the swap and the checksum: x86 loads already give little-endian words
// in host order.
void DecodeLESSE2(const unsigned char* src, int count, int16_t* i, int16_t* q) {
    int k = 0;
    for (; k + 8 <= count; k += 8, src += 32) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 16));
        const __m128i iA = _mm_srai_epi32(_mm_slli_epi32(a, 16), 16);
        const __m128i iB = _mm_srai_epi32(_mm_slli_epi32(b, 16), 16);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(i + k), _mm_packs_epi32(iA, iB));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(q + k), _mm_packs_epi32(_mm_srai_epi32(a, 16), _mm_srai_epi32(b, 16)));
    }
    DecodeLETail(src, count - k, i + k, q + k);
}

// 16 samples a step, as SplitIQ16 without the byte swap: each store is a whole 16-value run.
// A remainder after the steps is decoded again as the last 16 samples (the stores repeat
// what the values already are).
__attribute__((target("avx2"))) void DecodeLEAVX2(const unsigned char* src, int count, int16_t* i, int16_t* q) {
    const IQOrder order = {_mm256_setr_epi8(0, 1, 4, 5, 8, 9, 12, 13, 2, 3, 6, 7, 10, 11, 14, 15,  //
                                            0, 1, 4, 5, 8, 9, 12, 13, 2, 3, 6, 7, 10, 11, 14, 15),
                           _mm256_setr_epi8(2, 3, 6, 7, 10, 11, 14, 15, 0, 1, 4, 5, 8, 9, 12, 13,  //
                                            2, 3, 6, 7, 10, 11, 14, 15, 0, 1, 4, 5, 8, 9, 12, 13)};
    // The overlapping last step needs 16 samples to exist; below that, from would be negative and
    // the read would start before src.
    if (count < 16) {
        DecodeLETail(src, count, i, q);
        return;
    }
    int k = 0;
    for (; k + 16 <= count; k += 16) {
        __m256i iv, qv;
        SplitIQ16(src + 4 * k, order, &iv, &qv);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(i + k), iv);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(q + k), qv);
    }
    if (k == count) return;
    // With count 50 the steps end at k = 48 and from is 34: samples 34..47 repeat and 48..49 are
    // new.
    const int from = count - 16;
    __m256i iv, qv;
    SplitIQ16(src + 4 * from, order, &iv, &qv);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(i + from), iv);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(q + from), qv);
}

// The sample is the low half of a 4-byte word: the last two bytes when big-endian, the first two
// when little-endian. The other two bytes are ignored. For example, bytes 00 00 0F FE, big-endian
// with 12-bit samples, read as 0x0FFE and extend to 0xFFFE, which is -2.
int16_t WordSample(const unsigned char* word, bool bigEndian, bool sign12) {
    const uint16_t bits = bigEndian ? RadarStream_ReadBE16(word + 2) : RadarStream_ReadLE16(word);
    if (sign12) return RadarStream_ExtendSign12(bits);
    return static_cast<int16_t>(bits >= 0x8000 ? static_cast<int32_t>(bits) - 0x10000 : bits);
}

void WordSamplesTail(const unsigned char* src, int count, bool bigEndian, bool sign12, int16_t* out) {
    for (int k = 0; k < count; ++k, src += 4) out[k] = WordSample(src, bigEndian, sign12);
}

// The left shift brings bit 11 to the top, and the arithmetic right shift by 15 copies it over the
// whole lane. So 0x0800 gets the mask 0xFFFF and becomes 0xF800, while 0x07FF stays as it is. The
// OR only adds bits, so upper bits that were already set are kept, as in the scalar version.
__m128i ExtendSign12SSE2(__m128i v) {
    const __m128i bit11 = _mm_srai_epi16(_mm_slli_epi16(v, 4), 15);
    return _mm_or_si128(v, _mm_and_si128(bit11, _mm_set1_epi16(static_cast<int16_t>(0xF000))));
}

// 8 words a step: the wanted 16 bits of each 32-bit lane, sign-extended, then packed.
void WordSamplesSSE2(const unsigned char* src, int count, bool bigEndian, bool sign12, int16_t* out) {
    int k = 0;
    for (; k + 8 <= count; k += 8, src += 32) {
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 16));
        if (bigEndian) {
            // After the byte swap the wanted bytes 2 and 3 form the high half of each 32-bit lane,
            // so one arithmetic shift brings them down with their sign.
            a = _mm_srai_epi32(_mm_or_si128(_mm_slli_epi16(a, 8), _mm_srli_epi16(a, 8)), 16);
            b = _mm_srai_epi32(_mm_or_si128(_mm_slli_epi16(b, 8), _mm_srli_epi16(b, 8)), 16);
        } else {
            // Here the wanted half is the low one; it goes up first so that the shift down can
            // extend its sign and push out the other half.
            a = _mm_srai_epi32(_mm_slli_epi32(a, 16), 16);
            b = _mm_srai_epi32(_mm_slli_epi32(b, 16), 16);
        }
        __m128i v = _mm_packs_epi32(a, b);
        // Done after the pack, when each 16-bit lane holds exactly one sample.
        if (sign12) v = ExtendSign12SSE2(v);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), v);
    }
    WordSamplesTail(src, count - k, bigEndian, sign12, out + k);
}

// 16 words a step: one byte shuffle gathers each 128-bit lane's four samples low, a cross-lane
// permute joins the two lanes' halves.
__attribute__((target("avx2"))) void WordSamplesAVX2(const unsigned char* src, int count, bool bigEndian, bool sign12,
                                                     int16_t* out) {
    // An index of -1 writes a zero byte. The upper 64 bits of each lane are thus empty, and the
    // unpack below takes only the lower ones.
    const __m256i order = bigEndian ? _mm256_setr_epi8(3, 2, 7, 6, 11, 10, 15, 14, -1, -1, -1, -1, -1, -1, -1, -1,  //
                                                       3, 2, 7, 6, 11, 10, 15, 14, -1, -1, -1, -1, -1, -1, -1, -1)
                                    : _mm256_setr_epi8(0, 1, 4, 5, 8, 9, 12, 13, -1, -1, -1, -1, -1, -1, -1, -1,  //
                                                       0, 1, 4, 5, 8, 9, 12, 13, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m256i high = _mm256_set1_epi16(static_cast<int16_t>(0xF000));
    int k = 0;
    for (; k + 16 <= count; k += 16, src += 64) {
        // The unpack yields the 64-bit parts 0-3, 8-11, 4-7, 12-15; permute 0xD8 swaps the middle
        // two to restore stream order.
        const __m256i a = _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(src)), order);
        const __m256i b = _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 32)), order);
        // a: samples 0-3 | 4-7 in the low 64 bits of each lane; b: 8-11 | 12-15.
        __m256i v = _mm256_permute4x64_epi64(_mm256_unpacklo_epi64(a, b), 0xD8);
        // The sign step of ExtendSign12SSE2 in 256 bits, with its constant prepared before the
        // loop.
        if (sign12) v = _mm256_or_si256(v, _mm256_and_si256(_mm256_srai_epi16(_mm256_slli_epi16(v, 4), 15), high));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k), v);
    }
    WordSamplesTail(src, count - k, bigEndian, sign12, out + k);
}

// The group split. Groups of 8 a step: words vectors of 16 bytes hold 8 groups.
void DeinterleaveTail(const unsigned char* src, int from, int count, int words, bool bigEndian, bool sign12,
                      int16_t* const* outs) {
    // Handles one word of the group at a time for groups from..count-1, and works for any word
    // count. Both src and the outputs are addressed from group 0, so callers pass the start of the
    // block and not the place where their vector steps stopped.
    for (int k = 0; k < words; ++k) {
        int16_t* out = outs[k];
        // A null output drops that word; the others keep their positions in the group.
        if (out == nullptr) continue;
        // With 3 words, from = 8 and k = 1 the first value lies at byte 2 x (8 x 3 + 1) = 50.
        const unsigned char* p = src + 2 * (static_cast<size_t>(from) * words + k);
        const size_t stride = 2 * static_cast<size_t>(words);
        for (int n = from; n < count; ++n, p += stride) {
            const uint16_t bits = bigEndian ? RadarStream_ReadBE16(p) : RadarStream_ReadLE16(p);
            out[n] = sign12 ? RadarStream_ExtendSign12(bits)
                            : static_cast<int16_t>(bits >= 0x8000 ? static_cast<int32_t>(bits) - 0x10000 : bits);
        }
    }
}

__m128i Swap16SSE2(__m128i v) { return _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8)); }

// Swapping at load time lets the transposes that follow work on host-order values for both byte
// orders.
template <int kWords>
void LoadGroups(const unsigned char* src, bool bigEndian, __m128i* v) {
    for (int k = 0; k < kWords; ++k) {
        v[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 16 * k));
        if (bigEndian) v[k] = Swap16SSE2(v[k]);
    }
}

// Holds the null test in one place, so the transposes can compute each row without asking whether
// it is wanted.
void StoreRow(int16_t* out, __m128i v, bool sign12) {
    if (out == nullptr) return;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), sign12 ? ExtendSign12SSE2(v) : v);
}

// Rows of 8 values by 16-, 32- and 64-bit unpacks (the usual 8 x 8 transpose and its halves).
template <int kWords>
void DeinterleaveSSE2(const unsigned char* src, int count, bool bigEndian, bool sign12, int16_t* const* outs) {
    static_assert(kWords == 1 || kWords == 2 || kWords == 4 || kWords == 8, "vector steps for 1, 2, 4, 8 words");
    int n = 0;
    // A step consumes 8 groups, which is 16 bytes per word of the group: 64 bytes for 4 words.
    for (; n + 8 <= count; n += 8, src += 16 * kWords) {
        __m128i v[kWords];
        LoadGroups<kWords>(src, bigEndian, v);
        __m128i row[kWords];
        if constexpr (kWords == 1) {
            row[0] = v[0];
        } else if constexpr (kWords == 2) {
            row[0] = _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(v[0], 16), 16),
                                     _mm_srai_epi32(_mm_slli_epi32(v[1], 16), 16));
            row[1] = _mm_packs_epi32(_mm_srai_epi32(v[0], 16), _mm_srai_epi32(v[1], 16));
        } else if constexpr (kWords == 4) {
            // v[0] holds groups 0 and 1, v[1] groups 2 and 3. t0 interleaves groups 0 and 2 and t1
            // groups 1 and 3, so interleaving t0 with t1 brings the groups into the order 0, 1, 2,
            // 3. t2 and t3 do the same for groups 4 to 7.
            const __m128i t0 = _mm_unpacklo_epi16(v[0], v[1]);
            const __m128i t1 = _mm_unpackhi_epi16(v[0], v[1]);
            const __m128i t2 = _mm_unpacklo_epi16(v[2], v[3]);
            const __m128i t3 = _mm_unpackhi_epi16(v[2], v[3]);
            const __m128i u0 = _mm_unpacklo_epi16(t0, t1);  // w0 n0-3 | w1 n0-3
            const __m128i u1 = _mm_unpackhi_epi16(t0, t1);  // w2 n0-3 | w3 n0-3
            const __m128i u2 = _mm_unpacklo_epi16(t2, t3);  // w0 n4-7 | w1 n4-7
            const __m128i u3 = _mm_unpackhi_epi16(t2, t3);
            // Each row joins its word from groups 0-3 with the same word from groups 4-7.
            row[0] = _mm_unpacklo_epi64(u0, u2);
            row[1] = _mm_unpackhi_epi64(u0, u2);
            row[2] = _mm_unpacklo_epi64(u1, u3);
            row[3] = _mm_unpackhi_epi64(u1, u3);
        } else {
            // With 8 words each vector is exactly one group. The 16-bit unpacks pair two
            // neighbouring groups, the 32-bit ones join two pairs into four groups, and the 64-bit
            // ones join the two fours into rows of 8.
            __m128i s[8];
            for (int k = 0; k < 8; k += 2) {
                s[k] = _mm_unpacklo_epi16(v[k], v[(k + 1)]);      // w0-3 of n k, k+1
                s[k + 1] = _mm_unpackhi_epi16(v[k], v[(k + 1)]);  // w4-7
            }
            __m128i r[8];
            for (int h = 0; h < 2; ++h) {  // groups 0-3, then 4-7
                r[4 * h + 0] = _mm_unpacklo_epi32(s[4 * h + 0], s[4 * h + 2]);  // w0 | w1
                r[4 * h + 1] = _mm_unpackhi_epi32(s[4 * h + 0], s[4 * h + 2]);  // w2 | w3
                r[4 * h + 2] = _mm_unpacklo_epi32(s[4 * h + 1], s[4 * h + 3]);  // w4 | w5
                r[4 * h + 3] = _mm_unpackhi_epi32(s[4 * h + 1], s[4 * h + 3]);  // w6 | w7
            }
            for (int k = 0; k < 4; ++k) {
                // r[k] holds words 2k and 2k + 1 of groups 0-3, and r[k + 4] the same words of
                // groups 4-7.
                row[(2 * k)] = _mm_unpacklo_epi64(r[k], r[k + 4]);
                row[(2 * k + 1)] = _mm_unpackhi_epi64(r[k], r[k + 4]);
            }
        }
        // The offset is added only to a real pointer: null plus n would no longer be null and
        // would get past the test in StoreRow.
        for (int k = 0; k < kWords; ++k) StoreRow(outs[k] != nullptr ? outs[k] + n : nullptr, row[k], sign12);
    }
    // Moves src back to the start of the block, because the tail adds the offset of group n
    // itself. With 4 words and 20 groups, n is 16 and src goes back 128 bytes.
    DeinterleaveTail(src - 2 * static_cast<size_t>(n) * kWords, n, count, kWords, bigEndian, sign12, outs);
}

__attribute__((target("avx2"))) __m256i ExtendSign12AVX2(__m256i v) {
    const __m256i bit11 = _mm256_srai_epi16(_mm256_slli_epi16(v, 4), 15);
    return _mm256_or_si256(v, _mm256_and_si256(bit11, _mm256_set1_epi16(static_cast<int16_t>(0xF000))));
}

__attribute__((target("avx2"))) void StoreRowAVX2(int16_t* out, __m256i v, bool sign12) {
    if (out == nullptr) return;
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), sign12 ? ExtendSign12AVX2(v) : v);
}

// One or two words, 16 groups a step: a byte shuffle (swapping big-endian bytes) puts each
// 128-bit lane's first words before its second ones, 64- and 128-bit permutes gather the rows.
template <int kWords>
__attribute__((target("avx2"))) void DeinterleaveAVX2(const unsigned char* src, int count, bool bigEndian, bool sign12,
                                                      int16_t* const* outs) {
    static_assert(kWords == 1 || kWords == 2, "vector steps for 1 or 2 words");
    // The shuffle for one little-endian word changes nothing; it lets the same loop serve both
    // byte orders.
    const __m256i order =
        kWords == 1 ? (bigEndian ? _mm256_setr_epi8(1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14,  //
                                                    1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14)
                                 : _mm256_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15,  //
                                                    0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15))
                    : (bigEndian ? _mm256_setr_epi8(1, 0, 5, 4, 9, 8, 13, 12, 3, 2, 7, 6, 11, 10, 15, 14,  //
                                                    1, 0, 5, 4, 9, 8, 13, 12, 3, 2, 7, 6, 11, 10, 15, 14)
                                 : _mm256_setr_epi8(0, 1, 4, 5, 8, 9, 12, 13, 2, 3, 6, 7, 10, 11, 14, 15,  //
                                                    0, 1, 4, 5, 8, 9, 12, 13, 2, 3, 6, 7, 10, 11, 14, 15));
    int n = 0;
    for (; n + 16 <= count; n += 16, src += 32 * kWords) {
        const __m256i a = _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(src)), order);
        if constexpr (kWords == 1) {
            StoreRowAVX2(outs[0] != nullptr ? outs[0] + n : nullptr, a, sign12);
        } else {
            const __m256i b = _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 32)), order);
            const __m256i a2 = _mm256_permute4x64_epi64(a, 0xD8);  // first words 0-7 | second words 0-7
            const __m256i b2 = _mm256_permute4x64_epi64(b, 0xD8);  // 8-15 | 8-15
            // 0x20 joins the low halves of a2 and b2, 0x31 the high halves, so each row holds its
            // word for 16 groups in order.
            StoreRowAVX2(outs[0] != nullptr ? outs[0] + n : nullptr, _mm256_permute2x128_si256(a2, b2, 0x20), sign12);
            StoreRowAVX2(outs[1] != nullptr ? outs[1] + n : nullptr, _mm256_permute2x128_si256(a2, b2, 0x31), sign12);
        }
    }
    DeinterleaveTail(src - 2 * static_cast<size_t>(n) * kWords, n, count, kWords, bigEndian, sign12, outs);
}

// Three words (6-byte groups): byte shuffles pick each row's values out of the 48 bytes of 8
// groups, swapping the bytes of big-endian values on the way.
struct TripleMasks {
    // Aligned to 16 bytes so that the masks can be read with aligned loads; each mask is 16 bytes,
    // so the alignment holds for all of them.
    alignas(16) int8_t mask[2][3][3][16];  // [bigEndian][row][source vector]
    TripleMasks() {
        for (int be = 0; be < 2; ++be) {
            for (int k = 0; k < 3; ++k) {
                for (int s = 0; s < 3; ++s) {
                    for (int n = 0; n < 8; ++n) {
                        // Byte offset of word k of group n in the 48 bytes: group 5, word 1 gives
                        // 6 x 5 + 2 = 32, the first byte of source vector 2. The offset is even,
                        // so both bytes of a value lie in the same vector and testing b alone is
                        // enough.
                        const int b = 6 * n + 2 * k;
                        const bool here = b / 16 == s;
                        // The low byte goes first in an output lane; in a big-endian value it is
                        // the second of the two.
                        const int low = be != 0 ? b + 1 : b;
                        const int high = be != 0 ? b : b + 1;
                        // -1 makes the shuffle write zero wherever another vector supplies the
                        // byte, so the three partial rows can simply be ORed.
                        mask[be][k][s][2 * n] = static_cast<int8_t>(here ? low % 16 : -1);
                        mask[be][k][s][2 * n + 1] = static_cast<int8_t>(here ? high % 16 : -1);
                    }
                }
            }
        }
    }
};

__attribute__((target("ssse3"))) void DeinterleaveTriplesSSSE3(const unsigned char* src, int count, bool bigEndian,
                                                               bool sign12, int16_t* const* outs) {
    // Built on the first call and only read afterwards; C++ makes the initialisation of a local
    // static thread-safe.
    static const TripleMasks masks;
    const int be = bigEndian ? 1 : 0;
    int n = 0;
    for (; n + 8 <= count; n += 8, src += 48) {
        const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
        const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 16));
        const __m128i v2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 32));
        for (int k = 0; k < 3; ++k) {
            // Skips the shuffles for an unwanted word, and keeps the + n below away from a null
            // pointer.
            if (outs[k] == nullptr) continue;
            const auto* m = reinterpret_cast<const __m128i*>(masks.mask[be][k]);
            const __m128i row = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(v0, _mm_load_si128(m)),
                                                          _mm_shuffle_epi8(v1, _mm_load_si128(m + 1))),
                                             _mm_shuffle_epi8(v2, _mm_load_si128(m + 2)));
            StoreRow(outs[k] + n, row, sign12);
        }
    }
    DeinterleaveTail(src - 6 * static_cast<size_t>(n), n, count, 3, bigEndian, sign12, outs);
}

// Gives the scalar loop the signature of the SSSE3 version, so that either one fits the same
// function pointer.
void DeinterleaveTriplesPlain(const unsigned char* src, int count, bool bigEndian, bool sign12, int16_t* const* outs) {
    DeinterleaveTail(src, 0, count, 3, bigEndian, sign12, outs);
}

// The init call lets the feature test work even when it runs during static initialisation, before
// the runtime has filled in the processor data.
bool HasSSSE3() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("ssse3") != 0;
}

bool HasAVX2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}

using DecodeFunction = uint16_t (*)(const unsigned char*, int, int16_t*, int16_t*);

// SSE2 belongs to every x86-64 processor, so the fallback needs no test of its own.
DecodeFunction ChooseDecoder() { return HasAVX2() ? DecodeAVX2 : DecodeSSE2; }

using DecodeRowsFunction = uint16_t (*)(const unsigned char*, int, int, int64_t, bool, int16_t*, int16_t*);

}  // namespace

// Reads 4 x count bytes and writes count values to each output. A count of 0 or less writes
// nothing and returns 0.
uint16_t RadarStream_DecodeIQBE(const unsigned char* src, int count, int16_t* i, int16_t* q) {
    static const DecodeFunction decode = ChooseDecoder();
    return count > 0 ? decode(src, count, i, q) : 0;
}

// The stride must be at least count, or rows would overwrite each other and the gap length would
// turn negative. The count is checked before the call because the row functions convert it to
// size_t, where a negative one would become huge.
uint16_t RadarStream_DecodeIQBERows(const unsigned char* src, int rows, int count, int64_t stride,
                                    bool zeroGaps, int16_t* i, int16_t* q) {
    static const DecodeRowsFunction decode = HasAVX2() ? DecodeRowsAVX2 : DecodeRowsSSE2;
    return rows > 0 && count > 0 ? decode(src, rows, count, stride, zeroGaps, i, q) : 0;
}

// Returns no sum, unlike the big-endian versions, so its overlapping last step needs no mask.
void RadarStream_DecodeIQLE(const unsigned char* src, int count, int16_t* i, int16_t* q) {
    static const auto decode = HasAVX2() ? DecodeLEAVX2 : DecodeLESSE2;
    if (count > 0) decode(src, count, i, q);
}

void RadarStream_DecodeWordSamples(const unsigned char* src, int count, bool bigEndian, bool sign12, int16_t* out) {
    static const auto decode = HasAVX2() ? WordSamplesAVX2 : WordSamplesSSE2;
    if (count > 0) decode(src, count, bigEndian, sign12, out);
}

// The split in 128-bit steps (and the plain loop for uncommon word counts).
static void DeinterleaveWordsNarrow(const unsigned char* src, int count, int words, bool bigEndian, bool sign12,
                                    int16_t* const* outs) {
    static const auto triples = HasSSSE3() ? DeinterleaveTriplesSSSE3 : DeinterleaveTriplesPlain;
    // Vector versions are picked here for 1, 2 and 3 words only; 4 and 8 words run in SSE2 steps
    // on this path.
    static const auto singles = HasAVX2() ? DeinterleaveAVX2<1> : DeinterleaveSSE2<1>;
    static const auto pairs = HasAVX2() ? DeinterleaveAVX2<2> : DeinterleaveSSE2<2>;
    if (count <= 0 || words <= 0) return;
    switch (words) {
        case 1: singles(src, count, bigEndian, sign12, outs); break;
        case 2: pairs(src, count, bigEndian, sign12, outs); break;
        case 3: triples(src, count, bigEndian, sign12, outs); break;
        // Also reached on AVX2 processors, for the fewer than 16 groups that DeinterleaveLanesAVX2
        // leaves over; 8 of them can still go as one vector step.
        case 4: DeinterleaveSSE2<4>(src, count, bigEndian, sign12, outs); break;
        case 8: DeinterleaveSSE2<8>(src, count, bigEndian, sign12, outs); break;
        default: DeinterleaveTail(src, 0, count, words, bigEndian, sign12, outs); break;
    }
}

namespace {

__attribute__((target("avx2"))) __m256i Swap16AVX2(__m256i v) {
    return _mm256_or_si256(_mm256_slli_epi16(v, 8), _mm256_srli_epi16(v, 8));
}

// The 8-group transpose of DeinterleaveSSE2 on both 128-bit lanes at once: lane 0 of every
// register holds groups 0-7 of the step, lane 1 groups 8-15, so each row comes out whole
// (16 values) without a cross-lane step.
template <int kWords>
__attribute__((target("avx2"))) void DeinterleaveLanesAVX2(const unsigned char* src, int count, bool bigEndian,
                                                           bool sign12, int16_t* const* outs) {
    static_assert(kWords == 4 || kWords == 8, "lane steps for 4 and 8 words");
    constexpr size_t kHalf = 16 * kWords;  // the bytes of 8 groups
    int n = 0;
    for (; n + 16 <= count; n += 16, src += 2 * kHalf) {
        __m256i v[kWords];
        for (int k = 0; k < kWords; ++k) {
            // Pairs vector k of groups 0-7 with the vector kHalf bytes further on, which holds the
            // same words of groups 8-15. For 4 words that is 64 bytes.
            const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 16 * k));
            const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + kHalf + 16 * k));
            v[k] = _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
            if (bigEndian) v[k] = Swap16AVX2(v[k]);
        }
        __m256i row[kWords];
        if constexpr (kWords == 4) {
            // AVX2 unpacks stay inside their 128-bit lane, so the index pattern is that of the
            // SSE2 version: row[0] ends with word 0 of groups 0-7 in the low lane and of groups
            // 8-15 in the high lane.
            const __m256i t0 = _mm256_unpacklo_epi16(v[0], v[1]);
            const __m256i t1 = _mm256_unpackhi_epi16(v[0], v[1]);
            const __m256i t2 = _mm256_unpacklo_epi16(v[2], v[3]);
            const __m256i t3 = _mm256_unpackhi_epi16(v[2], v[3]);
            const __m256i u0 = _mm256_unpacklo_epi16(t0, t1);
            const __m256i u1 = _mm256_unpackhi_epi16(t0, t1);
            const __m256i u2 = _mm256_unpacklo_epi16(t2, t3);
            const __m256i u3 = _mm256_unpackhi_epi16(t2, t3);
            row[0] = _mm256_unpacklo_epi64(u0, u2);
            row[1] = _mm256_unpackhi_epi64(u0, u2);
            row[2] = _mm256_unpacklo_epi64(u1, u3);
            row[3] = _mm256_unpackhi_epi64(u1, u3);
        } else {
            __m256i s[8];
            for (int k = 0; k < 8; k += 2) {
                s[k] = _mm256_unpacklo_epi16(v[k], v[k + 1]);
                s[k + 1] = _mm256_unpackhi_epi16(v[k], v[k + 1]);
            }
            __m256i r[8];
            for (int h = 0; h < 2; ++h) {
                r[4 * h + 0] = _mm256_unpacklo_epi32(s[4 * h + 0], s[4 * h + 2]);
                r[4 * h + 1] = _mm256_unpackhi_epi32(s[4 * h + 0], s[4 * h + 2]);
                r[4 * h + 2] = _mm256_unpacklo_epi32(s[4 * h + 1], s[4 * h + 3]);
                r[4 * h + 3] = _mm256_unpackhi_epi32(s[4 * h + 1], s[4 * h + 3]);
            }
            for (int k = 0; k < 4; ++k) {
                row[2 * k] = _mm256_unpacklo_epi64(r[k], r[k + 4]);
                row[2 * k + 1] = _mm256_unpackhi_epi64(r[k], r[k + 4]);
            }
        }
        for (int k = 0; k < kWords; ++k) StoreRowAVX2(outs[k] != nullptr ? outs[k] + n : nullptr, row[k], sign12);
    }
    if (n >= count) return;
    // The remainder is passed on as a block of its own: src already points at group n, so the
    // outputs are moved by n as well, null ones staying null. With 28 groups, 16 go here, 8 in an
    // SSE2 step and 4 through the scalar tail.
    int16_t* rest[kWords];
    for (int k = 0; k < kWords; ++k) rest[k] = outs[k] != nullptr ? outs[k] + n : nullptr;
    DeinterleaveWordsNarrow(src, count - n, kWords, bigEndian, sign12, rest);
}

}  // namespace

namespace {

__attribute__((target("avx512f,avx512bw"))) __m512i ExtendSign12AVX512(__m512i v) {
    const __m512i bit11 = _mm512_srai_epi16(_mm512_slli_epi16(v, 4), 15);
    return _mm512_or_si512(v, _mm512_and_si512(bit11, _mm512_set1_epi16(static_cast<int16_t>(0xF000))));
}

// Word j of a row is word 2j (I) or 2j + 1 (Q) of the two 64-byte loads taken as one.
__attribute__((target("avx512f,avx512bw"))) inline void SplitPairs32AVX512(const unsigned char* src, __m512i evenIndex,
                                                                           __m512i oddIndex, int16_t* i, int16_t* q) {
    // The two loads cover 128 bytes, which is 32 I/Q pairs.
    const __m512i a = _mm512_loadu_si512(src);
    const __m512i b = _mm512_loadu_si512(src + 64);
    __m512i iv = _mm512_permutex2var_epi16(a, evenIndex, b);
    __m512i qv = _mm512_permutex2var_epi16(a, oddIndex, b);
    // Applied without a condition, because RadarStream_DeinterleaveWords comes here only for
    // 12-bit samples.
    iv = ExtendSign12AVX512(iv);
    qv = ExtendSign12AVX512(qv);
    _mm512_storeu_si512(i, iv);
    _mm512_storeu_si512(q, qv);
}

__attribute__((target("avx512f,avx512bw"))) void SplitPairsLEAVX512(const unsigned char* src, int count, int16_t* i,
                                                                    int16_t* q) {
    alignas(64) static constexpr int16_t kEven[32] = {0,  2,  4,  6,  8,  10, 12, 14, 16, 18, 20,
                                                      22, 24, 26, 28, 30, 32, 34, 36, 38, 40, 42,
                                                      44, 46, 48, 50, 52, 54, 56, 58, 60, 62};
    const __m512i evenIndex = _mm512_load_si512(kEven);
    const __m512i oddIndex = _mm512_add_epi16(evenIndex, _mm512_set1_epi16(1));
    int k = 0;
    for (; k + 32 <= count; k += 32)
        SplitPairs32AVX512(src + 4 * static_cast<size_t>(k), evenIndex, oddIndex, i + k, q + k);
    if (k == count) return;
    // The remainder again as the last 32 samples (the stores repeat what the values are).
    if (count >= 32) {
        // With count 70 the steps cover 0..63 and from is 38, so 38..63 are rewritten and 64..69
        // are new.
        const int from = count - 32;
        SplitPairs32AVX512(src + 4 * static_cast<size_t>(from), evenIndex, oddIndex, i + from, q + from);
        return;
    }
    // Fewer than 32 samples leave no room for an overlapping step. The fixed arguments,
    // little-endian and 12-bit, match the only case this function is called for.
    int16_t* outs[2] = {i, q};
    DeinterleaveTail(src, 0, count, 2, false, true, outs);
}

// Both features are required: the 16-bit permute, shifts and adds belong to AVX-512BW, the plain
// loads, stores and logic to AVX-512F.
bool HasAVX512BW() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") != 0 && __builtin_cpu_supports("avx512bw") != 0;
}

}  // namespace

// Chooses the widest split that fits the word count and format. The outs array needs one entry per
// word, each null or with room for count values. The choice may change the speed but not the
// values, so a new path has to match DeinterleaveTail bit for bit.
void RadarStream_DeinterleaveWords(const unsigned char* src, int count, int words, bool bigEndian, bool sign12,
                                   int16_t* const* outs) {
    static const bool avx2 = HasAVX2();
    static const bool avx512bw = HasAVX512BW();
    if (avx2 && count > 0 && words == 4) {
        DeinterleaveLanesAVX2<4>(src, count, bigEndian, sign12, outs);
    } else if (avx2 && count > 0 && words == 8) {
        DeinterleaveLanesAVX2<8>(src, count, bigEndian, sign12, outs);
    } else if (avx512bw && count > 0 && words == 2 && !bigEndian && sign12 && outs[0] != nullptr &&
               outs[1] != nullptr) {
        // 12-bit I and Q pairs (self-test frames, raw records of two words).
        SplitPairsLEAVX512(src, count, outs[0], outs[1]);
    } else {
        DeinterleaveWordsNarrow(src, count, words, bigEndian, sign12, outs);
    }
}
