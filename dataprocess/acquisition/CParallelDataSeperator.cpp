#include "dataprocess/acquisition/CParallelDataSeperator.h"

#include <algorithm>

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
    for (int k = 0; k < length; ++k) {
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
