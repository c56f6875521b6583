#include "common/base/StackWalker.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "common/base/DbgOutput.h"
#include "common/base/GetFileVersion.h"
#include "common/base/width_convert_internal.h"
#include "common/platform/process_ids.h"
#include "common/platform/process_wide/debug_output.h"
#include "common/platform/process_wide/last_error.h"
#include "common/platform/stack_capture_posix.h"
#include "common/platform/symbolizer_posix.h"
#include "common/platform/thread_attach_posix.h"
#include "common/platform/thread_registers_posix.h"

namespace {
// Load line numbers, fail critical errors quietly: the options a walker asks of its symbolizer.
constexpr DWORD kSymbolOptions = 0x210;
constexpr size_t kSearchPathLength = 4096;
constexpr uint32_t kAnswerTimeoutMs = 1000;
constexpr uint32_t kAttachTimeoutMs = 2000;
// Only against a corrupt stack whose frames unwind in a cycle; deeper than any real stack of
// 16-byte frames in 8 MiB.
constexpr size_t kMaxFrames = size_t{1} << 20;
constexpr int kMaxLineLength = 1024;

// One walk at a time: the read-memory function below is process-wide, and so is the answer slot
// of a signalled thread. Recursive, so that a subclass may walk again from its callbacks.
std::recursive_mutex gWalkLock;
PReadProcessMemoryRoutine gReadMemory = nullptr;
void* gReadMemoryUserData = nullptr;
int gReadMemoryProcess = 0;

// The walk's reader for the length of the walk: its userData may live on the caller's stack, so
// it is not kept once the walk is over (an inner walk from a callback puts the outer one back).
class WalkReader {
public:
    WalkReader(PReadProcessMemoryRoutine function, void* userData, int process)
        : mFunction(gReadMemory), mUserData(gReadMemoryUserData), mProcess(gReadMemoryProcess) {
        gReadMemory = function;
        gReadMemoryUserData = userData;
        gReadMemoryProcess = process;
    }
    ~WalkReader() {
        gReadMemory = mFunction;
        gReadMemoryUserData = mUserData;
        gReadMemoryProcess = mProcess;
    }
    WalkReader(const WalkReader&) = delete;
    WalkReader& operator=(const WalkReader&) = delete;

private:
    PReadProcessMemoryRoutine mFunction;
    void* mUserData;
    int mProcess;
};

DWORD AttachError(int error) {
    switch (error) {
        case EPERM:
        case EACCES:
            return ERROR_ACCESS_DENIED;
        case ESRCH:
            return ERROR_INVALID_PARAMETER;
        case ETIMEDOUT:
            return ERROR_TIMEOUT;
        default:
            return ERROR_GEN_FAILURE;
    }
}

// The unwinder's word reads, through the walk's read-memory function.
bool ReadStackWord(uint64_t address, uint64_t* word, void* process) {
    DWORD got = 0;
    return StackWalker::myReadProcMem(static_cast<HANDLE>(process), address, word, sizeof *word, &got) != 0 &&
           got == sizeof *word;
}

template <size_t N>
void CopyText(char (&out)[N], const char* text) {
    size_t n = text != nullptr ? strnlen(text, N - 1) : 0;
    if (n > 0) std::memcpy(out, text, n);
    out[n] = '\0';
}

void AppendPart(std::string& path, const char* part) {
    path += part;
    path += ';';
}

uint64_t VersionAsNumber(const char* text) {
    uint64_t value = 0;
    const char* p = text;
    for (int field = 0; field < 4; ++field) {
        char* end = nullptr;
        unsigned long part = std::strtoul(p, &end, 10);
        if (end == p) part = 0;
        value = (value << 16) | (part & 0xFFFFu);
        p = end;
        if (*p == '.') ++p;
    }
    return value;
}
}  // namespace

struct StackWalkerInternal {
    PlatformSymbolizer* symbolizer = nullptr;
    std::string searchPath;
    // Registered once, also by an attempt that failed for want of libdw: a repeated call must
    // not hand the same modules to OnLoadModule again.
    bool modulesRegistered = false;

    // Hands every module of the walked process to OnLoadModule; false when none could be listed.
    static bool RegisterModules(StackWalker& walker);

    // Names the frames and hands them to the walker's callbacks.
    // A walk that ended before the end of the stack is reported with endError.
    static void ShowFrames(StackWalker& walker, const std::vector<PlatformUnwoundFrame>& frames,
                           PlatformUnwindEnd end, DWORD endError);
};

StackWalker::StackWalker(const wchar_t* outputFile, DWORD processId, HANDLE process) {
    Init(kDefaultOptions, nullptr, outputFile, processId, process);
}

StackWalker::StackWalker(int options, const char* symbolPath, const wchar_t* outputFile, DWORD processId,
                         HANDLE process) {
    Init(options, symbolPath, outputFile, processId, process);
}

void StackWalker::Init(int options, const char* symbolPath, const wchar_t* outputFile, DWORD processId,
                       HANDLE process) {
    mpInternal = new StackWalkerInternal();
    mhProcess = process;
    mProcessId = processId != 0 ? processId : static_cast<DWORD>(PlatformProcessId());
    mModulesLoaded = 0;
    mSymPath = nullptr;
    mOutputFile = nullptr;
    mOptions = options;
    if (symbolPath != nullptr) {
        mSymPath = strdup(symbolPath);
        mOptions |= kOptionBuildSearchPath;
    }
    if (outputFile != nullptr) mOutputFile = std::fopen(ToNarrowText(outputFile, -1).c_str(), "wb");
    // Virtual calls reach only this class while it is constructed, as on every platform.
    LoadModules();
}

StackWalker::~StackWalker() {
    std::free(mSymPath);
    if (mOutputFile != nullptr) std::fclose(mOutputFile);
    PlatformSymbolizerClose(mpInternal->symbolizer);
    delete mpInternal;
}

int StackWalker::LoadModules() {
    if (mpInternal == nullptr) return 0;
    if (mModulesLoaded) return 1;
    std::lock_guard<std::recursive_mutex> guard(gWalkLock);
    if (mpInternal->symbolizer == nullptr) {
        const bool own = mProcessId == static_cast<DWORD>(PlatformProcessId());
        mpInternal->symbolizer = PlatformSymbolizerOpen(own ? 0 : static_cast<int>(mProcessId));
        if (mpInternal->symbolizer == nullptr) {
            OnDbgHelpErr("Error while initializing dbghelp.dll", 0, 0);
            PlatformSetLastError(ERROR_DLL_INIT_FAILED);
            return 0;
        }
        std::string path;
        if (mOptions & kOptionBuildSearchPath) {
            if (mSymPath != nullptr) AppendPart(path, mSymPath);
            AppendPart(path, ".");
            AppendPart(path, PlatformCurrentFolder().c_str());
            std::string program = PlatformProgramPath();
            const size_t cut = program.find_last_of("\\/:");
            AppendPart(path, program.substr(0, cut == std::string::npos ? 0 : cut).c_str());
            for (const char* name : {"_NT_SYMBOL_PATH", "_NT_ALTERNATE_SYMBOL_PATH"})
                if (const char* value = std::getenv(name)) AppendPart(path, value);
            if (const char* root = std::getenv("SYSTEMROOT")) {
                AppendPart(path, root);
                AppendPart(path, (std::string(root) + "\\system32").c_str());
            }
            const char* drive = std::getenv("SYSTEMDRIVE");
            const char* server = std::getenv("DEBUGINFOD_URLS");
            AppendPart(path, (std::string("SRV*") + (drive != nullptr ? drive : "c:") + "\\websymbols*" +
                              (server != nullptr ? server : ""))
                                 .c_str());
            if (path.size() > kSearchPathLength - 1) path.resize(kSearchPathLength - 1);
        }
        mpInternal->searchPath = path;
        OnSymInit(path.c_str(), kSymbolOptions, PlatformUserName().c_str());
    }

    if (!mpInternal->modulesRegistered && !StackWalkerInternal::RegisterModules(*this)) {
        // No module could be listed: the process is gone, or its maps may not be read.
        PlatformSetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    // Without libdw this process's threads are still walked by the dynamic symbol table, but
    // there is no file and line, no saved context and no other process: not ready.
    if (!PlatformSymbolizerHasLines(mpInternal->symbolizer)) {
        OnDbgHelpErr("Error while initializing dbghelp.dll", 0, 0);
        PlatformSetLastError(ERROR_DLL_INIT_FAILED);
        return 0;
    }
    mModulesLoaded = 1;
    return 1;
}

bool StackWalkerInternal::RegisterModules(StackWalker& walker) {
    struct Visit {
        StackWalker* walker;
        int count;
    } visit{&walker, 0};
    PlatformSymbolizerModules(
        walker.mpInternal->symbolizer,
        [](const PlatformModule& module, void* context) {
            auto* v = static_cast<Visit*>(context);
            uint64_t version = 0;
            if (v->walker->mOptions & StackWalker::kOptionFileVersion) {
                char text[64];
                if (GetFileVersionA(module.path.c_str(), text, sizeof text)) version = VersionAsNumber(text);
            }
            v->walker->OnLoadModule(module.path.c_str(), module.name.c_str(), module.base, module.size, 0,
                                    module.symbolType, module.path.c_str(), version);
            ++v->count;
        },
        &visit);
    walker.mpInternal->modulesRegistered = visit.count > 0;
    return walker.mpInternal->modulesRegistered;
}

int StackWalker::ShowCallstack(DWORD threadId, const CONTEXT* context,
                               PReadProcessMemoryRoutine readMemoryFunction, void* userData) {
    std::lock_guard<std::recursive_mutex> guard(gWalkLock);
    PlatformSymbolizer* symbolizer = mpInternal != nullptr ? mpInternal->symbolizer : nullptr;
    const bool ownProcess = mProcessId == static_cast<DWORD>(PlatformProcessId());
    // A saved context and another process are walked by the unwinder alone.
    if (symbolizer == nullptr ||
        ((context != nullptr || !ownProcess) && !PlatformSymbolizerCanUnwind(symbolizer))) {
        PlatformSetLastError(ERROR_DLL_INIT_FAILED);
        return 0;
    }
    const int ownThread = PlatformThreadId();
    const int thread = threadId != 0 ? static_cast<int>(threadId)
                       : ownProcess  ? ownThread
                                     : static_cast<int>(mProcessId);
    char line[kMaxLineLength];
    std::snprintf(line, sizeof line, "ShowCallstack: thread id=%d\r\n", thread);
    OnOutput(line);

    WalkReader reader(readMemoryFunction, userData, static_cast<int>(mProcessId));

    // The context is copied before anything else runs on this stack.
    PlatformRegisters given{};
    if (context != nullptr) PlatformRegistersFromContext(context, &given);
    std::vector<PlatformUnwoundFrame> frames;
    PlatformUnwindEnd end = PlatformUnwindEnd::stackEnd;
    if (!ownProcess) {
        PlatformStoppedThread stopped(static_cast<int>(mProcessId), thread, kAttachTimeoutMs);
        if (stopped.Error() != 0) {
            const DWORD error = AttachError(stopped.Error());
            OnDbgHelpErr("OpenThread", error, 0);
            PlatformSetLastError(error);
            return 0;
        }
        end = PlatformSymbolizerUnwind(symbolizer, thread, context != nullptr ? given : stopped.Registers(),
                                       ReadStackWord, mhProcess, kMaxFrames, frames);
    } else if (context != nullptr) {
        end =
            PlatformSymbolizerUnwind(symbolizer, thread, given, ReadStackWord, mhProcess, kMaxFrames, frames);
    } else if (thread == ownThread && PlatformSymbolizerCanUnwind(symbolizer)) {
        // The walk begins in this function, whose own frame is not shown.
        end = PlatformSymbolizerUnwindHere(symbolizer, ReadStackWord, mhProcess, kMaxFrames + 1, frames);
        if (!frames.empty()) frames.erase(frames.begin());
    } else {
        // Another thread of this process answers a signal with its own stack (never suspended);
        // without libdw the calling thread's stack comes from the same unwinder.
        std::vector<uint64_t> addresses;
        if (thread == ownThread) {
            PlatformCaptureOwnStack(addresses, 1);  // without this function
        } else if (const int error = PlatformCaptureThreadStack(thread, addresses, kAnswerTimeoutMs)) {
            PlatformSetLastError(AttachError(error));
            return 0;
        }
        for (size_t i = 0; i < addresses.size(); ++i)
            frames.push_back(PlatformUnwoundFrame{addresses[i], thread != ownThread && i == 0});
    }
    if (end == PlatformUnwindEnd::unavailable) {
        PlatformSetLastError(ERROR_DLL_INIT_FAILED);
        return 0;
    }
    // The reader's error, before the callbacks below can change it.
    if (end == PlatformUnwindEnd::unwindFailed) PlatformSetLastError(ERROR_GEN_FAILURE);
    const DWORD endError = PlatformGetLastError();
    StackWalkerInternal::ShowFrames(*this, frames, end, endError);
    std::snprintf(line, sizeof line, "ShowCallstack End: thread id=%d\r\n\r\n", thread);
    OnOutput(line);
    return 1;
}

void StackWalkerInternal::ShowFrames(StackWalker& walker, const std::vector<PlatformUnwoundFrame>& frames,
                                     PlatformUnwindEnd end, DWORD endError) {
    using CallstackEntry = StackWalker::CallstackEntry;
    auto* entry = new CallstackEntry;
    bool reachedEnd = !frames.empty() && end == PlatformUnwindEnd::stackEnd;
    for (size_t i = 0; i < frames.size(); ++i) {
        std::memset(entry, 0, sizeof *entry);
        entry->offset = frames[i].address;
        if (i > 0 && frames[i].address == frames[i - 1].address) {
            walker.OnDbgHelpErr("StackWalk64-Endless-Callstack!", 0, entry->offset);
            reachedEnd = false;
            end = PlatformUnwindEnd::stackEnd;  // reported already
            break;
        }
        if (entry->offset != 0) {
            PlatformFrameSymbol* symbol = new PlatformFrameSymbol;
            const unsigned failed = PlatformSymbolizerLookup(walker.mpInternal->symbolizer, entry->offset,
                                                             frames[i].exact, symbol);
            if (failed & kPlatformNoSymbol) {
                walker.OnDbgHelpErr("SymGetSymFromAddr64", ERROR_INVALID_ADDRESS, entry->offset);
            } else {
                CopyText(entry->name, symbol->name);
                entry->offsetFromSymbol = symbol->offsetFromSymbol;
                std::string full;
                std::string nameOnly;
                if (PlatformDemangle(symbol->name, full, nameOnly)) {
                    CopyText(entry->undName, nameOnly.c_str());
                    CopyText(entry->undFullName, full.c_str());
                }
            }
            if (failed & kPlatformNoLine) {
                walker.OnDbgHelpErr("SymGetLineFromAddr64", ERROR_INVALID_ADDRESS, entry->offset);
            } else if (symbol->file[0] != '\0') {
                CopyText(entry->lineFileName, symbol->file);
                entry->lineNumber = symbol->line;
            }
            if (failed & kPlatformNoModule) {
                walker.OnDbgHelpErr("SymGetModuleInfo64", ERROR_MOD_NOT_FOUND, entry->offset);
            } else {
                entry->symTypeString = symbol->symbolType;
                CopyText(entry->moduleName, symbol->moduleName);
                entry->baseOfImage = symbol->moduleBase;
                CopyText(entry->loadedImageName, symbol->modulePath);
            }
            delete symbol;
        }
        walker.OnCallstackEntry(i == 0 ? StackWalker::firstEntry : StackWalker::nextEntry, *entry);
    }
    // The end of the stack: the last frame once more, as the closing entry.
    if (reachedEnd) walker.OnCallstackEntry(StackWalker::lastEntry, *entry);
    delete entry;
    // A step that could not be taken ends the walk with one report, at the last frame reached.
    if (end != PlatformUnwindEnd::stackEnd)
        walker.OnDbgHelpErr("StackWalk64", endError, frames.empty() ? 0 : frames.back().address);
}

int StackWalker::myReadProcMem(HANDLE process, uint64_t baseAddress, void* buffer, DWORD size,
                               DWORD* bytesRead) {
    if (gReadMemory != nullptr)
        return gReadMemory(process, baseAddress, buffer, size, bytesRead, gReadMemoryUserData);
    const int target = gReadMemoryProcess != 0 ? gReadMemoryProcess : PlatformProcessId();
    uint32_t read = 0;
    const bool ok = PlatformReadProcessMemory(target, baseAddress, buffer, size, &read);
    if (bytesRead != nullptr) *bytesRead = read;
    if (!ok || read < size) PlatformSetLastError(ERROR_PARTIAL_COPY);
    return ok ? 1 : 0;
}

void StackWalker::OnSymInit(const char*, DWORD, const char*) {}

void StackWalker::OnLoadModule(const char*, const char*, uint64_t, DWORD, DWORD, const char*, const char*,
                               uint64_t) {}

void StackWalker::OnCallstackEntry(CallstackEntryType type, CallstackEntry& entry) {
    if (type == lastEntry || entry.offset == 0) return;
    const char* name = entry.undFullName[0] != '\0' ? entry.undFullName
                       : entry.undName[0] != '\0'   ? entry.undName
                       : entry.name[0] != '\0'      ? entry.name
                                                    : "(function-name not available)";
    // Room for the longest texts; the line itself is cut to kMaxLineLength - 1 characters.
    char line[kMaxLineLength * 3];
    if (entry.lineFileName[0] != '\0') {
        std::snprintf(line, sizeof line, "%s (%d): %s\r\n", entry.lineFileName,
                      static_cast<int>(entry.lineNumber), name);
    } else {
        const char* module = entry.moduleName[0] != '\0' ? entry.moduleName : "(module-name not available)";
        std::snprintf(line, sizeof line, "%p (%s): %s: %s\r\n", reinterpret_cast<void*>(entry.offset), module,
                      "(filename not available)", name);
    }
    line[kMaxLineLength - 1] = '\0';
    OnOutput(line);
}

void StackWalker::OnDbgHelpErr(const char*, DWORD, uint64_t) {}

void StackWalker::OnOutput(const char* text) {
    OutputDebugStringA(text);
    if (mOutputFile != nullptr && text != nullptr) {
        std::fwrite(text, 1, std::strlen(text), mOutputFile);
        std::fflush(mOutputFile);
    }
}

void DumpThreadStack() {
    StackWalker walker;
    walker.ShowCallstack();
}

void DumpAllThreadsStack(const wchar_t* outputFile) {
    const std::vector<int> threads = PlatformListThreads();
    if (threads.empty()) return;
    StackWalker walker(outputFile);
    DbgOutputA(DBG_LEVEL_INFO, "dump thread callstack...\r\n\r\n");
    for (int thread : threads) {
        int priority = 0;
        int nice = 0;
        PlatformThreadPriorities(thread, &priority, &nice);
        DbgOutputA(DBG_LEVEL_INFO, "THREAD ID=0x%08X, base priority=%d, delta priority=%d\r\n",
                   static_cast<unsigned>(thread), priority, nice);
        walker.ShowCallstack(static_cast<DWORD>(thread));
        DbgOutputA(DBG_LEVEL_INFO, "THREAD ID=0x%08X dump complete\r\n\r\n", static_cast<unsigned>(thread));
    }
}
