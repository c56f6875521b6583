#pragma once
// Growable array of pointer values: 32 slots at first, doubled when full, halved when less than
// half is used and more than 32 items remain.
#include "common/base/CPtrCtrl.h"

class ZOLT_COMMON_API CPtrArrayCtrl : public CPtrCtrl {
public:
    CPtrArrayCtrl();
    explicit CPtrArrayCtrl(CPtrCtrl* source);
    CPtrArrayCtrl(const CPtrArrayCtrl& source);
    CPtrArrayCtrl& operator=(const CPtrArrayCtrl&) = delete;
    ~CPtrArrayCtrl() override;

    int Set(int index, const void* item) override;
    int AddData(const void* item, int index = -1) override;
    // Returns the index of the first inserted item; -1 when appending a non-array source.
    int AddPtrCtrl(CPtrCtrl* source, int index) override;
    int CopyPtrCtrl(CPtrCtrl* source) override;
    bool IsDataAvailable(int index) override;
    const void* GetAt(int index) override;
    const void* GetHead() override;
    const void* GetTail() override;
    int FindFirst(const void* key, PtrCompareFunc compare = nullptr) override;
    int FindNext(const void* key, PtrCompareFunc compare = nullptr) override;
    // A count below 1 removes nothing and returns the item at index.
    const void* DeleteAt(int index, int count) override;
    const void* DeleteHead() override;
    const void* DeleteTail() override;
    void DeleteAll() override;
    // A negative `to` means 0.
    bool MoveData(int from, int count, int to) override;
    bool Compare(CPtrCtrl* other, PtrEqualFunc equality) override;
    void QuickSort(int first, int last, PtrOrderFunc order) override;
    int GetCount() const override;
    bool IsEmpty() const override;
    const char* GetPtrCtrlName() const override;
    void Dump(bool ascending) override;

    // Empties out, then appends the index of every matching item, ascending.
    void FindAll(CPtrCtrl* out, const void* key, PtrCompareFunc compare);
    const void* const* GetDataPtr() const;
    int GetCapability() const;

private:
    void SetCurPos(int index);
    void SetFindData(int start, int back, int fwd);
    bool FindDataAtPos(int index, const void* key, PtrCompareFunc compare) const;
    // Applies the capacity rule for `need` items; false (nothing changed) when the storage
    // cannot be had.
    bool OnSizeChange(long long need);
    static int IncreaseCapability(int capability, long long need);
    static int DecreaseCapability(int capability, long long need);
    bool Reallocate(int capability);
    int InsertAt(const void* item, int index);

    const void** mpItems;
    int mCount;
    int mCapability;
    int mCurPos;
    int mFindStart;
    int mFindBack;
    int mFindFwd;
};
