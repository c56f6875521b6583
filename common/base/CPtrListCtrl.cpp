/*
 * Keeps pointer values in a doubly linked chain behind the embedded node mHead, which holds no
 * item, so even the first real node has a predecessor. SearchToPos turns positions into nodes,
 * walking from the head, the tail or the remembered node. New and moved nodes are joined as a
 * detached chain by LinkChain, and DeleteOne takes single nodes out. mCurPos and mpCurNode
 * describe one place and must change together, because later walks count their steps from that
 * pair. mpTail is null while the list is empty.
 */
#include "common/base/CPtrListCtrl.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "common/base/CPtrArrayCtrl.h"
#include "common/base/ptr_ctrl_core_internal.h"

namespace {
using Node = CPtrListCtrl::tagDATALIST;

void FreeChain(Node* first) {
    while (first != nullptr) {
        Node* next = first->next;
        delete first;
        first = next;
    }
}

// A detached chain of new nodes holding itemAt(0..count-1); false, with nothing allocated,
// when a node cannot be had.
template <class ItemAt>
bool BuildChain(int count, ItemAt itemAt, Node*& first, Node*& last) {
    // itemAt is called once for each index in rising order, which the copy constructor relies on:
    // its callback ignores the index and steps along the source.
    first = nullptr;
    last = nullptr;
    for (int i = 0; i < count; ++i) {
        Node* node = new (std::nothrow) Node{itemAt(i), nullptr, last};
        if (node == nullptr) {
            FreeChain(first);
            first = last = nullptr;
            return false;
        }
        if (last != nullptr)
            last->next = node;
        else
            first = node;
        last = node;
    }
    return true;
}
}  // namespace

// The outward search tests neighbouring positions on each side, so each side keeps a node and
// steps to its neighbour instead of positioning from scratch for every test.
struct CPtrListCtrl::SearchCursor {
    // Node pointers are held here while compare runs, so it must not delete from the list.
    CPtrListCtrl* list;
    const void* key;
    PtrCompareFunc compare;
    int fwdPos = -1;
    Node* fwdNode = nullptr;
    int backPos = -1;
    Node* backNode = nullptr;
    int lastPos = -1;
    Node* lastNode = nullptr;

    bool Forward(int pos) {
        // A request for the next position, wrapping from the last to 0, takes one link: with 10
        // items, 5 follows 4 and 0 follows 9. Other requests, including the first on this side,
        // are positioned by SearchToPos.
        if (fwdNode != nullptr && pos == (fwdPos + 1 == list->mCount ? 0 : fwdPos + 1))
            fwdNode = fwdNode->next != nullptr ? fwdNode->next : list->mHead.next;
        else
            fwdNode = list->SearchToPos(pos);
        fwdPos = pos;
        return Test(pos, fwdNode);
    }

    bool Backward(int pos) {
        if (backNode != nullptr && pos == (backPos == 0 ? list->mCount - 1 : backPos - 1))
            backNode = backNode->prev != &list->mHead ? backNode->prev : list->mpTail;
        else
            backNode = list->SearchToPos(pos);
        backPos = pos;
        return Test(pos, backNode);
    }

    bool Test(int pos, Node* node) {
        lastPos = pos;
        lastNode = node;
        return ptrctrl::Matches(node->item, key, compare);
    }
};

CPtrListCtrl::CPtrListCtrl()
    : mHead{nullptr, nullptr, nullptr},
      mpTail(nullptr),
      mpCurNode(nullptr),
      mCount(0),
      mCurPos(-1),
      mFindStart(-1),
      mFindBack(-1),
      mFindFwd(-1),
      mCurPosLock(0) {}

CPtrListCtrl::CPtrListCtrl(CPtrCtrl* source) : CPtrListCtrl() {
    if (source != nullptr) AddPtrCtrl(source, -1);
}

CPtrListCtrl::CPtrListCtrl(const CPtrListCtrl& source) : CPtrListCtrl() {
    // Walks the source's nodes directly, so copying leaves its remembered position alone.
    const Node* from = source.mHead.next;
    Node* first;
    Node* last;
    auto next = [&from](int) {
        const void* item = from->item;
        from = from->next;
        return item;
    };
    if (source.mCount > 0 && BuildChain(source.mCount, next, first, last)) LinkChain(first, last, source.mCount, 0);
}

CPtrListCtrl::~CPtrListCtrl() { DeleteAll(); }

int CPtrListCtrl::Set(int index, const void* item) {
    Node* node = SearchToPos(index);
    if (node == nullptr) return -1;
    node->item = item;
    return index;
}

int CPtrListCtrl::AddData(const void* item, int index) {
    if (index < 0 || index > mCount) index = mCount;
    // The count is an int, so a full one must be refused before LinkChain adds to it.
    if (mCount == INT_MAX) return -1;
    Node* node = new (std::nothrow) Node{item, nullptr, nullptr};
    if (node == nullptr) return -1;
    LinkChain(node, node, 1, index);
    return index;
}

int CPtrListCtrl::AddPtrCtrl(CPtrCtrl* source, int index) {
    if (source == nullptr) return 0;
    if (source == this) {
        CPtrListCtrl copy(*this);
        if (copy.mCount != mCount) return 0;
        return AddPtrCtrl(&copy, index);
    }
    const int count = source->GetCount();
    if (count <= 0 || static_cast<long long>(mCount) + count > INT_MAX) return 0;
    // All nodes are made before any is linked: an insertion that cannot get them all leaves
    // the list as it was.
    Node* first;
    Node* last;
    // Reading in rising order keeps a list source cheap, as each node lies next to the one
    // remembered from the call before.
    if (!BuildChain(count, [source](int i) { return source->GetAt(i); }, first, last)) return 0;
    LinkChain(first, last, count, index < 0 || index > mCount ? mCount : index);
    return count;
}

int CPtrListCtrl::CopyPtrCtrl(CPtrCtrl* source) {
    if (source == nullptr) return 0;
    if (source == this) return mCount;
    CPtrListCtrl fresh;
    const int count = source->GetCount();
    if (count > 0 && fresh.AddPtrCtrl(source, -1) != count) return 0;
    DeleteAll();
    // An empty source empties this list and returns 0, the same value as a failed copy that
    // changed nothing.
    if (fresh.mCount == 0) return 0;
    mHead.next = fresh.mHead.next;
    // The first node still points back to the mHead of fresh, which is about to go out of scope.
    mHead.next->prev = &mHead;
    mpTail = fresh.mpTail;
    mCount = fresh.mCount;
    mpCurNode = fresh.mpCurNode;
    mCurPos = fresh.mCurPos;
    // The nodes belong to this list now; fresh must forget them, or its destructor would free
    // them.
    fresh.mHead.next = nullptr;
    fresh.mpTail = nullptr;
    fresh.mpCurNode = nullptr;
    fresh.mCount = 0;
    fresh.mCurPos = -1;
    return mCount;
}

// A successful check also makes the position the remembered one.
bool CPtrListCtrl::IsDataAvailable(int index) { return SearchToPos(index) != nullptr; }

const void* CPtrListCtrl::GetAt(int index) {
    Node* node = SearchToPos(index);
    return node != nullptr ? node->item : nullptr;
}

const void* CPtrListCtrl::GetHead() { return mHead.next != nullptr ? mHead.next->item : nullptr; }

const void* CPtrListCtrl::GetTail() { return mpTail != nullptr ? mpTail->item : nullptr; }

int CPtrListCtrl::FindFirst(const void* key, PtrCompareFunc compare) {
    if (mCount <= 0) return -1;
    int start = mCurPos;
    if (start < 0 || start >= mCount) {
        start = 0;
        SetCurPos(0, mHead.next);
    }
    SearchCursor cursor{this, key, compare};
    ptrctrl::FindState state;
    // While the lock is held, SearchToPos leaves the remembered node at the start, so the first
    // backward test can be reached from there in one link. It is a counter, so a search nested in
    // compare releases only its own hold.
    ++mCurPosLock;
    const int found = ptrctrl::FindFirst(mCount, start, cursor, state);
    --mCurPosLock;
    SetCurPos(cursor.lastPos, cursor.lastNode);
    SetFindData(state.start, state.back, state.fwd);
    return found;
}

int CPtrListCtrl::FindNext(const void* key, PtrCompareFunc compare) {
    if (mCount <= 0) return -1;
    SearchCursor cursor{this, key, compare};
    ptrctrl::FindState state{mFindStart, mFindBack, mFindFwd};
    ++mCurPosLock;
    const int found = ptrctrl::FindNext(mCount, cursor, state);
    --mCurPosLock;
    // A continued search may test nothing, and the remembered place then stays as it was.
    // Otherwise it becomes the last node tested, unlike in the array, where a hit does not move
    // it.
    if (cursor.lastNode != nullptr) SetCurPos(cursor.lastPos, cursor.lastNode);
    SetFindData(state.start, state.back, state.fwd);
    return found;
}

const void* CPtrListCtrl::DeleteAt(int index, int count) {
    if (index < 0 || index >= mCount || count < 1) return nullptr;
    const int removed = std::min(count, mCount - index);
    const void* first = DeleteOne(index);
    // Each deletion brings the next item, if there is one, to index and remembers its node, so the
    // run needs no new walks. With 5 items, index 3 and count 10 remove 2.
    for (int i = 1; i < removed; ++i) DeleteOne(index);
    return first;
}

const void* CPtrListCtrl::DeleteHead() { return DeleteAt(0, 1); }

const void* CPtrListCtrl::DeleteTail() { return DeleteAt(mCount - 1, 1); }

void CPtrListCtrl::DeleteAll() {
    FreeChain(mHead.next);
    mHead.next = nullptr;
    mpTail = nullptr;
    mpCurNode = nullptr;
    mCount = 0;
    mCurPos = -1;
}

bool CPtrListCtrl::MoveData(int from, int count, int to) {
    if (mCount < 2 || count <= 0 || from < 0) return false;
    from = std::min(from, mCount - 1);
    count = std::min(count, mCount - from);
    to = std::min(to, mCount - 1);
    if (from == to) return false;

    // The run's nodes are relinked, not remade: moving cannot fail.
    Node* first = SearchToPos(from);
    Node* last = first;
    for (int i = 1; i < count; ++i) last = last->next;
    first->prev->next = last->next;
    if (last->next != nullptr)
        last->next->prev = first->prev;
    else
        mpTail = first->prev != &mHead ? first->prev : nullptr;
    // From here the count, tail and remembered place must describe the shortened list, because
    // LinkChain may walk it with SearchToPos.
    mCount -= count;
    mpCurNode = nullptr;
    mCurPos = -1;
    // The target is a position in the shortened list, and one past its end appends: moving 3 of 10
    // items from 2 to 9 leaves 7, so the run is linked at 7. A negative target also appends,
    // unlike in the array, which takes it as 0.
    LinkChain(first, last, count, to < 0 || to > mCount ? mCount : to);
    return true;
}

bool CPtrListCtrl::Compare(CPtrCtrl* other, PtrEqualFunc equality) {
    return ptrctrl::EqualItems(this, other, equality);
}

void CPtrListCtrl::QuickSort(int first, int last, PtrOrderFunc order) {
    if (mCount < 2 || order == nullptr) return;
    CPtrArrayCtrl sorted;
    sorted.AddPtrCtrl(this, -1);
    // Writing back a copy that ran out of storage would read past its items, so the list is left
    // unsorted instead.
    if (sorted.GetCount() != mCount) return;
    sorted.QuickSort(first, last, order);
    // Written back into the same nodes: nothing to allocate, so nothing can be lost half way.
    const void* const* items = sorted.GetDataPtr();
    int i = 0;
    for (Node* node = mHead.next; node != nullptr; node = node->next) node->item = items[i++];
}

int CPtrListCtrl::GetCount() const { return mCount; }

bool CPtrListCtrl::IsEmpty() const { return mCount <= 0; }

const char* CPtrListCtrl::GetPtrCtrlName() const { return "ListCtrl"; }

void CPtrListCtrl::Dump(bool ascending) {
    ptrctrl::DumpHeader(ascending);
    if (ascending) {
        for (Node* node = mHead.next; node != nullptr; node = node->next) ptrctrl::DumpItem(node->item);
    } else {
        // The first node's prev is mHead, which has no item, so the walk stops there.
        for (Node* node = mpTail; node != nullptr && node != &mHead; node = node->prev) ptrctrl::DumpItem(node->item);
    }
}

void CPtrListCtrl::FindAll(CPtrCtrl* out, const void* key, PtrCompareFunc compare) {
    if (out == nullptr) return;
    out->DeleteAll();
    int index = 0;
    for (Node* node = mHead.next; node != nullptr; node = node->next, ++index) {
        if (ptrctrl::Matches(node->item, key, compare))
            out->AddData(reinterpret_cast<const void*>(static_cast<intptr_t>(index)), -1);
    }
}

CPtrListCtrl::tagDATALIST* CPtrListCtrl::SearchToPos(int index) {
    if (index < 0 || index >= mCount) return nullptr;
    // The distances pick the shortest walk, and a missing starting node counts as out of reach.
    // With 100 items, 60 remembered and 70 wanted, they are 70 from the head, 30 from the tail and
    // 10 from the remembered node, so ten next links are followed.
    const long long fromHead = index;
    const long long fromTail = mpTail != nullptr ? static_cast<long long>(mCount) - index : LLONG_MAX;
    const long long fromCur = mpCurNode != nullptr ? std::llabs(static_cast<long long>(mCurPos) - index) : LLONG_MAX;
    Node* node;
    if (fromHead <= fromTail && fromHead <= fromCur) {
        node = mHead.next;
        for (int i = 0; i < index; ++i) node = node->next;
    } else if (fromTail <= fromCur) {
        node = mpTail;
        for (int i = mCount - 1; i > index; --i) node = node->prev;
    } else {
        node = mpCurNode;
        for (int i = mCurPos; i < index; ++i) node = node->next;
        for (int i = mCurPos; i > index; --i) node = node->prev;
    }
    SetCurPos(index, node);
    return node;
}

void CPtrListCtrl::SetCurPos(int index, tagDATALIST* node) {
    if (mCurPosLock > 0) return;
    mCurPos = index;
    mpCurNode = node;
}

void CPtrListCtrl::SetFindData(int start, int back, int fwd) {
    auto inRange = [this](int v) { return v >= -1 && v < mCount ? v : -1; };
    mFindStart = inRange(start);
    mFindBack = inRange(back);
    mFindFwd = inRange(fwd);
}

const void* CPtrListCtrl::DeleteOne(int index) {
    Node* node = SearchToPos(index);
    if (node == nullptr) return nullptr;
    // This is mHead at least, never null, so taking out the first node needs no special case; only
    // mpTail must not end up pointing at mHead.
    Node* prev = node->prev;
    Node* next = node->next;
    prev->next = next;
    if (next != nullptr)
        next->prev = prev;
    else
        mpTail = prev != &mHead ? prev : nullptr;
    --mCount;
    // Reaching the node made it the remembered one; a freed node must not stay remembered.
    if (next != nullptr) {
        // Written directly, since SetCurPos does nothing while the lock is held and the freed node
        // has to be replaced even then. The next item now has this index.
        mpCurNode = next;
        mCurPos = index;
    } else if (prev != &mHead) {
        mpCurNode = prev;
        mCurPos = index - 1;
    } else {
        mpCurNode = nullptr;
        mCurPos = -1;
    }
    const void* item = node->item;
    delete node;
    return item;
}

void CPtrListCtrl::LinkChain(tagDATALIST* first, tagDATALIST* last, int count, int index) {
    // The index must lie in 0 to mCount. Position 0 is tested before the end, because in an empty
    // list both tests hold and mpTail is null.
    Node* prev = index == 0 ? &mHead : index == mCount ? mpTail : SearchToPos(index - 1);
    Node* next = prev->next;
    prev->next = first;
    first->prev = prev;
    last->next = next;
    if (next != nullptr)
        next->prev = last;
    else
        mpTail = last;
    mCount += count;
    // The last node linked becomes the remembered one: 3 nodes linked at 2 take positions 2 to 4,
    // and 2 + 3 - 1 is 4.
    mpCurNode = last;
    mCurPos = index + count - 1;
}
