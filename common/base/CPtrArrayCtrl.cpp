/*
 * Keeps pointer values in one contiguous block, with a remembered position from which the next
 * outward search starts. Additions that need more room settle it through OnSizeChange before items
 * are moved; deletions close the gap first and then let it shrink the block. FindFirst leaves its
 * start, back and fwd positions behind for FindNext to carry on from. These are slot numbers, not
 * items, so adding, deleting or sorting can change what they refer to. An addition or copy that
 * cannot get storage leaves the items as they were.
 */
#include "common/base/CPtrArrayCtrl.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "common/base/ptr_ctrl_core_internal.h"

namespace {
constexpr int kMinCapability = 32;
// The largest power-of-two multiple of 32 an int holds; doubling past it would overflow.
constexpr int kMaxCapability = 1 << 30;
constexpr char kArrayName[] = "ArrayCtrl";

// Forward and Backward are the same here because a slot is reached directly, while the linked list
// must walk each side separately. The storage address is captured, so compare must not add or
// delete items during a search.
struct SlotProbe {
    const void* const* items;
    const void* key;
    PtrCompareFunc compare;
    bool Forward(int pos) const { return ptrctrl::Matches(items[pos], key, compare); }
    bool Backward(int pos) const { return ptrctrl::Matches(items[pos], key, compare); }
};

// Heap sort: indices come from the heap's shape, never from the order function, so an
// inconsistent order function cannot lead outside the range, and nothing recurses.
void HeapSort(const void** items, int count, PtrOrderFunc order) {
    auto less = [&](int i, int j) { return order(const_cast<void*>(items[i]), const_cast<void*>(items[j])) < 0; };
    auto siftDown = [&](int root, int end) {
        for (;;) {
            long long child = 2LL * root + 1;
            if (child >= end) return;
            int c = static_cast<int>(child);
            if (c + 1 < end && less(c, c + 1)) ++c;
            if (!less(root, c)) return;
            std::swap(items[root], items[c]);
            root = c;
        }
    };
    // Slots from count / 2 on have no children, so building the heap starts at the last parent:
    // for 10 items that is slot 4.
    for (int i = count / 2 - 1; i >= 0; --i) siftDown(i, count);
    // Slot 0 holds the greatest item left, so it goes to the end and the heap shrinks by one. For
    // values 3, 1, 2 the passes give 2, 1, 3 and then 1, 2, 3. Equal items may change their order.
    for (int end = count - 1; end > 0; --end) {
        std::swap(items[0], items[end]);
        siftDown(0, end);
    }
}
}  // namespace

CPtrArrayCtrl::CPtrArrayCtrl()
    : mpItems(nullptr), mCount(0), mCapability(0), mCurPos(-1), mFindStart(-1), mFindBack(-1), mFindFwd(-1) {}

CPtrArrayCtrl::CPtrArrayCtrl(CPtrCtrl* source) : CPtrArrayCtrl() {
    if (source == nullptr) return;
    AddPtrCtrl(source, -1);
    // Appending a whole container leaves the position at -1, so searches are set to start at the
    // first slot. If storage ran out the array is empty, which GetCount shows.
    SetCurPos(0);
}

CPtrArrayCtrl::CPtrArrayCtrl(const CPtrArrayCtrl& source) : CPtrArrayCtrl() {
    // Reading an array source never changes it.
    AddPtrCtrl(const_cast<CPtrArrayCtrl*>(&source), -1);
    SetCurPos(0);
}

CPtrArrayCtrl::~CPtrArrayCtrl() { std::free(mpItems); }

int CPtrArrayCtrl::Set(int index, const void* item) {
    if (index < 0 || index >= mCount) return -1;
    mpItems[index] = item;
    SetCurPos(index);
    return index;
}

int CPtrArrayCtrl::AddData(const void* item, int index) {
    const int count = mCount;
    if (index < 0 || index > count) index = count;
    // Appending into free slots leaves the capacity rule nothing to do while the need is not
    // below half the storage: the common case gets no call and no saved registers.
    const int need = count + 1;
    // For example, 128 slots left holding 32 items fail this test when need is 33, which is above
    // 32 but below 64; InsertAt then shrinks the block to 64 slots.
    if (index == count && need <= mCapability && (need <= kMinCapability || need >= mCapability / 2)) {
        mpItems[count] = item;
        mCount = need;
        mCurPos = count;
        return count;
    }
    return InsertAt(item, index);
}

int CPtrArrayCtrl::InsertAt(const void* item, int index) {
    if (!OnSizeChange(static_cast<long long>(mCount) + 1)) return -1;
    std::memmove(mpItems + index + 1, mpItems + index, sizeof(*mpItems) * static_cast<size_t>(mCount - index));
    mpItems[index] = item;
    ++mCount;
    SetCurPos(index);
    return index;
}

int CPtrArrayCtrl::AddPtrCtrl(CPtrCtrl* source, int index) {
    if (source == nullptr) return -1;
    const int count = source->GetCount();
    if (count <= 0) return -1;
    // Opening the gap below would shift the very items being read, so a self-insertion reads from
    // a temporary copy. A copy that ran out of storage is short and is refused.
    if (source == this) {
        CPtrArrayCtrl copy(*this);
        if (copy.mCount != count) return -1;
        return AddPtrCtrl(&copy, index);
    }
    if (!OnSizeChange(static_cast<long long>(mCount) + count)) return -1;

    const bool appending = index < 0 || index > mCount;
    const int at = appending ? mCount : index;
    std::memmove(mpItems + at + count, mpItems + at, sizeof(*mpItems) * static_cast<size_t>(mCount - at));
    // The name is tested before the cast, and both must agree before the source's storage is read
    // directly. That way makes no GetAt calls, so the source's remembered position stays put.
    const auto* array = std::strcmp(source->GetPtrCtrlName(), kArrayName) == 0
                            ? dynamic_cast<const CPtrArrayCtrl*>(source)
                            : nullptr;
    if (array != nullptr) {
        std::memcpy(mpItems + at, array->mpItems, sizeof(*mpItems) * static_cast<size_t>(count));
        mCount += count;
        return at;
    }
    // Any other kind goes in item by item, in its order.
    for (int i = 0; i < count; ++i) mpItems[at + i] = source->GetAt(i);
    mCount += count;
    const int after = appending ? -1 : at + count;
    SetCurPos(after);
    return after;
}

int CPtrArrayCtrl::CopyPtrCtrl(CPtrCtrl* source) {
    if (source == nullptr) return 0;
    // Built aside first: copying onto itself keeps the items, and a copy that cannot get its
    // storage leaves this array as it was.
    CPtrArrayCtrl fresh;
    const int count = source->GetCount();
    if (count > 0) {
        fresh.AddPtrCtrl(source, -1);
        // The count is the test, since AddPtrCtrl also returns -1 after successfully appending a
        // non-array source.
        if (fresh.mCount != count) return 0;
    }
    // After the swap the old block belongs to fresh, whose destructor frees it. An empty source
    // leaves this array empty and without storage.
    std::swap(mpItems, fresh.mpItems);
    std::swap(mCount, fresh.mCount);
    std::swap(mCapability, fresh.mCapability);
    SetCurPos(0);
    return mCount;
}

bool CPtrArrayCtrl::IsDataAvailable(int index) { return index >= 0 && index < mCount; }

const void* CPtrArrayCtrl::GetAt(int index) {
    if (index < 0 || index >= mCount) return nullptr;
    SetCurPos(index);
    return mpItems[index];
}

const void* CPtrArrayCtrl::GetHead() { return mCount > 0 ? GetAt(0) : nullptr; }

const void* CPtrArrayCtrl::GetTail() { return mCount > 0 ? GetAt(mCount - 1) : nullptr; }

int CPtrArrayCtrl::FindFirst(const void* key, PtrCompareFunc compare) {
    if (mCount <= 0) return -1;
    // A hit does not move mCurPos, so a repeated FindFirst starts from the same slot. Deleting the
    // last item can leave the position equal to mCount, and the search then restarts at 0.
    int start = mCurPos;
    if (start < 0 || start >= mCount) {
        start = 0;
        SetCurPos(0);
    }
    SlotProbe probe{mpItems, key, compare};
    ptrctrl::FindState state;
    const int found = ptrctrl::FindFirst(mCount, start, probe, state);
    SetFindData(state.start, state.back, state.fwd);
    return found;
}

int CPtrArrayCtrl::FindNext(const void* key, PtrCompareFunc compare) {
    if (mCount <= 0) return -1;
    SlotProbe probe{mpItems, key, compare};
    ptrctrl::FindState state{mFindStart, mFindBack, mFindFwd};
    const int found = ptrctrl::FindNext(mCount, probe, state);
    SetFindData(state.start, state.back, state.fwd);
    return found;
}

const void* CPtrArrayCtrl::DeleteAt(int index, int count) {
    if (index < 0 || index >= mCount) return nullptr;
    const void* first = mpItems[index];
    SetCurPos(index);
    if (count < 1) return first;
    const int removed = std::min(count, mCount - index);
    std::memmove(mpItems + index, mpItems + index + removed,
                 sizeof(*mpItems) * static_cast<size_t>(mCount - index - removed));
    mCount -= removed;
    // The result can be ignored: if a smaller block cannot be had, the present one still holds the
    // items.
    OnSizeChange(mCount);
    return first;
}

const void* CPtrArrayCtrl::DeleteHead() { return DeleteAt(0, 1); }

const void* CPtrArrayCtrl::DeleteTail() { return DeleteAt(mCount - 1, 1); }

void CPtrArrayCtrl::DeleteAll() {
    std::free(mpItems);
    mpItems = nullptr;
    mCount = 0;
    mCapability = 0;
    SetCurPos(-1);
}

bool CPtrArrayCtrl::MoveData(int from, int count, int to) {
    if (mCount < 2 || count <= 0 || from < 0) return false;
    from = std::min(from, mCount - 1);
    count = std::min(count, mCount - from);
    to = std::max(0, std::min(to, mCount - 1));
    // The run starts at this slot after the move, so there must be room for all of it: with 10
    // items, moving 3 from slot 2 to 9 gives 7, and slots 2 to 9 are rotated until the run fills 7
    // to 9.
    to = std::min(to, mCount - count);
    if (from == to) return false;
    // A rotation moves the run in place: nothing to allocate, nothing to fail.
    if (to < from)
        std::rotate(mpItems + to, mpItems + from, mpItems + from + count);
    else
        std::rotate(mpItems + from, mpItems + from + count, mpItems + to + count);
    SetCurPos(to);
    return true;
}

bool CPtrArrayCtrl::Compare(CPtrCtrl* other, PtrEqualFunc equality) {
    return ptrctrl::EqualItems(this, other, equality);
}

void CPtrArrayCtrl::QuickSort(int first, int last, PtrOrderFunc order) {
    if (mCount < 2 || mpItems == nullptr || order == nullptr) return;
    if (last < 0 || last > mCount - 1) last = mCount - 1;
    first = std::max(0, std::min(first, last));
    HeapSort(mpItems + first, last - first + 1, order);
}

int CPtrArrayCtrl::GetCount() const { return mCount; }

bool CPtrArrayCtrl::IsEmpty() const { return mCount <= 0; }

const char* CPtrArrayCtrl::GetPtrCtrlName() const { return kArrayName; }

void CPtrArrayCtrl::Dump(bool ascending) {
    ptrctrl::DumpHeader(ascending);
    for (int i = 0; i < mCount; ++i) ptrctrl::DumpItem(mpItems[ascending ? i : mCount - 1 - i]);
}

void CPtrArrayCtrl::FindAll(CPtrCtrl* out, const void* key, PtrCompareFunc compare) {
    if (out == nullptr || compare == nullptr) return;
    out->DeleteAll();
    for (int i = 0; i < mCount; ++i) {
        // The index travels as a pointer value, so the reader casts it back, and a match at slot 0
        // reads as null. The count of out tells how many matched.
        if (FindDataAtPos(i, key, compare)) out->AddData(reinterpret_cast<const void*>(static_cast<intptr_t>(i)), -1);
    }
}

// Borrowed storage: a later addition or deletion may move it, and DeleteAll frees it.
const void* const* CPtrArrayCtrl::GetDataPtr() const { return mpItems; }

int CPtrArrayCtrl::GetCapability() const { return mCapability; }

void CPtrArrayCtrl::SetCurPos(int index) { mCurPos = index; }

void CPtrArrayCtrl::SetFindData(int start, int back, int fwd) {
    auto inRange = [this](int v) { return v >= -1 && v < mCount ? v : -1; };
    mFindStart = inRange(start);
    mFindBack = inRange(back);
    mFindFwd = inRange(fwd);
}

bool CPtrArrayCtrl::FindDataAtPos(int index, const void* key, PtrCompareFunc compare) const {
    return index >= 0 && index < mCount && ptrctrl::Matches(mpItems[index], key, compare);
}

bool CPtrArrayCtrl::OnSizeChange(long long need) {
    if (need < 0 || need > kMaxCapability) return false;
    const int present = std::max(mCapability, kMinCapability);
    const int wanted = present < need ? IncreaseCapability(present, need) : DecreaseCapability(present, need);
    if (wanted == mCapability) return true;
    if (Reallocate(wanted)) return true;
    // A shrink that cannot get its smaller block keeps the larger one.
    return mCapability >= need;
}

int CPtrArrayCtrl::IncreaseCapability(int capability, long long need) {
    // OnSizeChange has already limited need to kMaxCapability, so doubling stops at or below that:
    // from 32, a need of 100 goes to 64 and then 128.
    long long grown = capability;
    while (grown < need) grown *= 2;
    return static_cast<int>(grown);
}

int CPtrArrayCtrl::DecreaseCapability(int capability, long long need) {
    // A need of up to 32 never causes a shrink, whatever the block size. Otherwise halving stops
    // at the last size that still holds need: 256 slots with a need of 100 become 128, while 128
    // with a need of 64 stay.
    if (need <= kMinCapability || need >= capability / 2) return capability;
    while (capability / 2 >= need) capability /= 2;
    return capability;
}

bool CPtrArrayCtrl::Reallocate(int capability) {
    // realloc keeps the items, and may grow a large block in place instead of copying it.
    void* block = std::realloc(static_cast<void*>(mpItems), sizeof(*mpItems) * static_cast<size_t>(capability));
    // On failure the old block is still valid and still owned, so mpItems is replaced only after
    // this test.
    if (block == nullptr) return false;
    mpItems = static_cast<const void**>(block);
    mCapability = capability;
    return true;
}
