#pragma once
// One libdw view of a process: its modules, for names and lines, and an unwinder that walks one
// of its threads from a given register set, reading memory only through the walk's reader.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/platform/libdw_library.h"
#include "common/platform/symbolizer_posix.h"
#include "common/platform/thread_registers_posix.h"

class LibdwSession {
public:
    LibdwSession() = default;
    ~LibdwSession() { Close(); }
    LibdwSession(const LibdwSession&) = delete;
    LibdwSession& operator=(const LibdwSession&) = delete;

    // Reports the process's modules (its /proc maps); separate debug files are never looked for.
    bool Open(LibdwLibrary* dw, int processId);
    void Close();
    Dwfl* Handle() const { return mDwfl; }
    bool CanUnwind() const { return mDwfl != nullptr && mUnwinder; }

    // Appends the frames of threadId, innermost first, from start; stops after maxFrames or at a
    // frame that repeats the one before it.
    PlatformUnwindEnd Unwind(int threadId, const PlatformRegisters& start, PlatformWordReader read,
                             void* readContext, size_t maxFrames, std::vector<PlatformUnwoundFrame>& frames);

    // The state of the running walk, reached by libdw's callbacks; fixed for the session's life.
    struct Walk {
        LibdwLibrary* dw = nullptr;
        int threadId = 0;
        const PlatformRegisters* start = nullptr;
        PlatformWordReader read = nullptr;
        void* readContext = nullptr;
        bool readFailed = false;
        size_t maxFrames = 0;
        std::vector<PlatformUnwoundFrame>* frames = nullptr;
    };

private:
    LibdwLibrary* mDw = nullptr;
    Dwfl_Callbacks mCallbacks{};
    Dwfl* mDwfl = nullptr;
    bool mUnwinder = false;
    Walk mWalk;
};
