#pragma once
// Names, source lines and modules for code addresses of a process, and walks of its threads'
// stacks. For this process names come from the dynamic linker (dladdr1) and, when libdw can be
// loaded at run time, from full symbol tables with file and line; another process is served by
// libdw alone. Separate debug files and symbol servers are never consulted.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/platform/thread_registers_posix.h"

struct PlatformSymbolizer;

constexpr size_t kPlatformSymbolText = 1024;

// What is known of one code address; texts are empty when unknown.
struct PlatformFrameSymbol {
    char name[kPlatformSymbolText];  // the raw (mangled) symbol name
    uint64_t offsetFromSymbol;
    char file[kPlatformSymbolText];
    uint32_t line;
    char moduleName[kPlatformSymbolText];  // base name of the module file
    char modulePath[kPlatformSymbolText];  // the file the module was loaded from
    uint64_t moduleBase;
    const char* symbolType;  // null when the module is unknown
};

// Lookup steps that found nothing, in the order a walker reports them.
constexpr unsigned kPlatformNoSymbol = 1;
constexpr unsigned kPlatformNoLine = 2;
constexpr unsigned kPlatformNoModule = 4;

struct PlatformModule {
    std::string path;
    std::string name;
    uint64_t base;
    uint32_t size;           // span of the loadable segments
    const char* symbolType;  // "-exported-", "SYM" or "PDB"
};

// One unwound frame; exact when the address is an interrupted instruction rather than a return
// address.
struct PlatformUnwoundFrame {
    uint64_t address;
    bool exact;
};

// Why a walk ended.
enum class PlatformUnwindEnd {
    stackEnd,      // the outermost frame, a repeated frame or the frame limit
    readFailed,    // the reader refused a word
    unwindFailed,  // no way found from a frame to its caller
    unavailable,   // no unwinder (libdw not loaded)
};

// Reads one 8-byte word of the walked process; false ends the walk.
typedef bool (*PlatformWordReader)(uint64_t address, uint64_t* word, void* context);

// Null when no symbolizer can work (only through the test seam below). processId 0 is this
// process.
PlatformSymbolizer* PlatformSymbolizerOpen(int processId = 0);
void PlatformSymbolizerClose(PlatformSymbolizer* symbolizer);
// True when file and line can be looked up (libdw loaded).
bool PlatformSymbolizerHasLines(const PlatformSymbolizer* symbolizer);
// address is a return address unless exact (an interrupted instruction): lookups then use the
// byte before it, inside the call. Returns the kPlatformNo* bits of the steps that failed.
unsigned PlatformSymbolizerLookup(PlatformSymbolizer* symbolizer, uint64_t address, bool exact,
                                  PlatformFrameSymbol* out);
// Calls visit for every module loaded in the process: for this one in the dynamic linker's
// order, for another in address order.
void PlatformSymbolizerModules(PlatformSymbolizer* symbolizer, void (*visit)(const PlatformModule&, void*),
                               void* context);

// True when stacks can be walked (libdw loaded, its unwinder set up).
bool PlatformSymbolizerCanUnwind(PlatformSymbolizer* symbolizer);
// Walks threadId of the symbolizer's process from start (held still by the caller, or the
// thread itself), innermost first, appending at most maxFrames frames.
PlatformUnwindEnd PlatformSymbolizerUnwind(PlatformSymbolizer* symbolizer, int threadId,
                                           const PlatformRegisters& start, PlatformWordReader read,
                                           void* readContext, size_t maxFrames,
                                           std::vector<PlatformUnwoundFrame>& frames);
// The calling thread of this process, innermost first, beginning with the function that called
// this one (at the return into it).
PlatformUnwindEnd PlatformSymbolizerUnwindHere(PlatformSymbolizer* symbolizer, PlatformWordReader read,
                                               void* readContext, size_t maxFrames,
                                               std::vector<PlatformUnwoundFrame>& frames);

// abi::__cxa_demangle: the full text, and the name alone cut at its parameter list. False (both
// empty) when the name is no mangled C++ name.
bool PlatformDemangle(const char* mangled, std::string& full, std::string& nameOnly);

// The login name of the process's user, empty when unknown.
std::string PlatformUserName();
// The program file's path (/proc/self/exe) and the current folder.
std::string PlatformProgramPath();
std::string PlatformCurrentFolder();

// Test seams: the libdw file name tried (null: "libdw.so.1"), and whether any symbolizer opens.
void PlatformSymbolizerSetLibdwName(const char* name);
void PlatformSymbolizerSetAvailable(bool available);
