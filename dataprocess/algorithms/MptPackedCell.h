#pragma once
// Peaks and clusters of the MPT detection travel in pointer-list slots as 64-bit values: the
// row in the low 32 bits, the column in the high 32 bits.
#include <cstdint>

static_assert(sizeof(void*) == 8, "a list slot carries a packed map cell");

inline const void* PackMptCell(int32_t row, int32_t column) {
    const uint64_t v = (static_cast<uint64_t>(static_cast<uint32_t>(column)) << 32) | static_cast<uint32_t>(row);
    return reinterpret_cast<const void*>(static_cast<uintptr_t>(v));
}

inline int32_t MptCellRow(const void* item) {
    return static_cast<int32_t>(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(item)));
}

inline int32_t MptCellColumn(const void* item) {
    return static_cast<int32_t>(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(item) >> 32));
}
