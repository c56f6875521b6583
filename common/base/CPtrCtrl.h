#pragma once
// Containers of raw pointer values. They never allocate, copy or free what the pointers point
// to. Interfaces between the libraries pass CPtrCtrl* so either kind can be handed over; the
// slot order of the virtual operations is part of that contract.
#include <cstdint>

#include "common/platform/zolt_common_export.h"

// Non-zero when item matches key. Null in a search means item == key.
typedef int (*PtrCompareFunc)(const void* item, const void* key);
// True when the two items are equal. Null means pointer equality.
typedef bool (*PtrEqualFunc)(const void* mine, const void* other);
// Negative when a sorts before b.
typedef int (*PtrOrderFunc)(void* a, void* b);

class ZOLT_COMMON_API CPtrCtrl {
public:
    virtual ~CPtrCtrl();

    virtual int Set(int index, const void* item) = 0;
    // A negative index, or one above the count, appends.
    virtual int AddData(const void* item, int index = -1) = 0;
    virtual int AddPtrCtrl(CPtrCtrl* source, int index) = 0;
    virtual int CopyPtrCtrl(CPtrCtrl* source) = 0;
    virtual bool IsDataAvailable(int index) = 0;
    virtual const void* GetAt(int index) = 0;
    virtual const void* GetHead() = 0;
    virtual const void* GetTail() = 0;
    // Searches walk outward from the remembered position: start, +1, -1, +2, -2, ...
    virtual int FindFirst(const void* key, PtrCompareFunc compare = nullptr) = 0;
    virtual int FindNext(const void* key, PtrCompareFunc compare = nullptr) = 0;
    virtual const void* DeleteAt(int index, int count) = 0;
    virtual const void* DeleteHead() = 0;
    virtual const void* DeleteTail() = 0;
    virtual void DeleteAll() = 0;
    virtual bool MoveData(int from, int count, int to) = 0;
    virtual bool Compare(CPtrCtrl* other, PtrEqualFunc equality) = 0;
    // last < 0 or beyond the end means the last item.
    virtual void QuickSort(int first, int last, PtrOrderFunc order) = 0;
    virtual int GetCount() const = 0;
    virtual bool IsEmpty() const = 0;
    virtual const char* GetPtrCtrlName() const = 0;
    // Traces the items' values at level 2, head first when ascending.
    virtual void Dump(bool ascending) = 0;
};

// Sum of the valid lengths of the CBaseBuffer items of a list; null items are skipped.
ZOLT_COMMON_CAPI uint64_t GetBufferListLength(CPtrCtrl* list);

// Compare function: the item's first 64-bit field equals the key's pointer value. Lists of
// records that open with a callback or a handle are searched by that field.
ZOLT_COMMON_API int IsFirstFieldEqual(const void* item, const void* key);
