/*
 * Turns code addresses of this or another process into symbol names, source lines and modules, and
 * walks thread stacks through libdw. Opening a symbolizer decides its source: this process goes
 * through one shared libdw session under a lock, with the dynamic linker filling in names libdw
 * lacks, while another process gets a library reference and a session of its own. Lookups, module
 * lists and walks then borrow the right session through one small holder. The shared session is
 * refreshed on open and before a walk, not on a lookup. The helpers for demangling, the user name
 * and paths stand apart from that state.
 */
#include "common/platform/symbolizer_posix.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <link.h>
#include <pwd.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "common/platform/libdw_library.h"
#include "common/platform/libdw_session_posix.h"
#include "common/platform/process_modules_posix.h"

namespace {
constexpr char kDefaultLibdw[] = "libdw.so.1";
constexpr char kTypeExported[] = "-exported-";
constexpr char kTypeFullTable[] = "SYM";
constexpr char kTypeLines[] = "PDB";
constexpr unsigned kNothingFound = kPlatformNoSymbol | kPlatformNoLine | kPlatformNoModule;

// Guards gLibdwName alone. LibdwName() hands out a copy, so this lock is not held while libdw
// loads.
std::mutex gSeamLock;
std::string gLibdwName = kDefaultLibdw;
std::atomic<bool> gAvailable{true};

// Text longer than 1023 bytes is cut, and null gives an empty string, so the result is terminated
// in each case.
void CopyText(char (&out)[kPlatformSymbolText], const char* text) {
    size_t n = text != nullptr ? strnlen(text, sizeof out - 1) : 0;
    if (n > 0) std::memcpy(out, text, n);
    out[n] = '\0';
}

const char* BaseName(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash != nullptr ? slash + 1 : path;
}

std::string LibdwName() {
    std::lock_guard<std::mutex> guard(gSeamLock);
    return gLibdwName;
}

// One libdw session serves every walker of this process: reading the process's modules and
// their tables costs far more than a walk. It is rebuilt when the dynamic linker's list of
// modules changed.
struct SharedSession {
    // Guards the members below. SessionUse holds it for a whole lookup or walk,
    // PlatformSymbolizerOpen while it refreshes.
    std::mutex lock;
    std::string libdwName;
    LibdwLibrary dw;
    LibdwSession session;
    bool open = false;
    // The linker's load and unload counters at the last open. They are compared only while open is
    // set, so the starting values never pass for a match.
    unsigned long long adds = ~0ull;
    unsigned long long subs = ~0ull;
    std::map<uint64_t, const char*> moduleTypes;  // by module base
};

SharedSession& Shared() {
    static SharedSession* shared = new SharedSession();  // lives to the end of the process
    return *shared;
}

// Copies the linker's load and unload counters. The nonzero return ends dl_iterate_phdr after its
// first entry.
int ReadGeneration(dl_phdr_info* info, size_t, void* context) {
    auto* generation = static_cast<unsigned long long*>(context);
    generation[0] = info->dlpi_adds;
    generation[1] = info->dlpi_subs;
    return 1;  // the counters are the same in every entry
}

// Under the shared lock: a session for the current modules, or false without libdw.
bool RefreshSession(SharedSession& shared, const std::string& libdwName) {
    if (shared.dw.library == nullptr || shared.libdwName != libdwName) {
        // The new library is loaded before the old one is given up, so a failed load leaves the
        // shared session as it was.
        LibdwLibrary loaded;
        if (!loaded.Load(libdwName)) return false;
        shared.session.Close();
        // Forces the reopening below even when the module counters have not changed.
        shared.open = false;
        shared.dw.Unload();
        shared.dw = loaded;
        shared.libdwName = libdwName;
    }
    // The counters are read before the session opens. A module loaded while it opens then makes
    // the stored values stale, and the next refresh opens it again.
    unsigned long long generation[2] = {0, 0};
    dl_iterate_phdr(ReadGeneration, generation);
    if (shared.open && generation[0] == shared.adds && generation[1] == shared.subs) return true;
    // A base address can be reused by another module after an unload, so types remembered for the
    // old list must go.
    shared.moduleTypes.clear();
    shared.open = shared.session.Open(&shared.dw, getpid());
    shared.adds = generation[0];
    shared.subs = generation[1];
    return shared.open;
}
}  // namespace

struct PlatformSymbolizer {
    bool lines = false;  // libdw serves this symbolizer
    int processId = 0;   // 0: this process
    // Another process: a library reference and a session of its own, reported anew per walk.
    LibdwLibrary dw;
    LibdwSession session;
    std::map<uint64_t, const char*> moduleTypes;
};

namespace {
// The session serving a symbolizer, held for one lookup or walk (the shared one under its lock).
struct SessionUse {
    // Owns the shared lock for this process and stays empty for another one.
    std::unique_lock<std::mutex> guard;
    LibdwLibrary* dw;
    LibdwSession* session;
    std::map<uint64_t, const char*>* types;
    bool lines;

    // Null without libdw, without an open session, or when no module covers the address; the
    // callers take null as "nothing known".
    Dwfl_Module* ModuleAt(uint64_t address) const {
        return lines && session->Handle() != nullptr
                   ? dw->addrModule(session->Handle(), static_cast<Dwarf_Addr>(address))
                   : nullptr;
    }
    // Asking for a module's DWARF data can mean reading its file, so the answer is kept per base.
    // The full-table type stands unless DWARF data is found.
    const char* TypeOf(uint64_t base, Dwfl_Module* module) {
        if (!lines) return kTypeExported;
        auto found = types->find(base);
        if (found != types->end()) return found->second;
        const char* type = kTypeFullTable;
        Dwarf_Addr bias = 0;
        if (module != nullptr && dw->getDwarf(module, &bias) != nullptr) type = kTypeLines;
        (*types)[base] = type;
        return type;
    }
};

// For this process the result carries the shared lock until it goes out of scope. The mutex is not
// recursive, so a second Use() on the same thread in that time would deadlock. Another process's
// session has no lock, so callers must not use one such symbolizer from two threads at once.
SessionUse Use(PlatformSymbolizer* symbolizer) {
    if (symbolizer->processId != 0)
        return SessionUse{
            {}, &symbolizer->dw, &symbolizer->session, &symbolizer->moduleTypes, symbolizer->lines};
    SharedSession& shared = Shared();
    return SessionUse{std::unique_lock<std::mutex>(shared.lock), &shared.dw, &shared.session,
                      &shared.moduleTypes, symbolizer->lines};
}

// The symbol libdw knows for at (address less the one byte of a return address); false when
// the address lies outside every symbol.
bool NameFromLibdw(SessionUse& use, Dwfl_Module* module, uint64_t at, uint64_t address,
                   PlatformFrameSymbol* out) {
    if (module == nullptr) return false;
    GElf_Off offset = 0;
    GElf_Sym sym{};
    const char* name = use.dw->addrInfo(module, at, &offset, &sym, nullptr, nullptr, nullptr);
    // An address at or past the symbol's end is refused, which also rules out symbols of size
    // zero.
    if (name == nullptr || offset >= sym.st_size) return false;
    CopyText(out->name, name);
    // The offset counts from the address the caller gave, not from at. With a symbol at 0x1000 and
    // return address 0x1010, at is 0x100f and offset 0xf, so the start is 0x1000 and the result
    // 0x10.
    out->offsetFromSymbol = address - (at - offset);
    return true;
}

bool LineFromLibdw(SessionUse& use, Dwfl_Module* module, uint64_t at, PlatformFrameSymbol* out) {
    if (module == nullptr) return false;
    Dwfl_Line* line = use.dw->getSrc(module, at);
    int lineNumber = 0;
    const char* file =
        line != nullptr ? use.dw->lineInfo(line, nullptr, &lineNumber, nullptr, nullptr, nullptr) : nullptr;
    if (file == nullptr || lineNumber <= 0) return false;
    CopyText(out->file, file);
    out->line = static_cast<uint32_t>(lineNumber);
    return true;
}

// Another process: everything comes from its libdw session.
unsigned LookupOther(SessionUse& use, uint64_t address, uint64_t at, PlatformFrameSymbol* out) {
    Dwfl_Module* module = use.ModuleAt(at);
    if (module == nullptr) return kNothingFound;
    unsigned failed = 0;
    if (!NameFromLibdw(use, module, at, address, out)) failed |= kPlatformNoSymbol;
    if (!LineFromLibdw(use, module, at, out)) failed |= kPlatformNoLine;
    Dwarf_Addr base = 0;
    const char* path =
        use.dw->moduleInfo(module, nullptr, &base, nullptr, nullptr, nullptr, nullptr, nullptr);
    if (path != nullptr) {
        CopyText(out->modulePath, path);
        CopyText(out->moduleName, BaseName(path));
        out->moduleBase = static_cast<uint64_t>(base);
        out->symbolType = use.TypeOf(out->moduleBase, module);
    } else {
        failed |= kPlatformNoModule;
    }
    return failed;
}
}  // namespace

PlatformSymbolizer* PlatformSymbolizerOpen(int processId) {
    if (!gAvailable.load()) return nullptr;
    const std::string libdwName = LibdwName();
    auto* symbolizer = new PlatformSymbolizer();
    // The process's own id is treated like 0, so it shares the common session and the dynamic
    // linker's names.
    if (processId != 0 && processId != getpid()) {
        symbolizer->processId = processId;
        symbolizer->lines = symbolizer->dw.Load(libdwName);
        // The result is not kept: ModuleAt() checks the handle at each lookup, and a walk opens
        // the session anew.
        if (symbolizer->lines) symbolizer->session.Open(&symbolizer->dw, processId);
        return symbolizer;
    }
    SharedSession& shared = Shared();
    std::lock_guard<std::mutex> guard(shared.lock);
    // Without libdw the symbolizer is still returned; names and modules then come from the dynamic
    // linker alone.
    symbolizer->lines = RefreshSession(shared, libdwName);
    return symbolizer;
}

void PlatformSymbolizerClose(PlatformSymbolizer* symbolizer) {
    if (symbolizer == nullptr) return;
    // The session was opened with a pointer to dw, so it is closed before the library goes. The
    // shared session is not touched here, as other symbolizers may be using it.
    symbolizer->session.Close();
    symbolizer->dw.Unload();
    delete symbolizer;
}

bool PlatformSymbolizerHasLines(const PlatformSymbolizer* symbolizer) {
    return symbolizer != nullptr && symbolizer->lines;
}

unsigned PlatformSymbolizerLookup(PlatformSymbolizer* symbolizer, uint64_t address, bool exact,
                                  PlatformFrameSymbol* out) {
    std::memset(out, 0, sizeof *out);
    // A call can be the last instruction of a function, and its return address then already
    // belongs to the next one. One byte back stays inside the call. Address 0 is left alone, since
    // subtracting would wrap around.
    const uint64_t at = exact || address == 0 ? address : address - 1;
    if (symbolizer->processId != 0) {
        SessionUse use = Use(symbolizer);
        return LookupOther(use, address, at, out);
    }
    unsigned failed = 0;

    Dl_info info{};
    void* symbolEntry = nullptr;
    // RTLD_DL_SYMENT also yields the ELF symbol entry, whose size is needed for the range check
    // below; plain dladdr gives only the start.
    const bool known = dladdr1(reinterpret_cast<void*>(at), &info, &symbolEntry, RTLD_DL_SYMENT) != 0;
    const auto* entry = static_cast<const ElfW(Sym)*>(symbolEntry);
    SessionUse use = Use(symbolizer);
    Dwfl_Module* module = use.ModuleAt(at);

    // libdw is asked first because full symbol tables also hold functions that are not exported.
    bool named = NameFromLibdw(use, module, at, address, out);
    // A hidden function is not in the dynamic table: the nearest exported symbol below it would
    // lend it a wrong name, so a symbol counts only when the address lies inside it.
    if (!named && known && info.dli_sname != nullptr && entry != nullptr && info.dli_saddr != nullptr) {
        const uint64_t start = reinterpret_cast<uint64_t>(info.dli_saddr);
        if (at >= start && at - start < entry->st_size) {
            CopyText(out->name, info.dli_sname);
            out->offsetFromSymbol = address - start;
            named = true;
        }
    }
    if (!named) failed |= kPlatformNoSymbol;

    // Without libdw there is no line lookup to fail.
    if (use.lines && !LineFromLibdw(use, module, at, out)) failed |= kPlatformNoLine;

    if (known && info.dli_fname != nullptr) {
        std::string path = info.dli_fname;
        // The main program has an empty name in the dynamic linker's list.
        if (path.empty()) path = PlatformProgramPath();
        CopyText(out->modulePath, path.c_str());
        CopyText(out->moduleName, BaseName(path.c_str()));
        out->moduleBase = reinterpret_cast<uint64_t>(info.dli_fbase);
        out->symbolType = use.TypeOf(out->moduleBase, module);
    } else {
        failed |= kPlatformNoModule;
    }
    return failed;
}

namespace {
// Runs once per loaded module and returns 0 to go on to the next. The span reaches from the lowest
// to the highest loadable address: segments at 0 with size 0x1000 and at 0x2000 with size 0x500
// give low 0, high 0x2500.
int CollectModule(dl_phdr_info* info, size_t, void* context) {
    auto* modules = static_cast<std::vector<PlatformModule>*>(context);
    uint64_t low = UINT64_MAX;
    uint64_t high = 0;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_LOAD) continue;
        low = std::min<uint64_t>(low, segment.p_vaddr);
        high = std::max<uint64_t>(high, segment.p_vaddr + segment.p_memsz);
    }
    // Without a loadable segment low and high keep their starting values, and the module is left
    // out.
    if (low > high) return 0;
    PlatformModule module;
    module.path = info->dlpi_name != nullptr ? info->dlpi_name : "";
    if (module.path.empty()) module.path = PlatformProgramPath();
    module.name = BaseName(module.path.c_str());
    module.base = info->dlpi_addr + low;
    module.size = static_cast<uint32_t>(high - low);
    module.symbolType = nullptr;
    modules->push_back(module);
    return 0;
}
}  // namespace

void PlatformSymbolizerModules(PlatformSymbolizer* symbolizer, void (*visit)(const PlatformModule&, void*),
                               void* context) {
    // Collected first: the callbacks run without the dynamic linker's lock held.
    std::vector<PlatformModule> modules;
    if (symbolizer->processId != 0) {
        modules = PlatformProcessModules(symbolizer->processId);
        SessionUse use = Use(symbolizer);
        for (PlatformModule& module : modules)
            module.symbolType = use.TypeOf(module.base, use.ModuleAt(module.base));
    } else {
        dl_iterate_phdr(CollectModule, &modules);
        SessionUse use = Use(symbolizer);
        for (PlatformModule& module : modules) {
            Dl_info info{};
            // Types are remembered under the base dladdr reports, the same key
            // PlatformSymbolizerLookup uses, so both share one entry per module.
            uint64_t base = module.base;
            if (dladdr(reinterpret_cast<void*>(module.base), &info) != 0)
                base = reinterpret_cast<uint64_t>(info.dli_fbase);
            module.symbolType = use.TypeOf(base, use.ModuleAt(module.base));
        }
    }
    // The walker's callbacks run without the lock.
    for (const PlatformModule& module : modules) visit(module, context);
}

bool PlatformSymbolizerCanUnwind(PlatformSymbolizer* symbolizer) {
    if (symbolizer == nullptr || !symbolizer->lines) return false;
    // Another process's session is reported anew at every walk.
    if (symbolizer->processId != 0) return true;
    SessionUse use = Use(symbolizer);
    return use.session->CanUnwind();
}

// For this process the shared lock is held for the whole walk, so other walks and lookups wait.
// The read callback runs under it and must not call back into a symbolizer of this process.
PlatformUnwindEnd PlatformSymbolizerUnwind(PlatformSymbolizer* symbolizer, int threadId,
                                           const PlatformRegisters& start, PlatformWordReader read,
                                           void* readContext, size_t maxFrames,
                                           std::vector<PlatformUnwoundFrame>& frames) {
    if (symbolizer == nullptr || !symbolizer->lines) return PlatformUnwindEnd::unavailable;
    SessionUse use = Use(symbolizer);
    if (symbolizer->processId != 0) {
        // Modules loaded since the last walk must be known to unwind through them.
        if (!use.session->Open(use.dw, symbolizer->processId)) return PlatformUnwindEnd::unwindFailed;
    } else {
        // Use() already holds the lock RefreshSession needs. Passing the loaded name keeps the
        // current library: a name set since then takes effect at the next open. The pointers in
        // use stay valid because the shared members are replaced in place.
        SharedSession& shared = Shared();
        if (!RefreshSession(shared, shared.libdwName)) return PlatformUnwindEnd::unavailable;
    }
    return use.session->Unwind(threadId, start, read, readContext, maxFrames, frames);
}

// Inlining would make __builtin_return_address(0) the return address of the caller's own frame,
// and the search below would skip the caller.
__attribute__((noinline)) PlatformUnwindEnd PlatformSymbolizerUnwindHere(
    PlatformSymbolizer* symbolizer, PlatformWordReader read, void* readContext, size_t maxFrames,
    std::vector<PlatformUnwoundFrame>& frames) {
    // The walk starts inside this function, whose frame stays live while the walk runs.
    ucontext_t here;
    getcontext(&here);
    PlatformRegisters start;
    PlatformRegistersFromContext(&here, &start);
    const uint64_t caller = reinterpret_cast<uint64_t>(__builtin_return_address(0));
    std::vector<PlatformUnwoundFrame> all;
    // One frame more than asked for is walked, to make up for this function's own frame, which is
    // dropped below.
    const PlatformUnwindEnd end = PlatformSymbolizerUnwind(symbolizer, static_cast<int>(syscall(SYS_gettid)),
                                                           start, read, readContext, maxFrames + 1, all);
    size_t first = 0;
    while (first < all.size() && all[first].address != caller) ++first;
    if (first == all.size()) first = all.empty() ? 0 : 1;  // only this function's own frame is known
    for (size_t i = first; i < all.size() && frames.size() < maxFrames; ++i) frames.push_back(all[i]);
    return end;
}

bool PlatformDemangle(const char* mangled, std::string& full, std::string& nameOnly) {
    full.clear();
    nameOnly.clear();
    if (mangled == nullptr || *mangled == '\0') return false;
    int status = 0;
    // The text comes from malloc and belongs to this function, so it is freed on both paths.
    char* text = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    if (status != 0 || text == nullptr) {
        std::free(text);
        return false;
    }
    full = text;
    std::free(text);
    // The name ends where its parameter list begins: the first "(" outside template arguments,
    // not counting "(anonymous namespace)" or the call operator's own "()".
    static const std::string kAnonymous = "(anonymous namespace)";
    static const std::string kCallOperator = "operator()";
    // Counts open template brackets, so "ns::A<void (int)>::run(int)" is cut at its second "(" and
    // gives "ns::A<void (int)>::run".
    int depth = 0;
    size_t cut = full.size();
    for (size_t i = 0; i < full.size(); ++i) {
        const char c = full[i];
        if (full.compare(i, kAnonymous.size(), kAnonymous) == 0) {
            i += kAnonymous.size() - 1;
        } else if (full.compare(i, kCallOperator.size(), kCallOperator) == 0) {
            // Stops on the last character of the match, as the loop adds one more.
            // "A::operator()(int)" thus gives "A::operator()".
            i += kCallOperator.size() - 1;
        } else if (c == '<') {
            ++depth;
        } else if (c == '>') {
            // A ">" with no open bracket, as in "A::operator->()", must not push the depth below
            // zero, or the "(" after it would not count.
            if (depth > 0) --depth;
        } else if (c == '(' && depth == 0) {
            cut = i;
            break;
        }
    }
    nameOnly = full.substr(0, cut);
    return true;
}

std::string PlatformUserName() {
    passwd entry{};
    passwd* found = nullptr;
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf returns -1 when there is no fixed limit; 16384 bytes are used then.
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384u);
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr)
        return {};
    // pw_name points into buffer, so it is copied into the returned string before buffer is
    // destroyed.
    return found->pw_name != nullptr ? found->pw_name : "";
}

std::string PlatformProgramPath() {
    std::vector<char> buffer(4096);
    ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    // readlink writes no terminator, so the length comes from its return value.
    return n > 0 ? std::string(buffer.data(), static_cast<size_t>(n)) : std::string();
}

std::string PlatformCurrentFolder() {
    std::vector<char> buffer(4096);
    return getcwd(buffer.data(), buffer.size()) != nullptr ? std::string(buffer.data()) : std::string();
}

// Affects symbolizers opened later. The next open for this process sees the changed name and
// replaces the shared library and session.
void PlatformSymbolizerSetLibdwName(const char* name) {
    std::lock_guard<std::mutex> guard(gSeamLock);
    gLibdwName = name != nullptr ? name : kDefaultLibdw;
}

// Checked only on opening; symbolizers already open go on working.
void PlatformSymbolizerSetAvailable(bool available) { gAvailable = available; }
