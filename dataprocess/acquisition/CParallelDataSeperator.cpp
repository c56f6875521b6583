#include "dataprocess/acquisition/CParallelDataSeperator.h"

#include <algorithm>
#include <cstring>

namespace {
template <int kCount>
int DealRoundsOf(const unsigned char* data, int k, int length, unsigned char** out, uint32_t* held) {
    const int rounds = (length - k) / kCount;
    unsigned char* dst[kCount];
    for (int c = 0; c < kCount; ++c) dst[c] = out[c] + held[c];
    const unsigned char* src = data + k;
    for (int r = 0; r < rounds; ++r)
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

CParallelDataSeperator::CParallelDataSeperator() : mChannelCount(1), mChannelMask(1), mPhase(0) {}

CParallelDataSeperator::~CParallelDataSeperator() = default;

void CParallelDataSeperator::Init(int count, int mask) {
    for (CBaseBuffer& buffer : mBuffers) buffer.SetAvailSize(0);
    mChannelCount = std::clamp(count, 1, kMaxChannels);
    mChannelMask = mask & ((1 << mChannelCount) - 1);
    mPhase = 0;
}

void CParallelDataSeperator::SplitData(int channel, const unsigned char* data, int length) {
    if (channel >= mChannelCount || data == nullptr || length <= 0) return;
    if (channel >= 0) {
        mBuffers[channel].AppendBuffer(data, static_cast<uint32_t>(length));
        return;
    }
    const int count = mChannelCount;
    unsigned char* out[kMaxChannels] = {};
    uint32_t held[kMaxChannels] = {};
    for (int c = 0; c < count; ++c) {
        if ((mChannelMask & (1 << c)) == 0) continue;
        CBaseBuffer& buffer = mBuffers[c];
        held[c] = buffer.GetAvailSize();
        const uint32_t room = held[c] + static_cast<uint32_t>(length / count + 1);
        buffer.SetBufferSize(room);
        // Written in place below; the valid length is set once at the end.
        out[c] = const_cast<unsigned char*>(buffer.GetBuffer());
    }
    int c = mPhase;
    int k = 0;
    // Lead-in to a whole round, then whole rounds with every channel kept (the usual case),
    // then the tail one byte at a time.
    for (; k < length && c != 0; ++k) {
        if (out[c] != nullptr) out[c][held[c]++] = data[k];
        if (++c == count) c = 0;
    }
    if (mChannelMask == (1 << count) - 1) k = DealRounds(data, k, length, count, out, held);
    for (; k < length; ++k) {
        if (out[c] != nullptr) out[c][held[c]++] = data[k];
        if (++c == count) c = 0;
    }
    for (int ch = 0; ch < count; ++ch)
        if (out[ch] != nullptr) mBuffers[ch].SetAvailSize(held[ch]);
    mPhase = (length + mPhase) % count;
}

CBaseBuffer* CParallelDataSeperator::GetChannelBuffer(int channel) {
    return channel >= 0 && channel < kMaxChannels ? &mBuffers[channel] : nullptr;
}
