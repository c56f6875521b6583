/*
 * Holds a node's children twice: the list, edited under the lock and only while the owner is
 * stopped, and a copy of the push outputs among them for the running phase. The copy is built by
 * CollectChildren, walked by StartChildren and PrepareStopChildren, and emptied by
 * FinishStopChildren, so the owner has to call them in that order. The dump and the
 * incomplete-data query walk the list itself, under the lock.
 */
#include "dataprocess/acquisition/CDataFollowOutputList.h"

#include "common/base/DbgOutput.h"
#include "dataprocess/acquisition/CBaseDataFollowPushOutput.h"

namespace {
// The list stores untyped pointers. This cast is right only because Add stores an
// IBaseDataFollowFilter pointer; one stored as a derived type could have a different address.
IBaseDataFollowFilter* AsFilter(const void* item) {
    return static_cast<IBaseDataFollowFilter*>(const_cast<void*>(item));
}

int RefuseWhileStarted(const char* owner) {
    DbgOutputA(DBG_LEVEL_WARNING, "%s: Cannot add output when source started!\r\n", owner);
    return 0;
}
}  // namespace

CDataFollowOutputList::CDataFollowOutputList() : mCount(0) {}

CDataFollowOutputList::~CDataFollowOutputList() = default;

// Adding a child that is already listed also returns 1 and leaves the list as it was; 0 means a
// started owner or a null child.
int CDataFollowOutputList::Add(IBaseDataFollowFilter* child, const char* owner, int started) {
    CAutoBaseLock guard(&mLock);
    if (started) return RefuseWhileStarted(owner);
    if (child == nullptr) return 0;
    if (mList.FindFirst(child) < 0) {
        DbgOutputA(DBG_LEVEL_INFO, "%s: Add Output <%s>!\r\n", owner, child->GetName());
        mList.AddData(child, -1);
        // An atomic copy of the count, which lets GetCount answer without the lock.
        mCount = mList.GetCount();
    } else {
        DbgOutputA(DBG_LEVEL_WARNING, "%s: Output<%s> Already add!\r\n", owner, child->GetName());
    }
    return 1;
}

int CDataFollowOutputList::Del(IBaseDataFollowFilter* child, const char* owner, int started) {
    CAutoBaseLock guard(&mLock);
    if (started) return RefuseWhileStarted(owner);
    const int index = child != nullptr ? mList.FindFirst(child) : -1;
    if (index < 0) {
        DbgOutputA(DBG_LEVEL_WARNING, "%s: Output<%s> Not found!\r\n", owner,
                   child != nullptr ? child->GetName() : "");
        return 0;
    }
    mList.DeleteAt(index, 1);
    mCount = mList.GetCount();
    return 1;
}

void CDataFollowOutputList::DelAll(const char* owner, int started) {
    CAutoBaseLock guard(&mLock);
    // A running tree taken apart would leave its children running on, orphaned.
    if (started) {
        RefuseWhileStarted(owner);
        return;
    }
    // Going from the end keeps the remaining indices valid while entries are removed.
    for (int i = mList.GetCount() - 1; i >= 0; --i) {
        if (IBaseDataFollowFilter* child = AsFilter(mList.GetAt(i))) child->DelAllOutput();
        mList.DeleteAt(i, 1);
    }
    mCount = 0;
}

void CDataFollowOutputList::CollectChildren() {
    CAutoBaseLock guard(&mLock);
    // Starts from empty, so a repeated call cannot list a child twice.
    mRunning.clear();
    const int count = mList.GetCount();
    for (int i = 0; i < count; ++i)
        if (auto* child = dynamic_cast<CBaseDataFollowPushOutput*>(AsFilter(mList.GetAt(i))))
            mRunning.push_back(child);
}

void CDataFollowOutputList::StartChildren() {
    for (CBaseDataFollowPushOutput* child : mRunning) child->Start();
}

void CDataFollowOutputList::PrepareStopChildren() {
    for (CBaseDataFollowPushOutput* child : mRunning) child->PrepareStop();
}

void CDataFollowOutputList::FinishStopChildren() {
    for (CBaseDataFollowPushOutput* child : mRunning) child->FinishStop();
    mRunning.clear();
}

void CDataFollowOutputList::DumpChildren(const char* indent, int depth) {
    CAutoBaseLock guard(&mLock);
    const int count = mList.GetCount();
    for (int i = 0; i < count; ++i)
        if (IBaseDataFollowFilter* child = AsFilter(mList.GetAt(i))) child->DumpPerformance(indent, depth);
}

// Stops at the first child with data left. Only push outputs can be asked for unprocessed data;
// other filters answer through HasIncompleteData alone. The lock is held during these calls.
int CDataFollowOutputList::ChildrenIncomplete() {
    CAutoBaseLock guard(&mLock);
    const int count = mList.GetCount();
    for (int i = 0; i < count; ++i) {
        IBaseDataFollowFilter* child = AsFilter(mList.GetAt(i));
        if (child == nullptr) continue;
        auto* output = dynamic_cast<CBaseDataFollowPushOutput*>(child);
        if ((output != nullptr && output->HasUnprocessedData()) || child->HasIncompleteData()) return 1;
    }
    return 0;
}
