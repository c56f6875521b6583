#pragma once
// Call-stack dumps of this process's threads: function names, source lines and modules.
// The calling thread walks its own stack; other threads are asked through a signal and are
// never suspended. One walk runs at a time in the process.
#include <cstdint>
#include <cstdio>
#include <cwchar>

#include "common/platform/win_types.h"
#include "common/platform/zolt_common_export.h"

// The platform's saved register state; walks from a given context are not supported here.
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

    // processId 0 and a null process mean this process (the only one whose stacks are shown).
    // Options 63; the lines go to the debugger output and, when given, into outputFile.
    StackWalker(const wchar_t* outputFile = nullptr, DWORD processId = 0, HANDLE process = nullptr);
    // A non-null symbolPath is kept and sets option 0x10 (build the search path).
    StackWalker(int options, const char* symbolPath, const wchar_t* outputFile, DWORD processId,
                HANDLE process);
    virtual ~StackWalker();
    StackWalker(const StackWalker&) = delete;
    StackWalker& operator=(const StackWalker&) = delete;

    // 1 when the symbolizer is ready and the modules are registered; else 0 with the last error
    // ERROR_DLL_INIT_FAILED.
    int LoadModules();
    // threadId 0 is the calling thread. 0 when the symbolizer is not ready, a context is given,
    // the process is another one, or the thread does not answer within a second.
    int ShowCallstack(DWORD threadId = 0, const CONTEXT* context = nullptr,
                      PReadProcessMemoryRoutine readMemoryFunction = nullptr, void* userData = nullptr);
    // The read-memory function given to the running walk, else process_vm_readv.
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
