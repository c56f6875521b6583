#include "dataprocess/filters/CRadarDecoderStreams.h"

#include "common/base/DbgOutput.h"

CRadarDecoderStreams::CRadarDecoderStreams() : mEnableMask(1), mCacheLimit(0), mOwnerName(""), mReadPos{} {}

CRadarDecoderStreams::~CRadarDecoderStreams() = default;

void CRadarDecoderStreams::Init(int count, int enableMask, uint32_t cacheLimit, const char* ownerName) {
    mSplitter.Init(count, enableMask);
    const int streams = mSplitter.GetChannelCount();
    mEnableMask = enableMask & ((1 << streams) - 1);
    mCacheLimit = cacheLimit;
    mOwnerName = ownerName != nullptr ? ownerName : "";
    for (uint32_t& pos : mReadPos) pos = 0;
}

void CRadarDecoderStreams::Reset() { Init(mSplitter.GetChannelCount(), mEnableMask, mCacheLimit, mOwnerName); }

void CRadarDecoderStreams::Free() {
    for (int i = 0; i < CParallelDataSeperator::kMaxChannels; ++i) mSplitter.GetChannelBuffer(i)->Delete();
    for (uint32_t& pos : mReadPos) pos = 0;
}

uint32_t CRadarDecoderStreams::GetCacheLength(int stream) {
    CBaseBuffer* cache = mSplitter.GetChannelBuffer(stream);
    return cache != nullptr ? cache->GetAvailSize() : 0;
}

int CRadarDecoderStreams::ParseBlock(const tagDATAFOLLOWBUFFER* item, IRadarPacketParser* parser) {
    const int streams = mSplitter.GetChannelCount();
    for (uint32_t& pos : mReadPos) pos = 0;
    if (item != nullptr && item->GetLength() > 0)
        mSplitter.SplitData(item->subIndex, item->data->GetBuffer(), static_cast<int>(item->GetLength()));
    int frames = 0;
    bool more = true;
    while (more) {
        more = false;
        for (int i = 0; i < streams; ++i) {
            if (!IsParsed(i)) continue;
            CBaseBuffer* cache = mSplitter.GetChannelBuffer(i);
            int again = 0;
            const int result = parser->ParsePacket(streams == 1 ? -1 : i, cache->GetBuffer(), cache->GetAvailSize(),
                                                   &mReadPos[i], &again);
            if (result < 0) return frames;
            frames += result;
            if (again != 0) more = true;
        }
    }
    return frames;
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
            DbgOutputA(DBG_LEVEL_INFO, "%s: Cache Buffer[%d] Size too large %ld\r\n", mOwnerName, i,
                       static_cast<long>(cache->GetAvailSize()));
            cache->SetAvailSize(0);
        }
    }
}
