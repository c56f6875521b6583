#include "common/base/CBaseThread.h"

#include <cstring>

#include "common/base/DbgOutput.h"
#include "common/platform/thread_posix.h"

namespace {
// How long StopThreadImmediate waits for a cancelled thread before letting it go.
constexpr uint32_t kCancelWaitMs = 2000;

void CopyName(char (&out)[128], const char* name) {
    size_t n = name != nullptr ? strnlen(name, sizeof out - 1) : 0;
    if (n > 0) std::memcpy(out, name, n);
    out[n] = '\0';
}
}  // namespace

CBaseThread::CBaseThread()
    : mThreadNeedExit(0),
      mpThreadFunc(nullptr),
      mThreadValue(0),
      mRunEvent(nullptr, 1),
      mThreadExit(1),
      mAutoDetach(0),
      mhThread(nullptr),
      mThreadID(0) {
    mThreadName[0] = '\0';
}

CBaseThread::~CBaseThread() {
    if (IsOwnThread()) {
        // Joining itself would never return: let the thread go; it ends after this pass and
        // no longer touches this object.
        mThreadNeedExit = 1;
        PlatformThread* self = mhThread.exchange(nullptr);
        DbgOutputA(DBG_LEVEL_WARNING,
                   "thread object destroyed by its own thread, detached, name=%s, tid=%lu(0x%08x)\r\n",
                   mThreadName, static_cast<unsigned long>(mThreadID.load()), mThreadID.load());
        PlatformDetachThread(self, true);
        return;
    }
    StopThread();
}

void CBaseThread::ThreadEntry(void* self) { static_cast<CBaseThread*>(self)->WrapThreadFunc(); }

bool CBaseThread::IsOwnThread() const {
    PlatformThread* current = PlatformCurrentThread();
    return current != nullptr && current == mhThread.load();
}

void CBaseThread::AskStopFromOwnThread(const char* operation) {
    mThreadNeedExit = 1;
    mRunEvent.Set();
    uint32_t tid = mThreadID;
    DbgOutputA(DBG_LEVEL_WARNING,
               "%s called by the thread itself, it ends after this pass, name=%s, tid=%lu(0x%08x)\r\n",
               operation, mThreadName, static_cast<unsigned long>(tid), tid);
}

int CBaseThread::StartThread(const char* name, IThreadFuncInterface* body, uint64_t value, int priority,
                             int stackSize, int autoDetach) {
    // Only priority 0 (normal) is used by the system; other values are not mapped here.
    (void)priority;
    // The thread itself never takes mLock: a stop in progress would wait for it.
    if (IsOwnThread()) return 1;

    PlatformThread* created = nullptr;
    uint32_t tid = 0;
    char nameCopy[128];
    {
        CAutoBaseLock guard(&mLock);
        if (mhThread.load() != nullptr && mThreadExit.load() == 0) return 1;
        // A thread that ended by itself has only its exit left to do: wait for it.
        if (PlatformThread* ended = mhThread.exchange(nullptr)) {
            PlatformJoinThread(ended);
            mThreadID = 0;
        }
        CopyName(mThreadName, name);
        std::memcpy(nameCopy, mThreadName, sizeof nameCopy);
        if (body != nullptr) {
            // The gate stands in for a suspended start: the thread waits there until set up.
            mRunEvent.Reset();
            mAutoDetach = autoDetach;
            mpThreadFunc = body;
            mThreadValue = value;
            mThreadNeedExit = 0;
            mThreadExit = 0;
            created = PlatformCreateThread(ThreadEntry, this, mThreadName, stackSize, &tid);
            if (created != nullptr) {
                mThreadID = tid;
                mhThread = created;
                mRunEvent.Set();
            }
        }
        if (created == nullptr) mThreadExit = 1;
    }
    if (created == nullptr) {
        DbgOutputA(DBG_LEVEL_INFO, "thread create failed, thread name=%s\r\n",
                   name != nullptr ? nameCopy : "unknown");
        return 0;
    }
    DbgOutputA(DBG_LEVEL_INFO, "thread create success, thread handle=0x%08x, id=%d, name=%s\r\n",
               PlatformThreadSerial(created), static_cast<int>(tid), nameCopy);
    return 1;
}

void CBaseThread::WrapThreadFunc() {
    mRunEvent.Wait();
    // Copies: after an orphaning the object may be gone while the thread still finishes.
    char name[128];
    std::memcpy(name, mThreadName, sizeof name);
    const uint32_t tid = mThreadID;
    IThreadFuncInterface* body = mpThreadFunc;
    const uint64_t value = mThreadValue;
    DbgOutputA(DBG_LEVEL_INFO, "thread information, name=%s, tid=%lu(0x%08x)\r\n", name,
               static_cast<unsigned long>(tid), tid);

    // At least one pass, even when a stop was asked before the thread first ran; a stop only
    // takes effect between passes.
    int again = body->ThreadLoop(value);
    while (!PlatformCurrentThreadOrphaned() && again != 0) {
        mRunEvent.Wait();
        if (mThreadNeedExit) break;
        again = body->ThreadLoop(value);
    }
    if (PlatformCurrentThreadOrphaned()) {
        DbgOutputA(DBG_LEVEL_INFO, "thread exit, name=%s, tid=%lu(0x%08x)\r\n", name,
                   static_cast<unsigned long>(tid), tid);
        return;
    }

    const int autoDetach = mAutoDetach;
    mThreadExit = 1;
    DbgOutputA(DBG_LEVEL_INFO, "thread exit, name=%s, tid=%lu(0x%08x)\r\n", name,
               static_cast<unsigned long>(tid), tid);
    if (autoDetach) {
        mThreadID = 0;
        // Whoever takes the handle owns it: a stop that took it first joins this thread.
        PlatformThread* self = mhThread.exchange(nullptr);
        if (self == nullptr) return;
        PlatformDetachThread(self, false);
        DbgOutputA(DBG_LEVEL_INFO, "thread auto detach exit over, name=%s, tid=%lu(0x%08x)\r\n", name,
                   static_cast<unsigned long>(tid), tid);
    }
}

void CBaseThread::StopThread() {
    if (IsOwnThread()) {
        AskStopFromOwnThread("StopThread");
        return;
    }
    CAutoBaseLock guard(&mLock);
    mThreadNeedExit = 1;
    mRunEvent.Set();
    if (PlatformThread* thread = mhThread.exchange(nullptr)) {
        uint32_t tid = mThreadID;
        DbgOutputA(DBG_LEVEL_INFO, "prepare exit thread..., name=%s, tid=%lu(0x%08x)\r\n", mThreadName,
                   static_cast<unsigned long>(tid), tid);
        PlatformJoinThread(thread);
        DbgOutputA(DBG_LEVEL_INFO, "thread exit over, name=%s, tid=%lu(0x%08x)\r\n", mThreadName,
                   static_cast<unsigned long>(tid), tid);
    }
    mThreadID = 0;
    mThreadExit = 1;
}

void CBaseThread::StopThreadImmediate() {
    if (IsOwnThread()) {
        AskStopFromOwnThread("StopThreadImmediate");
        return;
    }
    CAutoBaseLock guard(&mLock);
    mThreadNeedExit = 1;
    if (PlatformThread* thread = mhThread.exchange(nullptr)) {
        uint32_t tid = mThreadID;
        if (!PlatformTerminateThread(thread, kCancelWaitMs))
            DbgOutputA(DBG_LEVEL_WARNING,
                       "thread did not reach a cancellation point, detached, name=%s, tid=%lu(0x%08x)\r\n",
                       mThreadName, static_cast<unsigned long>(tid), tid);
    }
    mThreadID = 0;
    mThreadExit = 1;
}

void CBaseThread::PauseThread() { mRunEvent.Reset(); }
void CBaseThread::ResumeThread() { mRunEvent.Set(); }
int CBaseThread::IsThreadExit() { return mThreadExit.load() != 0 ? 1 : 0; }
int CBaseThread::IsThreadNeedExit() { return mThreadNeedExit.load(); }
HANDLE CBaseThread::GetThreadHandle() { return static_cast<HANDLE>(mhThread.load()); }
const char* CBaseThread::GetThreadName() { return mThreadName; }

int GetThreadRunTimeInfoIn_Win32(HANDLE thread, uint64_t* kernelMs, uint64_t* userMs) {
    uint64_t kernel = 0;
    uint64_t user = 0;
    int ok = PlatformGetThreadTimes(thread, &kernel, &user) ? 1 : 0;
    if (kernelMs != nullptr) *kernelMs = kernel;
    if (userMs != nullptr) *userMs = user;
    return ok;
}
