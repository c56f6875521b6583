/*
 * Keeps two parallel lists, listeners and their user values, where an index means the same entry
 * in both, so both change together. A round holds mLock from reading the count to the last
 * callback; callbacks may call back in on the same thread, which needs a re-entrant lock. Removal
 * inside a round nulls the slot, and the outermost round compacts both lists when it ends.
 */
#include "dataprocess/acquisition/CRadarListenerDispatcher.h"

static_assert(sizeof(void*) == 8, "a 64-bit user value travels in a pointer slot");

namespace {
const void* UserToItem(uint64_t user) { return reinterpret_cast<const void*>(static_cast<uintptr_t>(user)); }
uint64_t ItemToUser(const void* item) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(item)); }
}  // namespace

CRadarListenerDispatcher::CRadarListenerDispatcher() : mDispatchDepth(0), mRemovedCount(0) {}

CRadarListenerDispatcher::~CRadarListenerDispatcher() = default;

void CRadarListenerDispatcher::AddListener(void* listener, uint64_t user) {
    if (listener == nullptr) return;
    CAutoBaseLock guard(&mLock);
    const int index = mListeners.FindFirst(listener);
    if (index >= 0) {
        mUsers.Set(index, UserToItem(user));
        return;
    }
    mListeners.AddData(listener, -1);
    mUsers.AddData(UserToItem(user), -1);
}

void CRadarListenerDispatcher::RemoveAt(int index) {
    if (mDispatchDepth > 0) {
        // A running round has read the count: keep the positions, skip the entry.
        mListeners.Set(index, nullptr);
        ++mRemovedCount;
        return;
    }
    mListeners.DeleteAt(index, 1);
    mUsers.DeleteAt(index, 1);
}

void CRadarListenerDispatcher::DelListener(void* listener) {
    // A null would match a slot nulled by a running round and count it as removed twice.
    if (listener == nullptr) return;
    CAutoBaseLock guard(&mLock);
    const int index = mListeners.FindFirst(listener);
    if (index >= 0) RemoveAt(index);
}

void CRadarListenerDispatcher::DelAllListener() {
    CAutoBaseLock guard(&mLock);
    if (mDispatchDepth > 0) {
        for (int i = 0; i < mListeners.GetCount(); ++i) {
            if (mListeners.GetAt(i) == nullptr) continue;
            mListeners.Set(i, nullptr);
            ++mRemovedCount;
        }
        return;
    }
    mListeners.DeleteAll();
    mUsers.DeleteAll();
}

int CRadarListenerDispatcher::GetCount() {
    CAutoBaseLock guard(&mLock);
    // Nulled slots still take a place in the list until the round ends, so they are subtracted.
    return mListeners.GetCount() - mRemovedCount;
}

void CRadarListenerDispatcher::DispatchEntries(EntryCall call, void* context) {
    CAutoBaseLock guard(&mLock);
    const int count = mListeners.GetCount();
    if (count <= 0) return;
    ++mDispatchDepth;
    for (int i = 0; i < count; ++i) {
        void* listener = const_cast<void*>(mListeners.GetAt(i));
        if (listener != nullptr) call(context, listener, ItemToUser(mUsers.GetAt(i)));
    }
    if (--mDispatchDepth == 0 && mRemovedCount > 0) {
        // Runs backwards so that a deletion shifts just entries already checked. With A, B, C and
        // A removed by B's callback, C is still called at index 2, and B and C then move to 0 and
        // 1.
        for (int i = mListeners.GetCount() - 1; i >= 0; --i) {
            if (mListeners.GetAt(i) != nullptr) continue;
            mListeners.DeleteAt(i, 1);
            mUsers.DeleteAt(i, 1);
        }
        mRemovedCount = 0;
    }
}
