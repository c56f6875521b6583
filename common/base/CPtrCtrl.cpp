/*
 * Gives the container interface its out-of-line destructor, along with two helpers for list items:
 * one sums buffer lengths, the other compares a record's leading field.
 */
#include "common/base/CPtrCtrl.h"

#include <cstring>

#include "common/base/CBaseBuffer.h"

CPtrCtrl::~CPtrCtrl() = default;

uint64_t GetBufferListLength(CPtrCtrl* list) {
    if (list == nullptr) return 0;
    uint64_t total = 0;
    const int count = list->GetCount();
    for (int i = 0; i < count; ++i) {
        // GetAt moves the remembered position of the list.
        const auto* buffer = static_cast<const CBaseBuffer*>(list->GetAt(i));
        if (buffer != nullptr) total += buffer->GetAvailSize();
    }
    return total;
}

// A non-null item must have at least 8 readable bytes.
int IsFirstFieldEqual(const void* item, const void* key) {
    if (item == nullptr) return 0;
    // memcpy: records need not be 8-byte aligned.
    uint64_t first;
    std::memcpy(&first, item, sizeof(first));
    return first == static_cast<uint64_t>(reinterpret_cast<uintptr_t>(key)) ? 1 : 0;
}
