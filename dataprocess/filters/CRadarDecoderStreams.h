#pragma once
// The stream caches of a decoder and its parse rounds. A block is dealt over up to four
// streams (or appended to the one an MCU wrapper named); the parser then takes one packet per
// stream per round until no stream moves, and the consumed bytes are trimmed afterwards.
#include <cstdint>

#include "dataprocess/acquisition/CParallelDataSeperator.h"
#include "dataprocess/acquisition/DataFollowBuffer.h"
#include "dataprocess/filters/CRadarDecoderThrottle.h"
#include "dataprocess/zolt_dataprocess_export.h"

class ZOLT_DATAPROCESS_API IRadarPacketParser {
public:
    virtual ~IRadarPacketParser() = default;
    // Looks at data[*readPos, length): consumes at most one packet plus the bytes skipped while
    // resynchronising, advancing *readPos; sets *more when a packet was consumed and it may be
    // called again. Returns 1 when the packet completed a frame, 0 otherwise, and -1 when the
    // filter was found stopped (the rounds end). streamIndex is -1 with a single stream.
    virtual int ParsePacket(int streamIndex, const unsigned char* data, uint32_t length, uint32_t* readPos,
                            int* more) = 0;
};

class ZOLT_DATAPROCESS_API CRadarDecoderStreams {
public:
    CRadarDecoderStreams();
    virtual ~CRadarDecoderStreams();
    CRadarDecoderStreams(const CRadarDecoderStreams&) = delete;
    CRadarDecoderStreams& operator=(const CRadarDecoderStreams&) = delete;

    // count 1..4 streams, enable mask over them; a cache above cacheLimit bytes after a block is
    // emptied with one trace line naming ownerName (kept by the caller). With the size of the
    // largest packet given, a single stream is parsed where the block lies (no copy into the
    // cache but for a packet cut between blocks); the parser must then consume whole packets
    // only and skip no more than it has to. A packet that proves longer than that size (a
    // record running to the next sync) is gathered in the cache as without it.
    void Init(int count, int enableMask, uint32_t cacheLimit, const char* ownerName, uint32_t largestPacket = 0);
    // With a throttle, the cache-limit line is written only when it allows (null: always).
    void SetOverflowThrottle(CRadarDecoderThrottle* throttle) { mOverflowThrottle = throttle; }
    // Empties the caches (memory kept) and deals from stream 0 again.
    void Reset();
    // Frees the caches' memory.
    void Free();

    // Splits the block and runs the parse rounds; returns the frames completed.
    int ParseBlock(const tagDATAFOLLOWBUFFER* item, IRadarPacketParser* parser);
    // Drops the consumed bytes of every parsed stream and applies the cache limit.
    void TrimCaches();

    int GetStreamCount() const { return mSplitter.GetChannelCount(); }
    uint32_t GetCacheLength(int stream);

private:
    // 0 when the parser found the filter stopped.
    int ParseRounds(IRadarPacketParser* parser, int* frames);
    void ParseOneStreamInPlace(const unsigned char* bytes, uint32_t length, IRadarPacketParser* parser, int* frames);
    void ReserveForBlock(int subIndex, uint32_t length);
    // Appends to the single stream's cache (RadarDecoderCache_Append, with its line).
    void AppendToCache(const unsigned char* bytes, uint32_t n);
    // "<owner>: no memory for a stream cache of <bytes> bytes, dropped", at most once a second.
    void TraceNoMemory(uint64_t bytes);
    bool IsParsed(int stream) const { return ((mEnableMask >> stream) & 1) != 0; }

    CParallelDataSeperator mSplitter;
    int mEnableMask;
    uint32_t mCacheLimit;
    uint32_t mBridgeBytes;
    const char* mOwnerName;
    CRadarDecoderThrottle* mOverflowThrottle = nullptr;
    CRadarDecoderThrottle mNoMemoryThrottle;
    uint32_t mReadPos[CParallelDataSeperator::kMaxChannels];
};
