#include "common/base/StackWalker.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "common/base/DbgOutput.h"
#include "common/base/GetFileVersion.h"
#include "common/base/width_convert_internal.h"
#include "common/platform/debug_output.h"
#include "common/platform/last_error.h"
#include "common/platform/process_ids.h"
#include "common/platform/stack_capture_posix.h"
#include "common/platform/symbolizer_posix.h"

namespace {
constexpr DWORD kErrorDllInitFailed = 1114;  // ERROR_DLL_INIT_FAILED
constexpr DWORD kErrorInvalidAddress = 487;  // ERROR_INVALID_ADDRESS
constexpr DWORD kErrorModuleNotFound = 126;  // ERROR_MOD_NOT_FOUND
// Load line numbers, fail critical errors quietly: the options a walker asks of its symbolizer.
constexpr DWORD kSymbolOptions = 0x210;
constexpr size_t kSearchPathLength = 4096;
constexpr uint32_t kAnswerTimeoutMs = 1000;
constexpr int kMaxLineLength = 1024;

// One walk at a time: the read-memory function below is process-wide, and so is the answer slot
// of a signalled thread. Recursive, so that a subclass may walk again from its callbacks.
std::recursive_mutex gWalkLock;
PReadProcessMemoryRoutine gReadMemory = nullptr;
void* gReadMemoryUserData = nullptr;
int gReadMemoryProcess = 0;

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
        mpInternal->symbolizer = PlatformSymbolizerOpen();
        if (mpInternal->symbolizer == nullptr) {
            OnDbgHelpErr("Error while initializing dbghelp.dll", 0, 0);
            PlatformSetLastError(kErrorDllInitFailed);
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

    struct Visit {
        StackWalker* walker;
        int count;
    } visit{this, 0};
    PlatformSymbolizerModules(
        mpInternal->symbolizer,
        [](const PlatformModule& module, void* context) {
            auto* v = static_cast<Visit*>(context);
            uint64_t version = 0;
            if (v->walker->mOptions & kOptionFileVersion) {
                char text[64];
                if (GetFileVersionA(module.path.c_str(), text, sizeof text)) version = VersionAsNumber(text);
            }
            v->walker->OnLoadModule(module.path.c_str(), module.name.c_str(), module.base, module.size, 0,
                                    module.symbolType, module.path.c_str(), version);
            ++v->count;
        },
        &visit);
    if (visit.count > 0) mModulesLoaded = 1;
    return mModulesLoaded;
}

int StackWalker::ShowCallstack(DWORD threadId, const CONTEXT* context,
                               PReadProcessMemoryRoutine readMemoryFunction, void* userData) {
    std::lock_guard<std::recursive_mutex> guard(gWalkLock);
    PlatformSymbolizer* symbolizer = mpInternal != nullptr ? mpInternal->symbolizer : nullptr;
    if (symbolizer == nullptr) {
        PlatformSetLastError(kErrorDllInitFailed);
        return 0;
    }
    const int ownThread = PlatformThreadId();
    const int thread = threadId != 0 ? static_cast<int>(threadId) : ownThread;
    char line[kMaxLineLength];
    std::snprintf(line, sizeof line, "ShowCallstack: thread id=%d\r\n", thread);
    OnOutput(line);

    gReadMemory = readMemoryFunction;
    gReadMemoryUserData = userData;
    gReadMemoryProcess = static_cast<int>(mProcessId);

    // Saved register states and other processes cannot be walked here.
    if (context != nullptr || mProcessId != static_cast<DWORD>(PlatformProcessId())) return 0;
    std::vector<uint64_t> frames;
    bool firstExact = false;
    if (thread == ownThread) {
        PlatformCaptureOwnStack(frames, 1);  // without this function
    } else {
        if (!PlatformCaptureThreadStack(thread, frames, kAnswerTimeoutMs)) return 0;
        firstExact = true;
    }

    auto* entry = new CallstackEntry;
    bool reachedEnd = !frames.empty();
    for (size_t i = 0; i < frames.size(); ++i) {
        std::memset(entry, 0, sizeof *entry);
        entry->offset = frames[i];
        if (i > 0 && frames[i] == frames[i - 1]) {
            OnDbgHelpErr("StackWalk64-Endless-Callstack!", 0, entry->offset);
            reachedEnd = false;
            break;
        }
        if (entry->offset != 0) {
            PlatformFrameSymbol* symbol = new PlatformFrameSymbol;
            const unsigned failed =
                PlatformSymbolizerLookup(symbolizer, entry->offset, firstExact && i == 0, symbol);
            if (failed & kPlatformNoSymbol) {
                OnDbgHelpErr("SymGetSymFromAddr64", kErrorInvalidAddress, entry->offset);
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
                OnDbgHelpErr("SymGetLineFromAddr64", kErrorInvalidAddress, entry->offset);
            } else if (symbol->file[0] != '\0') {
                CopyText(entry->lineFileName, symbol->file);
                entry->lineNumber = symbol->line;
            }
            if (failed & kPlatformNoModule) {
                OnDbgHelpErr("SymGetModuleInfo64", kErrorModuleNotFound, entry->offset);
            } else {
                entry->symTypeString = symbol->symbolType;
                CopyText(entry->moduleName, symbol->moduleName);
                entry->baseOfImage = symbol->moduleBase;
                CopyText(entry->loadedImageName, symbol->modulePath);
            }
            delete symbol;
        }
        OnCallstackEntry(i == 0 ? firstEntry : nextEntry, *entry);
    }
    // The end of the stack: the last frame once more, as the closing entry.
    if (reachedEnd) OnCallstackEntry(lastEntry, *entry);
    delete entry;

    std::snprintf(line, sizeof line, "ShowCallstack End: thread id=%d\r\n\r\n", thread);
    OnOutput(line);
    return 1;
}

int StackWalker::myReadProcMem(HANDLE process, uint64_t baseAddress, void* buffer, DWORD size,
                               DWORD* bytesRead) {
    if (gReadMemory != nullptr)
        return gReadMemory(process, baseAddress, buffer, size, bytesRead, gReadMemoryUserData);
    const int target = gReadMemoryProcess != 0 ? gReadMemoryProcess : PlatformProcessId();
    uint32_t read = 0;
    const bool ok = PlatformReadProcessMemory(target, baseAddress, buffer, size, &read);
    if (bytesRead != nullptr) *bytesRead = read;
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
