#pragma once
// Shared by the decoder harnesses: the first bytes of an input choose the set-up, the rest is
// the stream, pushed in blocks whose sizes the input also chooses. Every emitted item must hold
// exactly one plane; the bytes reported consumed never pass the bytes given.
#include <cstdint>
#include <cstdlib>

#include "dataprocess/acquisition/CBaseDataFollowPushOutput.h"
#include "dataprocess/acquisition/RadarListeners.h"
#include "dataprocess/filters/CRadarDataFilter.h"
#include "dataprocess/filters/RadarPlaneItem.h"
#include "dataprocess/parameter/RadarParameter.h"

namespace decoder_fuzz {

class Input {
public:
    Input(const uint8_t* data, size_t size) : mData(data), mSize(size) {}
    uint8_t Byte() { return mAt < mSize ? mData[mAt++] : 0; }
    int Pick(int low, int high) { return low + Byte() % (high - low + 1); }
    const uint8_t* Rest() const { return mData + (mAt < mSize ? mAt : mSize); }
    size_t RestSize() const { return mAt < mSize ? mSize - mAt : 0; }

private:
    const uint8_t* mData;
    size_t mSize;
    size_t mAt = 0;
};

class PlaneSizeCheck : public CBaseDataFollowPushOutput {
public:
    // values 0: blocks passed through, not planes; nothing to check.
    explicit PlaneSizeCheck(uint32_t values) : mValues(values) { SetName("FuzzPlaneCheck"); }
    void ProcessData(tagDATAFOLLOWBUFFER* item) override {
        if (mValues != 0 && RadarPlaneItem_GetValueCount(item) != mValues) std::abort();
    }

private:
    uint32_t mValues;
};

class ConsumedCheck : public IRadarDataParseResultListener {
public:
    void OnRadarFrameDataParseReady(uint64_t, int*, uint64_t) override {}
    void OnRadarRawDataParseResult(const unsigned char*, int consumed, int, uint64_t) override {
        mConsumed += static_cast<uint64_t>(consumed);
        if (consumed < 0 || mConsumed > mGiven) std::abort();
    }
    uint64_t mGiven = 0;
    uint64_t mConsumed = 0;
};

// Starts the decoder (the record set by the caller), pushes the rest of the input in blocks of
// 1..blockLimit bytes (the size byte precedes each block), stops it.
inline void Run(CRadarDataFilter& decoder, Input& input, uint32_t planeValues, int blockLimit) {
    PlaneSizeCheck check(planeValues);
    ConsumedCheck consumed;
    decoder.AddOutput(&check);
    decoder.Add_RadarDataParseResultListener(&consumed, 0);
    decoder.Start();
    while (input.RestSize() > 0) {
        const size_t size = static_cast<size_t>(input.Pick(1, blockLimit));
        const size_t n = size < input.RestSize() ? size : input.RestSize();
        tagDATAFOLLOWBUFFER item;
        item.subIndex = -1;
        item.data = CSmartPtr<CBaseBuffer>(new CBaseBuffer());
        item.data->SetBuffer(input.Rest(), static_cast<uint32_t>(n));
        for (size_t k = 0; k < n; ++k) input.Byte();
        consumed.mGiven += n;
        decoder.PushData(&item, 0);
    }
    decoder.PrepareStop();
    decoder.FinishStop();
    decoder.DelAllOutput();
    decoder.DelAll_RadarDataParseResultListener();
    ZOLT_Interface_RadarParameter_Init(&gRadarParameter);
}

}  // namespace decoder_fuzz
