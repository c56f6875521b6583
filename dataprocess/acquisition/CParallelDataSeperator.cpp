/*
 * Deals interleaved bytes out to per-channel buffers, with an SSE2 path for two and four channels.
 * Init sets the channel count, the mask and the starting phase; SplitData then reserves room
 * through RoomFor, writes straight into the buffers and sets their valid lengths last. A block is
 * dealt in three parts: single bytes up to channel 0, whole rounds in bulk if every channel has
 * room, and the rest singly. The phase left at the end tells the next call which channel comes
 * first.
 */
#include "dataprocess/acquisition/CParallelDataSeperator.h"

#include <algorithm>
#include <cstring>

#include <emmintrin.h>

#include "common/base/DbgOutput.h"
#include "dataprocess/acquisition/RadarTraceThrottle_internal.h"

namespace {
// The even and the odd bytes of 32 bytes.
inline void Split2(__m128i a, __m128i b, __m128i* even, __m128i* odd) {
    // In a little-endian 16-bit lane the even byte is the low half. Masking or shifting leaves 0
    // to 255 in each lane, so the saturating pack changes no value.
    const __m128i low = _mm_set1_epi16(0x00FF);
    *even = _mm_packus_epi16(_mm_and_si128(a, low), _mm_and_si128(b, low));
    *odd = _mm_packus_epi16(_mm_srli_epi16(a, 8), _mm_srli_epi16(b, 8));
}

// Whole rounds of 16 a step for two and four streams (the byte loop did not vectorise).
template <int kCount>
int VectorRounds(const unsigned char* src, int rounds, unsigned char** dst) {
    // Counts the rounds done, which is also the write offset in every stream. With 20 rounds the
    // loop does 16 and returns 16; the caller deals the other 4 byte by byte.
    int r = 0;
    auto load = [&](int at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + at)); };
    auto store = [&](int c, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(dst[c] + r), v); };
    for (; r + 16 <= rounds; r += 16) {
        const int at = r * kCount;
        if (kCount == 2) {
            __m128i even, odd;
            Split2(load(at), load(at + 16), &even, &odd);
            store(0, even);
            store(1, odd);
        } else if (kCount == 4) {
            __m128i even0, odd0, even1, odd1, c0, c1, c2, c3;
            Split2(load(at), load(at + 16), &even0, &odd0);
            Split2(load(at + 32), load(at + 48), &even1, &odd1);
            // The even bytes of the first split are 0, 2, 4, 6 and so on, so splitting them again
            // gives 0, 4, 8 for channel 0 and 2, 6, 10 for channel 2. The odd bytes give channels
            // 1 and 3 likewise.
            Split2(even0, even1, &c0, &c2);
            Split2(odd0, odd1, &c1, &c3);
            store(0, c0);
            store(1, c1);
            store(2, c2);
            store(3, c3);
        }
    }
    return r;
}

// Needs data[k] to belong to channel 0. With k = 1, length 12 and four channels, 11 / 4 gives 2
// rounds, and the returned 9 leaves 3 bytes for the caller's tail loop.
template <int kCount>
int DealRoundsOf(const unsigned char* data, int k, int length, unsigned char** out, uint32_t* held) {
    const int rounds = (length - k) / kCount;
    unsigned char* dst[kCount];
    for (int c = 0; c < kCount; ++c) dst[c] = out[c] + held[c];
    const unsigned char* src = data + k;
    // Three streams must skip the vector loop: it has no branch for them and would count rounds
    // without storing a byte.
    const int vectorRounds = kCount == 3 ? 0 : VectorRounds<kCount>(src, rounds, dst);
    for (int r = vectorRounds; r < rounds; ++r)
        for (int c = 0; c < kCount; ++c) dst[c][r] = src[r * kCount + c];
    for (int c = 0; c < kCount; ++c) held[c] += static_cast<uint32_t>(rounds);
    return k + rounds * kCount;
}

// Whole rounds (channel 0 first) when every channel is kept.
int DealRounds(const unsigned char* data, int k, int length, int count, unsigned char** out, uint32_t* held) {
    switch (count) {
        case 1:
            // One stream: the block is its bytes as they are.
            std::memcpy(out[0] + held[0], data + k, static_cast<size_t>(length - k));
            held[0] += static_cast<uint32_t>(length - k);
            return length;
        case 2:
            return DealRoundsOf<2>(data, k, length, out, held);
        case 3:
            return DealRoundsOf<3>(data, k, length, out, held);
        case 4:
            return DealRoundsOf<4>(data, k, length, out, held);
        default:
            return k;
    }
}
}  // namespace

CParallelDataSeperator::CParallelDataSeperator()
    : mChannelCount(1), mChannelMask(1), mPhase(0) {}

CParallelDataSeperator::~CParallelDataSeperator() = default;

void CParallelDataSeperator::Init(int count, int mask) {
    for (CBaseBuffer& buffer : mBuffers) buffer.SetAvailSize(0);
    mChannelCount = std::clamp(count, 1, kMaxChannels);
    // Bits above the count are cut off: count 2 with mask 7 keeps 3.
    mChannelMask = mask & ((1 << mChannelCount) - 1);
    mPhase = 0;
}

// Returns the start of the channel's buffer, not the append position; the caller adds held. On
// failure held becomes 0, so the new bytes go to the front, or null comes back if even they do not
// fit.
unsigned char* CParallelDataSeperator::RoomFor(int channel, uint32_t more, uint32_t* held) {
    CBaseBuffer& buffer = mBuffers[channel];
    *held = buffer.GetAvailSize();
    // Summed in 64 bits so that a total past 32 bits is refused instead of wrapping to a small
    // size.
    const uint64_t need = uint64_t{*held} + more;
    if (need <= UINT32_MAX && buffer.SetBufferSize(static_cast<uint32_t>(need))) return buffer.GetBuffer();
    const uint32_t dropped = *held;
    buffer.SetAvailSize(0);
    *held = 0;
    const bool fits = buffer.GetBufSize() >= more;
    if (RadarTraceThrottle_Allow(&mLastNoMemoryTrace)) {
        DbgOutputA(DBG_LEVEL_ERROR,
                   "CParallelDataSeperator: no memory for %llu bytes of channel %d, %u held bytes dropped%s\r\n",
                   static_cast<unsigned long long>(need), channel, dropped, fits ? "" : " with the new ones");
    }
    return fits ? buffer.GetBuffer() : nullptr;
}

void CParallelDataSeperator::SplitData(int channel, const unsigned char* data, int length) {
    if (channel >= mChannelCount || data == nullptr || length <= 0) return;
    // A named channel takes the whole block, whatever the mask says, and leaves the phase alone.
    if (channel >= 0) {
        uint32_t held = 0;
        unsigned char* to = RoomFor(channel, static_cast<uint32_t>(length), &held);
        if (to == nullptr) return;
        std::memcpy(to + held, data, static_cast<size_t>(length));
        mBuffers[channel].SetAvailSize(held + static_cast<uint32_t>(length));
        return;
    }
    const int count = mChannelCount;
    unsigned char* out[kMaxChannels] = {};
    uint32_t held[kMaxChannels] = {};
    bool everyChannel = true;
    // No channel gets more than length / count + 1 bytes: 10 bytes over four channels give at most
    // 3 to one of them. A null entry in out marks a channel that is masked off or has no memory.
    for (int c = 0; c < count; ++c) {
        // Written in place below; the valid length is set once at the end.
        if ((mChannelMask & (1 << c)) != 0) out[c] = RoomFor(c, static_cast<uint32_t>(length / count + 1), &held[c]);
        if (out[c] == nullptr) everyChannel = false;
    }
    // With four channels, phase 3 and 10 bytes, byte 0 goes to channel 3, bytes 1 to 8 make two
    // rounds, byte 9 goes to channel 0, and the next phase is 1.
    int c = mPhase;
    int k = 0;
    // Lead-in to a whole round, then whole rounds with every channel kept (the usual case),
    // then the tail one byte at a time.
    for (; k < length && c != 0; ++k) {
        if (out[c] != nullptr) out[c][held[c]++] = data[k];
        if (++c == count) c = 0;
    }
    if (everyChannel) k = DealRounds(data, k, length, count, out, held);
    // c is still 0 after the bulk rounds, since they end on a round boundary. If any channel is
    // missing, this loop deals everything after the lead-in.
    for (; k < length; ++k) {
        if (out[c] != nullptr) out[c][held[c]++] = data[k];
        if (++c == count) c = 0;
    }
    for (int ch = 0; ch < count; ++ch)
        if (out[ch] != nullptr) mBuffers[ch].SetAvailSize(held[ch]);
    // Counts skipped bytes too, so a disabled channel does not shift the others.
    mPhase = (length + mPhase) % count;
}

CBaseBuffer* CParallelDataSeperator::GetChannelBuffer(int channel) {
    return channel >= 0 && channel < kMaxChannels ? &mBuffers[channel] : nullptr;
}
