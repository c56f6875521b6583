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

void DecodeLETail(const unsigned char* src, int count, int16_t* i, int16_t* q) {
    for (int k = 0; k < count; ++k, src += 4) {
        i[k] = RadarStream_ReadLE16Signed(src);
        q[k] = RadarStream_ReadLE16Signed(src + 2);
    }
}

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

__attribute__((target("avx2"))) void DecodeLEAVX2(const unsigned char* src, int count, int16_t* i, int16_t* q) {
    const __m256i order = _mm256_setr_epi8(0, 1, 4, 5, 8, 9, 12, 13, 2, 3, 6, 7, 10, 11, 14, 15,  //
                                           0, 1, 4, 5, 8, 9, 12, 13, 2, 3, 6, 7, 10, 11, 14, 15);
    int k = 0;
    for (; k + 16 <= count; k += 16, src += 64) {
        __m256i a = _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(src)), order);
        __m256i b = _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 32)), order);
        a = _mm256_permute4x64_epi64(a, 0xD8);
        b = _mm256_permute4x64_epi64(b, 0xD8);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(i + k), _mm256_castsi256_si128(a));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(q + k), _mm256_extracti128_si256(a, 1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(i + k + 8), _mm256_castsi256_si128(b));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(q + k + 8), _mm256_extracti128_si256(b, 1));
    }
    DecodeLETail(src, count - k, i + k, q + k);
}

int16_t WordSample(const unsigned char* word, bool bigEndian, bool sign12) {
    const uint16_t bits = bigEndian ? RadarStream_ReadBE16(word + 2) : RadarStream_ReadLE16(word);
    if (sign12) return RadarStream_ExtendSign12(bits);
    return static_cast<int16_t>(bits >= 0x8000 ? static_cast<int32_t>(bits) - 0x10000 : bits);
}

void WordSamplesTail(const unsigned char* src, int count, bool bigEndian, bool sign12, int16_t* out) {
    for (int k = 0; k < count; ++k, src += 4) out[k] = WordSample(src, bigEndian, sign12);
}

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
            a = _mm_srai_epi32(_mm_or_si128(_mm_slli_epi16(a, 8), _mm_srli_epi16(a, 8)), 16);
            b = _mm_srai_epi32(_mm_or_si128(_mm_slli_epi16(b, 8), _mm_srli_epi16(b, 8)), 16);
        } else {
            a = _mm_srai_epi32(_mm_slli_epi32(a, 16), 16);
            b = _mm_srai_epi32(_mm_slli_epi32(b, 16), 16);
        }
        __m128i v = _mm_packs_epi32(a, b);
        if (sign12) v = ExtendSign12SSE2(v);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), v);
    }
    WordSamplesTail(src, count - k, bigEndian, sign12, out + k);
}

// 16 words a step: one byte shuffle gathers each 128-bit lane's four samples low, a cross-lane
// permute joins the two lanes' halves.
__attribute__((target("avx2"))) void WordSamplesAVX2(const unsigned char* src, int count, bool bigEndian, bool sign12,
                                                     int16_t* out) {
    const __m256i order = bigEndian ? _mm256_setr_epi8(3, 2, 7, 6, 11, 10, 15, 14, -1, -1, -1, -1, -1, -1, -1, -1,  //
                                                       3, 2, 7, 6, 11, 10, 15, 14, -1, -1, -1, -1, -1, -1, -1, -1)
                                    : _mm256_setr_epi8(0, 1, 4, 5, 8, 9, 12, 13, -1, -1, -1, -1, -1, -1, -1, -1,  //
                                                       0, 1, 4, 5, 8, 9, 12, 13, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m256i high = _mm256_set1_epi16(static_cast<int16_t>(0xF000));
    int k = 0;
    for (; k + 16 <= count; k += 16, src += 64) {
        const __m256i a = _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(src)), order);
        const __m256i b = _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 32)), order);
        // a: samples 0-3 | 4-7 in the low 64 bits of each lane; b: 8-11 | 12-15.
        __m256i v = _mm256_permute4x64_epi64(_mm256_unpacklo_epi64(a, b), 0xD8);
        if (sign12) v = _mm256_or_si256(v, _mm256_and_si256(_mm256_srai_epi16(_mm256_slli_epi16(v, 4), 15), high));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k), v);
    }
    WordSamplesTail(src, count - k, bigEndian, sign12, out + k);
}

bool HasAVX2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}

using DecodeFunction = uint16_t (*)(const unsigned char*, int, int16_t*, int16_t*);

DecodeFunction ChooseDecoder() { return HasAVX2() ? DecodeAVX2 : DecodeSSE2; }

}  // namespace

uint16_t RadarStream_DecodeIQBE(const unsigned char* src, int count, int16_t* i, int16_t* q) {
    static const DecodeFunction decode = ChooseDecoder();
    return count > 0 ? decode(src, count, i, q) : 0;
}

void RadarStream_DecodeIQLE(const unsigned char* src, int count, int16_t* i, int16_t* q) {
    static const auto decode = HasAVX2() ? DecodeLEAVX2 : DecodeLESSE2;
    if (count > 0) decode(src, count, i, q);
}

void RadarStream_DecodeWordSamples(const unsigned char* src, int count, bool bigEndian, bool sign12, int16_t* out) {
    static const auto decode = HasAVX2() ? WordSamplesAVX2 : WordSamplesSSE2;
    if (count > 0) decode(src, count, bigEndian, sign12, out);
}
