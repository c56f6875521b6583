/*
 * Appends a block to a byte cache and judges success by the growth of the available size, not by
 * AppendBuffer itself.
 */
#include "dataprocess/filters/RadarDecoderCache.h"

bool RadarDecoderCache_Append(CBaseBuffer* cache, const unsigned char* bytes, uint32_t n) {
    if (n == 0) return true;
    const uint64_t held = cache->GetAvailSize();
    cache->AppendBuffer(bytes, n);
    if (cache->GetAvailSize() == held + n) return true;
    cache->SetAvailSize(0);
    if (cache->GetBufSize() >= n) cache->SetBuffer(bytes, n);
    return false;
}
