/*
 * Computes 32-bit CRCs over data fed in pieces, with the register mCRC carried between AppendData
 * calls. SetPolyParameter builds mTable and from it the slices, whose shift direction depends on
 * reflectTableAndInput; AppendData tests the same flag, so tables and update agree. GetResult
 * leaves the register alone, so more data may follow it.
 */
#include "common/base/CCRC32.h"

#include "common/base/bit_reverse_internal.h"
#include "common/base/crc_slicing_internal.h"

namespace {

// Eight most-significant-bit-first steps from x shifted into the top byte.
uint32_t NormalTableEntry(uint32_t poly, uint32_t x) {
    // For x = 1 the set bit reaches bit 31 after seven shifts; the eighth step shifts it out and
    // leaves poly itself as the entry.
    uint32_t crc = x << 24;
    for (int bit = 0; bit < 8; ++bit) {
        crc = (crc & 0x80000000u) ? (crc << 1) ^ poly : crc << 1;
    }
    return crc;
}

void InitCRC32Table(uint32_t poly, int reflect, uint32_t table[256]) {
    for (uint32_t i = 0; i < 256; ++i) {
        // With poly 0x04C11DB7 the reflected table[0x80] is the bit reversal of normal entry 1,
        // that is 0xEDB88320.
        table[i] = reflect
                       ? ReverseBits32(NormalTableEntry(poly, ReverseBits8(static_cast<uint8_t>(i))))
                       : NormalTableEntry(poly, i);
    }
}

}  // namespace

CCRC32::CCRC32() {
    SetPolyParameter(0x04C11DB7, 0xFFFFFFFF, 0, 1, 1);
}

void CCRC32::SetPolyParameter(uint32_t poly, uint32_t initial, uint32_t finalXor,
                              int reflectTableAndInput, int reflectOutput) {
    mCRC = initial;
    mStartValue = initial;
    mReflectTableAndInput = reflectTableAndInput;
    mReflectOutput = reflectOutput;
    mFinalXor = finalXor;
    InitCRC32Table(poly, reflectTableAndInput, mTable);
    if (reflectTableAndInput) {
        // A reflected table fed reflected bytes is the most-significant-bit-first CRC kept
        // reversed: run that on the bytes as they are, without reversing each one.
        uint32_t normal[256];
        for (uint32_t i = 0; i < 256; ++i) normal[i] = ReverseBits32(mTable[ReverseBits8(static_cast<uint8_t>(i))]);
        BuildLeftCrcSlices(normal, mSlices);
    } else {
        BuildRightCrcSlices(mTable, mSlices);
    }
}

void CCRC32::AppendData(const unsigned char* data, int length) {
    if (!data || length <= 0) {
        return;
    }
    const size_t bytes = static_cast<size_t>(length);
    uint32_t crc = mCRC;
    if (mReflectTableAndInput) {
        // Between calls mCRC holds the reversed register, so it is turned round before the update
        // and back after it. GetResult's reversal under mReflectOutput then yields the plain
        // register.
        crc = ReverseBits32(UpdateLeftCrcSliced(mSlices, ReverseBits32(crc), data, bytes));
    } else {
        crc = UpdateRightCrcSliced(mSlices, crc, data, bytes);
    }
    mCRC = crc;
}

uint32_t CCRC32::GetResult() const {
    return (mReflectOutput ? ReverseBits32(mCRC) : mCRC) ^ mFinalXor;
}

void CCRC32::Reset() {
    mCRC = mStartValue;
}
