#include "dataprocess/filters/RadarStreamSamples.h"

#include <immintrin.h>

#include "dataprocess/filters/RadarStreamBytes.h"

namespace {

uint16_t DecodeTail(const unsigned char* src, int count, int16_t* i, int16_t* q, uint16_t sum) {
    for (int k = 0; k < count; ++k, src += 4) {
        i[k] = RadarStream_ReadBE16Signed(src);
        q[k] = RadarStream_ReadBE16Signed(src + 2);
        sum = static_cast<uint16_t>(sum + RadarStream_ReadBE16(src) + RadarStream_ReadBE16(src + 2));
    }
    return sum;
}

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
        a = _mm_or_si128(_mm_slli_epi16(a, 8), _mm_srli_epi16(a, 8));
        b = _mm_or_si128(_mm_slli_epi16(b, 8), _mm_srli_epi16(b, 8));
        sum = _mm_add_epi16(sum, _mm_add_epi16(a, b));
        const __m128i iA = _mm_srai_epi32(_mm_slli_epi32(a, 16), 16);
        const __m128i iB = _mm_srai_epi32(_mm_slli_epi32(b, 16), 16);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(i + k), _mm_packs_epi32(iA, iB));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(q + k), _mm_packs_epi32(_mm_srai_epi32(a, 16), _mm_srai_epi32(b, 16)));
    }
    return DecodeTail(src, count - k, i + k, q + k, HorizontalSum16(sum));
}

// 16 samples a step: one byte shuffle puts each 128-bit lane's four I before its four Q, a
// cross-lane permute gathers eight I in the low half and eight Q in the high half.
__attribute__((target("avx2"))) uint16_t DecodeAVX2(const unsigned char* src, int count, int16_t* i, int16_t* q) {
    const __m256i order = _mm256_setr_epi8(1, 0, 5, 4, 9, 8, 13, 12, 3, 2, 7, 6, 11, 10, 15, 14,  //
                                           1, 0, 5, 4, 9, 8, 13, 12, 3, 2, 7, 6, 11, 10, 15, 14);
    __m256i sum = _mm256_setzero_si256();
    int k = 0;
    for (; k + 16 <= count; k += 16, src += 64) {
        __m256i a = _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(src)), order);
        __m256i b = _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 32)), order);
        sum = _mm256_add_epi16(sum, _mm256_add_epi16(a, b));
        a = _mm256_permute4x64_epi64(a, 0xD8);  // I0-3 I4-7 | Q0-3 Q4-7
        b = _mm256_permute4x64_epi64(b, 0xD8);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(i + k), _mm256_castsi256_si128(a));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(q + k), _mm256_extracti128_si256(a, 1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(i + k + 8), _mm256_castsi256_si128(b));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(q + k + 8), _mm256_extracti128_si256(b, 1));
    }
    const __m128i half = _mm_add_epi16(_mm256_castsi256_si128(sum), _mm256_extracti128_si256(sum, 1));
    return DecodeTail(src, count - k, i + k, q + k, HorizontalSum16(half));
}

using DecodeFunction = uint16_t (*)(const unsigned char*, int, int16_t*, int16_t*);

DecodeFunction ChooseDecoder() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") ? DecodeAVX2 : DecodeSSE2;
}

}  // namespace

uint16_t RadarStream_DecodeIQBE(const unsigned char* src, int count, int16_t* i, int16_t* q) {
    static const DecodeFunction decode = ChooseDecoder();
    return count > 0 ? decode(src, count, i, q) : 0;
}
