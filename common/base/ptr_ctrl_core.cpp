/*
 * Compares two pointer containers item by item and writes dump lines to the debug output at info
 * level.
 */
#include "common/base/ptr_ctrl_core_internal.h"

#include <cstdint>

#include "common/base/DbgOutput.h"

namespace ptrctrl {

bool EqualItems(CPtrCtrl* mine, CPtrCtrl* other, PtrEqualFunc equality) {
    if (other == nullptr) return false;
    const int count = mine->GetCount();
    if (count != other->GetCount()) return false;
    for (int i = 0; i < count; ++i) {
        const void* a = mine->GetAt(i);
        const void* b = other->GetAt(i);
        // Without an equality function only identical addresses count as equal.
        if (!(equality != nullptr ? equality(a, b) : a == b)) return false;
    }
    return true;
}

void DumpHeader(bool ascending) { DbgOutputA(DBG_LEVEL_INFO, "Dump, %s\r\n", ascending ? "Asce" : "Desc"); }

void DumpItem(const void* item) {
    // The casts make the argument fit %llu whatever the pointer size.
    DbgOutputA(DBG_LEVEL_INFO, "%llu\r\n", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(item)));
}

}  // namespace ptrctrl
