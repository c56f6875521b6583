/*
 * Passes locking on to the mutex, so each Lock needs an Unlock from the same thread; CAutoBaseLock
 * pairs them by scope.
 */
#include "common/base/CBaseLock.h"

CBaseLock::CBaseLock() = default;
CBaseLock::~CBaseLock() = default;
void CBaseLock::Lock() { mMutex.lock(); }
void CBaseLock::Unlock() { mMutex.unlock(); }

CAutoBaseLock::CAutoBaseLock(CBaseLock* lock) : mpLock(lock) {
    if (mpLock != nullptr) mpLock->Lock();
}

CAutoBaseLock::~CAutoBaseLock() {
    if (mpLock != nullptr) mpLock->Unlock();
}
