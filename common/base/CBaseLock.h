#pragma once
// The system's one lock type: recursive, no try-lock, no time-out.
#include <mutex>

#include "common/platform/zolt_common_export.h"

class ZOLT_COMMON_API CBaseLock {
public:
    CBaseLock();
    virtual ~CBaseLock();
    CBaseLock(const CBaseLock&) = delete;
    CBaseLock& operator=(const CBaseLock&) = delete;

    void Lock();
    void Unlock();

private:
    std::recursive_mutex mMutex;
};

// Holds a lock for its own lifetime; a null lock is ignored.
class ZOLT_COMMON_API CAutoBaseLock {
public:
    explicit CAutoBaseLock(CBaseLock* lock);
    virtual ~CAutoBaseLock();
    CAutoBaseLock(const CAutoBaseLock&) = delete;
    CAutoBaseLock& operator=(const CAutoBaseLock&) = delete;

private:
    CBaseLock* mpLock;
};
