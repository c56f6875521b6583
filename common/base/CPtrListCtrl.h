#pragma once
// Doubly linked list of pointer values. Besides head and tail it remembers the node last
// reached, and every positional access walks from whichever of the three is nearest, so a walk
// in order costs one step per item.
#include "common/base/CPtrCtrl.h"

class ZOLT_COMMON_API CPtrListCtrl : public CPtrCtrl {
public:
    struct tagDATALIST {
        const void* item;
        tagDATALIST* next;
        tagDATALIST* prev;
    };

    CPtrListCtrl();
    explicit CPtrListCtrl(CPtrCtrl* source);
    CPtrListCtrl(const CPtrListCtrl& source);
    CPtrListCtrl& operator=(const CPtrListCtrl&) = delete;
    ~CPtrListCtrl() override;

    int Set(int index, const void* item) override;
    int AddData(const void* item, int index = -1) override;
    // Returns the number of items inserted.
    int AddPtrCtrl(CPtrCtrl* source, int index) override;
    int CopyPtrCtrl(CPtrCtrl* source) override;
    bool IsDataAvailable(int index) override;
    const void* GetAt(int index) override;
    // Head and tail leave the remembered position where it is.
    const void* GetHead() override;
    const void* GetTail() override;
    int FindFirst(const void* key, PtrCompareFunc compare = nullptr) override;
    int FindNext(const void* key, PtrCompareFunc compare = nullptr) override;
    // A count below 1 removes nothing and returns null.
    const void* DeleteAt(int index, int count) override;
    const void* DeleteHead() override;
    const void* DeleteTail() override;
    void DeleteAll() override;
    // A negative `to` means the end of the list.
    bool MoveData(int from, int count, int to) override;
    bool Compare(CPtrCtrl* other, PtrEqualFunc equality) override;
    void QuickSort(int first, int last, PtrOrderFunc order) override;
    int GetCount() const override;
    bool IsEmpty() const override;
    const char* GetPtrCtrlName() const override;
    void Dump(bool ascending) override;

    // Empties out, then appends the index of every matching item, ascending.
    void FindAll(CPtrCtrl* out, const void* key, PtrCompareFunc compare);

private:
    // Walks the two sides of a search with one node cursor each.
    struct SearchCursor;

    tagDATALIST* SearchToPos(int index);
    void SetCurPos(int index, tagDATALIST* node);
    void SetFindData(int start, int back, int fwd);
    const void* DeleteOne(int index);
    // Links a chain of `count` nodes so that its first node lands at index (clamped to the end).
    void LinkChain(tagDATALIST* first, tagDATALIST* last, int count, int index);

    tagDATALIST mHead;
    tagDATALIST* mpTail;
    tagDATALIST* mpCurNode;
    int mCount;
    int mCurPos;
    int mFindStart;
    int mFindBack;
    int mFindFwd;
    int mCurPosLock;
};
