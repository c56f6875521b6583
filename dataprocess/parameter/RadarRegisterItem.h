#pragma once
// A register item: the address in the high 32 bits, the value in the low 32 bits, held directly
// in the pointer slot of a register list (nothing is allocated per item).
#include <cstdint>

#include "common/base/CPtrCtrl.h"

static_assert(sizeof(void*) == sizeof(uint64_t), "a register item fills a pointer slot");

inline uint64_t RadarRegister_MakeItem(uint32_t address, uint32_t value) {
    return static_cast<uint64_t>(address) << 32 | value;
}

inline uint32_t RadarRegister_GetItemAddress(uint64_t item) { return static_cast<uint32_t>(item >> 32); }

inline uint32_t RadarRegister_GetItemValue(uint64_t item) { return static_cast<uint32_t>(item); }

inline const void* RadarRegister_ItemToSlot(uint64_t item) {
    return reinterpret_cast<const void*>(static_cast<uintptr_t>(item));
}

inline uint64_t RadarRegister_SlotToItem(const void* slot) {
    return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(slot));
}

// Appends at the end of the list; a null list is ignored.
inline void RadarRegister_AppendItem(CPtrCtrl* list, uint32_t address, uint32_t value) {
    if (list) list->AddData(RadarRegister_ItemToSlot(RadarRegister_MakeItem(address, value)), -1);
}

// Item index of a list; 0 for an index the list does not hold.
inline uint64_t RadarRegister_GetItem(CPtrCtrl* list, int index) {
    return list ? RadarRegister_SlotToItem(list->GetAt(index)) : 0;
}
