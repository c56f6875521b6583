#pragma once
// The one thread-body interface that every CBaseThread drives.
#include <cstdint>

#include "common/platform/zolt_common_export.h"

class ZOLT_COMMON_API IThreadFuncInterface {
public:
    virtual ~IThreadFuncInterface() = default;
    // One pass of the thread's work: non-zero asks to be called again, 0 ends the thread.
    // value is the one fixed at start; one body may drive several threads told apart by it.
    virtual int ThreadLoop(uint64_t value) = 0;
};
