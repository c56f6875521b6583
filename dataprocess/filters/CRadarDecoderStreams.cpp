#include "dataprocess/filters/CRadarDecoderStreams.h"

#include <algorithm>

#include "common/base/DbgOutput.h"
#include "dataprocess/filters/RadarDecoderCache.h"

CRadarDecoderStreams::CRadarDecoderStreams()
    : mEnableMask(1), mCacheLimit(0), mBridgeBytes(0), mOwnerName(""), mReadPos{} {}

CRadarDecoderStreams::~CRadarDecoderStreams() = default;

void CRadarDecoderStreams::Init(int count, int enableMask, uint32_t cacheLimit, const char* ownerName,
                                uint32_t largestPacket) {
    mSplitter.Init(count, enableMask);
    const int streams = mSplitter.GetChannelCount();
    mEnableMask = enableMask & ((1 << streams) - 1);
    mCacheLimit = cacheLimit;
    mBridgeBytes = largestPacket;
    mOwnerName = ownerName != nullptr ? ownerName : "";
    for (uint32_t& pos : mReadPos) pos = 0;
}

void CRadarDecoderStreams::Reset() {
    Init(mSplitter.GetChannelCount(), mEnableMask, mCacheLimit, mOwnerName, mBridgeBytes);
}

void CRadarDecoderStreams::Free() {
    for (int i = 0; i < CParallelDataSeperator::kMaxChannels; ++i) mSplitter.GetChannelBuffer(i)->Delete();
    for (uint32_t& pos : mReadPos) pos = 0;
}

uint32_t CRadarDecoderStreams::GetCacheLength(int stream) {
    CBaseBuffer* cache = mSplitter.GetChannelBuffer(stream);
    return cache != nullptr ? cache->GetAvailSize() : 0;
}

int CRadarDecoderStreams::ParseRounds(IRadarPacketParser* parser, int* frames) {
    const int streams = mSplitter.GetChannelCount();
    bool more = true;
    while (more) {
        more = false;
        for (int i = 0; i < streams; ++i) {
            if (!IsParsed(i)) continue;
            CBaseBuffer* cache = mSplitter.GetChannelBuffer(i);
            int again = 0;
            const int result = parser->ParsePacket(streams == 1 ? -1 : i, cache->GetBuffer(), cache->GetAvailSize(),
                                                   &mReadPos[i], &again);
            if (result < 0) return 0;
            *frames += result;
            if (again != 0) more = true;
        }
    }
    return 1;
}

int CRadarDecoderStreams::ParseBlock(const tagDATAFOLLOWBUFFER* item, IRadarPacketParser* parser) {
    for (uint32_t& pos : mReadPos) pos = 0;
    int frames = 0;
    const uint32_t length = item != nullptr ? item->GetLength() : 0;
    if (length == 0) {
        ParseRounds(parser, &frames);
        return frames;
    }
    const unsigned char* bytes = item->data->GetBuffer();
    if (mSplitter.GetChannelCount() == 1 && item->subIndex <= 0 && IsParsed(0) && mBridgeBytes > 0) {
        ParseOneStreamInPlace(bytes, length, parser, &frames);
        return frames;
    }
    ReserveForBlock(item->subIndex, length);
    mSplitter.SplitData(item->subIndex, bytes, static_cast<int>(length));
    ParseRounds(parser, &frames);
    return frames;
}

void CRadarDecoderStreams::ReserveForBlock(int subIndex, uint32_t length) {
    // A record longer than a block is gathered over many blocks: doubling the room keeps each
    // byte's copies few, where growing to the exact size would copy the cache once per block.
    const int streams = mSplitter.GetChannelCount();
    for (int i = 0; i < streams; ++i) {
        if (!IsParsed(i) || (subIndex >= 0 && subIndex != i)) continue;
        CBaseBuffer* cache = mSplitter.GetChannelBuffer(i);
        const uint64_t share = subIndex >= 0 ? length : length / static_cast<uint32_t>(streams) + 1;
        const uint64_t needed = cache->GetAvailSize() + share;
        if (needed <= cache->GetBufSize() || needed > UINT32_MAX) continue;
        const uint64_t doubled = std::min<uint64_t>(std::max<uint64_t>(needed, 2ull * cache->GetBufSize()), UINT32_MAX);
        // Without the memory for the doubled room, the share alone; without that either, the
        // split gives the cache's bytes way.
        if (!cache->SetBufferSize(static_cast<uint32_t>(doubled))) (void)cache->SetBufferSize(static_cast<uint32_t>(needed));
    }
}

void CRadarDecoderStreams::AppendToCache(const unsigned char* bytes, uint32_t n) {
    CBaseBuffer* cache = mSplitter.GetChannelBuffer(0);
    const uint32_t held = cache->GetAvailSize();
    if (RadarDecoderCache_Append(cache, bytes, n)) return;
    // What the cache holds now is parsed from its front.
    mReadPos[0] = 0;
    TraceNoMemory(uint64_t{held} + n);
}

void CRadarDecoderStreams::TraceNoMemory(uint64_t bytes) {
    if (!mNoMemoryThrottle.Allow()) return;
    DbgOutputA(DBG_LEVEL_ERROR, "%s: no memory for a stream cache of %llu bytes, dropped\r\n", mOwnerName,
               static_cast<unsigned long long>(bytes));
}

void CRadarDecoderStreams::ParseOneStreamInPlace(const unsigned char* bytes, uint32_t length,
                                                  IRadarPacketParser* parser, int* frames) {
    // The cache only bridges the packet cut by the last block: it takes the first bytes of this
    // block until its own bytes are consumed; the rest is parsed where it lies and only the
    // unparsed tail is kept. One stream, one parser: the order is that of the cached stream.
    CBaseBuffer* cache = mSplitter.GetChannelBuffer(0);
    const uint32_t held = cache->GetAvailSize();
    uint32_t offset = 0;
    if (held > 0) {
        ReserveForBlock(-1, length);
        // The packet the cache starts with ends within the largest size of its start: the bytes
        // that complete it are all that is copied. Only a parser that skipped into the cache
        // (resynchronising) may need up to the largest size past the held bytes.
        const uint32_t full = std::min(length, mBridgeBytes);
        uint32_t target = mBridgeBytes > held ? std::min(full, mBridgeBytes - held) : full;
        uint32_t bridged = 0;
        bool joined = true;
        for (;;) {
            cache->AppendBuffer(bytes + bridged, target - bridged);
            if (cache->GetAvailSize() != held + target) {
                joined = false;
                break;
            }
            bridged = target;
            for (int again = 1; again != 0 && mReadPos[0] < held;) {
                again = 0;
                const int result =
                    parser->ParsePacket(-1, cache->GetBuffer(), cache->GetAvailSize(), &mReadPos[0], &again);
                if (result < 0) {
                    AppendToCache(bytes + bridged, length - bridged);
                    return;
                }
                *frames += result;
            }
            if (mReadPos[0] >= held || bridged == full) break;
            target = full;
        }
        if (!joined) {
            // The packet the cache starts with cannot be completed (no packet parsed so far took
            // a byte of the block): the cached bytes give way and the block is parsed where it lies.
            TraceNoMemory(uint64_t{held} + target);
        } else if (mReadPos[0] < held) {
            // Too few bytes for a packet even with the bridge: with fixed-size packets the whole
            // block was taken. A record longer than the bridge gathers the block and is parsed
            // in the cache as without the bridge.
            if (length > bridged) {
                AppendToCache(bytes + bridged, length - bridged);
                ParseRounds(parser, frames);
            }
            return;
        } else {
            offset = mReadPos[0] - held;
        }
        cache->SetAvailSize(0);
        mReadPos[0] = 0;
    }
    uint32_t pos = offset;
    for (int again = 1; again != 0;) {
        again = 0;
        const int result = parser->ParsePacket(-1, bytes, length, &pos, &again);
        if (result < 0) break;
        *frames += result;
    }
    if (pos < length) {
        ReserveForBlock(-1, length - pos);
        AppendToCache(bytes + pos, length - pos);
    }
}

void CRadarDecoderStreams::TrimCaches() {
    for (int i = 0; i < mSplitter.GetChannelCount(); ++i) {
        if (!IsParsed(i)) continue;
        CBaseBuffer* cache = mSplitter.GetChannelBuffer(i);
        const uint32_t length = cache->GetAvailSize();
        const uint32_t consumed = mReadPos[i] < length ? mReadPos[i] : length;
        mReadPos[i] = 0;
        if (consumed == length) {
            cache->SetAvailSize(0);
        } else if (consumed > 0) {
            cache->SetBuffer(cache->GetBuffer() + consumed, length - consumed);
        }
        if (cache->GetAvailSize() > mCacheLimit) {
            if (mOverflowThrottle == nullptr || mOverflowThrottle->Allow())
                DbgOutputA(DBG_LEVEL_INFO, "%s: Cache Buffer[%d] Size too large %ld\r\n", mOwnerName, i,
                           static_cast<long>(cache->GetAvailSize()));
            cache->SetAvailSize(0);
        }
    }
}
