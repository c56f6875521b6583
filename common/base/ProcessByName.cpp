/*
 * Walks the platform's process list, compares each image name with the wanted one and gathers the
 * matching ids in a pointer array; the kill functions run the same search and then end what it
 * found. Wide names are narrowed first, so both forms share one comparison.
 */
#include "common/base/ProcessByName.h"

#include <cstdint>
#include <string>

#include "common/base/CPtrArrayCtrl.h"
#include "common/base/DbgOutput.h"
#include "common/base/process_name_internal.h"
#include "common/base/text_compare_internal.h"
#include "common/base/width_convert_internal.h"
#include "common/platform/process_table.h"

namespace {
void CollectByName(const std::string& name, bool fullPath, CPtrCtrl* out) {
    if (name.empty() || out == nullptr) return;
    for (uint32_t pid : PlatformListProcessIds()) {
        std::string image;
        if (pid == 0 || !ProcessImageName(pid, fullPath, image)) continue;
        // RangesMatch takes a single length, so the sizes must agree first; this also rules out
        // prefixes: "app" does not match "app2".
        if (image.size() == name.size() && RangesMatch(image.data(), name.data(), name.size(), true))
            out->AddData(reinterpret_cast<const void*>(static_cast<uintptr_t>(pid)), -1);
    }
}

template <typename Trace>
void KillAll(CPtrArrayCtrl& ids, Trace trace) {
    for (int i = 0; i < ids.GetCount(); ++i) {
        // The entries are ids packed into pointers by CollectByName, not addresses to follow.
        uint32_t pid = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(ids.GetAt(i)));
        // For POSIX kill, pid 0 means the caller's whole process group.
        if (pid == 0) continue;
        trace(pid);
        PlatformTerminateProcess(pid);
    }
}
}  // namespace

void GetPidListByNameA(const char* name, int fullPath, CPtrCtrl* out) {
    // A std::string cannot be built from a null pointer, so null stops here.
    if (name != nullptr) CollectByName(name, fullPath != 0, out);
}

void GetPidListByNameW(const wchar_t* name, int fullPath, CPtrCtrl* out) {
    if (name != nullptr) CollectByName(ToNarrowText(name, -1), fullPath != 0, out);
}

void KillPidByNameA(const char* name, int fullPath) {
    if (name == nullptr || *name == '\0') return;
    CPtrArrayCtrl ids;
    GetPidListByNameA(name, fullPath, &ids);
    KillAll(ids, [name](uint32_t pid) {
        DbgOutputA(DBG_LEVEL_INFO, "KillPidByName %s, pid=%d...\r\n", name, static_cast<int>(pid));
    });
}

void KillPidByNameW(const wchar_t* name, int fullPath) {
    if (name == nullptr || *name == L'\0') return;
    CPtrArrayCtrl ids;
    GetPidListByNameW(name, fullPath, &ids);
    KillAll(ids, [name](uint32_t pid) {
        DbgOutputW(DBG_LEVEL_INFO, L"KillPidByName %ls, pid=%d...\r\n", name, static_cast<int>(pid));
    });
}
