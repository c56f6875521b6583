#pragma once
// The libdw entry points the symbolizer and the unwinder use, bound by name from the library
// loaded at run time; nothing of libdw is linked at build time.
#include <elfutils/libdwfl.h>

#include <string>

struct LibdwLibrary {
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
    decltype(&dwfl_module_info) moduleInfo = nullptr;
    decltype(&dwfl_attach_state) attachState = nullptr;
    decltype(&dwfl_getthread_frames) getThreadFrames = nullptr;
    decltype(&dwfl_thread_state_registers) stateRegisters = nullptr;
    decltype(&dwfl_frame_pc) framePc = nullptr;

    // False (nothing held) when the file cannot be loaded or lacks an entry point.
    bool Load(const std::string& name);
    void Unload();
};
