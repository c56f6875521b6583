/*
 * Keeps a queue of owned block items in step with a running byte total, so the total is read
 * without walking the queue. Each item is counted with its length on entry and subtracted with its
 * length on removal, so a queued item's length may change only together with the total, as PopData
 * does. Items leave whole through TakeHead, or as a byte stream through PopData, which can cut the
 * head item.
 */
#include "dataprocess/acquisition/CDataFollowBufferList.h"

#include <atomic>
#include <cstring>

#include "common/base/DbgOutput.h"
#include "dataprocess/acquisition/RadarTraceThrottle_internal.h"

namespace {
constexpr int64_t kMaxSpanFrames = 3;
std::atomic<uint32_t> gLastNoMemoryTrace{0};
}

CDataFollowBufferList::CDataFollowBufferList() : mTotalBytes(0) {}

CDataFollowBufferList::~CDataFollowBufferList() { Clear(); }

void CDataFollowBufferList::AddItem(tagDATAFOLLOWBUFFER* item) {
    if (item == nullptr) return;
    mItems.push_back(item);
    mTotalBytes += item->GetLength();
}

void CDataFollowBufferList::AddCopy(const tagDATAFOLLOWBUFFER& item) {
    AddItem(new tagDATAFOLLOWBUFFER(item));
}

tagDATAFOLLOWBUFFER* CDataFollowBufferList::TakeHead() {
    if (mItems.empty()) return nullptr;
    tagDATAFOLLOWBUFFER* item = mItems.front();
    mItems.pop_front();
    mTotalBytes -= item->GetLength();
    return item;
}

tagDATAFOLLOWBUFFER* CDataFollowBufferList::GetHead() {
    return mItems.empty() ? nullptr : mItems.front();
}

tagDATAFOLLOWBUFFER* CDataFollowBufferList::GetTail() {
    return mItems.empty() ? nullptr : mItems.back();
}

tagDATAFOLLOWBUFFER* CDataFollowBufferList::GetAt(int index) {
    if (index < 0 || static_cast<size_t>(index) >= mItems.size()) return nullptr;
    return mItems[static_cast<size_t>(index)];
}

int CDataFollowBufferList::GetCount() const { return static_cast<int>(mItems.size()); }

int64_t CDataFollowBufferList::GetTotalBytes() const { return mTotalBytes; }

// Dropping a decoder's frame list clears many small items: the byte total goes once, not per item.
void CDataFollowBufferList::Clear() {
    for (tagDATAFOLLOWBUFFER* item : mItems) delete item;
    mItems.clear();
    mTotalBytes = 0;
}

// With items of 10 and 20 bytes and n = 15, the first is copied whole and deleted, 5 bytes come
// from the second, and a 15-byte rest stays at the head; the total goes from 30 to 15.
int CDataFollowBufferList::PopData(void* destination, int n) {
    if (n <= 0 || destination == nullptr) return 0;
    auto* out = static_cast<unsigned char*>(destination);
    int copied = 0;
    while (copied < n) {
        tagDATAFOLLOWBUFFER* item = GetHead();
        if (item == nullptr) break;
        const uint32_t length = item->GetLength();
        const uint32_t wanted = static_cast<uint32_t>(n - copied);
        // An item of length 0 also lands here and is removed without touching its block, so the
        // loop always moves on.
        if (length <= wanted) {
            if (length > 0) std::memcpy(out + copied, item->data->GetBuffer(), length);
            copied += static_cast<int>(length);
            delete TakeHead();
            continue;
        }
        // The rest goes into a block of its own: other queues may share the old one.
        const unsigned char* bytes = item->data->GetBuffer();
        std::memcpy(out + copied, bytes, wanted);
        auto* rest = new CBaseBuffer();
        rest->SetBuffer(bytes + wanted, length - wanted);
        copied += static_cast<int>(wanted);
        if (rest->GetAvailSize() != length - wanted) {
            // The rest cannot be held: it goes with its item, and the byte total stays true.
            delete rest;
            if (RadarTraceThrottle_Allow(&gLastNoMemoryTrace))
                DbgOutputA(DBG_LEVEL_ERROR, "CDataFollowBufferList: no memory for the %u bytes left of an item, dropped\r\n",
                           length - wanted);
            // The item still holds its old block here, so TakeHead subtracts the full length; that
            // is why the partial subtraction below waits until the rest is in place.
            delete TakeHead();
            continue;
        }
        item->data = CSmartPtr<CBaseBuffer>(rest);
        mTotalBytes -= wanted;
    }
    return copied;
}

int CDataFollowBufferList::SpansBeyond(uint32_t maxAgeMs) {
    tagDATAFOLLOWBUFFER* first = GetHead();
    tagDATAFOLLOWBUFFER* last = GetTail();
    if (first == nullptr || last == nullptr || last->frameIndex < first->frameIndex) return 0;
    // The tick difference is taken modulo 2^32 and read as signed, so a wrap between head and tail
    // does no harm: 0xFFFFFF00 to 0x100 gives 512. A tail stamped earlier gives a negative age,
    // which is never beyond the limit.
    const int32_t span = static_cast<int32_t>(static_cast<uint32_t>(last->frameIndex - first->frameIndex));
    const int64_t age = static_cast<int32_t>(static_cast<uint32_t>(last->timeStamp - first->timeStamp));
    // Both limits must be passed: with maxAgeMs 500, frames 10 to 14 over 600 ms give 1, while
    // frames 10 to 13 give 0 however old they are.
    return span > kMaxSpanFrames && age > static_cast<int64_t>(maxAgeMs) ? 1 : 0;
}
