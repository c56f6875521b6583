#pragma once
// The children of one pipeline node (the source or an output node): the list that AddOutput,
// DelOutput and DelAllOutput change while the node is stopped, and the copy taken at Start that
// the node's threads and PrepareStop walk while it runs. The list cannot change while started,
// so walking the copy needs no lock: a child blocked in its PushData cannot keep its parent's
// stop from reaching it.
#include <atomic>
#include <vector>

#include "common/base/CBaseLock.h"
#include "common/base/CPtrListCtrl.h"
#include "dataprocess/acquisition/IBaseDataFollowFilter.h"
#include "dataprocess/zolt_dataprocess_export.h"

class CBaseDataFollowPushOutput;

class ZOLT_DATAPROCESS_API CDataFollowOutputList {
public:
    CDataFollowOutputList();
    virtual ~CDataFollowOutputList();
    CDataFollowOutputList(const CDataFollowOutputList&) = delete;
    CDataFollowOutputList& operator=(const CDataFollowOutputList&) = delete;

    // The owner's name and whether it runs: a running owner refuses every change.
    int Add(IBaseDataFollowFilter* child, const char* owner, int started);
    int Del(IBaseDataFollowFilter* child, const char* owner, int started);
    // Takes the tree below apart, last child first.
    void DelAll(const char* owner, int started);
    int GetCount() const { return mCount; }

    // At Start, before any thread runs: copies the children that are push outputs (others are
    // skipped). StartChildren then starts them in order.
    void CollectChildren();
    void StartChildren();
    void PrepareStopChildren();
    // FinishStop of every started child, then forgets the copy.
    void FinishStopChildren();
    const std::vector<CBaseDataFollowPushOutput*>& Running() const { return mRunning; }

    void DumpChildren(const char* indent, int depth);
    // 1 when a child has unprocessed data or incomplete data below it.
    int ChildrenIncomplete();

private:
    CBaseLock mLock;
    CPtrListCtrl mList;
    std::atomic<int> mCount;
    std::vector<CBaseDataFollowPushOutput*> mRunning;
};
