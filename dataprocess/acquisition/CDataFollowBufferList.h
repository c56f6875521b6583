#pragma once
// A queue of pipeline items with the running total of their bytes. The queue owns its items:
// clearing or destroying it drops their block references and deletes them. No locking here;
// every queue has an owner that locks it.
#include <cstdint>
#include <deque>

#include "dataprocess/acquisition/DataFollowBuffer.h"
#include "dataprocess/zolt_dataprocess_export.h"

class ZOLT_DATAPROCESS_API CDataFollowBufferList {
public:
    CDataFollowBufferList();
    virtual ~CDataFollowBufferList();
    CDataFollowBufferList(const CDataFollowBufferList&) = delete;
    CDataFollowBufferList& operator=(const CDataFollowBufferList&) = delete;

    // Takes ownership of a heap item (new) and counts its bytes; null is ignored.
    void AddItem(tagDATAFOLLOWBUFFER* item);
    // Appends a new item sharing the given one's block.
    void AddCopy(const tagDATAFOLLOWBUFFER& item);
    // Removes the head item and hands it (and its ownership) to the caller; null when empty.
    tagDATAFOLLOWBUFFER* TakeHead();
    tagDATAFOLLOWBUFFER* GetHead();
    tagDATAFOLLOWBUFFER* GetTail();
    tagDATAFOLLOWBUFFER* GetAt(int index);
    int GetCount() const;
    int64_t GetTotalBytes() const;
    void Clear();

    // Reads the queue as one byte stream: copies up to n bytes from the head items, removing
    // those read whole; a partly read item keeps its fields and the unread rest of its bytes.
    // Returns the bytes copied (0 for n <= 0 or a null destination).
    int PopData(void* destination, int n);

    // Backlog test: the items span more than 3 frame indices and more than maxAgeMs
    // milliseconds (head to tail, in 32-bit tick arithmetic). A tail frame below the head's
    // never counts.
    int SpansBeyond(uint32_t maxAgeMs);

private:
    // A deque allocates a chunk per many items, where a list allocated a node per item on the
    // producer thread and freed it on the consumer; GetAt is constant time.
    std::deque<tagDATAFOLLOWBUFFER*> mItems;
    int64_t mTotalBytes;
};
