#include "dataprocess/filters/CRadarDataFilter_Bist.h"

#include <algorithm>
#include <bitset>
#include <cstring>

#include "common/base/DbgOutput.h"
#include "dataprocess/acquisition/ReadBlockPool_internal.h"
#include "dataprocess/filters/RadarDecoderCache.h"
#include "dataprocess/filters/RadarPlaneItem.h"
#include "dataprocess/filters/RadarStreamSamples.h"
#include "dataprocess/parameter/RadarChannelCount.h"

namespace {
// A plane above this many values could not be sized in 32 bits next to its bytes.
constexpr uint64_t kMaxPlaneValues = uint64_t(1) << 26;
constexpr uint64_t kMaxInitialReserve = uint64_t(64) << 20;

// The reservation the stream's frame size asks for, in 64 bits and never negative.
uint32_t InitialReserve(const tagRADAR_CHIPCONFIG_INFO& chip) {
    const int64_t c = static_cast<int64_t>(chip.rawSampleSize) * 4 - 400;
    const int64_t d = static_cast<int64_t>(chip.bytesPerFrame) - static_cast<int64_t>(chip.chirpsPerFrame - 1) * c;
    const int64_t bytes = d >= c ? d + 400 : c + 800;
    return static_cast<uint32_t>(std::min<int64_t>(std::max<int64_t>(bytes, 0), kMaxInitialReserve));
}
}  // namespace

CRadarDataFilter_Bist::CRadarDataFilter_Bist()
    : mBusy(0),
      mFrameCounter(0),
      mCanDecode(false),
      mRxCount(1),
      mRxPerChip(3),
      mRxEnabledBits(0),
      mPlaneValues(0),
      mSampleBytes(4),
      mHeldOffset(0),
      mHeldLength(0),
      mPlanePool(ReadBlockPool::Create()) {
    SetName("RadarDataFilter_Bist");
}

CRadarDataFilter_Bist::~CRadarDataFilter_Bist() {
    if (GetState() != 0) {
        PrepareStop();
        FinishStop();
    }
}

int CRadarDataFilter_Bist::HasUnprocessedData() { return mBusy.load(); }

uint64_t CRadarDataFilter_Bist::StartBytes(const tagRADARPARAMETER& parameter) {
    // Frames are cut into blocks of their own as they come: only the cache's first reserve.
    return InitialReserve(parameter.chipConfigInfo);
}

void CRadarDataFilter_Bist::OnStart() {
    mCache.Delete();
    DropHeld();
    mFrameCounter = 0;
    const tagRADAR_CHIPCONFIG_INFO& chip = gRadarParameter.chipConfigInfo;
    mRxPerChip = RadarParameter_GetRxChannelCountPerChip(&gRadarParameter);
    mRxEnabledBits = chip.RxChannelBit[0];
    const bool quillet = chip.chipType >= RADAR_CHIP_SENSOR_GEN1 && chip.chipType <= RADAR_CHIP_SENSOR_GEN22;
    if (quillet && (chip.sourceType == RADAR_SOURCE_DEVKX2 || chip.sourceType == RADAR_SOURCE_DEVKX4))
        mRxCount = 2;
    else
        mRxCount = static_cast<int>(std::bitset<32>(static_cast<uint32_t>(mRxEnabledBits) & ((1u << mRxPerChip) - 1)).count());
    const bool real = (chip.chipType == RADAR_CHIP_SENSOR_VORNIV || chip.chipType == RADAR_CHIP_SENSOR_VORNV) &&
                      chip.dspOutputType == 0;
    mSampleBytes = real ? 2 : 4;
    const int64_t values = static_cast<int64_t>(chip.chirpsPerFrame) * chip.rawSampleSize;
    // Without a channel or a sample there is no frame to cut; with a huge one none fits.
    mCanDecode = mRxCount >= 1 && values >= 1 && static_cast<uint64_t>(values) * mRxCount <= kMaxPlaneValues;
    if (!mCanDecode) {
        DbgOutputA(DBG_LEVEL_WARNING, "%s: invalid self-test frame, channels=%d, values=%lld\r\n", GetName(),
                   mRxCount, static_cast<long long>(values));
        return;
    }
    mPlaneValues = static_cast<uint32_t>(values);
    // Only a reserve: the cache grows as the blocks need.
    (void)mCache.SetBufferSize(InitialReserve(chip));
}

void CRadarDataFilter_Bist::OnStop() {
    mCache.Delete();
    DropHeld();
    // A fresh pool: the idle frames go now, and the next geometry's are not made at this size.
    mPlanePool = ReadBlockPool::Create();
    mCanDecode = false;
}

void CRadarDataFilter_Bist::OnResetData() {
    mReplaySpeedCtrl.ResetReplaySpeedCtrl();
    mCache.SetAvailSize(0);
    DropHeld();
}

void CRadarDataFilter_Bist::ProcessData(tagDATAFOLLOWBUFFER* item) {
    if (item == nullptr) return;
    mBusy = 1;
    if (!mCanDecode) {
        mBusy = 0;
        return;
    }
    const uint32_t blockLength = item->GetLength();
    // A listener is handed the consumed bytes in one piece: then every block goes through the
    // cache. Otherwise frames are decoded where they lie (a frame cut between the pending bytes
    // and the block in two pieces) and a tail within the block is kept by holding the block.
    const bool listening = mParseResultListeners.GetCount() != 0;
    if (listening) {
        TakeHeldIntoCache();
        const uint32_t held = mCache.GetAvailSize();
        if (!RadarDecoderCache_Append(&mCache, item->data->GetBuffer(), blockLength))
            TraceNoMemory(mCache.GetAvailSize() == blockLength ? "the cached bytes" : "a block",
                          uint64_t{held} + blockLength);
    }
    tagBIST_SPANS spans;
    spans.first = mHeldLength > 0 ? mHeld->GetBuffer() + mHeldOffset : mCache.GetBuffer();
    spans.firstLength = mHeldLength > 0 ? mHeldLength : mCache.GetAvailSize();
    spans.second = !listening && blockLength > 0 ? item->data->GetBuffer() : nullptr;
    const uint64_t secondLength = spans.second != nullptr ? blockLength : 0;
    const uint64_t length = spans.firstLength + secondLength;
    // Whole samples per channel; a frame takes E of them from each channel. (Counting four-byte
    // units and doubling them for real samples would leave a last frame waiting for data that
    // a replay never sends.)
    uint64_t available = length / (mSampleBytes * static_cast<uint32_t>(mRxCount));
    const uint64_t frameBytes = static_cast<uint64_t>(mRxCount) * mPlaneValues * mSampleBytes;
    uint64_t position = 0;
    int frames = 0;
    while (mPlaneValues < available) {
        ++frames;
        if (EmitBistFrame(spans, position) == 0) break;
        position += frameBytes;
        available -= mPlaneValues;
    }
    if (listening) NotifyRawDataParseResult(mCache.GetBuffer(), static_cast<int>(position), frames);
    mBusy = 0;
    if (position >= spans.firstLength) {
        // What is left lies in the block: held, not copied.
        mCache.SetAvailSize(0);
        const uint64_t offset = position - spans.firstLength;
        if (offset < secondLength) {
            mHeld = item->data;
            mHeldOffset = static_cast<uint32_t>(offset);
            mHeldLength = static_cast<uint32_t>(secondLength - offset);
        } else {
            DropHeld();
        }
        return;
    }
    const uint32_t pending = static_cast<uint32_t>(spans.firstLength - position);
    if (mHeldLength > 0) {
        mCache.SetBuffer(spans.first + position, pending);
        DropHeld();
    } else if (position > 0) {
        mCache.SetBuffer(mCache.GetBuffer() + position, pending);
    }
    const uint32_t cached = mCache.GetAvailSize();
    if (secondLength > 0) mCache.AppendBuffer(spans.second, static_cast<uint32_t>(secondLength));
    if (cached == pending && mCache.GetAvailSize() == cached + secondLength) return;
    // The pending bytes and the block cannot be joined: the pending ones give way and the block
    // is held as it lies, which needs no memory.
    TraceNoMemory("the pending bytes", uint64_t{pending} + secondLength);
    mCache.SetAvailSize(0);
    if (secondLength > 0) {
        mHeld = item->data;
        mHeldOffset = 0;
        mHeldLength = static_cast<uint32_t>(secondLength);
    }
}

void CRadarDataFilter_Bist::TakeHeldIntoCache() {
    if (mHeldLength == 0) return;
    mCache.SetAvailSize(0);
    mCache.SetBuffer(mHeld->GetBuffer() + mHeldOffset, mHeldLength);
    if (mCache.GetAvailSize() != mHeldLength) TraceNoMemory("the held bytes", mHeldLength);
    DropHeld();
}

void CRadarDataFilter_Bist::DropHeld() {
    if (mHeldLength == 0 && mHeld.GetPtr() == nullptr) return;
    mHeld = CSmartPtr<CBaseBuffer>();
    mHeldOffset = 0;
    mHeldLength = 0;
}

void CRadarDataFilter_Bist::DecodeSamples(const tagBIST_SPANS& spans, uint64_t position, int16_t* const* rows) const {
    const int words = static_cast<int>(mSampleBytes / 2);
    const uint64_t count = mPlaneValues;
    uint64_t done = 0;
    uint64_t secondStart = 0;
    if (position < spans.firstLength) {
        done = std::min<uint64_t>(count, (spans.firstLength - position) / mSampleBytes);
        RadarStream_DeinterleaveWords(spans.first + position, static_cast<int>(done), words, false, true, rows);
        const uint64_t at = position + done * mSampleBytes;
        if (done < count && at < spans.firstLength) {
            // One sample cut between the pending bytes and the block.
            unsigned char joined[4];
            const size_t part = static_cast<size_t>(spans.firstLength - at);
            std::memcpy(joined, spans.first + at, part);
            std::memcpy(joined + part, spans.second, mSampleBytes - part);
            int16_t* one[2] = {rows[0] + done, rows[1] != nullptr ? rows[1] + done : nullptr};
            RadarStream_DeinterleaveWords(joined, 1, words, false, true, one);
            ++done;
            secondStart = mSampleBytes - part;
        }
    } else {
        secondStart = position - spans.firstLength;
    }
    if (done >= count) return;
    int16_t* rest[2] = {rows[0] + done, rows[1] != nullptr ? rows[1] + done : nullptr};
    RadarStream_DeinterleaveWords(spans.second + secondStart, static_cast<int>(count - done), words, false, true, rest);
}

tagDATAFOLLOWBUFFER* CRadarDataFilter_Bist::NewPlaneItem(uint64_t frameIndex, int subIndex,
                                                         bool zeroed) const {
    const uint32_t bytes = mPlaneValues * static_cast<uint32_t>(sizeof(int16_t));
    // Recycled memory: a frame's planes come back once the tree drops them.
    CBaseBuffer* block = mPlanePool->NewBlock();
    if (!block->SetBufferSize(bytes)) {
        // A copy on the heap would ask for the same bytes.
        delete block;
        return nullptr;
    }
    block->SetAvailSize(bytes);
    if (zeroed) std::memset(block->GetBuffer(), 0, bytes);
    return RadarPlaneItem_Wrap(frameIndex, 0, subIndex, block);
}

int CRadarDataFilter_Bist::EmitBistFrame(const tagBIST_SPANS& spans, uint64_t position) {
    const uint64_t frameIndex = ++mFrameCounter;
    if (NotifyFrameDataParseReady(frameIndex) != 0) return 1;
    CDataFollowBufferList items;
    // The frame's items share one reading of the clock.
    const CRadarPlaneItemStamp stamp;
    const uint32_t count = mPlaneValues;
    const size_t planeBytes = static_cast<size_t>(count) * sizeof(int16_t);
    // Every enabled channel reads the frame's first samples: decoded once, copied to the rest.
    const int16_t* decoded[2] = {nullptr, nullptr};
    for (int i = 0; i < mRxPerChip; ++i) {
        const bool enabled = ((mRxEnabledBits >> i) & 1) != 0;
        // A plane that is filled below needs no zeroing first.
        tagDATAFOLLOWBUFFER* iItem =
            NewPlaneItem(frameIndex, RadarPlaneItem_SubIndex(i, RADAR_PLANE_I), !enabled);
        tagDATAFOLLOWBUFFER* qItem = NewPlaneItem(frameIndex, RadarPlaneItem_SubIndex(i, RADAR_PLANE_Q),
                                                  !enabled || mSampleBytes != 4);
        if (iItem == nullptr || qItem == nullptr) {
            // Without its planes the frame is dropped (its index stays taken); the stream goes on.
            delete iItem;
            delete qItem;
            TraceNoMemory("a frame's planes", uint64_t{2} * mRxPerChip * planeBytes);
            return 1;
        }
        if (enabled) {
            int16_t* rows[2] = {reinterpret_cast<int16_t*>(iItem->data->GetBuffer()),
                                mSampleBytes == 4 ? reinterpret_cast<int16_t*>(qItem->data->GetBuffer()) : nullptr};
            if (decoded[0] == nullptr) {
                // Little-endian 12-bit words: I alone, or I and Q pairs.
                DecodeSamples(spans, position, rows);
                decoded[0] = rows[0];
                decoded[1] = rows[1];
            } else {
                std::memcpy(rows[0], decoded[0], planeBytes);
                if (rows[1] != nullptr) std::memcpy(rows[1], decoded[1], planeBytes);
            }
        }
        items.AddItem(iItem);
        items.AddItem(qItem);
    }
    return ForwardFrameItems(frameIndex, &items);
}
