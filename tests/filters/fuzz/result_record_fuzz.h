// The body shared by the result decoders' harnesses: the input is cut into blocks (the first
// byte sets the block size) and fed to a started decoder with a listener of every kind. No
// crash, and the bytes the decoder reports consumed never exceed what it was given.
#pragma once
#include <cstdint>
#include <cstdlib>

#include "dataprocess/acquisition/DataFollowBuffer.h"
#include "dataprocess/acquisition/RadarListeners.h"
#include "dataprocess/filters/CRadarDataFilter.h"

namespace fuzz_support {

class ConsumedCounter : public IRadarDataParseResultListener {
public:
    void OnRadarRawDataParseResult(const unsigned char*, int consumed, int frames, uint64_t) override {
        if (consumed < 0 || frames < 0) std::abort();
        total += static_cast<uint64_t>(consumed);
    }
    uint64_t total = 0;
};

inline void FeedBlocks(CRadarDataFilter& decoder, const uint8_t* data, size_t size) {
    if (size < 1) return;
    const size_t block = 1 + data[0] % 97;
    ConsumedCounter counter;
    decoder.Add_RadarDataParseResultListener(&counter, 0);
    decoder.Start();
    for (size_t at = 1; at < size; at += block) {
        const size_t n = size - at < block ? size - at : block;
        tagDATAFOLLOWBUFFER item;
        CBaseBuffer* bytes = new CBaseBuffer();
        bytes->SetBuffer(data + at, static_cast<uint32_t>(n));
        item.data = CSmartPtr<CBaseBuffer>(bytes);
        decoder.PushData(&item, 0);
    }
    decoder.PrepareStop();
    decoder.FinishStop();
    decoder.Del_RadarDataParseResultListener(&counter);
    if (counter.total > size - 1) std::abort();
}

}  // namespace fuzz_support
