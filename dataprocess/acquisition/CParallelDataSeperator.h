#pragma once
// Splits an interleaved byte stream into up to four channel buffers, one byte to each in turn.
// The phase carries over between calls, so a stream cut into blocks of any size is dealt as
// one stream.
#include <atomic>
#include <cstdint>

#include "common/base/CBaseBuffer.h"
#include "dataprocess/zolt_dataprocess_export.h"

class ZOLT_DATAPROCESS_API CParallelDataSeperator {
public:
    static constexpr int kMaxChannels = 4;

    CParallelDataSeperator();
    virtual ~CParallelDataSeperator();
    CParallelDataSeperator(const CParallelDataSeperator&) = delete;
    CParallelDataSeperator& operator=(const CParallelDataSeperator&) = delete;

    // Empties the buffers; count is clamped to 1..4, mask keeps its low count bits.
    void Init(int count, int mask);
    // channel >= 0 appends to that channel; a negative channel deals the bytes out (a
    // disabled channel's bytes are dropped); a channel at or above the count does nothing.
    // A channel buffer that cannot grow drops its held bytes (they could only be joined to
    // the new ones across a gap) and keeps the new ones if they fit alone (traced).
    void SplitData(int channel, const unsigned char* data, int length);
    // Null outside 0..3.
    CBaseBuffer* GetChannelBuffer(int channel);
    int GetChannelCount() const { return mChannelCount; }

private:
    unsigned char* RoomFor(int channel, uint32_t more, uint32_t* held);

    int mChannelCount;
    int mChannelMask;
    int mPhase;
    CBaseBuffer mBuffers[kMaxChannels];
    std::atomic<uint32_t> mLastNoMemoryTrace{0};
};
