#include "common/platform/symbolizer_posix.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <elfutils/libdwfl.h>
#include <link.h>
#include <pwd.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "common/platform/dynamic_library.h"

namespace {
constexpr char kDefaultLibdw[] = "libdw.so.1";
constexpr char kTypeExported[] = "-exported-";
constexpr char kTypeFullTable[] = "SYM";
constexpr char kTypeLines[] = "PDB";

std::mutex gSeamLock;
std::string gLibdwName = kDefaultLibdw;
std::atomic<bool> gAvailable{true};

void CopyText(char (&out)[kPlatformSymbolText], const char* text) {
    size_t n = text != nullptr ? strnlen(text, sizeof out - 1) : 0;
    if (n > 0) std::memcpy(out, text, n);
    out[n] = '\0';
}

const char* BaseName(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash != nullptr ? slash + 1 : path;
}

// The libdw entry points used, bound by name from the loaded library.
struct Libdw {
    void* library = nullptr;
    decltype(&dwfl_begin) begin = nullptr;
    decltype(&dwfl_end) end = nullptr;
    decltype(&dwfl_linux_proc_report) procReport = nullptr;
    decltype(&dwfl_linux_proc_find_elf) procFindElf = nullptr;
    decltype(&dwfl_report_end) reportEnd = nullptr;
    decltype(&dwfl_addrmodule) addrModule = nullptr;
    decltype(&dwfl_module_addrinfo) addrInfo = nullptr;
    decltype(&dwfl_module_getsrc) getSrc = nullptr;
    decltype(&dwfl_lineinfo) lineInfo = nullptr;
    decltype(&dwfl_module_getdwarf) getDwarf = nullptr;

    template <typename F>
    bool Bind(F& out, const char* name) {
        out = reinterpret_cast<F>(PlatformGetProcAddress(library, name));
        return out != nullptr;
    }
    bool Load(const std::string& name) {
        library = PlatformLoadLibrary(name.c_str());
        if (library == nullptr) return false;
        if (Bind(begin, "dwfl_begin") && Bind(end, "dwfl_end") &&
            Bind(procReport, "dwfl_linux_proc_report") && Bind(procFindElf, "dwfl_linux_proc_find_elf") &&
            Bind(reportEnd, "dwfl_report_end") && Bind(addrModule, "dwfl_addrmodule") &&
            Bind(addrInfo, "dwfl_module_addrinfo") && Bind(getSrc, "dwfl_module_getsrc") &&
            Bind(lineInfo, "dwfl_lineinfo") && Bind(getDwarf, "dwfl_module_getdwarf"))
            return true;
        PlatformFreeLibrary(library);
        library = nullptr;
        return false;
    }
};

// Only what the module file itself holds: no debug-file search, no symbol server on the network.
int NoSeparateDebugInfo(Dwfl_Module*, void**, const char*, Dwarf_Addr, const char*, const char*, GElf_Word,
                        char**) {
    return -1;
}
}  // namespace

namespace {
// One libdw session serves every walker: reading the process's modules and their tables costs
// far more than a walk. It is rebuilt when the dynamic linker's list of modules changed.
struct SharedSession {
    std::mutex lock;
    std::string libdwName;
    Libdw dw;
    Dwfl_Callbacks callbacks{};
    Dwfl* session = nullptr;
    unsigned long long adds = ~0ull;
    unsigned long long subs = ~0ull;
    std::map<uint64_t, const char*> moduleTypes;  // by module base
};

SharedSession& Shared() {
    static SharedSession* shared = new SharedSession();  // lives to the end of the process
    return *shared;
}

int ReadGeneration(dl_phdr_info* info, size_t, void* context) {
    auto* generation = static_cast<unsigned long long*>(context);
    generation[0] = info->dlpi_adds;
    generation[1] = info->dlpi_subs;
    return 1;  // the counters are the same in every entry
}

// Under the shared lock: a session for the current modules, or false without libdw.
bool RefreshSession(SharedSession& shared, const std::string& libdwName) {
    if (shared.dw.library == nullptr || shared.libdwName != libdwName) {
        Libdw loaded;
        if (!loaded.Load(libdwName)) return false;
        if (shared.session != nullptr) shared.dw.end(shared.session);
        shared.session = nullptr;
        PlatformFreeLibrary(shared.dw.library);
        shared.dw = loaded;
        shared.libdwName = libdwName;
    }
    unsigned long long generation[2] = {0, 0};
    dl_iterate_phdr(ReadGeneration, generation);
    if (shared.session != nullptr && generation[0] == shared.adds && generation[1] == shared.subs)
        return true;
    if (shared.session != nullptr) shared.dw.end(shared.session);
    shared.moduleTypes.clear();
    shared.callbacks.find_elf = shared.dw.procFindElf;
    shared.callbacks.find_debuginfo = NoSeparateDebugInfo;
    shared.session = shared.dw.begin(&shared.callbacks);
    if (shared.session != nullptr && (shared.dw.procReport(shared.session, getpid()) != 0 ||
                                      shared.dw.reportEnd(shared.session, nullptr, nullptr) != 0)) {
        shared.dw.end(shared.session);
        shared.session = nullptr;
    }
    shared.adds = generation[0];
    shared.subs = generation[1];
    return shared.session != nullptr;
}
}  // namespace

struct PlatformSymbolizer {
    bool lines = false;  // libdw serves this symbolizer

    // Both under the shared lock.
    Dwfl_Module* ModuleAt(SharedSession& shared, uint64_t address) {
        return lines ? shared.dw.addrModule(shared.session, static_cast<Dwarf_Addr>(address)) : nullptr;
    }
    const char* TypeOf(SharedSession& shared, uint64_t base, Dwfl_Module* module) {
        if (!lines) return kTypeExported;
        auto found = shared.moduleTypes.find(base);
        if (found != shared.moduleTypes.end()) return found->second;
        const char* type = kTypeFullTable;
        Dwarf_Addr bias = 0;
        if (module != nullptr && shared.dw.getDwarf(module, &bias) != nullptr) type = kTypeLines;
        shared.moduleTypes[base] = type;
        return type;
    }
};

PlatformSymbolizer* PlatformSymbolizerOpen() {
    if (!gAvailable.load()) return nullptr;
    std::string libdwName;
    {
        std::lock_guard<std::mutex> guard(gSeamLock);
        libdwName = gLibdwName;
    }
    auto* symbolizer = new PlatformSymbolizer();
    SharedSession& shared = Shared();
    std::lock_guard<std::mutex> guard(shared.lock);
    symbolizer->lines = RefreshSession(shared, libdwName);
    return symbolizer;
}

void PlatformSymbolizerClose(PlatformSymbolizer* symbolizer) { delete symbolizer; }

bool PlatformSymbolizerHasLines(const PlatformSymbolizer* symbolizer) {
    return symbolizer != nullptr && symbolizer->lines;
}

unsigned PlatformSymbolizerLookup(PlatformSymbolizer* symbolizer, uint64_t address, bool exact,
                                  PlatformFrameSymbol* out) {
    std::memset(out, 0, sizeof *out);
    const uint64_t at = exact || address == 0 ? address : address - 1;
    unsigned failed = 0;

    Dl_info info{};
    void* symbolEntry = nullptr;
    const bool known = dladdr1(reinterpret_cast<void*>(at), &info, &symbolEntry, RTLD_DL_SYMENT) != 0;
    const auto* entry = static_cast<const ElfW(Sym)*>(symbolEntry);
    SharedSession& shared = Shared();
    std::lock_guard<std::mutex> guard(shared.lock);
    Dwfl_Module* module = symbolizer->ModuleAt(shared, at);

    bool named = false;
    if (module != nullptr) {
        GElf_Off offset = 0;
        GElf_Sym sym{};
        const char* name = shared.dw.addrInfo(module, at, &offset, &sym, nullptr, nullptr, nullptr);
        if (name != nullptr && offset < sym.st_size) {
            CopyText(out->name, name);
            out->offsetFromSymbol = address - (at - offset);
            named = true;
        }
    }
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

    if (module != nullptr) {
        Dwfl_Line* line = shared.dw.getSrc(module, at);
        int lineNumber = 0;
        const char* file = line != nullptr
                               ? shared.dw.lineInfo(line, nullptr, &lineNumber, nullptr, nullptr, nullptr)
                               : nullptr;
        if (file != nullptr && lineNumber > 0) {
            CopyText(out->file, file);
            out->line = static_cast<uint32_t>(lineNumber);
        } else {
            failed |= kPlatformNoLine;
        }
    } else if (PlatformSymbolizerHasLines(symbolizer)) {
        failed |= kPlatformNoLine;
    }

    if (known && info.dli_fname != nullptr) {
        std::string path = info.dli_fname;
        // The main program has an empty name in the dynamic linker's list.
        if (path.empty()) path = PlatformProgramPath();
        CopyText(out->modulePath, path.c_str());
        CopyText(out->moduleName, BaseName(path.c_str()));
        out->moduleBase = reinterpret_cast<uint64_t>(info.dli_fbase);
        out->symbolType = symbolizer->TypeOf(shared, out->moduleBase, module);
    } else {
        failed |= kPlatformNoModule;
    }
    return failed;
}

namespace {
struct ModuleWalk {
    PlatformSymbolizer* symbolizer;
    std::vector<PlatformModule> modules;
};

int CollectModule(dl_phdr_info* info, size_t, void* context) {
    auto* walk = static_cast<ModuleWalk*>(context);
    uint64_t low = UINT64_MAX;
    uint64_t high = 0;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_LOAD) continue;
        low = std::min<uint64_t>(low, segment.p_vaddr);
        high = std::max<uint64_t>(high, segment.p_vaddr + segment.p_memsz);
    }
    if (low > high) return 0;
    PlatformModule module;
    module.path = info->dlpi_name != nullptr ? info->dlpi_name : "";
    if (module.path.empty()) module.path = PlatformProgramPath();
    module.name = BaseName(module.path.c_str());
    module.base = info->dlpi_addr + low;
    module.size = static_cast<uint32_t>(high - low);
    module.symbolType = nullptr;
    walk->modules.push_back(module);
    return 0;
}
}  // namespace

void PlatformSymbolizerModules(PlatformSymbolizer* symbolizer, void (*visit)(const PlatformModule&, void*),
                               void* context) {
    // Collected first: the callbacks run without the dynamic linker's lock held.
    ModuleWalk walk{symbolizer, {}};
    dl_iterate_phdr(CollectModule, &walk);
    {
        SharedSession& shared = Shared();
        std::lock_guard<std::mutex> guard(shared.lock);
        for (PlatformModule& module : walk.modules) {
            Dl_info info{};
            uint64_t base = module.base;
            if (dladdr(reinterpret_cast<void*>(module.base), &info) != 0)
                base = reinterpret_cast<uint64_t>(info.dli_fbase);
            module.symbolType = symbolizer->TypeOf(shared, base, symbolizer->ModuleAt(shared, module.base));
        }
    }
    // The walker's callbacks run without the lock.
    for (const PlatformModule& module : walk.modules) visit(module, context);
}

bool PlatformDemangle(const char* mangled, std::string& full, std::string& nameOnly) {
    full.clear();
    nameOnly.clear();
    if (mangled == nullptr || *mangled == '\0') return false;
    int status = 0;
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
    int depth = 0;
    size_t cut = full.size();
    for (size_t i = 0; i < full.size(); ++i) {
        const char c = full[i];
        if (full.compare(i, kAnonymous.size(), kAnonymous) == 0) {
            i += kAnonymous.size() - 1;
        } else if (full.compare(i, kCallOperator.size(), kCallOperator) == 0) {
            i += kCallOperator.size() - 1;
        } else if (c == '<') {
            ++depth;
        } else if (c == '>') {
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
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384u);
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr)
        return {};
    return found->pw_name != nullptr ? found->pw_name : "";
}

std::string PlatformProgramPath() {
    std::vector<char> buffer(4096);
    ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    return n > 0 ? std::string(buffer.data(), static_cast<size_t>(n)) : std::string();
}

std::string PlatformCurrentFolder() {
    std::vector<char> buffer(4096);
    return getcwd(buffer.data(), buffer.size()) != nullptr ? std::string(buffer.data()) : std::string();
}

void PlatformSymbolizerSetLibdwName(const char* name) {
    std::lock_guard<std::mutex> guard(gSeamLock);
    gLibdwName = name != nullptr ? name : kDefaultLibdw;
}

void PlatformSymbolizerSetAvailable(bool available) { gAvailable = available; }
