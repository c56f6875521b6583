/*
 * Runs a libdw session for one process: Open reports its modules and attaches an unwinder, Unwind
 * walks one thread's stack, Close ends the session. The walk is driven by callbacks that share
 * mWalk, which Unwind fills in for each call. libdw keeps the addresses of mCallbacks and mWalk,
 * so the session object must stay in place while open, and two walks must not overlap on it.
 */
#include "common/platform/libdw_session_posix.h"

#include <elfutils/libdw.h>

namespace {
// Only what the module file itself holds: no debug-file search, no symbol server on the network.
int NoSeparateDebugInfo(Dwfl_Module*, void**, const char*, Dwarf_Addr, const char*, const char*, GElf_Word,
                        char**) {
    return -1;
}

using Walk = LibdwSession::Walk;

pid_t NoThreadList(Dwfl*, void*, void**) { return 0; }

bool WalkedThread(Dwfl*, pid_t threadId, void* arg, void** threadArg) {
    auto* walk = static_cast<Walk*>(arg);
    // start is set only during Unwind, so a thread is accepted only then, and only the one asked
    // for.
    if (walk->start == nullptr || threadId != walk->threadId) return false;
    *threadArg = walk;
    return true;
}

bool ReadWord(Dwfl*, Dwarf_Addr address, Dwarf_Word* result, void* arg) {
    auto* walk = static_cast<Walk*>(arg);
    uint64_t word = 0;
    // The first failure sticks: later reads fail without calling the reader, and Unwind can tell a
    // failed read from other ends.
    if (walk->readFailed || !walk->read(address, &word, walk->readContext)) {
        walk->readFailed = true;
        return false;
    }
    *result = word;
    return true;
}

bool StartRegisters(Dwfl_Thread* thread, void* threadArg) {
    auto* walk = static_cast<Walk*>(threadArg);
    // Registers are handed over in one block from number 0, so start->value must follow the DWARF
    // numbering of the machine.
    return walk->dw->stateRegisters(thread, 0, kPlatformRegisterCount, walk->start->value);
}

// Threads are held by the caller (or are the caller): nothing to let go here.
const Dwfl_Thread_Callbacks kThreadCallbacks = {NoThreadList,   WalkedThread, ReadWord,
                                                StartRegisters, nullptr,      nullptr};

int TakeFrame(Dwfl_Frame* frame, void* arg) {
    auto* walk = static_cast<Walk*>(arg);
    Dwarf_Addr pc = 0;
    bool activation = false;
    if (!walk->dw->framePc(frame, &pc, &activation)) return DWARF_CB_ABORT;
    std::vector<PlatformUnwoundFrame>& frames = *walk->frames;
    frames.push_back(PlatformUnwoundFrame{static_cast<uint64_t>(pc), activation});
    // A frame that unwinds to itself would never end; the caller sees the repeat.
    const bool repeated = frames.size() >= 2 && frames[frames.size() - 2].address == pc;
    // The frame is stored before this test, so a repeated address stays in the list. Entries
    // already in the vector when Unwind was called count towards maxFrames too.
    return repeated || frames.size() >= walk->maxFrames ? DWARF_CB_ABORT : DWARF_CB_OK;
}
}  // namespace

bool LibdwSession::Open(LibdwLibrary* dw, int processId) {
    Close();
    mDw = dw;
    mCallbacks.find_elf = dw->procFindElf;
    mCallbacks.find_debuginfo = NoSeparateDebugInfo;
    mDwfl = dw->begin(&mCallbacks);
    if (mDwfl == nullptr) return false;
    // Modules must be reported and the report closed before the unwinder is attached, as it relies
    // on them.
    if (dw->procReport(mDwfl, processId) != 0 || dw->reportEnd(mDwfl, nullptr, nullptr) != 0) {
        Close();
        return false;
    }
    mWalk = Walk();
    mWalk.dw = dw;
    // Without the unwinder the session still names addresses.
    mUnwinder = dw->attachState(mDwfl, nullptr, processId, &kThreadCallbacks, &mWalk);
    return true;
}

void LibdwSession::Close() {
    // mDw is used only with a live session, so Close also works before the first Open.
    if (mDwfl != nullptr) mDw->end(mDwfl);
    mDwfl = nullptr;
    mUnwinder = false;
}

PlatformUnwindEnd LibdwSession::Unwind(int threadId, const PlatformRegisters& start, PlatformWordReader read,
                                       void* readContext, size_t maxFrames,
                                       std::vector<PlatformUnwoundFrame>& frames) {
    if (mDwfl == nullptr || !mUnwinder) return PlatformUnwindEnd::unavailable;
    mWalk.threadId = threadId;
    mWalk.start = &start;
    mWalk.read = read;
    mWalk.readContext = readContext;
    mWalk.readFailed = false;
    mWalk.maxFrames = maxFrames;
    mWalk.frames = &frames;
    const int result = mDw->getThreadFrames(mDwfl, threadId, TakeFrame, &mWalk);
    const bool readFailed = mWalk.readFailed;
    // Both point to objects of the caller, which may be gone after the return.
    mWalk.start = nullptr;
    mWalk.frames = nullptr;
    if (readFailed) return PlatformUnwindEnd::readFailed;
    // Stopping in TakeFrame yields DWARF_CB_ABORT, which is not -1, so a walk cut off at maxFrames
    // also reports stackEnd.
    return result == -1 ? PlatformUnwindEnd::unwindFailed : PlatformUnwindEnd::stackEnd;
}
