/*
 * Wraps a platform event and pairs it with a lock that guards signal changes and the waiting flag.
 * Waiting itself happens with that lock released by these functions, since Set needs it to wake
 * the waiter. A caller that supplies the lock must keep it alive longer than the event and must
 * not hold it during a wait, or Set from another thread blocks.
 */
#include "common/base/CBaseEvent.h"

#include <vector>

#include "common/base/DbgOutput.h"
#include "common/platform/event_posix.h"

CBaseEvent::CBaseEvent(CBaseLock* lock, int manualReset)
    : mWaiting(0), mhEvent(nullptr), mpLock(lock), mIsExternalLock(lock != nullptr ? 1 : 0) {
    if (mpLock == nullptr) mpLock = new CBaseLock;
    mhEvent = PlatformCreateEvent(manualReset != 0);
    if (mhEvent == nullptr)
        DbgOutputA(DBG_LEVEL_ERROR, "Event(%p) Construct: cannot create event (condition)\r\n", this);
}

CBaseEvent::~CBaseEvent() {
    PlatformCloseEvent(mhEvent);
    if (!mIsExternalLock) delete mpLock;
}

void CBaseEvent::Set() {
    CAutoBaseLock guard(mpLock);
    PlatformSetEvent(mhEvent);
}

void CBaseEvent::Reset() {
    CAutoBaseLock guard(mpLock);
    PlatformResetEvent(mhEvent);
}

int CBaseEvent::WaitPlatform(DWORD milliseconds) {
    mpLock->Lock();
    mWaiting = 1;
    mpLock->Unlock();
    DWORD result = PlatformWaitEvent(mhEvent, milliseconds);
    mpLock->Lock();
    mWaiting = 0;
    mpLock->Unlock();
    return result == WAIT_OBJECT_0 ? 1 : 0;
}

int CBaseEvent::Wait() {
    // The result can be dropped: this form reports 1 however the wait ends.
    WaitPlatform(INFINITE);
    return 1;
}

int CBaseEvent::Wait(uint64_t milliseconds) {
    if (milliseconds >= INFINITE) return Wait();
    return WaitPlatform(static_cast<DWORD>(milliseconds));
}

int CBaseEvent::WaitUS(uint64_t microseconds) {
    // Every count of 0xFFFFFFFF ms or more means no limit; nothing is cut to 32 bits.
    uint64_t milliseconds = microseconds / 1000;
    if (milliseconds >= INFINITE) return Wait();
    return WaitPlatform(static_cast<DWORD>(milliseconds));
}

int CBaseEvent::IsWaiting() { return mWaiting; }

DWORD WaitMultiEvent(DWORD count, CBaseEvent** events, int waitAll, DWORD milliseconds) {
    if (count == 0 || events == nullptr) return WAIT_FAILED;
    std::vector<PlatformEvent*> handles(count);
    for (DWORD i = 0; i < count; ++i) {
        if (events[i] == nullptr) return WAIT_FAILED;
        // The guard ends with each pass, so no event's lock is held by this function once the wait
        // below begins.
        CAutoBaseLock guard(events[i]->mpLock);
        events[i]->mWaiting = 1;
        handles[i] = events[i]->mhEvent;
    }
        DWORD result = PlatformWaitMultipleEvents(count, handles.data(), waitAll != 0, milliseconds);
    for (DWORD i = 0; i < count; ++i) {
        CAutoBaseLock guard(events[i]->mpLock);
        events[i]->mWaiting = 0;
    }
    return result;
}
