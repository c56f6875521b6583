#pragma once
// Call-stack dumps: function names, source lines and modules. The calling thread, a saved
// context and another process's threads are walked by libdw's unwinder (loaded at run time),
// which reads every stack word through myReadProcMem. Other threads of this process are asked
// through a signal and walk themselves; they are never suspended. One walk runs at a time in the
// process.
#include <cstdint>
#include <cstdio>
#include <cwchar>

#include "common/platform/process_wide/last_error.h"
#include "common/platform/win_types.h"
#include "common/platform/zolt_common_export.h"

// The platform's saved register state: the ucontext_t a signal handler receives as its third
// argument (x86-64 general registers and instruction pointer are used).
struct ucontext_t;
typedef struct ucontext_t CONTEXT;

typedef int (*PReadProcessMemoryRoutine)(HANDLE process, uint64_t baseAddress, void* buffer, DWORD size,
                                         DWORD* bytesRead, void* userData);

struct StackWalkerInternal;

class ZOLT_COMMON_API StackWalker {
public:
    enum CallstackEntryType { firstEntry = 0, nextEntry = 1, lastEntry = 2 };

    static constexpr int kMaxNameLength = 1024;
    struct CallstackEntry {
        uint64_t offset;  // the frame's address; 0 for none
        char name[kMaxNameLength];
        char undName[kMaxNameLength];  // the name alone, without parameters
        char undFullName[kMaxNameLength];
        uint64_t offsetFromSymbol;
        uint32_t offsetFromLine;
        uint32_t lineNumber;
        char lineFileName[kMaxNameLength];
        const char* symTypeString;  // "-exported-", "SYM" or "PDB"; null when unknown
        char moduleName[kMaxNameLength];
        uint64_t baseOfImage;
        char loadedImageName[kMaxNameLength];
    };

    // processId 0 means this process. Another process's threads are shown while ptrace may attach
    // to them (the same user and a ptrace scope that allows it, or CAP_SYS_PTRACE); the process
    // handle is only passed on to the read-memory function. Options 63; the lines go to the
    // debugger output and, when given, into outputFile.
    StackWalker(const wchar_t* outputFile = nullptr, DWORD processId = 0, HANDLE process = nullptr);
    // A non-null symbolPath is kept and sets option 0x10 (build the search path).
    StackWalker(int options, const char* symbolPath, const wchar_t* outputFile, DWORD processId,
                HANDLE process);
    virtual ~StackWalker();
    StackWalker(const StackWalker&) = delete;
    StackWalker& operator=(const StackWalker&) = delete;

    // 1 when the symbolizer is ready (libdw loaded) and the modules are registered; else 0 with the
    // last error ERROR_DLL_INIT_FAILED, or ERROR_MOD_NOT_FOUND when no module of the process could
    // be listed (it is gone, or its maps may not be read). Without libdw the modules are still
    // registered, once, and this process's threads are still walked by the dynamic symbol table.
    int LoadModules();
    // threadId 0 is the calling thread, or another process's main thread. A non-null context is
    // walked instead of the thread's own registers (the thread id then only names the dump).
    // Another process's thread is stopped under ptrace for the walk and runs on afterwards.
    // 0 (last error set, read with GetLastError) when the symbolizer is not ready, libdw is
    // missing for a context or another process (ERROR_DLL_INIT_FAILED), a thread of this process
    // is not there (it never was, or it ended: ERROR_INVALID_PARAMETER) or does not answer within
    // a second (ERROR_TIMEOUT), or another process's thread cannot be attached (one "OpenThread"
    // report; ERROR_ACCESS_DENIED, ERROR_INVALID_PARAMETER for no such thread, or ERROR_TIMEOUT
    // after two seconds).
    //
    // The host's own waits see what they would see without the walk: the tracer is a helper
    // process started for the walk without an exit signal (only a wait with __WCLONE or __WALL
    // sees it; it is reaped before the call returns), so a host thread in waitpid(child, ...)
    // while another walks that child gets the child's exit status and never a stop. A child that
    // ends during the walk is handed to the host's wait once the walk lets it go. Where the
    // system lets a process trace only its own descendants (Yama ptrace_scope 1), the helper may
    // not trace the host's child and the host traces it itself: a host thread waiting for that
    // child during the walk may then get a stop (WIFSTOPPED, status 0x80057f) and must wait again,
    // or the host does not wait for a child while it walks it.
    //
    // A crash handler (SIGSEGV, SIGABRT, ...) may call this with its ucontext_t on a walker built
    // before the fault. The walk allocates and takes the symbolizer's locks: a fault inside the
    // allocator, the dynamic linker or a walk of the same thread would wait forever.
    int ShowCallstack(DWORD threadId = 0, const CONTEXT* context = nullptr,
                      PReadProcessMemoryRoutine readMemoryFunction = nullptr, void* userData = nullptr);
    // The read-memory function given to the running walk, else process_vm_readv of the walked
    // process (ERROR_PARTIAL_COPY when not every byte was read). A failed read ends the walk
    // with one "StackWalk64" report.
    static int myReadProcMem(HANDLE process, uint64_t baseAddress, void* buffer, DWORD size,
                             DWORD* bytesRead);

    // Options bits consulted.
    static constexpr int kOptionFileVersion = 0x08;
    static constexpr int kOptionBuildSearchPath = 0x10;
    static constexpr int kDefaultOptions = 63;

protected:
    virtual void OnSymInit(const char* searchPath, DWORD symbolOptions, const char* userName);
    virtual void OnLoadModule(const char* imagePath, const char* moduleName, uint64_t baseAddress, DWORD size,
                              DWORD result, const char* symbolType, const char* loadedImageName,
                              uint64_t fileVersion);
    virtual void OnCallstackEntry(CallstackEntryType type, CallstackEntry& entry);
    virtual void OnDbgHelpErr(const char* function, DWORD lastError, uint64_t address);
    virtual void OnOutput(const char* text);

private:
    void Init(int options, const char* symbolPath, const wchar_t* outputFile, DWORD processId,
              HANDLE process);
    friend struct StackWalkerInternal;

    StackWalkerInternal* mpInternal;
    HANDLE mhProcess;
    DWORD mProcessId;
    int mModulesLoaded;
    char* mSymPath;
    FILE* mOutputFile;
    int mOptions;
};

// The calling thread's stack to the debugger output.
ZOLT_COMMON_CAPI void DumpThreadStack();
// Every thread's stack to the debugger output and, when given, into outputFile; the per-thread
// headers go to the trace channel only.
ZOLT_COMMON_CAPI void DumpAllThreadsStack(const wchar_t* outputFile);
