#pragma once
// What every node of the data-follow pipeline offers, the source as well as its outputs.
#include "common/base/CBaseStringA.h"
#include "dataprocess/zolt_dataprocess_export.h"

class ZOLT_DATAPROCESS_API IBaseDataFollowFilter {
public:
    virtual ~IBaseDataFollowFilter();
    virtual void SetName(const char* name) = 0;
    virtual const char* GetName() = 0;
    // 0 stopped, 1 started, 2 paused (the source only).
    virtual int GetState() = 0;
    // Children change only while the node is stopped.
    virtual int AddOutput(IBaseDataFollowFilter* child) = 0;
    virtual int DelOutput(IBaseDataFollowFilter* child) = 0;
    virtual void DelAllOutput() = 0;
    // Traces this node's thread times and text, then the children's one level deeper.
    virtual void DumpPerformance(const char* indent, int depth) = 0;
    virtual void GetPerformanceInfo(CBaseStringA* text) = 0;
    // 1 while this node or one below it still holds data it has not passed on.
    virtual int HasIncompleteData() = 0;
};
