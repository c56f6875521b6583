/*
 * Builds and reads the heap items that carry decoded planes. Each creation path ends in
 * RadarPlaneItem_Wrap, which takes its time from the innermost open stamp of the calling thread,
 * or from the clock when none is open. Open stamps form a chain per thread through mOuter, so they
 * must be destroyed in reverse order of creation, as scoped locals are.
 */
#include "dataprocess/filters/RadarPlaneItem.h"

#include <atomic>
#include <utility>

#include "common/base/DbgOutput.h"
#include "common/base/MSTime.h"
#include "dataprocess/acquisition/RadarTraceThrottle_internal.h"

namespace {
thread_local const CRadarPlaneItemStamp* tOpenStamp = nullptr;
// One limit for the whole process, atomic because items may be built on several threads.
std::atomic<uint32_t> gLastNoMemoryTrace{0};
}  // namespace

CRadarPlaneItemStamp::CRadarPlaneItemStamp() : mTimeStamp(MS_GetTime()), mOuter(tOpenStamp) { tOpenStamp = this; }

CRadarPlaneItemStamp::~CRadarPlaneItemStamp() { tOpenStamp = mOuter; }

uint64_t RadarPlaneItem_TimeStamp() {
    const CRadarPlaneItemStamp* open = tOpenStamp;
    return open != nullptr ? open->GetTimeStamp() : MS_GetTime();
}

tagDATAFOLLOWBUFFER* RadarPlaneItem_Wrap(uint64_t frameIndex, int row, int subIndex, CBaseBuffer* block) {
    // The handle owns the block first, so a failed item allocation does not leak it.
    CSmartPtr<CBaseBuffer> data(block);
    return new tagDATAFOLLOWBUFFER{RadarPlaneItem_TimeStamp(), frameIndex, row, subIndex, std::move(data)};
}

tagDATAFOLLOWBUFFER* RadarPlaneItem_Create(uint64_t frameIndex, int row, int subIndex, const int16_t* values,
                                           uint32_t count) {
    CBaseBuffer* block = new CBaseBuffer();
    const uint32_t bytes = count * static_cast<uint32_t>(sizeof(int16_t));
    if (values != nullptr) {
        block->SetBuffer(values, bytes);
    } else if (bytes > 0 && block->SetBufferSize(bytes)) {
        block->MemSetBuffer(0);
        block->SetAvailSize(bytes);
    }
    // Either branch shows a failed allocation as a length other than the one asked for, so one
    // test covers both.
    if (block->GetAvailSize() != bytes && RadarTraceThrottle_Allow(&gLastNoMemoryTrace))
        DbgOutputA(DBG_LEVEL_ERROR, "RadarPlaneItem: no memory for a plane of %u values, sent without them\r\n", count);
    return RadarPlaneItem_Wrap(frameIndex, row, subIndex, block);
}

void RadarPlaneItem_Append(CDataFollowBufferList* list, uint64_t frameIndex, int row, int subIndex,
                           const int16_t* values, uint32_t count) {
    if (list == nullptr) return;
    list->AddItem(RadarPlaneItem_Create(frameIndex, row, subIndex, values, count));
}

const int16_t* RadarPlaneItem_GetValues(const tagDATAFOLLOWBUFFER* item) {
    if (item == nullptr || item->data.GetPtr() == nullptr) return nullptr;
    return reinterpret_cast<const int16_t*>(item->data->GetBuffer());
}

uint32_t RadarPlaneItem_GetValueCount(const tagDATAFOLLOWBUFFER* item) {
    // The division drops an odd last byte: 5 bytes count as 2 values.
    return item == nullptr ? 0 : item->GetLength() / static_cast<uint32_t>(sizeof(int16_t));
}
