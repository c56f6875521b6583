#pragma once
// Table-driven 32-bit CRC with free parameters; the default is CRC-32/MPEG-2. Also hashes the
// keys of CCRCHashTable. Copies are member-wise; one object belongs to one thread at a time.
#include <cstdint>

#include "common/platform/zolt_common_export.h"

class ZOLT_COMMON_API CCRC32 {
public:
    CCRC32();

    // With both flags 1 this is the catalogue's non-reflected algorithm of poly, initial and
    // finalXor. reflectTableAndInput 0 (normal table, right-shifting update) matches no
    // catalogue algorithm. The argument order differs from CCRC16's on purpose.
    void SetPolyParameter(uint32_t poly, uint32_t initial, uint32_t finalXor,
                          int reflectTableAndInput, int reflectOutput);

    // A null pointer or a length below 1 feeds nothing.
    void AppendData(const unsigned char* data, int length);
    uint32_t GetResult() const;
    void Reset();

private:
    uint32_t mCRC;
    uint32_t mStartValue;
    int mReflectTableAndInput;
    int mReflectOutput;
    uint32_t mFinalXor;
    uint32_t mTable[256];
    // Sixteen-bytes-per-step tables derived from mTable (most-significant-bit-first ones when the
    // input is reflected).
    uint32_t mSlices[16][256];
};
