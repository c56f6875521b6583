/*
 * Loads the library and binds its entry points into a table of function pointers. Load succeeds
 * only when each one is found, so users of a loaded table need no null checks.
 */
#include "common/platform/libdw_library.h"

#include "common/platform/dynamic_library.h"

namespace {
template <typename F>
bool Bind(void* library, F& out, const char* name) {
    out = reinterpret_cast<F>(PlatformGetProcAddress(library, name));
    return out != nullptr;
}
}  // namespace

bool LibdwLibrary::Load(const std::string& name) {
    library = PlatformLoadLibrary(name.c_str());
    if (library == nullptr) return false;
    // The chain stops at the first missing symbol; Unload then clears the pointers bound before
    // it.
    if (Bind(library, begin, "dwfl_begin") && Bind(library, end, "dwfl_end") &&
        Bind(library, procReport, "dwfl_linux_proc_report") &&
        Bind(library, procFindElf, "dwfl_linux_proc_find_elf") &&
        Bind(library, reportEnd, "dwfl_report_end") && Bind(library, addrModule, "dwfl_addrmodule") &&
        Bind(library, addrInfo, "dwfl_module_addrinfo") && Bind(library, getSrc, "dwfl_module_getsrc") &&
        Bind(library, lineInfo, "dwfl_lineinfo") && Bind(library, getDwarf, "dwfl_module_getdwarf") &&
        Bind(library, moduleInfo, "dwfl_module_info") && Bind(library, attachState, "dwfl_attach_state") &&
        Bind(library, getThreadFrames, "dwfl_getthread_frames") &&
        Bind(library, stateRegisters, "dwfl_thread_state_registers") &&
        Bind(library, framePc, "dwfl_frame_pc"))
        return true;
    Unload();
    return false;
}

// Resetting the whole object matters as much as freeing the library: the old pointers would lead
// into unloaded code. With nothing loaded this does no harm.
void LibdwLibrary::Unload() {
    if (library != nullptr) PlatformFreeLibrary(library);
    *this = LibdwLibrary();
}
